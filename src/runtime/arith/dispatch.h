// One operation on one implementation of the unit: the x87 for Coprocessor where
// the host has one, otherwise the software unit under the engine's policy (the
// exact software unit stands in for a missing x87).
#pragma once

#include "runtime/arith/soft_unit.h"
#include "runtime/arith/x87_unit.h"

template <auto Soft, auto X87, typename... Operands>
auto RunOn(ArithmeticEngine Engine, ArithmeticControl Control, ArithmeticFlags& Flags, Operands... Values)
{
    if constexpr (HostHasX87)
        if (Engine == ArithmeticEngine::Coprocessor)
            return X87(Values..., Control, Flags);
    return Soft(Values..., Control, Engine == ArithmeticEngine::Software ? SoftwarePolicy : ExactPolicy, Flags);
}
