// A x B: unpack, special operands, normalise denormals, the exact 128-bit
// product of the significands, then round once.
#include "runtime/arith/soft_unit.h"

namespace {

// Core: both significands lie in [2^63, 2^64), so the product lies in
// [2^126, 2^128) and needs at most one shift to bring its top to bit 127.
inline ExtendedReal ProductOfNormalised(bool SignZ, int32_t ExpA, uint64_t SigA, int32_t ExpB, uint64_t SigB,
                                        ArithmeticControl Control, const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    Uint128 W = Uint128{SigA} * SigB;
    int32_t ExpZ = ExpA + ExpB - (ExpBias - 1);
    if ((HighOf(W) & IntegerBit) == 0) {
        W <<= 1;
        --ExpZ;
    }
    return RoundPack(SignZ, ExpZ, HighOf(W), LowOf(W), Control, Policy, Flags);
}

// Special operands and denormals, out of the way of the common case.
[[gnu::noinline, gnu::cold]] ExtendedReal ProductOfSpecialOperands(ExtendedReal A, ExtendedReal B,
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
    bool HasDenormal = IsDenormal(ExpA, SigA) || IsDenormal(ExpB, SigB);
    if (HasDenormal && Policy.raisesDenormal)
        Flags |= ArithmeticFlag::Denormal;
    if (IsInfinity(ExpA, SigA) || IsInfinity(ExpB, SigB)) {
        if (SigA == 0 || SigB == 0) {
            Flags |= ArithmeticFlag::Invalid;
            return DefaultNaN;
        }
        return Infinity(SignZ);
    }
    if (SigA == 0 || SigB == 0)
        return Zero(SignZ);

    // Normalise denormals.
    if (ExpA == 0)
        NormaliseDenormal(ExpA, SigA);
    if (ExpB == 0)
        NormaliseDenormal(ExpB, SigB);
    return ProductOfNormalised(SignZ, ExpA, SigA, ExpB, SigB, Control, Policy, Flags);
}

} // namespace

ExtendedReal SoftProduct(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, const SoftPolicy& Policy,
                         ArithmeticFlags& Flags)
{
    // Unpack.
    int32_t ExpA = ExpOf(A);
    uint64_t SigA = A.significand;
    int32_t ExpB = ExpOf(B);
    uint64_t SigB = B.significand;
    if (!IsNormal(ExpA, SigA) || !IsNormal(ExpB, SigB)) [[unlikely]]
        return ProductOfSpecialOperands(A, B, Control, Policy, Flags);
    return ProductOfNormalised(SignOf(A) != SignOf(B), ExpA, SigA, ExpB, SigB, Control, Policy, Flags);
}
