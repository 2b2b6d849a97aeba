// Operands that make a binary operation invalid or carry a NaN through it,
// checked before anything else, as the x87 does: unsupported encodings first,
// then NaNs (a quiet NaN beats a signalling one, else the larger significand).
#include "runtime/arith/soft_unit.h"

namespace {

// Not a value the 387 accepts: a non-zero biased exponent without the
// integer bit (unnormals, pseudo-infinities, pseudo-NaNs).
bool IsUnsupported(int32_t Exp, uint64_t Sig) { return Exp != 0 && (Sig & IntegerBit) == 0; }
bool IsNaN(int32_t Exp, uint64_t Sig) { return Exp == MaxExp && Sig != IntegerBit; }
bool IsQuiet(uint64_t Sig) { return (Sig & (IntegerBit >> 1)) != 0; }

ExtendedReal Quieted(ExtendedReal X) { return ExtendedReal{X.significand | IntegerBit >> 1, X.signExponent}; }

} // namespace

bool TakeInvalidOperands(ExtendedReal A, ExtendedReal B, ExtendedReal& Z, ArithmeticFlags& Flags)
{
    int32_t ExpA = ExpOf(A);
    int32_t ExpB = ExpOf(B);
    uint64_t SigA = A.significand;
    uint64_t SigB = B.significand;
    if (IsUnsupported(ExpA, SigA) || IsUnsupported(ExpB, SigB)) {
        Flags |= ArithmeticFlag::Invalid;
        Z = DefaultNaN;
        return true;
    }
    bool IsNaNA = IsNaN(ExpA, SigA);
    bool IsNaNB = IsNaN(ExpB, SigB);
    if (!IsNaNA && !IsNaNB)
        return false;
    if ((IsNaNA && !IsQuiet(SigA)) || (IsNaNB && !IsQuiet(SigB)))
        Flags |= ArithmeticFlag::Invalid;
    if (!IsNaNB) {
        Z = Quieted(A);
    } else if (!IsNaNA) {
        Z = Quieted(B);
    } else if (IsQuiet(SigA) != IsQuiet(SigB)) {
        Z = IsQuiet(SigA) ? A : B;
    } else if (SigA != SigB) {
        Z = Quieted(SigA > SigB ? A : B);
    } else {
        // Equal significands: the positive one.
        Z = Quieted(SignOf(A) ? B : A);
    }
    return true;
}
