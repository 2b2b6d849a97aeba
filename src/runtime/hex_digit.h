// The value of a hexadecimal digit: the number reader takes it for a "$"
// exponent, the commands for a block given as text.
#pragma once

#include <cstdint>

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other byte.
int32_t HexDigitValue(uint8_t Byte);
