// A / B: unpack, special operands, normalise denormals, a 64-bit quotient of
// the significands from the divisor's reciprocal and one remainder correction,
// the remainder folded into rounding bits, then round once.
#include "runtime/arith/soft_unit.h"

#include <array>

namespace {

// Seeds of the reciprocal: 11-bit approximations of 2^19 / (top 9 bits of D).
constexpr std::array<uint16_t, 256> ReciprocalSeeds = [] {
    std::array<uint16_t, 256> Seeds{};
    for (uint32_t Top = 256; Top < 512; ++Top)
        Seeds[Top - 256] = static_cast<uint16_t>((0x80000u - 0x300u) / Top);
    return Seeds;
}();

} // namespace

// floor((2^128 - 1) / D) - 2^64 for D >= 2^63, exactly: the seed refined by
// three Newton steps of growing precision (11, 21, 34 and 65 bits), then the
// last unit settled against D itself. Multiplications only.
uint64_t Reciprocal(uint64_t D)
{
    const uint64_t D0 = D & 1;
    const uint64_t D40 = (D >> 24) + 1;
    const uint64_t D63 = (D >> 1) + D0; // D / 2 rounded up
    const uint64_t V0 = ReciprocalSeeds[(D >> 55) - 256];
    const uint64_t V1 = (V0 << 11) - ((V0 * V0 * D40) >> 40) - 1;
    const uint64_t V2 = (V1 << 13) + ((V1 * ((uint64_t{1} << 60) - V1 * D40)) >> 47);
    // The error of V2 against 2^96 / D, computed modulo 2^64.
    const uint64_t Error = ((V2 >> 1) & (0 - D0)) - V2 * D63;
    const uint64_t V3 = (V2 << 31) + static_cast<uint64_t>((Uint128{V2} * Error) >> 65);
    return V3 - HighOf(Uint128{V3} * D + D) - D;
}

// N / D and N mod D for D >= 2^63 and N < D * 2^64, given V = Reciprocal(D):
// the estimate from V is at most one too large or one too small, and the
// remainder says which.
uint64_t DivideWide(Uint128 N, uint64_t D, uint64_t V, uint64_t& Remainder)
{
    const uint64_t High = HighOf(N);
    const uint64_t Low = LowOf(N);
    const Uint128 Estimate = Uint128{V} * High + N;
    uint64_t Quotient = HighOf(Estimate) + 1;
    uint64_t Rest = Low - Quotient * D; // modulo 2^64
    if (Rest > LowOf(Estimate)) {
        --Quotient;
        Rest += D;
    }
    if (Rest >= D) {
        ++Quotient;
        Rest -= D;
    }
    Remainder = Rest;
    return Quotient;
}

namespace {

// Core: the dividend is placed so that the quotient lies in [2^63, 2^64);
// ReciprocalB is Reciprocal(SigB).
inline ExtendedReal QuotientOfNormalised(bool SignZ, int32_t ExpA, uint64_t SigA, int32_t ExpB, uint64_t SigB,
                                         uint64_t ReciprocalB, ArithmeticControl Control, const SoftPolicy& Policy,
                                         ArithmeticFlags& Flags)
{
    int32_t ExpZ = ExpA - ExpB + ExpBias;
    Uint128 N = Uint128{SigA} << 63;
    if (SigA < SigB) {
        N <<= 1;
        --ExpZ;
    }
    uint64_t Remainder = 0;
    uint64_t SigZ = DivideWide(N, SigB, ReciprocalB, Remainder);
    // The remainder against half the divisor: above, exactly at or below one
    // half (top bit), and whether anything is left besides (bit 0).
    uint64_t ExtraZ = 0;
    if (Remainder != 0) {
        Uint128 Twice = Uint128{Remainder} << 1;
        ExtraZ = Twice < SigB ? 1 : Twice == SigB ? IntegerBit : IntegerBit | 1;
    }
    return RoundPack(SignZ, ExpZ, SigZ, ExtraZ, Control, Policy, Flags);
}

// Special operands and denormals, out of the way of the common case.
[[gnu::noinline, gnu::cold]] ExtendedReal QuotientOfSpecialOperands(ExtendedReal A, ExtendedReal B,
                                                                     ArithmeticControl Control,
                                                                     const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    int32_t ExpA = ExpOf(A);
    uint64_t SigA = A.significand;
    int32_t ExpB = ExpOf(B);
    uint64_t SigB = B.significand;
    bool SignZ = SignOf(A) != SignOf(B);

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
    // A zero divisor is looked at before a denormal dividend: x / 0 raises
    // division by zero alone, 0 / 0 is invalid (or, in software arithmetic, a
    // division by zero too), infinity / 0 is infinity.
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
    return QuotientOfNormalised(SignZ, ExpA, SigA, ExpB, SigB, Reciprocal(SigB), Control, Policy, Flags);
}

} // namespace

ExtendedReal SoftQuotient(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, const SoftPolicy& Policy,
                          ArithmeticFlags& Flags)
{
    return SoftQuotientByReciprocal(A, B, 0, Control, Policy, Flags);
}

ExtendedReal SoftQuotientByReciprocal(ExtendedReal A, ExtendedReal B, uint64_t ReciprocalB, ArithmeticControl Control,
                                      const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    // Unpack.
    int32_t ExpA = ExpOf(A);
    uint64_t SigA = A.significand;
    int32_t ExpB = ExpOf(B);
    uint64_t SigB = B.significand;
    if (!IsNormal(ExpA, SigA) || !IsNormal(ExpB, SigB)) [[unlikely]]
        return QuotientOfSpecialOperands(A, B, Control, Policy, Flags);
    // No reciprocal is 0 (it lies in [1, 2^64 - 1]): 0 asks for it.
    return QuotientOfNormalised(SignOf(A) != SignOf(B), ExpA, SigA, ExpB, SigB,
                                ReciprocalB != 0 ? ReciprocalB : Reciprocal(SigB), Control, Policy, Flags);
}
