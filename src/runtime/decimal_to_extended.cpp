// DecimalToExtended: the number grammar of a console answer and its value.
// The token's syntax is scanned first; the value then comes from one fixed
// sequence of rounded operations on the arithmetic unit: the mantissa digit
// by digit, then one scaling by a power of ten composed from TenPowerTable.
#include "runtime/text_stream.h"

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
constexpr int32_t SmallTenPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Exponents beyond this magnitude are refused before any arithmetic.
constexpr int64_t ExponentLimit = 4998;

// Masks, precision and rounding of the control word; the conversion runs with
// every exception masked, a 64-bit significand and rounding to nearest.
constexpr ArithmeticControl MaskPrecisionRounding = 0x0F3F;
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
};

bool IsDigit(uint8_t Byte) { return Byte >= '0' && Byte <= '9'; }

// The value of a hexadecimal digit, or -1.
int32_t HexDigitValue(uint8_t Byte)
{
    if (IsDigit(Byte))
        return Byte - '0';
    if (Byte >= 'A' && Byte <= 'F')
        return Byte - 'A' + 10;
    if (Byte >= 'a' && Byte <= 'f')
        return Byte - 'a' + 10;
    return -1;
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
    while (At < Length && IsDigit(Token[At]))
        ++At;
    if (At < Length && Token[At] == '.') {
        ++At;
        uint32_t FractionStart = At;
        while (At < Length && IsDigit(Token[At]))
            ++At;
        Syntax.fractionDigitCount = At - FractionStart;
    }
    Syntax.mantissaEnd = At;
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

// N x 10^Scale (or N / 10^-Scale), each step rounded: the largest table step
// first when |Scale| exceeds it, then one power P = 10^(|Scale| mod 8) times
// the table entries of the bits of |Scale| div 8, in increasing order.
ExtendedReal ScaleByTenPower(ExtendedReal N, int32_t Scale)
{
    if (Scale > LargestTableStep) {
        N = Product(N, TenPowerTable[9]);
        Scale -= LargestTableStep;
    } else if (Scale < -LargestTableStep) {
        N = Quotient(N, TenPowerTable[9]);
        Scale += LargestTableStep;
    }
    if (Scale == 0)
        return N;
    uint32_t Magnitude = static_cast<uint32_t>(Scale < 0 ? -Scale : Scale);
    ExtendedReal P = WidenInt32(SmallTenPowers[Magnitude % 8]);
    uint32_t TableBits = Magnitude / 8;
    for (uint32_t K = 0; K < 10; ++K)
        if ((TableBits >> K) & 1)
            P = Product(P, TenPowerTable[K]);
    return Scale > 0 ? Product(N, P) : Quotient(N, P);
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

    // Every exception masked, so that no step ends the run; the flags tell
    // afterwards whether the value overflowed.
    ArithmeticControl CallerControl = GetArithmeticControl();
    SetArithmeticControl(static_cast<ArithmeticControl>((CallerControl & ~MaskPrecisionRounding) | ConversionSetting));
    ClearArithmeticFlags();

    // Mantissa: N := N x 10, then N := N + digit, every digit rounded in turn.
    const ExtendedReal Ten = WidenInt32(10);
    ExtendedReal N = WidenInt32(0);
    for (uint32_t At = Syntax.mantissaStart; At < Syntax.mantissaEnd; ++At) {
        if (Token[At] == '.')
            continue;
        N = Product(N, Ten);
        N = Sum(N, WidenInt32(Token[At] - '0'));
    }

    N = ScaleByTenPower(N, Exponent - static_cast<int32_t>(Syntax.fractionDigitCount));
    if (Syntax.isNegative)
        N = Negate(N);

    // Flags are cleared before the caller's setting returns: a raised flag
    // under a clear mask would otherwise end the run.
    ArithmeticFlags Raised = GetArithmeticFlags();
    ClearArithmeticFlags();
    SetArithmeticControl(CallerControl);
    if ((Raised & (ArithmeticFlag::Overflow | ArithmeticFlag::Invalid)) != 0)
        return false;
    Value = N;
    return true;
}
