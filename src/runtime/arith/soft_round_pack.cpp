// Rounding of a real result: pick the direction and precision, round at the
// precision's bit of the significand (denormals included, after shifting them
// into place), then deliver overflow, underflow and inexact.
#include "runtime/arith/soft_unit.h"

namespace {

enum class Direction : uint8_t { NearestEven, Down, Up, TowardZero, NearestAway };

// Precision control 0 is 24 bits, 2 is 53 bits; 3 and the reserved 1 give 64.
uint32_t PrecisionBits(ArithmeticControl Control)
{
    switch ((Control >> 8) & 3) {
    case 0: return 24;
    case 2: return 53;
    default: return 64;
    }
}

Direction DirectionOf(ArithmeticControl Control) { return static_cast<Direction>((Control >> 10) & 3); }

// Whether the kept part goes one unit up, given what lies below it (Rest,
// compared with Half) and whether the kept part is odd.
bool RoundsUp(Direction Rounding, bool SignZ, Uint128 Rest, Uint128 Half, bool IsOdd)
{
    switch (Rounding) {
    case Direction::NearestEven: return Rest > Half || (Rest == Half && IsOdd);
    case Direction::NearestAway: return Rest >= Half;
    case Direction::Down: return SignZ && Rest != 0;
    case Direction::Up: return !SignZ && Rest != 0;
    case Direction::TowardZero: return false;
    }
    return false;
}

// Masked overflow: infinity, or the largest finite value when the direction
// points back toward zero.
ExtendedReal OverflowResult(bool SignZ, Direction Rounding, uint32_t Bits)
{
    bool ToInfinity = Rounding == Direction::NearestEven || Rounding == Direction::NearestAway ||
                      (Rounding == Direction::Up && !SignZ) || (Rounding == Direction::Down && SignZ);
    if (ToInfinity)
        return Infinity(SignZ);
    return Pack(SignZ, MaxExp - 1, ~uint64_t{0} << (64 - Bits));
}

// Any precision, any exponent: the same steps on all 128 bits.
[[gnu::noinline, gnu::cold]] ExtendedReal RoundPackWide(bool SignZ, int32_t ExpZ, uint64_t SigZ, uint64_t ExtraZ,
                                                         Direction Rounding, uint32_t Bits, const SoftPolicy& Policy,
                                                         ArithmeticFlags& Flags)
{
    Uint128 W = Wide(SigZ, ExtraZ);
    const Uint128 Unit = Uint128{1} << (128 - Bits);
    const Uint128 Half = Unit >> 1;
    const Uint128 Mask = Unit - 1;

    // Below the normal range. Tininess is judged after rounding: a value that
    // rounds up to the smallest normal at this precision is not tiny.
    if (ExpZ < 1) {
        bool CarriesOut = (W | Mask) == ~Uint128{0} && RoundsUp(Rounding, SignZ, W & Mask, Half, true);
        bool IsTiny = ExpZ < 0 || !CarriesOut;
        if (IsTiny && Policy.tinyResultIsZero) {
            Flags |= ArithmeticFlag::Underflow | ArithmeticFlag::Inexact;
            return Zero(SignZ);
        }
        if (IsTiny) {
            W = ShiftRightJam128(W, 1 - ExpZ);
            Uint128 Rest = W & Mask;
            W &= ~Mask;
            if (RoundsUp(Rounding, SignZ, Rest, Half, (W & Unit) != 0))
                W += Unit;
            if (Rest != 0)
                Flags |= ArithmeticFlag::Underflow | ArithmeticFlag::Inexact;
            // A carry into the integer bit makes the smallest normal value.
            SigZ = HighOf(W);
            return Pack(SignZ, (SigZ & IntegerBit) != 0 ? 1 : 0, SigZ);
        }
        // Rounds up to exactly the smallest normal value.
        Flags |= ArithmeticFlag::Inexact;
        return Pack(SignZ, 1, IntegerBit);
    }

    // The normal range.
    Uint128 Rest = W & Mask;
    W &= ~Mask;
    if (RoundsUp(Rounding, SignZ, Rest, Half, (W & Unit) != 0)) {
        W += Unit;
        if (W == 0) {
            W = Uint128{1} << 127;
            ++ExpZ;
        }
    }
    if (ExpZ >= MaxExp) {
        Flags |= ArithmeticFlag::Overflow | ArithmeticFlag::Inexact;
        return OverflowResult(SignZ, Rounding, Bits);
    }
    if (Rest != 0)
        Flags |= ArithmeticFlag::Inexact;
    return Pack(SignZ, ExpZ, HighOf(W));
}

} // namespace

ExtendedReal RoundPack(bool SignZ, int32_t ExpZ, uint64_t SigZ, uint64_t ExtraZ, ArithmeticControl Control,
                       const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    // Direction and precision: the control setting's, or fixed by the policy.
    Direction Rounding = Policy.tiesAwayFromZero ? Direction::NearestAway : Direction::NearestEven;
    uint32_t Bits = 64;
    if (Policy.roundsUnderControl) {
        Rounding = DirectionOf(Control);
        Bits = PrecisionBits(Control);
    }

    // The common case: a 64-bit significand in the normal range, where the
    // bits below are ExtraZ alone.
    if (Bits == 64 && ExpZ >= 1) {
        if (RoundsUp(Rounding, SignZ, ExtraZ, IntegerBit, (SigZ & 1) != 0) && ++SigZ == 0) {
            SigZ = IntegerBit;
            ++ExpZ;
        }
        if (ExpZ >= MaxExp) {
            Flags |= ArithmeticFlag::Overflow | ArithmeticFlag::Inexact;
            return OverflowResult(SignZ, Rounding, Bits);
        }
        if (ExtraZ != 0)
            Flags |= ArithmeticFlag::Inexact;
        return Pack(SignZ, ExpZ, SigZ);
    }

    return RoundPackWide(SignZ, ExpZ, SigZ, ExtraZ, Rounding, Bits, Policy, Flags);
}

bool RoundsToNearest64(ArithmeticControl Control, const SoftPolicy& Policy)
{
    return !Policy.roundsUnderControl || (DirectionOf(Control) == Direction::NearestEven && PrecisionBits(Control) == 64);
}

ExtendedReal CancellationZero(ArithmeticControl Control, const SoftPolicy& Policy)
{
    return Zero(Policy.roundsUnderControl && DirectionOf(Control) == Direction::Down);
}
