// A + B: unpack, special operands, normalise denormals, align the smaller
// operand below the larger in a 128-bit frame and add or subtract the
// magnitudes, then round once.
#include "runtime/arith/soft_unit.h"

#include <utility>

namespace {

// Core: A is made the larger magnitude. Significands sit at bits 126..63, so
// a carry has room above and 63 bits below catch what the alignment shifts
// out; anything further down is jammed into bit 0.
inline ExtendedReal SumOfNormalised(bool SignA, int32_t ExpA, uint64_t SigA, bool SignB, int32_t ExpB, uint64_t SigB,
                                    ArithmeticControl Control, const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    if (ExpA < ExpB || (ExpA == ExpB && SigA < SigB)) {
        std::swap(SignA, SignB);
        std::swap(ExpA, ExpB);
        std::swap(SigA, SigB);
    }
    Uint128 WideA = Uint128{SigA} << 63;
    Uint128 WideB = ShiftRightJam128(Uint128{SigB} << 63, ExpA - ExpB);
    Uint128 W = SignA == SignB ? WideA + WideB : WideA - WideB;
    if (W == 0)
        return CancellationZero(Control, Policy);
    int Lead = CountLeadingZeros128(W);
    W <<= Lead;
    int32_t ExpZ = ExpA + 1 - Lead;
    return RoundPack(SignA, ExpZ, HighOf(W), LowOf(W), Control, Policy, Flags);
}

// Special operands and denormals, out of the way of the common case.
[[gnu::noinline, gnu::cold]] ExtendedReal SumOfSpecialOperands(ExtendedReal A, ExtendedReal B,
                                                                ArithmeticControl Control, const SoftPolicy& Policy,
                                                                ArithmeticFlags& Flags)
{
    bool SignA = SignOf(A);
    int32_t ExpA = ExpOf(A);
    uint64_t SigA = A.significand;
    bool SignB = SignOf(B);
    int32_t ExpB = ExpOf(B);
    uint64_t SigB = B.significand;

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
        if (IsInfinity(ExpA, SigA) && IsInfinity(ExpB, SigB) && SignA != SignB) {
            Flags |= ArithmeticFlag::Invalid;
            return DefaultNaN;
        }
        return IsInfinity(ExpA, SigA) ? A : B;
    }
    if (SigA == 0 && SigB == 0)
        return SignA == SignB ? Zero(SignA) : CancellationZero(Control, Policy);
    // x + 0 is x, still rounded to the precision in force.
    if (SigB == 0) {
        SignB = SignA;
        ExpB = ExpA;
        SigB = SigA;
        SigA = 0;
    }
    if (SigA == 0) {
        if (ExpB == 0)
            NormaliseDenormal(ExpB, SigB);
        return RoundPack(SignB, ExpB, SigB, 0, Control, Policy, Flags);
    }

    // Normalise denormals.
    if (ExpA == 0)
        NormaliseDenormal(ExpA, SigA);
    if (ExpB == 0)
        NormaliseDenormal(ExpB, SigB);
    return SumOfNormalised(SignA, ExpA, SigA, SignB, ExpB, SigB, Control, Policy, Flags);
}

} // namespace

ExtendedReal SoftSum(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, const SoftPolicy& Policy,
                     ArithmeticFlags& Flags)
{
    // Unpack.
    int32_t ExpA = ExpOf(A);
    uint64_t SigA = A.significand;
    int32_t ExpB = ExpOf(B);
    uint64_t SigB = B.significand;
    if (!IsNormal(ExpA, SigA) || !IsNormal(ExpB, SigB)) [[unlikely]]
        return SumOfSpecialOperands(A, B, Control, Policy, Flags);
    return SumOfNormalised(SignOf(A), ExpA, SigA, SignOf(B), ExpB, SigB, Control, Policy, Flags);
}
