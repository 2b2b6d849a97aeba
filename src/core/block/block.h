// The domain every face shares: the 36-byte tuning-word block, its frame, its
// words and the eight decade steps, and the block for a crystal computed on
// engine calls. The dialogue, the rest of the core and the page all stand on
// this layer; it stands on the runtime's arithmetic alone.
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"
#include "runtime/failure_codes.h"

inline constexpr uint8_t TuningBlockSize = 36;

// 36 bytes numbered 1 to 36 (index 0 unused): 00 FF, eight tuning words most
// significant byte first (10 MHz down to 1 Hz), FF 00.
struct TuningBlock {
    uint8_t bytes[TuningBlockSize + 1];
};

using TuningWord = int32_t;

inline constexpr uint8_t StepCount = 8;

// The factors of the eight tuning words, 10 MHz step first.
inline constexpr int32_t DecadeSteps[StepCount] = {10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};

using BlockWords = TuningWord[StepCount]; // 10 MHz step first

// 2^32, the phase span of the generator's accumulator.
inline constexpr ExtendedReal PhaseSpanValue = {uint64_t{1} << 63, 0x3FFF + 32};

// ---- A block's frame and words ----------------------------------------------

// Bytes 1, 2, 35, 36 are 00 FF .. FF 00 (bytes 3 to 34 are not looked at).
bool HasBlockFrame(const TuningBlock& Block);
// Block's bytes 1 to 36 from Bytes[0..35].
void BlockFromBytes(const uint8_t* Bytes, TuningBlock& Block);
// The eight words, each from its four bytes most significant first.
void DecodeWords(const TuningBlock& Block, BlockWords& Words);

// ---- The block for a crystal ------------------------------------------------

// The word of one step (0 = 10 MHz .. 7 = 1 Hz) for Xtal on Engine under
// Control, the very sequence of the block builder (block_steps.h): Word, or
// the code a step fails with (Word is then 0).
FailureCode StepWordOn(ArithmeticEngine Engine, ArithmeticControl Control, uint8_t Step, ExtendedReal Xtal,
                       TuningWord& Word);

// Fills Block from byte 1 to 36 as the dialogue's block builder does, with
// the same steps in the same order (2^32 / Xtal, times the factor, rounded to
// an integer), each one engine call on Engine under Control; a raised flag
// whose mask in Control is clear (the denormal flag left out) stops the
// computation. Returns 0, or the failure code ArithmeticFailureCode gives for
// the flags of the failing step (Block is then unspecified). Reads no process
// state.
FailureCode BlockForCrystalOn(ArithmeticEngine Engine, ArithmeticControl Control, ExtendedReal Xtal,
                              TuningBlock& Block);
// The same in the mode in force and under the setting in force
// (EngineOfMode, GetArithmeticControl): the dialogue's block for Xtal, or
// the code the dialogue's run would end with.
FailureCode BlockForCrystal(ExtendedReal Xtal, TuningBlock& Block);
