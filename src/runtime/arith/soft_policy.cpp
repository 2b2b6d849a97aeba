// The two policy records of the software unit: the x87 itself, and the
// software arithmetic with its own rounding habits.
#include "runtime/arith/soft_unit.h"

const SoftPolicy ExactPolicy = {
    .denormalOperandIsZero = false,
    .tinyResultIsZero = false,
    .roundsUnderControl = true,
    .tiesAwayFromZero = false,
    .raisesDenormal = true,
    .zeroByZeroFlag = ArithmeticFlag::Invalid,
    .integerRangeFlag = ArithmeticFlag::Invalid,
};

// Keeps no denormal values, rounds every sum, product and quotient to nearest
// with halfway cases away from zero at 64 bits whatever the control says, and
// reports 0 / 0 and an integer out of range with codes of its own.
const SoftPolicy SoftwarePolicy = {
    .denormalOperandIsZero = true,
    .tinyResultIsZero = true,
    .roundsUnderControl = false,
    .tiesAwayFromZero = true,
    .raisesDenormal = false,
    .zeroByZeroFlag = ArithmeticFlag::DivideByZero,
    .integerRangeFlag = ArithmeticFlag::Overflow,
};
