// Each implementation of the unit on its own, from clear flags, for checking
// them against each other and against reference data.
#include "runtime/arith/soft_unit.h"
#include "runtime/arith/x87_unit.h"

namespace {

bool RunsOnX87(ArithmeticEngine Engine) { return HostHasX87 && Engine == ArithmeticEngine::Hardware; }
const SoftPolicy& PolicyOf(ArithmeticEngine Engine)
{
    return Engine == ArithmeticEngine::Twin ? TwinPolicy : ExactPolicy;
}

} // namespace

bool HostHasX87Unit() { return HostHasX87; }

RealOutcome EngineSum(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    RealOutcome Outcome{};
    if constexpr (HostHasX87) {
        if (RunsOnX87(Engine)) {
            X87ClearFlags();
            Outcome.value = X87Sum(A, B, Control, Outcome.flags);
            return Outcome;
        }
    }
    Outcome.value = SoftSum(A, B, Control, PolicyOf(Engine), Outcome.flags);
    return Outcome;
}

RealOutcome EngineProduct(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    RealOutcome Outcome{};
    if constexpr (HostHasX87) {
        if (RunsOnX87(Engine)) {
            X87ClearFlags();
            Outcome.value = X87Product(A, B, Control, Outcome.flags);
            return Outcome;
        }
    }
    Outcome.value = SoftProduct(A, B, Control, PolicyOf(Engine), Outcome.flags);
    return Outcome;
}

RealOutcome EngineQuotient(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    RealOutcome Outcome{};
    if constexpr (HostHasX87) {
        if (RunsOnX87(Engine)) {
            X87ClearFlags();
            Outcome.value = X87Quotient(A, B, Control, Outcome.flags);
            return Outcome;
        }
    }
    Outcome.value = SoftQuotient(A, B, Control, PolicyOf(Engine), Outcome.flags);
    return Outcome;
}

IntegerOutcome EngineRoundToInt32(ArithmeticEngine Engine, ExtendedReal X, ArithmeticControl Control)
{
    IntegerOutcome Outcome{};
    if constexpr (HostHasX87) {
        if (RunsOnX87(Engine)) {
            X87ClearFlags();
            Outcome.value = X87RoundToInt32(X, Control, Outcome.flags);
            return Outcome;
        }
    }
    Outcome.value = SoftRoundToInt32(X, Control, PolicyOf(Engine), Outcome.flags);
    return Outcome;
}

IntegerOutcome EngineRoundToInt64(ArithmeticEngine Engine, ExtendedReal X, ArithmeticControl Control)
{
    IntegerOutcome Outcome{};
    if constexpr (HostHasX87) {
        if (RunsOnX87(Engine)) {
            X87ClearFlags();
            Outcome.value = X87RoundToInt64(X, Control, Outcome.flags);
            return Outcome;
        }
    }
    Outcome.value = SoftRoundToInt64(X, Control, PolicyOf(Engine), Outcome.flags);
    return Outcome;
}
