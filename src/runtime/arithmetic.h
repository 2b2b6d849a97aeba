// The extended arithmetic unit: 80-bit double-extended values, the control
// setting and sticky flags of an x87 unit, and the operations the program
// uses. An exception whose mask is clear ends the run (200, 205 or 207).
#pragma once

#include <cstdint>

#include "runtime/failure_codes.h"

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

// The start-up words: the 80387 class; the Software mode (and the 8087 and 80287).
inline constexpr ArithmeticControl ControlWordCoprocessor = 0x1332;
inline constexpr ArithmeticControl ControlWordSoftware = 0x1330;

enum class ArithmeticMode : uint8_t { Coprocessor, Software };

extern ArithmeticMode CurrentArithmeticMode;

// Choose the mode from the environment variable "87" (read through
// Os.environmentValue) and a test for the unit, reset the unit, install the
// start-up control word (0x1332 for a unit of the 387 class, 0x1330 for older
// units and software arithmetic), clear the flags; with software arithmetic
// raise the stack limit to 230. Once, after StartRuntime.
void StartArithmetic();
// Put back what StartArithmetic took over (the unit's previous control word).
// Called by the termination sequence; harmless when nothing was taken over.
void ReinstateArithmetic();

// Exact widenings; never raise an exception.
ExtendedReal WidenInt32(int32_t Value);
ExtendedReal WidenInt64(int64_t Value);
ExtendedReal WidenSingle(uint32_t Bits); // IEEE single-precision bit pattern

// Rounded once under the current control setting. An unmasked exception ends
// the run: 207 invalid, 200 division by zero, 205 overflow, 206 underflow,
// 207 inexact, in that precedence; a denormal operand alone never does. The
// failure is located at the caller's call site: the call itself with the
// coprocessor, the point right after it with software arithmetic.
ExtendedReal Quotient(ExtendedReal A, ExtendedReal B);
ExtendedReal Product(ExtendedReal A, ExtendedReal B);
ExtendedReal Sum(ExtendedReal A, ExtendedReal B);
// The sign flipped (a zero becomes a zero of the other sign); exact, never
// raises an exception.
ExtendedReal Negate(ExtendedReal A);

// Rounded to an integer in the current rounding direction; one that does not
// fit raises invalid operation (overflow with software arithmetic). Every
// caller shares the one failure location of this conversion.
int32_t RoundToInt32(ExtendedReal X);
// X holds an integer of at most 32 bits; exact. (Any other X is rounded in
// the current direction and fails like the operations above.)
int64_t NarrowToInt64(ExtendedReal X);

// The code an unmasked exception ends the run with, by precedence: invalid
// operation 207, division by zero 200, overflow 205, underflow 206, inexact
// alone 207. Unmasked is not 0.
FailureCode ArithmeticFailureCode(ArithmeticFlags Unmasked);

ArithmeticControl GetArithmeticControl();
// Replaces the setting; does not clear the flags. With software arithmetic,
// a setting that unmasks a flag already raised ends the run at once (located
// right after this call); with the coprocessor, at the next operation.
void SetArithmeticControl(ArithmeticControl Control);
ArithmeticFlags GetArithmeticFlags();
void ClearArithmeticFlags();

// The implementations of the unit, each reachable on its own so that they
// can be checked against each other and against reference data, and so that
// the number conversion can make its rounded steps without touching the
// unit's setting or flags.
// One vocabulary for the two modes, their engines and their start-up words:
// Coprocessor (the x87 unit) and Software (the arithmetic of "87=N").
enum class ArithmeticEngine : uint8_t {
    Coprocessor, // what the Coprocessor mode runs on: the machine's x87 unit, or
                 // the exact software model of it on a host without one
    Exact,       // the exact software model of the x87 unit, bit for bit
    Software,    // the software arithmetic that the Software mode runs on
};

// The engine the mode in force computes on. Reads CurrentArithmeticMode.
ArithmeticEngine EngineOfMode();

// The flags of Raised whose masks in Control are clear, the denormal flag
// left out: non-zero means an operation under Control would end the run.
inline ArithmeticFlags UnmaskedBy(ArithmeticControl Control, ArithmeticFlags Raised)
{
    return static_cast<ArithmeticFlags>(Raised & ~Control & 0x3F & ~ArithmeticFlag::Denormal);
}

// Whether ArithmeticEngine::Coprocessor is an x87 unit on this host.
bool HostHasX87Unit();

struct RealOutcome {
    ExtendedReal value;
    ArithmeticFlags flags;
};
struct IntegerOutcome {
    int64_t value;
    ArithmeticFlags flags;
};

// One operation on Engine, from clear flags, under the precision and rounding
// of Control with every exception answered as masked (Control's masks are not
// looked at): the masked response and the flags it raised, DE included.
// Reads and changes no process state and never ends the run. A conversion
// that does not fit gives the most negative value of its width.
RealOutcome EngineSum(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control);
RealOutcome EngineProduct(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control);
RealOutcome EngineQuotient(ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control);
IntegerOutcome EngineRoundToInt32(ArithmeticEngine Engine, ExtendedReal X, ArithmeticControl Control);
IntegerOutcome EngineRoundToInt64(ArithmeticEngine Engine, ExtendedReal X, ArithmeticControl Control);
