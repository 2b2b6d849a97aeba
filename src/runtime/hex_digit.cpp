// The value of a hexadecimal digit: the number reader takes it for a "$"
// exponent, the commands for a block given as text.
#include "runtime/hex_digit.h"

int32_t HexDigitValue(uint8_t Byte)
{
    if (Byte >= '0' && Byte <= '9')
        return Byte - '0';
    if (Byte >= 'A' && Byte <= 'F')
        return Byte - 'A' + 10;
    if (Byte >= 'a' && Byte <= 'f')
        return Byte - 'a' + 10;
    return -1;
}
