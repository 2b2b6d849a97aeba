// The checked operations: each runs on the implementation of the mode, ORs
// the raised flags into the sticky flags, and ends the run when one of them is
// unmasked. They are kept out of line so that every call site is an address
// of its own, which the failure location names.
#include "runtime/arith/soft_unit.h"
#include "runtime/arith/unit_state.h"
#include "runtime/arith/x87_unit.h"

namespace {

// The exact software unit stands in for the x87 on hosts without one.
ExtendedReal RunSum(ExtendedReal A, ExtendedReal B)
{
    if (CurrentArithmeticMode == ArithmeticMode::Software)
        return SoftSum(A, B, ArithmeticUnit.control, TwinPolicy, ArithmeticUnit.flags);
    if constexpr (HostHasX87)
        return X87Sum(A, B, ArithmeticUnit.control, ArithmeticUnit.flags);
    return SoftSum(A, B, ArithmeticUnit.control, ExactPolicy, ArithmeticUnit.flags);
}

ExtendedReal RunProduct(ExtendedReal A, ExtendedReal B)
{
    if (CurrentArithmeticMode == ArithmeticMode::Software)
        return SoftProduct(A, B, ArithmeticUnit.control, TwinPolicy, ArithmeticUnit.flags);
    if constexpr (HostHasX87)
        return X87Product(A, B, ArithmeticUnit.control, ArithmeticUnit.flags);
    return SoftProduct(A, B, ArithmeticUnit.control, ExactPolicy, ArithmeticUnit.flags);
}

ExtendedReal RunQuotient(ExtendedReal A, ExtendedReal B)
{
    if (CurrentArithmeticMode == ArithmeticMode::Software)
        return SoftQuotient(A, B, ArithmeticUnit.control, TwinPolicy, ArithmeticUnit.flags);
    if constexpr (HostHasX87)
        return X87Quotient(A, B, ArithmeticUnit.control, ArithmeticUnit.flags);
    return SoftQuotient(A, B, ArithmeticUnit.control, ExactPolicy, ArithmeticUnit.flags);
}

int32_t RunRoundToInt32(ExtendedReal X)
{
    if (CurrentArithmeticMode == ArithmeticMode::Software)
        return SoftRoundToInt32(X, ArithmeticUnit.control, TwinPolicy, ArithmeticUnit.flags);
    if constexpr (HostHasX87)
        return X87RoundToInt32(X, ArithmeticUnit.control, ArithmeticUnit.flags);
    return SoftRoundToInt32(X, ArithmeticUnit.control, ExactPolicy, ArithmeticUnit.flags);
}

int64_t RunRoundToInt64(ExtendedReal X)
{
    if (CurrentArithmeticMode == ArithmeticMode::Software)
        return SoftRoundToInt64(X, ArithmeticUnit.control, TwinPolicy, ArithmeticUnit.flags);
    if constexpr (HostHasX87)
        return X87RoundToInt64(X, ArithmeticUnit.control, ArithmeticUnit.flags);
    return SoftRoundToInt64(X, ArithmeticUnit.control, ExactPolicy, ArithmeticUnit.flags);
}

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
