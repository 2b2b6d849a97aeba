// One Intel HEX record at its line's end: its shape, checksum, type and
// length checked in that order, then taken: an address record sets the base,
// a data record's addresses are checked (below 4 GiB or inside its segment,
// given by no earlier record) and its bytes among the 36 highest so far are
// kept in the slots with their line. A slot counts for the address it holds
// alone, so one that falls below the 36 highest needs no clearing.
#include "core/intel_hex.h"

namespace {

// The byte count each type must have (data records any).
constexpr uint8_t TypeCount[] = {0, 0, 2, 4, 2, 4};

// The text of the lines of the 36 highest addresses so far: from the first
// of them to this one (the last read), if short enough to keep.
void MarkText(HexScan& Scan, uint32_t Lowest)
{
    uint64_t Start = Scan.lineOffset;
    for (const HexScanSlot& Slot : Scan.slots)
        if (Slot.isGiven && Slot.address >= Lowest && Slot.lineOffset < Start)
            Start = Slot.lineOffset;
    Scan.textStart = Start;
    Scan.textEnd = Scan.lineOffset + Scan.lineLength;
    Scan.textState = Scan.textEnd - Start <= HexSpanCapacity ? HexTextState::InRing : HexTextState::TooLong;
}

void TakeData(HexScan& Scan, uint16_t Address, uint8_t Count, uint8_t Sum)
{
    if (Count == 0)
        return;
    uint64_t First = uint64_t{Scan.base} + Address;
    uint64_t Last = First + Count - 1;
    if ((Scan.isSegmented && uint32_t{Address} + Count > 0x10000) || Last > UINT32_MAX) {
        RefuseHex(Scan, HexRefusal::AddressWrap, Scan.lineNumber, Scan.lineOffset, static_cast<uint32_t>(First));
        return;
    }
    uint32_t Overlap = 0;
    HexRunAdded Added = AddHexRun(Scan.runs, static_cast<uint32_t>(First), static_cast<uint32_t>(Last), Overlap);
    if (Added == HexRunAdded::Overlap) {
        RefuseHex(Scan, HexRefusal::Overlap, Scan.lineNumber, Scan.lineOffset, Overlap);
        return;
    }
    if (Added == HexRunAdded::Full) {
        RefuseHex(Scan, HexRefusal::TooManyRuns, Scan.lineNumber, Scan.lineOffset, static_cast<uint32_t>(First));
        return;
    }

    bool HadData = Scan.dataCount > 0;
    Scan.dataCount += Count;
    if (!HadData || First < Scan.low)
        Scan.low = static_cast<uint32_t>(First);
    if (!HadData || Last > Scan.high)
        Scan.high = static_cast<uint32_t>(Last);

    // The record's bytes among the 36 highest addresses so far, each in the
    // slot of its address modulo 36: what a slot held before is an address
    // 36 or more lower, no longer among them.
    uint32_t Lowest = Scan.high >= TuningBlockSize - 1 ? Scan.high - (TuningBlockSize - 1u) : 0;
    if (Last < Lowest)
        return;
    for (uint64_t Each = First > Lowest ? First : Lowest; Each <= Last; ++Each) {
        uint32_t Index = static_cast<uint32_t>(Each - First);
        HexScanSlot& Slot = Scan.slots[Each % TuningBlockSize];
        Slot.isGiven = true;
        Slot.address = static_cast<uint32_t>(Each);
        Slot.value = Scan.record[4 + Index];
        Slot.digits[0] = Scan.line[9 + 2 * Index];
        Slot.digits[1] = Scan.line[10 + 2 * Index];
        Slot.digitOffset = Scan.lineOffset + 9 + 2 * Index;
        Slot.lineNumber = Scan.lineNumber;
        Slot.lineOffset = Scan.lineOffset;
        Slot.lineLength = Scan.lineLength;
        Slot.lineSum = Sum;
        Slot.checksumDigits[0] = Scan.line[Scan.lineLength - 2];
        Slot.checksumDigits[1] = Scan.line[Scan.lineLength - 1];
        Slot.lineCase = Scan.lineCase;
    }
    MarkText(Scan, Lowest);
}

} // namespace

void EndHexLine(HexScan& Scan)
{
    uint32_t Digits = Scan.lineLength - 1u;
    if (Digits % 2 != 0) {
        RefuseHex(Scan, HexRefusal::OddDigitCount, Scan.lineNumber, Scan.lineOffset);
        return;
    }
    uint32_t ByteCount = Digits / 2;
    uint8_t Count = ByteCount > 0 ? Scan.record[0] : 0;
    if (ByteCount < 5 || ByteCount != Count + 5u) {
        RefuseHex(Scan, HexRefusal::LengthMismatch, Scan.lineNumber, Scan.lineOffset, 0, Count);
        return;
    }
    uint8_t Sum = 0;
    for (uint32_t Each = 0; Each + 1 < ByteCount; ++Each)
        Sum = static_cast<uint8_t>(Sum + Scan.record[Each]);
    uint8_t Checksum = Scan.record[ByteCount - 1];
    if (static_cast<uint8_t>(Sum + Checksum) != 0) {
        RefuseHex(Scan, HexRefusal::ChecksumMismatch, Scan.lineNumber, Scan.lineOffset, 0, Checksum,
                  static_cast<uint8_t>(0 - Sum));
        return;
    }
    uint8_t Type = Scan.record[3];
    if (Type >= sizeof TypeCount) {
        RefuseHex(Scan, HexRefusal::UnknownType, Scan.lineNumber, Scan.lineOffset, 0, Type);
        return;
    }
    if (Type != 0 && Count != TypeCount[Type]) {
        RefuseHex(Scan, HexRefusal::RecordLength, Scan.lineNumber, Scan.lineOffset, 0, Type);
        return;
    }
    ++Scan.recordCount;
    uint16_t Value = static_cast<uint16_t>((Scan.record[4] << 8) | Scan.record[5]);
    switch (Type) {
    case 0:
        TakeData(Scan, static_cast<uint16_t>((Scan.record[1] << 8) | Scan.record[2]), Count, Sum);
        break;
    case 1:
        Scan.hasEndRecord = true;
        break;
    case 2:
        Scan.isSegmented = true;
        Scan.base = uint32_t{Value} << 4;
        break;
    case 4:
        Scan.isSegmented = false;
        Scan.base = uint32_t{Value} << 16;
        break;
    default: // start addresses: kept in the file, not used
        break;
    }
}

void SaveHexText(HexScan& Scan)
{
    for (uint64_t Each = Scan.textStart; Each < Scan.textEnd; ++Each)
        Scan.saved[Each - Scan.textStart] = Scan.ring[Each % HexTextRingSize];
    Scan.textState = HexTextState::Saved;
}
