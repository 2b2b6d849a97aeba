// The exact software unit: the x87's double-extended sum, product, quotient
// and integer conversions, one file each. Every real result is rounded by
// RoundPack and every integer result by RoundPackToInteger, the only two
// routines that round and raise OE, UE and PE; a repeated product by ten
// (SoftTimesTenRepeatedly) is made from tables of SoftProduct's results.
#pragma once

#include <bit>
#include <cstdint>

#include "runtime/arithmetic.h"

__extension__ typedef unsigned __int128 Uint128;

// How one implementation of the unit treats the points where the x87 and the
// software arithmetic differ. The same code runs under either record.
struct SoftPolicy {
    bool denormalOperandIsZero;       // a biased exponent of 0 reads as zero, keeping the sign
    bool tinyResultIsZero;            // a result below the normal range becomes zero (UE, PE)
    bool roundsUnderControl;          // sums, products, quotients follow the control's rounding and precision
    bool tiesAwayFromZero;            // when they do not: to nearest, halfway cases away from zero
    bool raisesDenormal;              // DE for a denormal operand
    ArithmeticFlags zeroByZeroFlag;   // what 0 / 0 raises
    ArithmeticFlags integerRangeFlag; // what a conversion to an integer that does not fit raises
};

// The x87 unit bit for bit (387 class, all exceptions answered as masked).
extern const SoftPolicy ExactPolicy;
// The software arithmetic of the Software mode.
extern const SoftPolicy SoftwarePolicy;

// Each operation ORs the exceptions it raises into Flags and returns the
// masked response; masks in Control are not looked at.
ExtendedReal SoftSum(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, const SoftPolicy& Policy,
                     ArithmeticFlags& Flags);
ExtendedReal SoftProduct(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, const SoftPolicy& Policy,
                         ArithmeticFlags& Flags);
ExtendedReal SoftQuotient(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, const SoftPolicy& Policy,
                          ArithmeticFlags& Flags);
// SoftQuotient with ReciprocalB = Reciprocal(B's significand) given, for a
// divisor used again and again, or 0 to have it worked out; for a B that is
// not normal it is not read.
ExtendedReal SoftQuotientByReciprocal(ExtendedReal A, ExtendedReal B, uint64_t ReciprocalB, ArithmeticControl Control,
                                      const SoftPolicy& Policy, ArithmeticFlags& Flags);
// A x 10, Count times over, each product rounded as SoftProduct rounds it.
// Reads and changes nothing but Flags and the tables of the policies with a
// 64-bit rounding to nearest (soft_times_ten.cpp): made from SoftProduct's
// own results once a few thousand products have been asked for, they change
// no result, only how fast it comes.
ExtendedReal SoftTimesTenRepeatedly(ExtendedReal A, uint32_t Count, ArithmeticControl Control,
                                    const SoftPolicy& Policy, ArithmeticFlags& Flags);
// Integer indefinite (the most negative value) when the result does not fit.
int32_t SoftRoundToInt32(ExtendedReal X, ArithmeticControl Control, const SoftPolicy& Policy, ArithmeticFlags& Flags);
int64_t SoftRoundToInt64(ExtendedReal X, ArithmeticControl Control, const SoftPolicy& Policy, ArithmeticFlags& Flags);

// The one rounding routine for real results. The value is
// SigZ.ExtraZ (128 bits) x 2^(ExpZ - 16383 - 127), SigZ with bit 63 set; ExpZ
// is the biased exponent of SigZ and may lie outside 1..32766. The bits
// below the rounding position only need their order of magnitude kept: the
// top bit of what lies below and whether anything else is non-zero.
ExtendedReal RoundPack(bool SignZ, int32_t ExpZ, uint64_t SigZ, uint64_t ExtraZ, ArithmeticControl Control,
                       const SoftPolicy& Policy, ArithmeticFlags& Flags);
// Whether real results under Control and Policy are rounded to nearest with a
// 64-bit significand (the halfway cases as the policy says).
bool RoundsToNearest64(ArithmeticControl Control, const SoftPolicy& Policy);
// The zero of an exact cancellation x + (-x): +0, or -0 when rounding down.
ExtendedReal CancellationZero(ArithmeticControl Control, const SoftPolicy& Policy);

