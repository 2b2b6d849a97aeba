// Placeholder decimal conversion (plain digits only) until the reader lands.
#include "runtime/text_stream.h"

// Converts an optional sign and a run of decimal digits to an ExtendedReal, accumulating N x 10 +
// digit and applying the sign last.
bool DecimalToExtended(const uint8_t* Token, uint32_t Length, ExtendedReal& Value, uint32_t& Leftover)
{
    ExtendedReal N = WidenInt32(0);
    bool Negative = false;
    uint32_t At = 0;
    if (At < Length && (Token[At] == '-' || Token[At] == '+'))
        Negative = Token[At++] == '-';
    // Empty input or a lone sign ends here, with Value and Leftover unwritten.
    if (At == Length) return false;
    for (; At < Length && Token[At] >= '0' && Token[At] <= '9'; ++At)
        N = Sum(Product(N, WidenInt32(10)), WidenInt32(Token[At] - '0'));
    // For "12.5" the loop stops at the point with At = 2, so Leftover is 2.
    Leftover = Length - At;
    Value = Negative ? Negate(N) : N;
    return true;
}
