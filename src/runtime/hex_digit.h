// Hexadecimal digits, both ways, in one table: the number reader's "$"
// exponent, the failure report's location, the dialogue's listing, and the
// commands' and the page's blocks and exact values.
#pragma once

#include <cstdint>

// The sixteen digits, upper case, by value.
inline constexpr char HexDigits[] = "0123456789ABCDEF";

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other byte.
constexpr int32_t HexDigitValue(uint8_t Byte)
{
    for (int32_t Value = 0; Value < 16; ++Value)
        if (Byte == HexDigits[Value] || (Value >= 10 && Byte == HexDigits[Value] + ('a' - 'A')))
            return Value;
    return -1;
}
