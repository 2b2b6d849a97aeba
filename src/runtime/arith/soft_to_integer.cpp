// X to a signed 32-bit or 64-bit integer: unpack, special operands, split the
// value into its integer part and the fraction below it, then round once.
#include "runtime/arith/soft_unit.h"

namespace {

int64_t RoundToInteger(ExtendedReal X, uint32_t WidthBits, ArithmeticControl Control, const SoftPolicy& Policy,
                       ArithmeticFlags& Flags)
{
    // Unpack.
    bool SignA = SignOf(X);
    int32_t ExpA = ExpOf(X);
    uint64_t SigA = X.significand;

    if (!IsNormal(ExpA, SigA)) {
        // Special operands: NaNs and unsupported encodings do not convert;
        // an infinity is out of every range. Denormals convert without DE.
        bool IsUnsupported = ExpA != 0 && (SigA & IntegerBit) == 0;
        if (IsUnsupported || (ExpA == MaxExp && !IsInfinity(ExpA, SigA))) {
            Flags |= ArithmeticFlag::Invalid;
            return WidthBits == 32 ? INT32_MIN : INT64_MIN;
        }
        if (ExpA == MaxExp)
            return RoundPackToInteger(SignA, ~uint64_t{0}, 0, WidthBits, Control, Policy, Flags);
        if (Policy.denormalOperandIsZero)
            SigA = 0;
        // Denormals and pseudo-denormals count from exponent 1.
        ExpA = 1;
    }

    // Core: X = SigA x 2^-Shift. At Shift 0 and above the integer part fits
    // 64 bits; below that X is out of every range.
    int32_t Shift = (ExpBias + 63) - ExpA;
    uint64_t IntegerZ = 0;
    uint64_t ExtraZ = 0;
    if (Shift < 0) {
        IntegerZ = ~uint64_t{0};
    } else if (Shift == 0) {
        IntegerZ = SigA;
    } else if (Shift < 64) {
        IntegerZ = SigA >> Shift;
        ExtraZ = SigA << (64 - Shift);
    } else {
        // No integer part; the fraction keeps what falls off as a sticky bit.
        ExtraZ = LowOf(ShiftRightJam128(Uint128{SigA}, Shift - 64));
    }
    return RoundPackToInteger(SignA, IntegerZ, ExtraZ, WidthBits, Control, Policy, Flags);
}

} // namespace

int32_t SoftRoundToInt32(ExtendedReal X, ArithmeticControl Control, const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    return static_cast<int32_t>(RoundToInteger(X, 32, Control, Policy, Flags));
}

int64_t SoftRoundToInt64(ExtendedReal X, ArithmeticControl Control, const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    return RoundToInteger(X, 64, Control, Policy, Flags);
}
