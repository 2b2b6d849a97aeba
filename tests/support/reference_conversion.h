// The reference decimal conversion (reference_conversion.cpp).
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"

// The conversion of Token[0..Length) in Mode, as the number grammar and its
// sequence of rounded operations define it: the value, the bytes left over
// from the first one that cannot continue a number, and false when the bytes
// read are not a complete number, the exponent is out of its range or a step
// overflows. Value is 0 when false. Reads and changes no process state.
bool ReferenceDecimalToExtended(const uint8_t* Token, uint32_t Length, ArithmeticMode Mode, ExtendedReal& Value,
                                uint32_t& Leftover);
