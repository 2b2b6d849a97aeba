// The reference decimal conversion (reference_conversion.cpp).
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"

// The conversion of Token[0..Length) in the mode in force, as DecimalToExtended
// answers it (value, leftover, false when not one number or beyond the range),
// computed step by step on the engines; with the coprocessor mode on
// UnitEngine (Exact or Coprocessor).
bool ReferenceDecimalToExtended(const uint8_t* Token, uint32_t Length, ExtendedReal& Value, uint32_t& Leftover,
                                ArithmeticEngine UnitEngine = ArithmeticEngine::Exact);
