// The extended arithmetic unit: 80-bit double-extended values, the control
// setting and sticky flags of an x87 unit, and the operations the program
// uses. An exception whose mask is clear ends the run (200, 205 or 207).
#pragma once

#include <cstdint>

// The x87 double-extended format; in memory the first 10 bytes are exactly
// the unit's layout, least significant first.
struct ExtendedReal {
    uint64_t significand; // explicit integer bit in bit 63
    uint16_t signExponent; // bit 15 sign, bits 14..0 biased exponent (bias 16383)
};

// x87 control word layout: bits 0-5 exception masks (IM DM ZM OM UM PM),
// bits 8-9 precision (3 = 64-bit significand), bits 10-11 rounding
// (0 nearest-even, 1 down, 2 up, 3 toward zero).
using ArithmeticControl = uint16_t;
// Sticky flags, same bit order as the masks: IE DE ZE OE UE PE.
using ArithmeticFlags = uint8_t;

namespace ArithmeticFlag {
inline constexpr ArithmeticFlags Invalid = 0x01;
inline constexpr ArithmeticFlags Denormal = 0x02;
inline constexpr ArithmeticFlags DivideByZero = 0x04;
inline constexpr ArithmeticFlags Overflow = 0x08;
inline constexpr ArithmeticFlags Underflow = 0x10;
inline constexpr ArithmeticFlags Inexact = 0x20;
} // namespace ArithmeticFlag

inline constexpr ArithmeticControl ControlWord387 = 0x1332;
inline constexpr ArithmeticControl ControlWordSoftware = 0x1330;

enum class ArithmeticMode : uint8_t { Coprocessor, Software };

extern ArithmeticMode CurrentArithmeticMode;

// Choose the mode from the environment variable "87" and a test for the unit,
// install the start-up control word, clear the flags. Once, after StartRuntime.
void StartArithmetic();
// Put back what StartArithmetic took over (the unit's previous control word).
// Called by the termination sequence.
void ReinstateArithmetic();

// Exact widenings; never raise an exception.
ExtendedReal WidenInt32(int32_t Value);
ExtendedReal WidenInt64(int64_t Value);
ExtendedReal WidenSingle(uint32_t Bits); // IEEE single-precision bit pattern

// Rounded once under the current control setting. An unmasked exception ends
// the run located at the caller's call site.
ExtendedReal Quotient(ExtendedReal A, ExtendedReal B);
ExtendedReal Product(ExtendedReal A, ExtendedReal B);
ExtendedReal Sum(ExtendedReal A, ExtendedReal B);
ExtendedReal Negate(ExtendedReal A);

// Rounded to an integer in the current rounding direction; one that does not
// fit raises invalid operation (overflow with software arithmetic). Every
// caller shares the one failure location of this conversion.
int32_t RoundToInt32(ExtendedReal X);
// X holds an integer of at most 32 bits; exact.
int64_t NarrowToInt64(ExtendedReal X);

ArithmeticControl GetArithmeticControl();
// Replaces the setting; does not clear the flags.
void SetArithmeticControl(ArithmeticControl Control);
ArithmeticFlags GetArithmeticFlags();
void ClearArithmeticFlags();
