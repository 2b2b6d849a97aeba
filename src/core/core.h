// The core the commands and the page share, over the domain of the block
// (core/block/block.h): a number operand read with the dialogue's grammar,
// the range of crystals each word allows, the output frequency of a step, and
// the calibration from a measurement. Plain values in, plain values or a
// FailureCode out: nothing here makes a request to the OS, writes text or
// ends the run. Every operation reads the arithmetic mode and setting only
// where its contract says so and never changes the unit's setting or flags.
#pragma once

#include <cstdint>

#include "core/block/block.h"
#include "core/decimal_text.h"
#include "runtime/arithmetic.h"
#include "runtime/failure_codes.h"

// ---- Operands as text -----------------------------------------------------

enum class NumberText : uint8_t {
    Number,    // Value holds the number
    Empty,     // nothing but blanks (0x00..0x20), or no bytes at all
    Malformed, // not one number of the grammar, or its value overflows
};
// One number, read with the dialogue's grammar and conversion
// (DecimalToExtended, in the mode in force): blanks (0x00..0x20) before and
// after it are passed over; the token itself must be at most 64 bytes and
// match the grammar as a whole. Unlike an answer in the dialogue, anything
// after the token other than blanks, and a token longer than 64 bytes, make
// the text Malformed rather than being left unread. Value is 0 unless Number.
NumberText ReadNumberOperand(const uint8_t* Bytes, uint32_t Length, ExtendedReal& Value);

// What a person can be told about a text that is not one number: None, a
// decimal comma ("125,5": write a point), or a unit after the number ("125
// MHz", "125000000 Hz": give plain hertz).
enum class NumberHint : uint8_t { None, DecimalComma, Unit };
NumberHint HintForMalformed(const uint8_t* Bytes, uint32_t Length);

// The frequency the generator was set to: decimal digits only (blanks around
// them passed over), a whole number from 1 to 99999999. False otherwise.
bool ReadSetFrequency(const uint8_t* Bytes, uint32_t Length, int32_t& SetHz);

// 72 hexadecimal digits (either case), blanks (0x00..0x20) anywhere between
// them, into Block's bytes 1 to 36. False when there are other bytes or not
// exactly 72 digits. The frame is not tested here.
bool ReadBlockHex(const uint8_t* Bytes, uint32_t Length, TuningBlock& Block);

// ---- The crystals a word allows -------------------------------------------

// A closed range of ExtendedReal crystals, ends included; low and high are
// meaningless when isEmpty.
struct CrystalRange {
    bool isEmpty;
    ExtendedReal low;
    ExtendedReal high;
};

// The crystals for which the step Step (0 = 10 MHz .. 7 = 1 Hz) of the block
// computation, on Engine under Control, gives exactly Word: the smallest and
// the largest ExtendedReal. A word is a nonincreasing function of the crystal
// on each side of zero, so each end is found by a binary search over the
// ordered extended values of one side: the negative crystals when
// IsNegativeSide, else the positive ones (a crystal for which the step fails
// counts as beyond every word). Word 0 is given by the largest crystals of
// either side, so its range runs to the largest finite value (or from its
// negation). Empty when no crystal of that side gives Word. Reads no process
// state; about 160 evaluations of the step.
CrystalRange WordCrystalRangeOn(ArithmeticEngine Engine, ArithmeticControl Control, uint8_t Step, TuningWord Word,
                                bool IsNegativeSide);
// The same on the floating-point unit under the coprocessor's start-up
// setting (ArithmeticEngine::Coprocessor, ControlWordCoprocessor), whatever the mode.
CrystalRange WordCrystalRange(uint8_t Step, TuningWord Word, bool IsNegativeSide);

// The crystals of a block's words, on the floating-point unit.
struct BlockCrystals {
    bool isNegativeSide;          // more negative words than positive ones
    CrystalRange words[StepCount]; // each word's own range
    CrystalRange shared;          // the intersection of all eight: the crystal the block was made for
    // The range shared by the most words (the intersection of those whose
    // ranges meet at one point covered by the most ranges; the first such
    // point when several are); equal to shared when that is not empty.
    CrystalRange agreed;
    bool isOutside[StepCount];    // the word's range misses agreed (or is empty)
};
void FindBlockCrystals(const BlockWords& Words, BlockCrystals& Found);

// The middle of a non-empty range, (low / 2 + high / 2) rounded on the
// floating-point unit.
ExtendedReal RangeMiddle(const CrystalRange& Range);

// The crystals whose block, computed in the mode in force, a generator can
// use: every step succeeds and every word is at least 1. From the smallest
// positive crystal whose 10 MHz word fits to the largest whose 1 Hz word is
// still 1. Reads CurrentArithmeticMode and the setting in force.
CrystalRange UsableCrystalExtremes();
// The same range as it is stated, so that each end, written to 21 digits
// and given back as a crystal, is accepted: each end moved inwards (by a few
// values at most) to the nearest usable crystal whose 21-digit text
// (ExtendedToDecimal) reads back (ReadNumberOperand, in the mode in force)
// to a usable crystal.
CrystalRange UsableCrystals();

// ---- What the generator puts out ------------------------------------------

struct StepOutput {
    ExtendedReal hz;       // Word x Xtal / 2^32
    ExtendedReal errorPpm; // (hz - step) / step x 10^6
};
// On the floating-point unit, each operation rounded to ExtendedReal.
StepOutput OutputFrequency(uint8_t Step, TuningWord Word, ExtendedReal Xtal);

// (Value - Reference) / Reference x 10^6 on the floating-point unit.
ExtendedReal DeviationPpm(ExtendedReal Value, ExtendedReal Reference);

// ---- Calibration -----------------------------------------------------------

// The increment the generator adds for SetHz (1..99999999): the sum over
// SetHz's decimal digits of digit x that step's word (the 10 MHz digit
// first), exact.
int64_t CalibrationIncrement(const BlockWords& Words, int32_t SetHz);
// The true crystal when the generator set to SetHz put out MeasuredHz:
// (MeasuredHz x 2^32) / increment, each operation rounded in the mode in
// force under the setting in force. Returns 0, or the code of an unmasked
// flag (an increment of 0 divides by zero: 200).
FailureCode CalibratedCrystal(const BlockWords& Words, int32_t SetHz, ExtendedReal MeasuredHz, ExtendedReal& Xtal);
