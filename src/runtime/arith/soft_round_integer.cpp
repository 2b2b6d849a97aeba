// Rounding of an integer result: the control's direction (both policies
// honour it), then the range of the target width, then inexact.
#include "runtime/arith/soft_unit.h"

int64_t RoundPackToInteger(bool SignZ, uint64_t IntegerZ, uint64_t ExtraZ, uint32_t WidthBits,
                           ArithmeticControl Control, const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    bool Up = false;
    switch ((Control >> 10) & 3) {
    case 0: Up = ExtraZ > IntegerBit || (ExtraZ == IntegerBit && (IntegerZ & 1) != 0); break;
    case 1: Up = SignZ && ExtraZ != 0; break;
    case 2: Up = !SignZ && ExtraZ != 0; break;
    default: break;
    }
    // Callers pass IntegerZ below 2^63 whenever there is a fraction.
    if (Up)
        ++IntegerZ;
    // The most negative value has the magnitude Limit; the largest is one less.
    const uint64_t Limit = uint64_t{1} << (WidthBits - 1);
    if (IntegerZ > Limit || (IntegerZ == Limit && !SignZ)) {
        // Out of range: only the range flag, never inexact; integer indefinite.
        Flags |= Policy.integerRangeFlag;
        return -static_cast<int64_t>(Limit - 1) - 1;
    }
    if (ExtraZ != 0)
        Flags |= ArithmeticFlag::Inexact;
    return SignZ ? static_cast<int64_t>(0 - IntegerZ) : static_cast<int64_t>(IntegerZ);
}
