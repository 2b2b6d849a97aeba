// The number conversion of a console answer: the grammar of a number and its
// value as an ExtendedReal, computed on the arithmetic unit.
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"

// The number grammar: [sign] mantissa [exponent], mantissa = digits with at
// most one point and at least one digit or the point, exponent = E or e,
// [sign], decimal digits or "$" and hexadecimal digits (32 bits, two's
// complement). The value is the mantissa accumulated digit by digit and
// scaled by 10^(exponent - fraction digits), every step rounded to an
// ExtendedReal with all exceptions masked, on the software implementation
// of the unit that gives the mode's results (the caller's arithmetic control
// stays in force throughout); the unit's flags are left cleared. Returns
// false when the bytes scanned are not a complete number, the exponent lies
// outside -4998..4998 or the value overflows. Leftover receives the number of
// bytes from the first one that does not fit the grammar.
bool DecimalToExtended(const uint8_t* Token, uint32_t Length, ExtendedReal& Value, uint32_t& Leftover);
