// Why a typed number is not one, where a person can be told: a decimal comma
// (how Polish users write 125,5) or a unit after the number (125 MHz).
#include "core/request.h"

namespace {

bool IsBlank(uint8_t Byte) { return Byte <= 0x20; }
bool IsDigit(uint8_t Byte) { return Byte >= '0' && Byte <= '9'; }
uint8_t Lower(uint8_t Byte) { return Byte >= 'A' && Byte <= 'Z' ? static_cast<uint8_t>(Byte + 32) : Byte; }

} // namespace

FieldHint HintForMalformed(const uint8_t* Bytes, uint32_t Length)
{
    uint32_t Start = 0, End = Length;
    while (Start < End && IsBlank(Bytes[Start]))
        ++Start;
    while (End > Start && IsBlank(Bytes[End - 1]))
        --End;
    // Digits, one comma, digits: a decimal comma.
    uint32_t At = Start;
    if (At < End && (Bytes[At] == '+' || Bytes[At] == '-'))
        ++At;
    uint32_t Digits = At;
    while (At < End && IsDigit(Bytes[At]))
        ++At;
    if (At > Digits && At + 1 < End && Bytes[At] == ',' && IsDigit(Bytes[At + 1])) {
        uint32_t After = At + 1;
        while (After < End && IsDigit(Bytes[After]))
            ++After;
        if (After == End)
            return FieldHint::DecimalComma;
    }
    // A number, maybe blanks, then a unit of hertz.
    uint32_t UnitEnd = End;
    uint32_t UnitStart = UnitEnd;
    while (UnitStart > Start && !IsBlank(Bytes[UnitStart - 1]) && !IsDigit(Bytes[UnitStart - 1]) &&
           Bytes[UnitStart - 1] != '.')
        --UnitStart;
    const char* Units[] = {"hz", "khz", "mhz", "ghz"};
    for (const char* Unit : Units) {
        uint32_t Count = 0;
        while (Unit[Count] != '\0')
            ++Count;
        if (UnitEnd - UnitStart != Count)
            continue;
        bool IsSame = true;
        for (uint32_t Each = 0; Each < Count; ++Each)
            IsSame = IsSame && Lower(Bytes[UnitStart + Each]) == static_cast<uint8_t>(Unit[Each]);
        uint32_t NumberEnd = UnitStart;
        while (NumberEnd > Start && IsBlank(Bytes[NumberEnd - 1]))
            --NumberEnd;
        ExtendedReal Value{};
        if (IsSame && NumberEnd > Start && ReadNumberOperand(Bytes + Start, NumberEnd - Start, Value) == FieldStatus::Ok)
            return FieldHint::Unit;
    }
    return FieldHint::None;
}
