// The operations of a calibration in the arithmetic mode in force, under the
// setting in force, keeping the first unmasked flag any of them raises; and
// the exact comparisons of their results. No state beyond the record.
#pragma once

#include "runtime/arithmetic.h"

struct RealSteps {
    ArithmeticEngine engine;
    ArithmeticControl control;
    ArithmeticFlags failed;

    ExtendedReal note(const RealOutcome& Done)
    {
        if (failed == 0)
            failed = UnmaskedBy(control, Done.flags);
        return Done.value;
    }
    ExtendedReal sum(const ExtendedReal& A, const ExtendedReal& B) { return note(EngineSum(engine, A, B, control)); }
    ExtendedReal difference(const ExtendedReal& A, const ExtendedReal& B) { return sum(A, Negate(B)); }
    ExtendedReal product(const ExtendedReal& A, const ExtendedReal& B) { return note(EngineProduct(engine, A, B, control)); }
    ExtendedReal quotient(const ExtendedReal& A, const ExtendedReal& B) { return note(EngineQuotient(engine, A, B, control)); }
};

inline RealSteps StepsInForce() { return RealSteps{EngineOfMode(), GetArithmeticControl(), 0}; }

inline ExtendedReal Magnitude(ExtendedReal X)
{
    X.signExponent &= 0x7FFF;
    return X;
}

// A < B for finite values, compared exactly (0 and -0 are equal).
inline bool IsBelow(const ExtendedReal& A, const ExtendedReal& B)
{
    const bool IsNegativeA = (A.signExponent & 0x8000) != 0, IsNegativeB = (B.signExponent & 0x8000) != 0;
    if (A.significand == 0 && B.significand == 0)
        return false;
    if (IsNegativeA != IsNegativeB)
        return A.significand == 0 ? !IsNegativeB : IsNegativeA;
    const ExtendedReal& Low = IsNegativeA ? B : A;
    const ExtendedReal& High = IsNegativeA ? A : B; // by magnitude
    const uint16_t ExponentLow = Low.signExponent & 0x7FFF, ExponentHigh = High.signExponent & 0x7FFF;
    return ExponentLow != ExponentHigh ? ExponentLow < ExponentHigh : Low.significand < High.significand;
}
