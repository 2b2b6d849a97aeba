// The process-wide state of the arithmetic unit, shared by its start-up, its
// control access and its operations.
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"

struct ArithmeticUnitState {
    ArithmeticControl control;      // the setting in force
    ArithmeticControl startControl; // the word StartArithmetic installed
    ArithmeticFlags flags;          // sticky: IE DE ZE OE UE PE
    bool unitTakenOver;             // previousUnitControl holds the unit's word from before the start
    uint16_t previousUnitControl;
};

extern ArithmeticUnitState ArithmeticUnit;

// Empty the unit (no values held, flags clear) and install the start-up word.
void ResetArithmeticUnit();

// Ends the run for the unmasked flags Unmasked (not DE alone) raised by the
// operation whose return address is ReturnAddress.
[[noreturn]] void FailArithmetic(ArithmeticFlags Unmasked, const void* ReturnAddress);

// The raised flags whose masks are clear, DE left out: non-zero means the run ends.
inline ArithmeticFlags UnmaskedFlags() { return UnmaskedBy(ArithmeticUnit.control, ArithmeticUnit.flags); }
