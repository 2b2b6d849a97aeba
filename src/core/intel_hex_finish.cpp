// The end of an Intel HEX scan: the last line taken (with or without its
// line end), the image's own refusals (no record, too few bytes, a gap in
// the block), then the record of the block: its bytes, its lines in file
// order and their text.
#include "core/intel_hex.h"

#include <cstring>

namespace {

// The block's lines in file order, each byte pointing at its own.
void CollectLines(const HexScan& Scan, HexImage& Image)
{
    for (uint8_t Number = 1; Number <= TuningBlockSize; ++Number) {
        const HexScanSlot& Slot = Scan.slots[(Image.blockAddress + Number - 1u) % TuningBlockSize];
        uint8_t At = 0;
        while (At < Image.lineCount && Image.lines[At].offset < Slot.lineOffset)
            ++At;
        if (At == Image.lineCount || Image.lines[At].offset != Slot.lineOffset) {
            std::memmove(Image.lines + At + 1, Image.lines + At, (Image.lineCount - At) * sizeof(HexBlockLine));
            // Every field set: the bytes of Image stay those of its memset.
            HexBlockLine& Line = Image.lines[At];
            Line.number = Slot.lineNumber;
            Line.offset = Slot.lineOffset;
            Line.length = Slot.lineLength;
            Line.checksumOffset = Slot.lineOffset + Slot.lineLength - 2;
            Line.checksumDigits[0] = Slot.checksumDigits[0];
            Line.checksumDigits[1] = Slot.checksumDigits[1];
            Line.sum = Slot.lineSum;
            Line.isLowerCase = Slot.lineCase != 0 ? Slot.lineCase == 2 : Scan.fileCase == 2;
            ++Image.lineCount;
        }
    }
    for (uint8_t Number = 1; Number <= TuningBlockSize; ++Number) {
        const HexScanSlot& Slot = Scan.slots[(Image.blockAddress + Number - 1u) % TuningBlockSize];
        HexBlockByte& Byte = Image.bytes[Number];
        Image.block.bytes[Number] = Slot.value;
        Byte.digitOffset = Slot.digitOffset;
        Byte.digits[0] = Slot.digits[0];
        Byte.digits[1] = Slot.digits[1];
        while (Image.lines[Byte.line].offset != Slot.lineOffset)
            ++Byte.line;
    }
}

} // namespace

void FinishHexScan(HexScan& Scan, HexImage& Image)
{
    // The last line: a record without its line end is taken; a CR there is
    // not a line end.
    bool IsOpen = Scan.fault.refusal == HexRefusal::None;
    if (IsOpen && Scan.phase == HexPhase::Record)
        EndHexLine(Scan);
    else if (IsOpen && Scan.phase == HexPhase::AfterCarriageReturn)
        RefuseHex(Scan, HexRefusal::BadCharacter, Scan.lineNumber, Scan.position - 1, 0, '\r');
    Scan.phase = HexPhase::LineStart;
    if (Scan.recordCount == 0)
        RefuseHex(Scan, HexRefusal::NotHex, 0, 0);
    if (Scan.dataCount < TuningBlockSize)
        RefuseHex(Scan, HexRefusal::TooFewBytes, 0, 0);
    uint32_t BlockAddress = Scan.high - (TuningBlockSize - 1u);
    for (uint8_t Number = 1; Number <= TuningBlockSize; ++Number) {
        uint32_t Address = BlockAddress + Number - 1u;
        const HexScanSlot& Slot = Scan.slots[Address % TuningBlockSize];
        if (!Slot.isGiven || Slot.address != Address) {
            RefuseHex(Scan, HexRefusal::Gap, 0, 0, Address);
            break;
        }
    }

    std::memset(&Image, 0, sizeof Image);
    Image.fault.refusal = Scan.fault.refusal;
    Image.fault.line = Scan.fault.line;
    Image.fault.offset = Scan.fault.offset;
    Image.fault.address = Scan.fault.address;
    Image.fault.value = Scan.fault.value;
    Image.fault.expected = Scan.fault.expected;
    Image.size = Scan.position;
    Image.dataCount = Scan.dataCount;
    Image.low = Scan.low;
    Image.high = Scan.high;
    Image.hasEndRecord = Scan.hasEndRecord;
    if (Image.fault.refusal != HexRefusal::None)
        return;
    Image.blockAddress = BlockAddress;
    CollectLines(Scan, Image);
    if (Scan.textState == HexTextState::InRing)
        SaveHexText(Scan);
    if (Scan.textState == HexTextState::Saved) {
        Image.hasText = true;
        Image.textOffset = Scan.textStart;
        Image.textLength = static_cast<uint16_t>(Scan.textEnd - Scan.textStart);
        std::memcpy(Image.text, Scan.saved, Image.textLength);
    }
}
