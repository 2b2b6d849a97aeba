// The types every face shares: the 36-byte tuning-word block, its words and
// the eight decade steps. The dialogue's state (patcher.h) and the core the
// commands and the page call (core/core.h) both include this header, and
// neither sees the other.
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"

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

// Bytes 1, 2, 35, 36 are 00 FF .. FF 00 (bytes 3 to 34 are not looked at).
bool HasBlockFrame(const TuningBlock& Block);
