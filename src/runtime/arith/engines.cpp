// Each implementation of the unit on its own, from clear flags, for checking
// them against each other and against reference data.
#include "runtime/arith/dispatch.h"

namespace {

// The x87's flags are sticky across operations: start each engine call clear.
void StartClear(ArithmeticEngine Engine)
{
    if constexpr (HostHasX87)
        if (Engine == ArithmeticEngine::Coprocessor)
            X87ClearFlags();
}

} // namespace

bool HostHasX87Unit() { return HostHasX87; }

RealOutcome EngineSum(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    RealOutcome Outcome{};
    StartClear(Engine);
    Outcome.value = RunOn<SoftSum, X87Sum>(Engine, Control, Outcome.flags, A, B);
    return Outcome;
}

RealOutcome EngineProduct(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    RealOutcome Outcome{};
    StartClear(Engine);
    Outcome.value = RunOn<SoftProduct, X87Product>(Engine, Control, Outcome.flags, A, B);
    return Outcome;
}

RealOutcome EngineQuotient(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    RealOutcome Outcome{};
    StartClear(Engine);
    Outcome.value = RunOn<SoftQuotient, X87Quotient>(Engine, Control, Outcome.flags, A, B);
    return Outcome;
}

IntegerOutcome EngineRoundToInt32(ArithmeticEngine Engine, ExtendedReal X, ArithmeticControl Control)
{
    IntegerOutcome Outcome{};
    StartClear(Engine);
    Outcome.value = RunOn<SoftRoundToInt32, X87RoundToInt32>(Engine, Control, Outcome.flags, X);
    return Outcome;
}

IntegerOutcome EngineRoundToInt64(ArithmeticEngine Engine, ExtendedReal X, ArithmeticControl Control)
{
    IntegerOutcome Outcome{};
    StartClear(Engine);
    Outcome.value = RunOn<SoftRoundToInt64, X87RoundToInt64>(Engine, Control, Outcome.flags, X);
    return Outcome;
}
