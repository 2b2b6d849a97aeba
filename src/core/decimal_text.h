// ExtendedReal values as text: the exact decimal expansion, a value rounded
// once from it to a place or to a number of digits (the one rounding every
// decimal text goes through), plain or with an exponent, the correctly
// rounded 21-digit decimal of the JSON, and the 20 hexadecimal digits of the
// 10-byte pattern. Exact integer arithmetic in fixed-size arrays; no
// allocation, no library conversion.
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
uint32_t ExtendedToDecimal(const ExtendedReal& X, char (&Text)[DecimalTextSize]);

// The exact decimal digits of a finite nonzero X (its sign left out): Digits
// (without leading zeros, DigitCount of them; trailing zeros possible) with
// the first digit's place 10^DecimalExponent. Digits points into a buffer of
// this file, valid until the next call. The result depends on X alone (the
// last few expansions are kept in this file: a value asked for again is not
// expanded again).
uint32_t ExactDecimalDigits(const ExtendedReal& X, const char*& Digits, int32_t& DecimalExponent);

// The first digits of the same expansion: at least Wanted of them, or all
// when there are no more; IsRestZero: every digit after the last one given
// is 0. Digits and DecimalExponent as ExactDecimalDigits gives them.
uint32_t LeadingDecimalDigits(const ExtendedReal& X, uint32_t Wanted, const char*& Digits, int32_t& DecimalExponent,
                              bool& IsRestZero);

// ---- A decimal rounded once -------------------------------------------------------

// A decimal of count digits ('0' to '9'), digits[0] at the place 10^first and
// the last at 10^last (first - last + 1 = count; only the first
// DecimalDigitsCapacity are held).
inline constexpr uint32_t DecimalDigitsCapacity = 48;
struct DecimalDigits {
    bool isNegative; // below 0, and not rounded to 0
    uint32_t count;
    int32_t first;
    int32_t last;
    char digits[DecimalDigitsCapacity];
};

// The first digits of X's exact expansion, at least Wanted of them (none of
// a zero, whose first place is 0): where a rounding starts.
struct DecimalLeading {
    const char* digits;
    uint32_t count;
    int32_t first; // the place of digits[0]
    bool isRestZero;
};
inline DecimalLeading LeadingDigitsOf(const ExtendedReal& X, uint32_t Wanted = 1)
{
    DecimalLeading Value{nullptr, 0, 0, true};
    if ((X.signExponent & 0x7FFF) != 0 || X.significand != 0)
        Value.count = LeadingDecimalDigits(X, Wanted, Value.digits, Value.first, Value.isRestZero);
    return Value;
}
// X rounded once to a multiple of 10^Last, ties to the even digit, from its
// first digits Leading (lengthened when the rounding needs more): a rounding
// to 0 is the one digit "0" at the place Last; a carry into a new first
// place makes a digit more. Last must leave at most DecimalDigitsCapacity
// digits.
void RoundToPlace(const ExtendedReal& X, const DecimalLeading& Leading, int32_t Last, DecimalDigits& Rounded);
// X, not a zero, rounded once to Count significant digits (a carry into a
// new first place moves the last place up instead).
void RoundToDigits(const ExtendedReal& X, const DecimalLeading& Leading, uint32_t Count, DecimalDigits& Rounded);

// Value as plain text, up to Capacity - 1 bytes and a byte 0 ("-0.062",
// "1024.000", "50000000": the integer part, then the digits below place 0
// down to the last place, which is at most 0); its length.
uint32_t PlainDecimalText(const DecimalDigits& Value, char* Text, uint32_t Capacity);
// Value's digits as d.ddd, then its first place as the exponent ("1.2345E+20",
// "-5E-7", "1E+4932"), as far as Capacity - 1 bytes go, and a byte 0; its
// length.
uint32_t ExponentDecimalText(const DecimalDigits& Value, char* Text, uint32_t Capacity);

// Whether X is neither an infinity nor a NaN: a value JSON can carry.
inline bool IsFiniteValue(const ExtendedReal& X) { return (X.signExponent & 0x7FFF) != 0x7FFF; }

// Whether X is above 0 (not a zero, not negative).
inline bool IsPositiveValue(const ExtendedReal& X)
{
    return (X.signExponent & 0x8000) == 0 && ((X.signExponent & 0x7FFF) != 0 || X.significand != 0);
}

// The 10-byte pattern, sign and exponent first, then the 64-bit significand,
// as 20 upper-case hexadecimal digits and a byte 0 (125000000 is
// "4019EE6B280000000000").
void ExtendedToHex(const ExtendedReal& X, char (&Text)[21]);

