// ExtendedReal values as text: correctly rounded decimal with 21 significant
// digits, and the 20 hexadecimal digits of the 10-byte pattern. Exact integer
// arithmetic in fixed-size arrays; no allocation, no library conversion.
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"
#include "runtime/hex_digit.h"

inline constexpr uint8_t DecimalTextDigits = 21;
// The longest text and its terminating byte 0.
inline constexpr uint32_t DecimalTextSize = 32;

// X to 21 significant digits, the exact value rounded to nearest with ties to
// the even last digit, as a JSON number: plain notation ("125000000.000000000000",
// "0.000123000000000000000000") when the decimal exponent lies in -7..20,
// otherwise "d.ddddddddddddddddddddE+NNNN" / "E-NNNN". Zero is "0" or "-0";
// an infinity "Infinity" or "-Infinity" and a NaN "NaN" (not JSON numbers).
// Text is terminated by a byte 0; returns its length. Reads no process state.
uint32_t ExtendedToDecimal(ExtendedReal X, char (&Text)[DecimalTextSize]);

// The exact decimal digits of a finite nonzero X (its sign left out): Digits
// (without leading zeros, DigitCount of them; trailing zeros possible) with
// the first digit's place 10^DecimalExponent. Digits points into a buffer of
// this file, valid until the next call. The result depends on X alone (the
// last few expansions are kept in this file: a value asked for again is not
// expanded again).
uint32_t ExactDecimalDigits(ExtendedReal X, const char*& Digits, int32_t& DecimalExponent);

// The first digits of the same expansion: at least Wanted of them, or all
// when there are no more; IsRestZero: every digit after the last one given
// is 0. Digits and DecimalExponent as ExactDecimalDigits gives them.
uint32_t LeadingDecimalDigits(ExtendedReal X, uint32_t Wanted, const char*& Digits, int32_t& DecimalExponent,
                              bool& IsRestZero);

// Whether X is neither an infinity nor a NaN: a value JSON can carry.
inline bool IsFiniteValue(ExtendedReal X) { return (X.signExponent & 0x7FFF) != 0x7FFF; }

// Whether X is above 0 (not a zero, not negative).
inline bool IsPositiveValue(ExtendedReal X)
{
    return (X.signExponent & 0x8000) == 0 && ((X.signExponent & 0x7FFF) != 0 || X.significand != 0);
}

// The 10-byte pattern, sign and exponent first, then the 64-bit significand,
// as 20 upper-case hexadecimal digits and a byte 0 (125000000 is
// "4019EE6B280000000000").
void ExtendedToHex(ExtendedReal X, char (&Text)[21]);

