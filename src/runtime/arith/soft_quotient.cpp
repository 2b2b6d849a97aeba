// A / B: unpack, special operands, normalise denormals, a 64-bit quotient of
// the significands by long division in two 32-bit digits with remainder
// correction, the remainder folded into rounding bits, then round once.
#include "runtime/arith/soft_unit.h"

namespace {

// N / D and N mod D for D >= 2^63 and N < D * 2^64. Each 32-bit digit is
// estimated from the top 64 bits of the partial remainder and the top 32 bits
// of D; with D normalised the estimate is at most 2 too large, and the
// corrections below bring the remainder back into [0, D).
uint64_t DivideWide(Uint128 N, uint64_t D, uint64_t& Remainder)
{
    const uint64_t DigitMax = 0xFFFFFFFF;
    const uint64_t DivisorTop = D >> 32;
    Uint128 Partial = N >> 32;
    uint64_t Quotient = 0;
    for (int Digit = 0; Digit < 2; ++Digit) {
        // The top 64 bits of the partial remainder are below D: they fit.
        uint64_t Estimate = static_cast<uint64_t>(Partial >> 32) / DivisorTop;
        if (Estimate > DigitMax)
            Estimate = DigitMax;
        Uint128 Taken = Uint128{Estimate} * D;
        while (Taken > Partial) {
            --Estimate;
            Taken -= D;
        }
        Partial -= Taken;
        Quotient = Quotient << 32 | Estimate;
        if (Digit == 0)
            Partial = Partial << 32 | (LowOf(N) & DigitMax);
    }
    Remainder = LowOf(Partial);
    return Quotient;
}

} // namespace

ExtendedReal SoftQuotient(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, const SoftPolicy& Policy,
                          ArithmeticFlags& Flags)
{
    // Unpack.
    bool SignA = SignOf(A);
    int32_t ExpA = ExpOf(A);
    uint64_t SigA = A.significand;
    bool SignB = SignOf(B);
    int32_t ExpB = ExpOf(B);
    uint64_t SigB = B.significand;
    bool SignZ = SignA != SignB;

    if (!IsNormal(ExpA, SigA) || !IsNormal(ExpB, SigB)) {
        // Special operands.
        ExtendedReal Z;
        if (TakeInvalidOperands(A, B, Z, Flags))
            return Z;
        if (Policy.denormalOperandIsZero) {
            if (ExpA == 0)
                SigA = 0;
            if (ExpB == 0)
                SigB = 0;
        }
        bool IsInfinityA = IsInfinity(ExpA, SigA);
        bool IsInfinityB = IsInfinity(ExpB, SigB);
        if (IsInfinityA && IsInfinityB) {
            Flags |= ArithmeticFlag::Invalid;
            return DefaultNaN;
        }
        // A zero divisor is looked at before a denormal dividend: x / 0
        // raises division by zero alone, 0 / 0 is invalid (or, in software
        // arithmetic, a division by zero too), infinity / 0 is infinity.
        if (SigB == 0 && !IsInfinityA) {
            if (SigA == 0) {
                Flags |= Policy.zeroByZeroFlag;
                return DefaultNaN;
            }
            Flags |= ArithmeticFlag::DivideByZero;
            return Infinity(SignZ);
        }
        bool HasDenormal = IsDenormal(ExpA, SigA) || IsDenormal(ExpB, SigB);
        if (HasDenormal && Policy.raisesDenormal)
            Flags |= ArithmeticFlag::Denormal;
        if (IsInfinityA)
            return Infinity(SignZ);
        if (IsInfinityB || SigA == 0)
            return Zero(SignZ);

        // Normalise denormals.
        if (ExpA == 0)
            NormaliseDenormal(ExpA, SigA);
        if (ExpB == 0)
            NormaliseDenormal(ExpB, SigB);
    }

    // Core: the dividend is placed so that the quotient lies in [2^63, 2^64).
    int32_t ExpZ = ExpA - ExpB + ExpBias;
    Uint128 N = Uint128{SigA} << 63;
    if (SigA < SigB) {
        N <<= 1;
        --ExpZ;
    }
    uint64_t Remainder = 0;
    uint64_t SigZ = DivideWide(N, SigB, Remainder);
    // The remainder against half the divisor: above, exactly at or below one
    // half (top bit), and whether anything is left besides (bit 0).
    uint64_t ExtraZ = 0;
    if (Remainder != 0) {
        Uint128 Twice = Uint128{Remainder} << 1;
        ExtraZ = Twice < SigB ? 1 : Twice == SigB ? IntegerBit : IntegerBit | 1;
    }
    return RoundPack(SignZ, ExpZ, SigZ, ExtraZ, Control, Policy, Flags);
}
