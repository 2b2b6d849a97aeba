// The operations of a calibration in the arithmetic mode in force, under the
// setting in force, keeping the first unmasked flag any of them raises; and
// the exact comparisons of their results. No state beyond the record.
#pragma once

#include "runtime/arithmetic.h"

struct RealSteps {
    ArithmeticEngine engine;
    ArithmeticControl control;
    ArithmeticFlags failed;

    ExtendedReal note(RealOutcome Done)
    {
        if (failed == 0)
            failed = UnmaskedBy(control, Done.flags);
        return Done.value;
    }
    ExtendedReal sum(ExtendedReal A, ExtendedReal B) { return note(EngineSum(engine, A, B, control)); }
    ExtendedReal difference(ExtendedReal A, ExtendedReal B) { return sum(A, Negate(B)); }
    ExtendedReal product(ExtendedReal A, ExtendedReal B) { return note(EngineProduct(engine, A, B, control)); }
    ExtendedReal quotient(ExtendedReal A, ExtendedReal B) { return note(EngineQuotient(engine, A, B, control)); }
};

inline RealSteps StepsInForce() { return RealSteps{EngineOfMode(), GetArithmeticControl(), 0}; }

inline ExtendedReal Magnitude(ExtendedReal X)
{
    X.signExponent &= 0x7FFF;
    return X;
}

// A < B for finite values, by the sign of A - B (a difference of finite
// values is 0 only when they are equal).
inline bool IsBelow(ExtendedReal A, ExtendedReal B)
{
    const ExtendedReal Difference =
        EngineSum(ArithmeticEngine::Coprocessor, A, Negate(B), ControlWordCoprocessor).value;
    return (Difference.signExponent & 0x8000) != 0 && Difference.significand != 0;
}
