// Every limit the core holds a request or an image to, each named once: the
// request reader (core/request.h) and the reports keep to them, and every
// text that states one, in each face and language, is made from them.
#pragma once

#include <cstdint>

// The most readings (--at/--measured pairs) one calibration takes.
inline constexpr uint8_t ReadingLimit = 16;

// The frequencies a generator can be set to: whole hertz, one digit for each
// step (10 MHz down to 1 Hz).
inline constexpr int32_t SetHzLowest = 1;
inline constexpr int32_t SetHzHighest = 99999999;

// How far a calibrated crystal may lie from the image's output crystal, in
// ppm, before the patch must be forced: a slipped digit moves it much further.
inline constexpr int32_t CalibrationLimitPpm = 1000;

// A new crystal within this many percent of 10, 100, 1/10 or 1/100 times the
// image's is taken for a zero typed too many or too few: the patch must be
// confirmed. A real swap of crystals (50 to 125 MHz) lies far from each.
inline constexpr int32_t PowerOfTenTolerancePercent = 3;

// The largest image, in bytes: the block's offset is a 32-bit number.
inline constexpr uint64_t ImageSizeLimit = 0xFFFFFFFF;

// The longest number token, in bytes, as the dialogue collects one.
inline constexpr uint32_t NumberTokenLimit = 64;

// A counter's resolution lies from 10^-ResolutionPowerLimit to
// 10^ResolutionPowerLimit hertz, given or taken from a reading's last digit.
inline constexpr int32_t ResolutionPowerLimit = 30;

// The most a counter's timebase may be off, in ppm, as --timebase gives it
// (from 0): a timebase further off measures nothing worth calibrating with.
inline constexpr int32_t TimebaseLimitPpm = 1000;

// How near, in percent, a reading must come to its setting, or to its
// setting times 1,000 or 1,000,000 (a reading typed in kilo- or megahertz),
// to be taken for a reading of it.
inline constexpr int32_t ReadingFitPercent = 5;
