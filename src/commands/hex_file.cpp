// Intel HEX files in the commands: the file read whole from its start
// through one fixed buffer into the core's scan, the scan's refusals worded
// (the line, and the address where it helps), the image's report and the
// edits of a new block. The state is static and touched only for a file
// that starts like Intel HEX, so a binary's run stays as small as it was.
#include "commands/face.h"

#include "core/intel_hex.h"

namespace {

// What every Intel HEX file's run writes first (the image, the chunk read,
// the scan, whose unused runs come last), what only a patch writes after.
struct HexFileState {
    HexImage image;
    uint8_t chunk[4096]; // what is read, then what is read back
    HexScan scan;
    HexRewrite rewrite;
    ImageEdit edits[TuningBlockSize];
};
// In a section of its own, which the link places after the commands' other
// zeroed variables (cmake/LinkLayout.cmake): untouched, it parts none of
// the variables a binary's run writes.
#if defined(__ELF__)
__attribute__((section(".bss.quarzset.hex")))
#endif
HexFileState HexFile;

// A byte as two hexadecimal digits, an address as eight, for a placeholder.
const char* HexByteText(ComposedText& Digits, uint8_t Value)
{
    PutHexBytes(StartComposing(Digits), &Value, 1, false);
    return FinishComposing(Digits);
}
const char* HexAddressText(ComposedText& Digits, uint32_t Value)
{
    PutHex32(StartComposing(Digits), Value);
    return FinishComposing(Digits);
}

// Why the file cannot be patched, after "cannot read 'NAME'": the line of
// the Intel HEX it is in (but for TooFewBytes and Gap, which no line holds).
void PutHexFault(const HexFault& Fault)
{
    ComposedText Value, Expected;
    const TextValue Line = Integer("line", Fault.line);
    const TextValue Offset = Integer("offset", Fault.offset);
    const TextValue Byte = Plain("byte", HexByteText(Value, Fault.value));
    const TextValue Address = Plain("address", HexAddressText(Expected, Fault.address));
    Put(StandardError, ": ");
    switch (Fault.refusal) {
    case HexRefusal::NotARecord:
        Say(StandardError, T("line {line} of the Intel HEX is not a record (each line starts with ':'; only empty lines "
                             "may end the file)"),
            {Line});
        break;
    case HexRefusal::BadCharacter:
        if (Fault.value == '\r')
            Say(StandardError, T("line {line} of the Intel HEX: a CR not followed by LF at offset {offset}"), {Line, Offset});
        else
            Say(StandardError, T("line {line} of the Intel HEX: the byte 0x{byte} is not a hexadecimal digit, at offset "
                                 "{offset}"),
                {Line, Byte, Offset});
        break;
    case HexRefusal::OddDigitCount:
        Say(StandardError, T("line {line} of the Intel HEX: an odd number of digits"), {Line});
        break;
    case HexRefusal::LengthMismatch:
        Say(StandardError, T("line {line} of the Intel HEX: not as many bytes as its byte count {byte} says"),
            {Line, Byte});
        break;
    case HexRefusal::ChecksumMismatch: {
        ComposedText Given;
        Say(StandardError, T("line {line} of the Intel HEX: its checksum is {byte}, its bytes give {expected}"),
            {Line, Byte, Plain("expected", HexByteText(Given, Fault.expected))});
        break;
    }
    case HexRefusal::UnknownType:
        Say(StandardError, T("line {line} of the Intel HEX: the record type {byte} is none of 00 to 05"), {Line, Byte});
        break;
    case HexRefusal::RecordLength:
        Say(StandardError, T("line {line} of the Intel HEX: a record of type {byte} with a byte count not its type's"),
            {Line, Byte});
        break;
    case HexRefusal::TextAfterEnd:
        Say(StandardError, T("line {line} of the Intel HEX: text after the end-of-file record"), {Line});
        break;
    case HexRefusal::AddressWrap:
        Say(StandardError, T("line {line} of the Intel HEX: its data at address {address} run past FFFFFFFF or the end "
                             "of their segment"),
            {Line, Address});
        break;
    case HexRefusal::Overlap:
        Say(StandardError, T("line {line} of the Intel HEX: its data at address {address} overlap an earlier record's"),
            {Line, Address});
        break;
    case HexRefusal::TooManyRuns:
        Say(StandardError, T("line {line} of the Intel HEX: its data at address {address} make more separate runs of "
                             "addresses than {limit}"),
            {Line, Address, Integer("limit", HexRunCapacity)});
        break;
    case HexRefusal::TooFewBytes:
        Say(StandardError, T("its Intel HEX records give fewer than 36 data bytes, so no block"));
        break;
    case HexRefusal::Gap:
        Say(StandardError, T("no Intel HEX record gives the byte at address {address}, one of the image's last 36"),
            {Address});
        break;
    case HexRefusal::None:
    case HexRefusal::NotHex: break;
    }
}

} // namespace

HexRead TryReadHexFile(const char* Name, OsHandle Handle, const uint8_t* First, uint32_t Count)
{
    HexScan& Scan = HexFile.scan;
    StartHexScan(Scan);
    ScanHexBytes(Scan, First, Count);
    // One request a chunk, until one gives nothing (a first read short of
    // its 36 bytes met the end already) or the scan settles: a binary that
    // starts with ':' costs at most one more read.
    for (bool IsAtEnd = Count < TuningBlockSize; !IsAtEnd && !IsHexScanSettled(Scan);) {
        uint32_t Got = 0;
        if (OsError Error = Os.read(Handle, HexFile.chunk, sizeof HexFile.chunk, Got)) {
            FailureLine(T("cannot read '{name}'"), Name, Error);
            return HexRead::Failed;
        }
        IsAtEnd = Got == 0;
        ScanHexBytes(Scan, HexFile.chunk, Got);
        if (Scan.position > ImageSizeLimit) {
            FailureLine(T("cannot read '{name}'"), Name, Failure::FileTooLarge);
            return HexRead::Failed;
        }
    }
    FinishHexScan(Scan, HexFile.image);
    const HexFault& Fault = HexFile.image.fault;
    if (Fault.refusal == HexRefusal::NotHex)
        return HexRead::NotHex;
    if (Fault.refusal == HexRefusal::None)
        return HexRead::Hex;
    StartAbout(T("cannot read '{name}'"), Name);
    PutHexFault(Fault);
    EndErrorLine();
    return HexRead::Failed;
}

void ReportHexFile(bool IsWithCrystals, ImageReport& Image) { ReportHexImage(HexFile.image, IsWithCrystals, Image); }

ImageEdits EditsOfHexFile(const TuningBlock& Block)
{
    const HexImage& Image = HexFile.image;
    HexRewrite& Rewrite = HexFile.rewrite;
    RewriteHexBlock(Image, Block, Rewrite);
    ImageEdits Edits{true, Image.size, 0, HexFile.edits, HexFile.chunk};
    // One write where the lines' text was kept, else one for each line.
    if (Rewrite.hasSpan) {
        HexFile.edits[0] = ImageEdit{Rewrite.spanOffset, Rewrite.spanLength, Rewrite.span,
                                     Image.text + (Rewrite.spanOffset - Image.textOffset)};
        Edits.count = 1;
        return Edits;
    }
    for (uint8_t At = 0; At < Rewrite.patchCount; ++At) {
        const HexPatch& Patch = Rewrite.patches[At];
        HexFile.edits[At] = ImageEdit{Patch.offset, Patch.length, Patch.bytes, Patch.original};
    }
    Edits.count = Rewrite.patchCount;
    return Edits;
}
