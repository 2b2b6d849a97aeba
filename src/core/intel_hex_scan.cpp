// The Intel HEX scan byte by byte: each byte kept in the ring of latest
// text, then taken by the phase of its line (its start, a record's digits,
// after a CR), so that chunk boundaries anywhere give the same result.
#include "core/intel_hex.h"

#include <cstddef>
#include <cstring>

#include "runtime/hex_digit.h"

namespace {

// HexDigitValue of every byte, looked up once per byte of the file.
struct DigitValues {
    int8_t of[256];
};
constexpr DigitValues MakeDigitValues()
{
    DigitValues Values{};
    for (uint32_t Byte = 0; Byte < 256; ++Byte)
        Values.of[Byte] = static_cast<int8_t>(HexDigitValue(static_cast<uint8_t>(Byte)));
    return Values;
}
constexpr DigitValues Digits = MakeDigitValues();

bool IsShapeFault(HexRefusal Refusal)
{
    return Refusal == HexRefusal::NotARecord || Refusal == HexRefusal::BadCharacter ||
           Refusal == HexRefusal::OddDigitCount || Refusal == HexRefusal::LengthMismatch;
}

void NextLine(HexScan& Scan, uint64_t Offset)
{
    ++Scan.lineNumber;
    Scan.lineOffset = Offset;
    Scan.lineLength = 0;
    Scan.lineCase = 0;
    Scan.phase = HexPhase::LineStart;
}

// A line end: the record it ends, or an empty line (a fault only if a
// record follows).
void EndLine(HexScan& Scan, uint64_t NextOffset)
{
    if (Scan.lineLength > 0) {
        EndHexLine(Scan);
    } else if (!Scan.hasEmptyLine) {
        Scan.hasEmptyLine = true;
        Scan.emptyLineNumber = Scan.lineNumber;
        Scan.emptyLineOffset = Scan.lineOffset;
    }
    NextLine(Scan, NextOffset);
}

void AtLineStart(HexScan& Scan, uint8_t Byte, uint64_t Position)
{
    if (Byte == '\n') {
        EndLine(Scan, Position + 1);
    } else if (Byte == '\r') {
        Scan.phase = HexPhase::AfterCarriageReturn;
    } else if (Scan.hasEndRecord) {
        RefuseHex(Scan, HexRefusal::TextAfterEnd, Scan.lineNumber, Scan.lineOffset);
    } else if (Byte != ':') {
        RefuseHex(Scan, HexRefusal::NotARecord, Scan.lineNumber, Scan.lineOffset);
    } else if (Scan.hasEmptyLine) {
        RefuseHex(Scan, HexRefusal::NotARecord, Scan.emptyLineNumber, Scan.emptyLineOffset);
    } else {
        Scan.line[0] = Byte;
        Scan.lineLength = 1;
        Scan.phase = HexPhase::Record;
    }
}

void InRecord(HexScan& Scan, uint8_t Byte, uint64_t Position)
{
    int32_t Value = Digits.of[Byte];
    if (Value < 0) {
        if (Byte == '\n')
            EndLine(Scan, Position + 1);
        else if (Byte == '\r')
            Scan.phase = HexPhase::AfterCarriageReturn;
        else
            RefuseHex(Scan, HexRefusal::BadCharacter, Scan.lineNumber, Position, 0, Byte);
        return;
    }
    // Once the count is read, no more digits than it allows (which also
    // bounds the line to its buffer).
    uint32_t Length = Scan.lineLength;
    if (Length >= 3 && Length >= 1 + 2 * (uint32_t{Scan.record[0]} + 5)) {
        RefuseHex(Scan, HexRefusal::LengthMismatch, Scan.lineNumber, Scan.lineOffset, 0, Scan.record[0]);
        return;
    }
    if (Value >= 10) {
        uint8_t Case = Byte >= 'a' ? 2 : 1;
        if (Scan.lineCase == 0)
            Scan.lineCase = Case;
        if (Scan.fileCase == 0)
            Scan.fileCase = Case;
    }
    Scan.line[Length] = Byte;
    if (Length % 2 == 0) {
        uint32_t At = Length / 2 - 1;
        Scan.record[At] = static_cast<uint8_t>((Digits.of[Scan.line[Length - 1]] << 4) | Value);
    }
    Scan.lineLength = static_cast<uint16_t>(Length + 1);
}

} // namespace

void RefuseHex(HexScan& Scan, HexRefusal Refusal, uint64_t Line, uint64_t Offset, uint32_t Address, uint8_t Value,
               uint8_t Expected)
{
    if (Scan.fault.refusal != HexRefusal::None)
        return;
    if (Line == 1 && IsShapeFault(Refusal)) {
        Scan.fault = HexFault{HexRefusal::NotHex, 0, 0, 0, 0, 0};
        return;
    }
    Scan.fault = HexFault{Refusal, Line, Offset, Address, Value, Expected};
}

void StartHexScan(HexScan& Scan)
{
    std::memset(&Scan, 0, offsetof(HexScan, ring));
    Scan.runs.count = 0;
    Scan.lineNumber = 1;
}

void ScanHexBytes(HexScan& Scan, const uint8_t* Bytes, uint32_t Count)
{
    for (uint32_t At = 0; At < Count; ++At) {
        if (Scan.fault.refusal != HexRefusal::None) {
            Scan.position += Count - At;
            return;
        }
        uint64_t Position = Scan.position++;
        uint8_t Byte = Bytes[At];
        // The block's lines leave the ring only after being copied out.
        if (Scan.textState == HexTextState::InRing && Position - Scan.textStart >= HexTextRingSize)
            SaveHexText(Scan);
        Scan.ring[Position % HexTextRingSize] = Byte;
        switch (Scan.phase) {
        case HexPhase::LineStart:
            AtLineStart(Scan, Byte, Position);
            break;
        case HexPhase::Record:
            InRecord(Scan, Byte, Position);
            break;
        case HexPhase::AfterCarriageReturn:
            if (Byte == '\n')
                EndLine(Scan, Position + 1);
            else
                RefuseHex(Scan, HexRefusal::BadCharacter, Scan.lineNumber, Position - 1, 0, '\r');
            break;
        }
    }
}

bool IsHexScanSettled(const HexScan& Scan) { return Scan.fault.refusal != HexRefusal::None; }
