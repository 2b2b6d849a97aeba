// The grammars of the fields: a number with the dialogue's grammar, a set
// frequency, a block given as hexadecimal digits, and the resolution a
// number's last digit gives.
#include "core/request.h"

#include "runtime/decimal_to_extended.h"
#include "runtime/hex_digit.h"

namespace {

bool IsBlank(uint8_t Byte) { return Byte <= 0x20; }
bool IsDigit(uint8_t Byte) { return Byte >= '0' && Byte <= '9'; }

bool IsAllBlank(const uint8_t* Bytes, uint32_t Length)
{
    for (uint32_t At = 0; At < Length; ++At)
        if (!IsBlank(Bytes[At]))
            return false;
    return true;
}

} // namespace

FieldStatus ReadBlockHex(const uint8_t* Bytes, uint32_t Length, TuningBlock& Block)
{
    Block = {};
    if (IsAllBlank(Bytes, Length))
        return FieldStatus::Empty;
    uint32_t DigitCount = 0;
    for (uint32_t At = 0; At < Length; ++At) {
        if (IsBlank(Bytes[At]))
            continue;
        int32_t Value = HexDigitValue(Bytes[At]);
        if (Value < 0 || DigitCount == 2u * TuningBlockSize)
            return FieldStatus::Malformed;
        uint8_t& Byte = Block.bytes[1 + DigitCount / 2];
        Byte = static_cast<uint8_t>((Byte << 4) | Value);
        ++DigitCount;
    }
    return DigitCount == 2u * TuningBlockSize ? FieldStatus::Ok : FieldStatus::Malformed;
}

FieldStatus ReadSetFrequency(const uint8_t* Bytes, uint32_t Length, int32_t& SetHz)
{
    SetHz = 0;
    if (IsAllBlank(Bytes, Length))
        return FieldStatus::Empty;
    uint32_t At = 0;
    while (At < Length && IsBlank(Bytes[At]))
        ++At;
    uint32_t DigitCount = 0;
    int64_t Value = 0;
    for (; At < Length && IsDigit(Bytes[At]); ++At, ++DigitCount)
        if (Value <= SetHzHighest)
            Value = Value * 10 + (Bytes[At] - '0');
    while (At < Length && IsBlank(Bytes[At]))
        ++At;
    if (At != Length || DigitCount == 0)
        return FieldStatus::Malformed;
    if (Value < SetHzLowest || Value > SetHzHighest)
        return FieldStatus::OutOfRange;
    SetHz = static_cast<int32_t>(Value);
    return FieldStatus::Ok;
}

FieldStatus ReadNumberOperand(const uint8_t* Bytes, uint32_t Length, ExtendedReal& Value)
{
    Value = ExtendedReal{};
    uint32_t At = 0;
    while (At < Length && IsBlank(Bytes[At]))
        ++At;
    uint32_t Start = At;
    while (At < Length && !IsBlank(Bytes[At]))
        ++At;
    uint32_t TokenLength = At - Start;
    while (At < Length && IsBlank(Bytes[At]))
        ++At;
    if (TokenLength == 0)
        return FieldStatus::Empty;
    if (At != Length || TokenLength > NumberTokenLimit)
        return FieldStatus::Malformed;
    ExtendedReal Read{};
    uint32_t Leftover = 0;
    if (!DecimalToExtended(Bytes + Start, TokenLength, Read, Leftover) || Leftover != 0)
        return FieldStatus::Malformed;
    Value = Read;
    return FieldStatus::Ok;
}

bool ResolutionPowerOfText(const uint8_t* Bytes, uint32_t Length, int32_t& Power)
{
    ExtendedReal Value{};
    if (ReadNumberOperand(Bytes, Length, Value) != FieldStatus::Ok)
        return false;
    // The digits after the point, and the exponent (decimal, or "$" hex).
    int32_t Decimals = 0, Exponent = 0;
    bool IsAfterPoint = false, IsExponent = false, IsHexExponent = false, IsNegativeExponent = false;
    for (uint32_t At = 0; At < Length; ++At) {
        uint8_t Byte = Bytes[At];
        if (IsExponent) {
            if (Byte == '-')
                IsNegativeExponent = true;
            else if (Byte == '$')
                IsHexExponent = true;
            else if (HexDigitValue(Byte) >= 0 && (IsHexExponent || IsDigit(Byte)) && Exponent < 100000)
                Exponent = Exponent * (IsHexExponent ? 16 : 10) + HexDigitValue(Byte);
            continue;
        }
        if (Byte == '.')
            IsAfterPoint = true;
        else if (Byte == 'e' || Byte == 'E')
            IsExponent = true;
        else if (IsDigit(Byte) && IsAfterPoint)
            ++Decimals;
    }
    Power = (IsNegativeExponent ? -Exponent : Exponent) - Decimals;
    return Power >= -ResolutionPowerLimit && Power <= ResolutionPowerLimit;
}
