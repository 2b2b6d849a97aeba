// Exact conversions into the double-extended format (integers and IEEE single
// precision) and the sign change: bit assembly only, no rounding, no flags.
#include <bit>

#include "runtime/arith/soft_unit.h"

ExtendedReal WidenInt32(int32_t Value) { return WidenInt64(Value); }

ExtendedReal WidenInt64(int64_t Value)
{
    bool Sign = Value < 0;
    uint64_t Magnitude = static_cast<uint64_t>(Value);
    if (Sign)
        Magnitude = 0 - Magnitude;
    return WidenMagnitude(Sign, Magnitude);
}

ExtendedReal WidenSingle(uint32_t Bits)
{
    bool Sign = (Bits >> 31) != 0;
    int32_t Exp = static_cast<int32_t>((Bits >> 23) & 0xFF);
    uint64_t Fraction = Bits & 0x7FFFFF;
    if (Exp == 0xFF) {
        // Infinity; a NaN arrives quiet, its payload at the top of the fraction.
        if (Fraction == 0)
            return Infinity(Sign);
        return Pack(Sign, MaxExp, IntegerBit | IntegerBit >> 1 | Fraction << 40);
    }
    if (Exp == 0) {
        if (Fraction == 0)
            return Zero(Sign);
        // A single-precision denormal is Fraction x 2^-149, normal here.
        int Lead = std::countl_zero(Fraction);
        return Pack(Sign, ExpBias - 149 + 63 - Lead, Fraction << Lead);
    }
    return Pack(Sign, Exp - 127 + ExpBias, IntegerBit | Fraction << 40);
}

ExtendedReal Negate(ExtendedReal A)
{
    A.signExponent = static_cast<uint16_t>(A.signExponent ^ 0x8000);
    return A;
}
