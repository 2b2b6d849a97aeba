// The core the commands and the page share, over the domain of the block
// (core/block/block.h): the range of crystals each word allows, the output
// frequency of a step, and the calibration from a measurement. Plain values in, plain values or a
// FailureCode out: nothing here makes a request to the OS, writes text or
// ends the run. Every operation reads the arithmetic mode and setting only
// where its contract says so and never changes the unit's setting or flags.
#pragma once

#include <cstdint>

#include "core/block/block.h"
#include "core/decimal_text.h"
#include "core/limits.h"
#include "runtime/arithmetic.h"
#include "runtime/failure_codes.h"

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
// to a usable crystal. Two fixed values, the same in both modes (the tests
// derive them from UsableCrystalExtremes and the number reader in each), so
// that a face stating the range runs no search.
CrystalRange UsableCrystals();

// ---- What the generator puts out ------------------------------------------

struct StepOutput {
    ExtendedReal hz;       // Word x Xtal / 2^32
    ExtendedReal errorPpm; // (hz - step) / step x 10^6
};
// On the floating-point unit, each operation rounded to ExtendedReal.
StepOutput OutputFrequency(uint8_t Step, TuningWord Word, const ExtendedReal& Xtal);

// (Value - Reference) / Reference x 10^6 on the floating-point unit.
ExtendedReal DeviationPpm(const ExtendedReal& Value, const ExtendedReal& Reference);

// ---- Calibration -----------------------------------------------------------

// The increment the generator adds for SetHz (SetHzLowest..SetHzHighest):
// the sum over SetHz's decimal digits of digit x that step's word (the 10 MHz
// digit first), exact.
int64_t CalibrationIncrement(const BlockWords& Words, int32_t SetHz);
// The true crystal when the generator set to SetHz put out MeasuredHz:
// (MeasuredHz x 2^32) / increment, each operation rounded in the mode in
// force under the setting in force. Returns 0, or the code of an unmasked
// flag (an increment of 0 divides by zero: 200).
FailureCode CalibratedCrystal(const BlockWords& Words, int32_t SetHz, const ExtendedReal& MeasuredHz, ExtendedReal& Xtal);
