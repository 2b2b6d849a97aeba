// The machine's x87 unit: the same operations as the software unit, carried
// out by the unit with every exception masked in the unit itself; the status
// word is read back after each one and its flags ORed into Flags. The unit's
// flags are sticky like Flags: they hold what was raised since the unit was
// last cleared (X87ClearFlags, X87InstallControl, a reset). Defined only where
// the host has such a unit (HostHasX87).
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"

inline constexpr bool HostHasX87 =
#if defined(__x86_64__) || defined(__i386__)
    true;
#else
    false;
#endif

// Control supplies precision and rounding; the unit runs with all six
// masks set whatever Control says.
ExtendedReal X87Sum(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, ArithmeticFlags& Flags);
ExtendedReal X87Product(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, ArithmeticFlags& Flags);
ExtendedReal X87Quotient(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, ArithmeticFlags& Flags);
int32_t X87RoundToInt32(ExtendedReal X, ArithmeticControl Control, ArithmeticFlags& Flags);
int64_t X87RoundToInt64(ExtendedReal X, ArithmeticControl Control, ArithmeticFlags& Flags);

// Clears the unit's flags.
void X87ClearFlags();
// The control word now in the unit.
uint16_t X87ReadControl();
// Clears the unit's flags and installs Control as it is.
void X87InstallControl(uint16_t Control);
// Resets the unit (empty registers, clear flags, its reset control word) and
// returns the control word it then reads back.
uint16_t X87ResetAndReadControl();
// After a reset, whether the unit finds +infinity and -infinity equal (the
// projective infinity of the 80287 and earlier). Leaves the unit reset.
bool X87InfinitiesCompareEqual();
