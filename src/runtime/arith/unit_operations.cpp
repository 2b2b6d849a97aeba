// The checked operations: each runs on the implementation of the mode, ORs
// the raised flags into the sticky flags, and ends the run when one of them is
// unmasked. They are kept out of line so that every call site is an address
// of its own, which the failure location names.
#include "runtime/arith/dispatch.h"
#include "runtime/arith/unit_state.h"

ArithmeticEngine EngineOfMode()
{
    return CurrentArithmeticMode == ArithmeticMode::Software ? ArithmeticEngine::Software
                                                             : ArithmeticEngine::Coprocessor;
}

namespace {

template <auto Soft, auto X87, typename... Operands>
auto Run(Operands... Values)
{
    return RunOn<Soft, X87>(EngineOfMode(), ArithmeticUnit.control, ArithmeticUnit.flags, Values...);
}

ExtendedReal RunSum(ExtendedReal A, ExtendedReal B) { return Run<SoftSum, X87Sum>(A, B); }
ExtendedReal RunProduct(ExtendedReal A, ExtendedReal B) { return Run<SoftProduct, X87Product>(A, B); }
ExtendedReal RunQuotient(ExtendedReal A, ExtendedReal B) { return Run<SoftQuotient, X87Quotient>(A, B); }
int32_t RunRoundToInt32(ExtendedReal X) { return Run<SoftRoundToInt32, X87RoundToInt32>(X); }
int64_t RunRoundToInt64(ExtendedReal X) { return Run<SoftRoundToInt64, X87RoundToInt64>(X); }

void CheckUnmasked(const void* ReturnAddress)
{
    if (ArithmeticFlags Unmasked = UnmaskedFlags(); Unmasked != 0) [[unlikely]]
        FailArithmetic(Unmasked, ReturnAddress);
}

// The one conversion every caller of RoundToInt32 goes through: its call
// inside RoundToInt32 is the failure location for all of them.
[[gnu::noinline]] int32_t ConvertToInt32(ExtendedReal X)
{
    int32_t Z = RunRoundToInt32(X);
    CheckUnmasked(__builtin_return_address(0));
    return Z;
}

} // namespace

[[gnu::noinline]] ExtendedReal Quotient(ExtendedReal A, ExtendedReal B)
{
    ExtendedReal Z = RunQuotient(A, B);
    CheckUnmasked(__builtin_return_address(0));
    return Z;
}

[[gnu::noinline]] ExtendedReal Product(ExtendedReal A, ExtendedReal B)
{
    ExtendedReal Z = RunProduct(A, B);
    CheckUnmasked(__builtin_return_address(0));
    return Z;
}

[[gnu::noinline]] ExtendedReal Sum(ExtendedReal A, ExtendedReal B)
{
    ExtendedReal Z = RunSum(A, B);
    CheckUnmasked(__builtin_return_address(0));
    return Z;
}

[[gnu::noinline]] int32_t RoundToInt32(ExtendedReal X) { return ConvertToInt32(X); }

[[gnu::noinline]] int64_t NarrowToInt64(ExtendedReal X)
{
    int64_t Z = RunRoundToInt64(X);
    CheckUnmasked(__builtin_return_address(0));
    return Z;
}
