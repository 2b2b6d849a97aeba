// The operands as text: a number with the dialogue's grammar, a set
// frequency, a block given as hexadecimal digits.
#include "core/core.h"

#include "runtime/decimal_to_extended.h"

namespace {

bool IsBlank(uint8_t Byte) { return Byte <= 0x20; }

} // namespace

bool ReadBlockHex(const uint8_t* Bytes, uint32_t Length, TuningBlock& Block)
{
    Block = {};
    uint32_t DigitCount = 0;
    for (uint32_t At = 0; At < Length; ++At) {
        if (IsBlank(Bytes[At]))
            continue;
        int32_t Value = HexDigitValue(Bytes[At]);
        if (Value < 0 || DigitCount == 2u * TuningBlockSize)
            return false;
        uint8_t& Byte = Block.bytes[1 + DigitCount / 2];
        Byte = static_cast<uint8_t>((Byte << 4) | Value);
        ++DigitCount;
    }
    return DigitCount == 2u * TuningBlockSize;
}

bool ReadSetFrequency(const uint8_t* Bytes, uint32_t Length, int32_t& SetHz)
{
    SetHz = 0;
    uint32_t At = 0;
    while (At < Length && IsBlank(Bytes[At]))
        ++At;
    uint32_t DigitCount = 0;
    int64_t Value = 0;
    for (; At < Length && Bytes[At] >= '0' && Bytes[At] <= '9'; ++At, ++DigitCount)
        if (Value <= 99999999)
            Value = Value * 10 + (Bytes[At] - '0');
    while (At < Length && IsBlank(Bytes[At]))
        ++At;
    if (At != Length || DigitCount == 0 || Value < 1 || Value > 99999999)
        return false;
    SetHz = static_cast<int32_t>(Value);
    return true;
}

NumberText ReadNumberOperand(const uint8_t* Bytes, uint32_t Length, ExtendedReal& Value)
{
    // The dialogue collects a token of at most this many bytes.
    constexpr uint32_t TokenLimit = 64;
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
        return NumberText::Empty;
    if (At != Length || TokenLength > TokenLimit)
        return NumberText::Malformed;
    ExtendedReal Read{};
    uint32_t Leftover = 0;
    if (!DecimalToExtended(Bytes + Start, TokenLength, Read, Leftover) || Leftover != 0)
        return NumberText::Malformed;
    Value = Read;
    return NumberText::Number;
}
