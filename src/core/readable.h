// Values as a person reads them: the exact value correctly rounded (ties to
// the even digit) to the digits that matter. Frequencies to the millihertz,
// finer only where a range needs it to tell its ends apart; errors in ppm to
// three significant digits (never fewer than the integer digits); and the
// simplest crystal of a range: the decimal with the fewest significant digits
// inside it. The faces show these texts; their JSON keeps every digit.
#pragma once

#include <cstdint>

#include "core/core.h"

// Room for any readable text and its byte 0 (a value beyond 10^15 is shown
// with an exponent, so no text is long).
inline constexpr uint32_t ReadableTextSize = 48;
using ReadableText = char[ReadableTextSize];

// The decimals a frequency is shown with by default: the millihertz.
inline constexpr uint32_t HzDecimals = 3;

// X rounded to Decimals places after the point ("49999999.983"); from 10^15
// on, to Decimals + 4 significant digits with an exponent ("5.9486E+4931").
uint32_t ReadableHz(const ExtendedReal& X, uint32_t Decimals, ReadableText& Text);

// The decimals from HzDecimals up that show the ends of Range apart (the shown
// low end below the shown high end); HzDecimals for a range of one value.
uint32_t RangeDecimals(const CrystalRange& Range);

// Both ends of Range as ReadableHz shows them with RangeDecimals(Range)
// decimals, which it returns.
uint32_t ReadableRange(const CrystalRange& Range, ReadableText& LowText, ReadableText& HighText);

// An error or deviation in ppm: three significant digits, all the integer
// digits ("-10470", "7.61", "0.0466"). False, with Text "0.001", the least
// shown, when |X| lies below it: the face says "below 0.001 ppm".
bool ReadablePpm(const ExtendedReal& X, ReadableText& Text);

// The simplest crystal of Range: the decimal with the fewest significant
// digits in [low, high], ends included and compared exactly, the one nearest
// the middle among several (a tie to the lower). False for an empty range or
// one that reaches 0 or below.
bool SimplestCrystal(const CrystalRange& Range, DecimalDigits& Simplest);

// The simplest crystal as text: plain ("50000000", "12.288") up to 21 integer
// digits and 38 digits in all, else with an exponent ("1E+4932").
uint32_t SimplestText(const DecimalDigits& Simplest, ReadableText& Text);

// A range's ends in words, for a message that states it: each end rounded
// once to the fewest significant digits, three or more, that show the two
// apart, without trailing zeros after the point, in the unit that leaves one
// to three digits before it (Hz, kHz, MHz, GHz; beyond, in Hz with an
// exponent): "20 MHz" and "8.59 GHz" for the usable crystals. Both ends
// finite and not 0.
void RangeInWords(const CrystalRange& Range, ReadableText& LowWords, ReadableText& HighWords);

// The simplest crystal in words: "50 MHz", "12.288 MHz", "32.768 kHz", "8 Hz"
// (the same digits, the point moved by the unit).
void CrystalInWords(const DecimalDigits& Simplest, ReadableText& Words);
