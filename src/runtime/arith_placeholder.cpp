// Placeholder arithmetic on the compiler's long double until the unit lands.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/arithmetic.h"
#include "runtime/failure.h"

ArithmeticMode CurrentArithmeticMode;
namespace {
ArithmeticControl Control = ControlWord387;
ArithmeticFlags Flags;
// Where long double is not the 80-bit format (a quadruple on arm64) values
// go through their fields; a quadruple holds every 80-bit value exactly.
constexpr bool LongDoubleIsExtended = LDBL_MANT_DIG == 64;
long double L(ExtendedReal X)
{
    long double V = 0;
    if constexpr (LongDoubleIsExtended) {
        std::memcpy(&V, &X, 10);
        return V;
    }
    int Exp = X.signExponent & 0x7FFF;
    // The shift drops the explicit integer bit, so only fraction bits tell a NaN from an infinity.
    if (Exp == 0x7FFF)
        V = (X.significand << 1) != 0 ? NAN : INFINITY;
    else
        V = std::ldexp(static_cast<long double>(X.significand), (Exp == 0 ? 1 : Exp) - 16383 - 63);
    return (X.signExponent & 0x8000) != 0 ? -V : V;
}
ExtendedReal E(long double V)
{
    // Zero-filled, so a zero V needs no significand and the bytes past the tenth stay 0.
    ExtendedReal X{};
    if constexpr (LongDoubleIsExtended) {
        std::memcpy(&X, &V, 10);
        return X;
    }
    uint16_t Sign = std::signbit(V) ? 0x8000 : 0;
    V = std::fabs(V);
    int Exp = 0;
    long double Sig = 0;
    if (std::isnan(V)) {
        X.significand = 0xC000000000000000u;
        Exp = 0x7FFF;
    } else if (V != 0) {
        // For 1.0, frexp gives 0.5 and Exp 1, so Sig is 2^63 and the biased exponent becomes
        // 16383.
        Sig = std::nearbyint(std::ldexp(std::frexp(V, &Exp), 64)); // V = Sig x 2^(Exp - 64)
        // Rounding up can reach 2^64, which does not fit the 64-bit significand.
        if (Sig >= 0x1p64L) {
            Sig = 0x1p63L;
            ++Exp;
        }
        Exp += 16382;
        if (Exp <= 0) { // below the normal range
            // Rounded afresh from V at the fixed denormal scale: 2^-16445 gives Sig 1.
            Sig = std::nearbyint(std::ldexp(V, 16382 + 63));
            Exp = 0;
        }
        // frexp leaves Exp unspecified for an infinity, hence the separate test.
        if (Exp >= 0x7FFF || std::isinf(V)) {
            Sig = 0x1p63L;
            Exp = 0x7FFF;
        }
        X.significand = static_cast<uint64_t>(Sig);
    }
    X.signExponent = static_cast<uint16_t>(Sign | Exp);
    return X;
}
}
void StartArithmetic() { Control = ControlWord387; Flags = 0; }
void ReinstateArithmetic() {}
ExtendedReal WidenInt32(int32_t V) { return E(static_cast<long double>(V)); }
ExtendedReal WidenInt64(int64_t V) { return E(static_cast<long double>(V)); }
ExtendedReal WidenSingle(uint32_t Bits) { float F; std::memcpy(&F, &Bits, 4); return E(F); }
[[gnu::noinline]] ExtendedReal Quotient(ExtendedReal A, ExtendedReal B)
{
    // Mask bit 2 clear means a zero divisor of either sign, even under 0/0, ends the run before
    // dividing. Not inlined, so the return address is the caller's.
    if (L(B) == 0 && !(Control & 4)) RunErrorAt(200, LocationOfCall(__builtin_return_address(0)));
    return E(L(A) / L(B));
}
ExtendedReal Product(ExtendedReal A, ExtendedReal B) { return E(L(A) * L(B)); }
ExtendedReal Sum(ExtendedReal A, ExtendedReal B) { return E(L(A) + L(B)); }
ExtendedReal Negate(ExtendedReal A) { A.signExponent ^= 0x8000; return A; }
[[gnu::noinline]] int32_t RoundToInt32(ExtendedReal X)
{
    long double R = std::nearbyintl(L(X));
    // Tested after rounding and in negated form, so a NaN, which fails both comparisons, also ends
    // the run.
    if (!(R >= -2147483648.0L && R <= 2147483647.0L)) RunErrorAt(207, LocationOfCode(reinterpret_cast<const void*>(&RoundToInt32)));
    return static_cast<int32_t>(R);
}
int64_t NarrowToInt64(ExtendedReal X) { return static_cast<int64_t>(L(X)); }
ArithmeticControl GetArithmeticControl() { return Control; }
void SetArithmeticControl(ArithmeticControl C) { Control = C; }
ArithmeticFlags GetArithmeticFlags() { return Flags; }
void ClearArithmeticFlags() { Flags = 0; }
