// Placeholder arithmetic on the compiler's long double until the unit lands.
#include <cmath>
#include <cstring>

#include "runtime/arithmetic.h"
#include "runtime/failure.h"

ArithmeticMode CurrentArithmeticMode;
namespace {
ArithmeticControl Control = ControlWord387;
ArithmeticFlags Flags;
long double L(ExtendedReal X) { long double V = 0; std::memcpy(&V, &X, 10); return V; }
ExtendedReal E(long double V) { ExtendedReal X{}; std::memcpy(&X, &V, 10); return X; }
}
void StartArithmetic() { Control = ControlWord387; Flags = 0; }
void ReinstateArithmetic() {}
ExtendedReal WidenInt32(int32_t V) { return E(static_cast<long double>(V)); }
ExtendedReal WidenInt64(int64_t V) { return E(static_cast<long double>(V)); }
ExtendedReal WidenSingle(uint32_t Bits) { float F; std::memcpy(&F, &Bits, 4); return E(F); }
[[gnu::noinline]] ExtendedReal Quotient(ExtendedReal A, ExtendedReal B)
{
    if (L(B) == 0 && !(Control & 4)) RunErrorAt(200, LocationOfCall(__builtin_return_address(0)));
    return E(L(A) / L(B));
}
ExtendedReal Product(ExtendedReal A, ExtendedReal B) { return E(L(A) * L(B)); }
ExtendedReal Sum(ExtendedReal A, ExtendedReal B) { return E(L(A) + L(B)); }
ExtendedReal Negate(ExtendedReal A) { A.signExponent ^= 0x8000; return A; }
[[gnu::noinline]] int32_t RoundToInt32(ExtendedReal X)
{
    long double R = std::nearbyintl(L(X));
    if (!(R >= -2147483648.0L && R <= 2147483647.0L)) RunErrorAt(207, LocationOfCode(reinterpret_cast<const void*>(&RoundToInt32)));
    return static_cast<int32_t>(R);
}
int64_t NarrowToInt64(ExtendedReal X) { return static_cast<int64_t>(L(X)); }
ArithmeticControl GetArithmeticControl() { return Control; }
void SetArithmeticControl(ArithmeticControl C) { Control = C; }
ArithmeticFlags GetArithmeticFlags() { return Flags; }
void ClearArithmeticFlags() { Flags = 0; }