// The one rounding routine for integer results: IntegerZ and the fraction
// ExtraZ below it (top bit = one half, lower bits sticky), to a signed
// integer of WidthBits (32 or 64) bits under the control's direction.
int64_t RoundPackToInteger(bool SignZ, uint64_t IntegerZ, uint64_t ExtraZ, uint32_t WidthBits,
                           ArithmeticControl Control, const SoftPolicy& Policy, ArithmeticFlags& Flags);

// floor((2^128 - 1) / D) - 2^64 for D >= 2^63: the reciprocal that turns a
// division by D into multiplications (DivideWide).
uint64_t Reciprocal(uint64_t D);
// N / D and N mod D for D >= 2^63 and N < D x 2^64, given V = Reciprocal(D).
uint64_t DivideWide(Uint128 N, uint64_t D, uint64_t V, uint64_t& Remainder);

// Special operands of the binary operations: an unsupported encoding (an
// unnormal, pseudo-infinity or pseudo-NaN) gives the default NaN with IE; a
// NaN is propagated, quieted, with IE when signalling. Returns false, with Z
// untouched, when neither operand is one of these.
bool TakeInvalidOperands(ExtendedReal A, ExtendedReal B, ExtendedReal& Z, ArithmeticFlags& Flags);

inline constexpr uint16_t MaxExp = 0x7FFF;
inline constexpr uint16_t ExpBias = 0x3FFF;
inline constexpr uint64_t IntegerBit = uint64_t{1} << 63;
inline constexpr ExtendedReal DefaultNaN{0xC000000000000000, 0xFFFF};

inline bool SignOf(ExtendedReal X) { return (X.signExponent >> 15) != 0; }
inline int32_t ExpOf(ExtendedReal X) { return X.signExponent & MaxExp; }
inline ExtendedReal Pack(bool Sign, int32_t Exp, uint64_t Sig)
{
    return ExtendedReal{Sig, static_cast<uint16_t>((Sign ? 0x8000u : 0u) | static_cast<uint32_t>(Exp))};
}
inline ExtendedReal Infinity(bool Sign) { return Pack(Sign, MaxExp, IntegerBit); }
inline ExtendedReal Zero(bool Sign) { return Pack(Sign, 0, 0); }
// The integer Magnitude with Sign, exactly.
inline ExtendedReal WidenMagnitude(bool Sign, uint64_t Magnitude)
{
    if (Magnitude == 0)
        return Zero(Sign);
    const int Lead = std::countl_zero(Magnitude);
    return Pack(Sign, ExpBias + 63 - Lead, Magnitude << Lead);
}
inline constexpr ExtendedReal ExtendedTen{0xA000000000000000, ExpBias + 3};

// A finite value with its integer bit in place: the fast path of every operation.
inline bool IsNormal(int32_t Exp, uint64_t Sig) { return Exp != 0 && Exp != MaxExp && (Sig & IntegerBit) != 0; }
inline bool IsInfinity(int32_t Exp, uint64_t Sig) { return Exp == MaxExp && Sig == IntegerBit; }
// Biased exponent 0 with a non-zero significand: a denormal, or a
// pseudo-denormal when the integer bit is set; both count from exponent 1.
inline bool IsDenormal(int32_t Exp, uint64_t Sig) { return Exp == 0 && Sig != 0; }

// Moves a denormal significand up to bit 63 and its exponent down to match.
inline void NormaliseDenormal(int32_t& Exp, uint64_t& Sig)
{
    int Shift = std::countl_zero(Sig);
    Sig <<= Shift;
    Exp = 1 - Shift;
}

inline Uint128 Wide(uint64_t High, uint64_t Low) { return Uint128{High} << 64 | Low; }
inline uint64_t HighOf(Uint128 W) { return static_cast<uint64_t>(W >> 64); }
inline uint64_t LowOf(Uint128 W) { return static_cast<uint64_t>(W); }
inline int CountLeadingZeros128(Uint128 W)
{
    return HighOf(W) != 0 ? std::countl_zero(HighOf(W)) : 64 + std::countl_zero(LowOf(W));
}
// W shifted right by Count, every bit shifted out ORed into bit 0.
inline Uint128 ShiftRightJam128(Uint128 W, int32_t Count)
{
    if (Count <= 0)
        return W;
    if (Count >= 128)
        return W != 0 ? 1 : 0;
    return W >> Count | ((W << (128 - Count)) != 0 ? 1 : 0);
}
