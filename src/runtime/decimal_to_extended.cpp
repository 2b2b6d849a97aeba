// DecimalToExtended: the number grammar of a console answer and its value.
// The token's syntax is scanned first, the mantissa's leading digits gathered
// on the way; the value then comes from one fixed sequence of rounded
// operations, each made by the software unit under the mode's policy record:
// the mantissa digit by digit, then one scaling by a power of ten composed
// from TenPowerTable. Steps whose result is known without rounding are not
// made as operations, which gives the same value: the mantissa is gathered as
// an integer while it fits 64 bits, a power below 2^64 is taken as an
// integer, a value whose scaling is an exact integer product or quotient
// needs no operation at all, and a digit's sum that cannot change N (from
// 2^68 on) is left out, so that the digits after it count only by their
// number. A composed power below 10^64 is made once per mode and kept.
#include <array>
#include <cstddef>
#include <cstring>

#include "runtime/decimal_to_extended.h"
#include "runtime/arith/soft_unit.h"
#include "runtime/hex_digit.h"

namespace {

// Entry k is the ExtendedReal nearest to 10^(8 * 2^k), ties to even; the
// first two are exact. Every decimal power beyond 10^7 is built from these.
constexpr ExtendedReal TenPowerTable[10] = {
    {0xBEBC200000000000, 0x4019}, // 10^8
    {0x8E1BC9BF04000000, 0x4034}, // 10^16
    {0x9DC5ADA82B70B59E, 0x4069}, // 10^32
    {0xC2781F49FFCFA6D5, 0x40D3}, // 10^64
    {0x93BA47C980E98CE0, 0x41A8}, // 10^128
    {0xAA7EEBFB9DF9DE8E, 0x4351}, // 10^256
    {0xE319A0AEA60E91C7, 0x46A3}, // 10^512
    {0xC976758681750C17, 0x4D48}, // 10^1024
    {0x9E8B3B5DC53D5DE5, 0x5A92}, // 10^2048
    {0xC46052028A20979B, 0x7525}, // 10^4096
};
constexpr int32_t LargestTableStep = 4096;

// 10^0 .. 10^7, exact as integers.
constexpr uint64_t SmallTenPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// 10^0 .. 10^19, every power of ten below 2^64.
constexpr int32_t LargestExactTenPower = 19;
constexpr std::array<uint64_t, LargestExactTenPower + 1> ExactTenPowers = [] {
    std::array<uint64_t, LargestExactTenPower + 1> Powers{};
    uint64_t Power = 1;
    for (uint64_t& Each : Powers) {
        Each = Power;
        Power *= 10;
    }
    return Powers;
}();

// The largest N for which N x 10 + 9 is below 2^64.
constexpr uint64_t GatherLimit = (UINT64_MAX - 9) / 10;

// From 2^68 on, a unit of the last place is 32 or more, so adding a digit
// (below half of it) leaves the value as it is.
constexpr uint16_t DigitSumIsNoOpExponent = 0x3FFF + 68;

// Exponents beyond this magnitude are refused before any arithmetic.
constexpr int64_t ExponentLimit = 4998;

// The conversion's setting: every exception masked, a 64-bit significand,
// rounding to nearest.
constexpr ArithmeticControl ConversionSetting = 0x033F;

// Where the parts of a token lie, as found by the scan.
struct DecimalSyntax {
    bool isNegative;
    uint32_t mantissaStart; // digits and at most one point
    uint32_t mantissaEnd;
    uint32_t fractionDigitCount;
    bool hasExponent;
    bool isExponentNegative;
    bool isExponentHex;
    uint32_t exponentStart; // the exponent's digits, after any sign and "$"
    uint32_t exponentEnd;
    uint32_t matchedCount; // bytes up to the first one that does not fit
    // The mantissa's leading digits as an integer, while N x 10 + digit stays
    // below 2^64, and where the first digit left out lies (mantissaEnd when
    // every digit is in).
    uint64_t gathered;
    uint32_t gatherEnd;
    uint32_t pointAt; // the point's place, mantissaEnd when there is none
};

bool IsDigit(uint8_t Byte) { return Byte >= '0' && Byte <= '9'; }

// Whether the 8 bytes from Bytes are all digits: each byte's high nibble is 3,
// and adding 6 to its low nibble carries nothing into it.
bool AreEightDigits(const uint8_t* Bytes)
{
    uint64_t Word = 0;
    std::memcpy(&Word, Bytes, sizeof Word);
    constexpr uint64_t HighNibbles = 0xF0F0F0F0F0F0F0F0;
    constexpr uint64_t Threes = 0x3030303030303030;
    return (Word & HighNibbles) == Threes && ((Word + 0x0606060606060606) & HighNibbles) == Threes;
}

// Passes the digits from At, taking them into the gathered integer until one
// would take it past 2^64, where gathering stops for good; returns where the
// digits end.
uint32_t ScanDigits(const uint8_t* Token, uint32_t At, uint32_t Length, DecimalSyntax& Syntax, bool& IsStopped)
{
    if (!IsStopped)
        for (; At < Length && IsDigit(Token[At]); ++At) {
            if (Syntax.gathered > GatherLimit) {
                IsStopped = true;
                Syntax.gatherEnd = At;
                break;
            }
            Syntax.gathered = Syntax.gathered * 10 + static_cast<uint64_t>(Token[At] - '0');
        }
    while (Length - At >= 8 && AreEightDigits(Token + At))
        At += 8;
    while (At < Length && IsDigit(Token[At]))
        ++At;
    return At;
}

// Scans sign, mantissa and exponent from the left, stopping at the first byte
// that cannot continue the number. False when the part scanned is not a
// complete number: no digit and no point, or an exponent without digits.
bool ScanDecimal(const uint8_t* Token, uint32_t Length, DecimalSyntax& Syntax)
{
    Syntax = {};
    uint32_t At = 0;
    if (At < Length && (Token[At] == '+' || Token[At] == '-'))
        Syntax.isNegative = Token[At++] == '-';

    Syntax.mantissaStart = At;
    bool IsStopped = false;
    At = ScanDigits(Token, At, Length, Syntax, IsStopped);
    Syntax.pointAt = UINT32_MAX;
    if (At < Length && Token[At] == '.') {
        Syntax.pointAt = At++;
        uint32_t FractionStart = At;
        At = ScanDigits(Token, At, Length, Syntax, IsStopped);
        Syntax.fractionDigitCount = At - FractionStart;
    }
    Syntax.mantissaEnd = At;
    if (Syntax.pointAt == UINT32_MAX)
        Syntax.pointAt = At;
    if (!IsStopped)
        Syntax.gatherEnd = At;
    Syntax.matchedCount = At;
    if (Syntax.mantissaEnd == Syntax.mantissaStart)
        return false; // a sign alone, or nothing

    if (At == Length || (Token[At] != 'E' && Token[At] != 'e'))
        return true;
    ++At;
    Syntax.hasExponent = true;
    if (At < Length && (Token[At] == '+' || Token[At] == '-'))
        Syntax.isExponentNegative = Token[At++] == '-';
    if (At < Length && Token[At] == '$') {
        Syntax.isExponentHex = true;
        ++At;
    }
    Syntax.exponentStart = At;
    if (Syntax.isExponentHex)
        while (At < Length && HexDigitValue(Token[At]) >= 0)
            ++At;
    else
        while (At < Length && IsDigit(Token[At]))
            ++At;
    Syntax.exponentEnd = At;
    Syntax.matchedCount = At;
    return Syntax.exponentEnd > Syntax.exponentStart;
}

// The exponent x with its sign; false when it lies outside -4998..4998 or a
// hexadecimal exponent needs more than 32 bits.
bool ExponentValue(const uint8_t* Token, const DecimalSyntax& Syntax, int32_t& Exponent)
{
    Exponent = 0;
    if (!Syntax.hasExponent)
        return true;
    int64_t Value = 0;
    if (Syntax.isExponentHex) {
        // Shifted in 4 bits a digit; a one bit leaving the 32 bits is a
        // failure, leading zeros are free. The pattern is two's complement.
        uint32_t Bits = 0;
        for (uint32_t At = Syntax.exponentStart; At < Syntax.exponentEnd; ++At) {
            if ((Bits >> 28) != 0)
                return false;
            Bits = (Bits << 4) | static_cast<uint32_t>(HexDigitValue(Token[At]));
        }
        Value = static_cast<int32_t>(Bits);
    } else {
        // Any number of digits: once past the limit the value only has to
        // stay past it.
        for (uint32_t At = Syntax.exponentStart; At < Syntax.exponentEnd; ++At)
            if (Value <= ExponentLimit)
                Value = Value * 10 + (Token[At] - '0');
    }
    if (Syntax.isExponentNegative)
        Value = -Value;
    if (Value < -ExponentLimit || Value > ExponentLimit)
        return false;
    Exponent = static_cast<int32_t>(Value);
    return true;
}

// A 64-bit integer as the ExtendedReal that holds it exactly.
ExtendedReal WidenUnsigned(uint64_t Value) { return WidenMagnitude(false, Value); }

// The rounded steps, each an operation of the software unit under
// ConversionSetting with every exception answered as masked, under the
// policy record that gives the mode's results: the exact one, which is the
// x87 bit for bit, with the coprocessor; the software arithmetic's own with
// Software. Neither reads or changes the unit's setting or flags, so the
// caller's setting stays in force throughout and nothing of the unit needs
// clearing first; the steps' own flags are gathered here. (The x87 itself
// would have to clear its sticky flags after the conversion, which costs it
// more than the conversion's arithmetic.)
struct RoundedSteps {
    const SoftPolicy& policy;
    ArithmeticFlags flags;
};

ExtendedReal StepProduct(RoundedSteps& Steps, ExtendedReal A, ExtendedReal B)
{
    return SoftProduct(A, B, ConversionSetting, Steps.policy, Steps.flags);
}

ExtendedReal StepQuotient(RoundedSteps& Steps, ExtendedReal A, ExtendedReal B)
{
    return SoftQuotient(A, B, ConversionSetting, Steps.policy, Steps.flags);
}

ExtendedReal StepSum(RoundedSteps& Steps, ExtendedReal A, ExtendedReal B)
{
    return SoftSum(A, B, ConversionSetting, Steps.policy, Steps.flags);
}

// The reciprocals (Reciprocal) of the significands of 10^0 .. 10^19, worked
// out by the compiler from their definition.
constexpr std::array<uint64_t, LargestExactTenPower + 1> ExactTenReciprocals = [] {
    std::array<uint64_t, LargestExactTenPower + 1> Reciprocals{};
    for (std::size_t Each = 0; Each < Reciprocals.size(); ++Each)
        Reciprocals[Each] =
            static_cast<uint64_t>(~Uint128{0} / (ExactTenPowers[Each] << __builtin_clzll(ExactTenPowers[Each])));
    return Reciprocals;
}();

// The step N x P or N / P, PReciprocal being Reciprocal(P's significand) or
// 0 for the quotient to work it out.
ExtendedReal ScaledStep(RoundedSteps& Steps, ExtendedReal N, ExtendedReal P, uint64_t PReciprocal, bool IsProduct)
{
    if (IsProduct)
        return StepProduct(Steps, N, P);
    return SoftQuotientByReciprocal(N, P, PReciprocal, ConversionSetting, Steps.policy, Steps.flags);
}

// The composed powers 10^20 .. 10^63 of each mode's policy, made on first use.
constexpr uint32_t CachedPowerCount = 64;
ExtendedReal CachedPowers[2][CachedPowerCount];
uint64_t CachedReciprocals[2][CachedPowerCount];
uint64_t CachedPowerMade[2];

// The power composed for a Magnitude below 64, with its reciprocal: below
// 10^20 exactly 10^Magnitude (composed from 10^(Magnitude mod 8) and the
// exact entries 10^8 and 10^16), taken as an integer; above, composed by
// rounded products, which never overflow there, so the power made once
// serves every later conversion of the mode.
ExtendedReal LowTenPower(RoundedSteps& Steps, uint32_t Magnitude, uint64_t& PReciprocal)
{
    if (Magnitude <= LargestExactTenPower) {
        PReciprocal = ExactTenReciprocals[Magnitude];
        return WidenUnsigned(ExactTenPowers[Magnitude]);
    }
    const uint32_t Mode = &Steps.policy == &SoftwarePolicy ? 1 : 0;
    if (((CachedPowerMade[Mode] >> Magnitude) & 1) == 0) {
        ExtendedReal P = WidenUnsigned(SmallTenPowers[Magnitude % 8]);
        for (uint32_t K = 0; K < 3; ++K)
            if (((Magnitude / 8) >> K) & 1)
                P = StepProduct(Steps, P, TenPowerTable[K]);
        CachedPowers[Mode][Magnitude] = P;
        CachedReciprocals[Mode][Magnitude] = Reciprocal(P.significand);
        CachedPowerMade[Mode] |= uint64_t{1} << Magnitude;
    }
    PReciprocal = CachedReciprocals[Mode][Magnitude];
    return CachedPowers[Mode][Magnitude];
}

// N x 10^Scale (or N / 10^-Scale), each step rounded: the largest table step
// first when |Scale| exceeds it, then one power P = 10^(|Scale| mod 8) times
// the table entries of the bits of |Scale| div 8, in increasing order. The
// entries up to 10^32 make the power of |Scale| mod 64, which LowTenPower
// gives; the higher entries follow.
ExtendedReal ScaleByTenPower(RoundedSteps& Steps, ExtendedReal N, int32_t Scale)
{
    if (Scale > LargestTableStep) {
        N = StepProduct(Steps, N, TenPowerTable[9]);
        Scale -= LargestTableStep;
    } else if (Scale < -LargestTableStep) {
        N = StepQuotient(Steps, N, TenPowerTable[9]);
        Scale += LargestTableStep;
    }
    if (Scale == 0)
        return N;
    const uint32_t Magnitude = static_cast<uint32_t>(Scale < 0 ? -Scale : Scale);
    uint64_t PReciprocal = 0;
    ExtendedReal P = LowTenPower(Steps, Magnitude % CachedPowerCount, PReciprocal);
    for (uint32_t K = 3; K < 10; ++K)
        if (((Magnitude / 8) >> K) & 1) {
            P = StepProduct(Steps, P, TenPowerTable[K]);
            PReciprocal = 0;
        }
    return ScaledStep(Steps, N, P, PReciprocal, Scale > 0);
}

// The scaled value when every step of ScaleByTenPower on the integer N is
// exact: N is 0 and no power composed overflows (|Scale| at most 4096, past
// which the power beyond the table's last step may), or |Scale| <= 19, where
// the composed power is the exact 10^|Scale| (10^8 and 10^16 are exact
// entries and no product reaches 2^64), and N x 10^Scale is an integer below
// 2^64. False otherwise.
bool ScaleExactly(uint64_t N, int32_t Scale, ExtendedReal& Scaled)
{
    if (Scale == 0 || (N == 0 && Scale >= -LargestTableStep && Scale <= LargestTableStep)) {
        Scaled = WidenUnsigned(N);
        return true;
    }
    if (Scale > LargestExactTenPower || Scale < -LargestExactTenPower)
        return false;
    uint64_t Power = ExactTenPowers[static_cast<std::size_t>(Scale < 0 ? -Scale : Scale)];
    if (Scale > 0) {
        if (N > UINT64_MAX / Power)
            return false;
        Scaled = WidenUnsigned(N * Power);
        return true;
    }
    if (N < Power || N % Power != 0)
        return false;
    Scaled = WidenUnsigned(N / Power);
    return true;
}

// A conversion leaves the unit's flags clear. They can only be raised where
// the unit's own flags are, so with these already clear there is nothing to
// do (and the x87 is spared clearing its own).
void ClearConversionFlags()
{
    if (GetArithmeticFlags() != 0)
        ClearArithmeticFlags();
}


} // namespace

