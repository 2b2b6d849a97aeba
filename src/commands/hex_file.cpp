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

void PutHexByte(uint8_t Value) { PutHexBytes(StandardError, &Value, 1, false); }

// Why the file cannot be patched, after "cannot read 'NAME'".
void PutHexFault(const HexFault& Fault)
{
    if (Fault.line != 0) {
        Put(StandardError, ": line ");
        PutInteger(StandardError, static_cast<int64_t>(Fault.line));
        Put(StandardError, " of the Intel HEX");
    }
    switch (Fault.refusal) {
    case HexRefusal::NotARecord:
        Put(StandardError, " is not a record (each line starts with ':'; only empty lines may end the file)");
        break;
    case HexRefusal::BadCharacter:
        if (Fault.value == '\r') {
            Put(StandardError, ": a CR not followed by LF at offset ");
        } else {
            Put(StandardError, ": the byte 0x");
            PutHexByte(Fault.value);
            Put(StandardError, " is not a hexadecimal digit, at offset ");
        }
        PutInteger(StandardError, static_cast<int64_t>(Fault.offset));
        break;
    case HexRefusal::OddDigitCount: Put(StandardError, ": an odd number of digits"); break;
    case HexRefusal::LengthMismatch:
        Put(StandardError, ": not as many bytes as its byte count ");
        PutHexByte(Fault.value);
        Put(StandardError, " says");
        break;
    case HexRefusal::ChecksumMismatch:
        Put(StandardError, ": its checksum is ");
        PutHexByte(Fault.value);
        Put(StandardError, ", its bytes give ");
        PutHexByte(Fault.expected);
        break;
    case HexRefusal::UnknownType:
        Put(StandardError, ": the record type ");
        PutHexByte(Fault.value);
        Put(StandardError, " is none of 00 to 05");
        break;
    case HexRefusal::RecordLength:
        Put(StandardError, ": a record of type ");
        PutHexByte(Fault.value);
        Put(StandardError, " with a byte count not its type's");
        break;
    case HexRefusal::TextAfterEnd: Put(StandardError, ": text after the end-of-file record"); break;
    case HexRefusal::AddressWrap:
    case HexRefusal::Overlap:
    case HexRefusal::TooManyRuns:
        Put(StandardError, ": its data at address ");
        PutHex32(StandardError, Fault.address);
        Put(StandardError, Fault.refusal == HexRefusal::AddressWrap ? " run past FFFFFFFF or the end of their segment"
                           : Fault.refusal == HexRefusal::Overlap   ? " overlap an earlier record's"
                                                                    : " make more separate runs of addresses than ");
        if (Fault.refusal == HexRefusal::TooManyRuns)
            PutInteger(StandardError, HexRunCapacity);
        break;
    case HexRefusal::TooFewBytes:
        Put(StandardError, ": its Intel HEX records give fewer than 36 data bytes, so no block");
        break;
    case HexRefusal::Gap:
        Put(StandardError, ": no Intel HEX record gives the byte at address ");
        PutHex32(StandardError, Fault.address);
        Put(StandardError, ", one of the image's last 36");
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
            FailureLine("cannot read", Name, Error);
            return HexRead::Failed;
        }
        IsAtEnd = Got == 0;
        ScanHexBytes(Scan, HexFile.chunk, Got);
        if (Scan.position > ImageSizeLimit) {
            FailureLine("cannot read", Name, Failure::FileTooLarge);
            return HexRead::Failed;
        }
    }
    FinishHexScan(Scan, HexFile.image);
    const HexFault& Fault = HexFile.image.fault;
    if (Fault.refusal == HexRefusal::NotHex)
        return HexRead::NotHex;
    if (Fault.refusal == HexRefusal::None)
        return HexRead::Hex;
    StartAbout("cannot read", Name);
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