bool DecimalToExtended(const uint8_t* Token, uint32_t Length, ExtendedReal& Value, uint32_t& Leftover)
{
    Value = ExtendedReal{};
    DecimalSyntax Syntax;
    bool IsComplete = ScanDecimal(Token, Length, Syntax);
    Leftover = Length - Syntax.matchedCount;
    int32_t Exponent = 0;
    if (!IsComplete || !ExponentValue(Token, Syntax, Exponent))
        return false;
    const int32_t Scale = Exponent - static_cast<int32_t>(Syntax.fractionDigitCount);

    // Mantissa, exact part: while N stays at most GatherLimit, N x 10 + digit
    // is below 2^64 and neither rounded step changes anything, so the scan
    // gathered the digits as an integer.
    const uint64_t Gathered = Syntax.gathered;
    uint32_t At = Syntax.gatherEnd;

    ExtendedReal N{};
    if (At == Syntax.mantissaEnd && ScaleExactly(Gathered, Scale, N)) {
        // The whole value exact: no rounded step at all.
    } else {
        RoundedSteps Steps{CurrentArithmeticMode == ArithmeticMode::Software ? SoftwarePolicy : ExactPolicy, 0};
        // Mantissa, the rest: N := N x 10, then N := N + digit, each rounded.
        N = WidenUnsigned(Gathered);
        for (; At < Syntax.mantissaEnd && N.signExponent < DigitSumIsNoOpExponent; ++At) {
            if (Token[At] == '.')
                continue;
            N = StepProduct(Steps, N, ExtendedTen);
            if (N.signExponent < DigitSumIsNoOpExponent)
                N = StepSum(Steps, N, WidenUnsigned(static_cast<uint64_t>(Token[At] - '0')));
        }
        // From 2^68 on a digit's sum changes nothing, so what is left of the
        // mantissa counts only by its number of digits: one product each.
        const uint32_t DigitsLeft =
            Syntax.mantissaEnd - At - (Syntax.pointAt >= At && Syntax.pointAt < Syntax.mantissaEnd);
        if (DigitsLeft > 0)
            N = SoftTimesTenRepeatedly(N, DigitsLeft, ConversionSetting, Steps.policy, Steps.flags);
        N = ScaleByTenPower(Steps, N, Scale);
        if ((Steps.flags & (ArithmeticFlag::Overflow | ArithmeticFlag::Invalid)) != 0) {
            ClearConversionFlags();
            return false;
        }
    }
    if (Syntax.isNegative)
        N = Negate(N);
    ClearConversionFlags();
    Value = N;
    return true;
}
