// DecimalToExtended against the conversion made step by step: every digit a
// rounded product and sum on the unit's checked operations, then the scaling
// by the composed power, under the conversion's own setting, exactly as the
// steps are defined. On random tokens of every shape (short and long
// mantissas, points, signs, decimal and hexadecimal exponents, the edges of
// the range) both must give the same value bit for bit, the same failures,
// and leave the unit's setting and flags alike; in both arithmetic modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/arithmetic.h"
#include "runtime/failure.h"
#include "runtime/decimal_to_extended.h"
#include "support/scripted_platform.h"

namespace {

// What the token holds, as its generator made it.
struct Parts {
    std::string token;
    bool isNegative;
    std::string mantissa; // digits with at most one point
    int32_t fractionDigitCount;
    int64_t exponent;
};

// The nearest values to 10^(8 x 2^k), ties to even.
const ExtendedReal TablePowers[10] = {
    {0xBEBC200000000000, 0x4019}, {0x8E1BC9BF04000000, 0x4034}, {0x9DC5ADA82B70B59E, 0x4069},
    {0xC2781F49FFCFA6D5, 0x40D3}, {0x93BA47C980E98CE0, 0x41A8}, {0xAA7EEBFB9DF9DE8E, 0x4351},
    {0xE319A0AEA60E91C7, 0x46A3}, {0xC976758681750C17, 0x4D48}, {0x9E8B3B5DC53D5DE5, 0x5A92},
    {0xC46052028A20979B, 0x7525},
};

// The defined steps, one checked operation each.
bool StepByStep(const Parts& Token, ExtendedReal& Value)
{
    if (Token.exponent < -4998 || Token.exponent > 4998)
        return false;
    ArithmeticControl Caller = GetArithmeticControl();
    SetArithmeticControl(static_cast<ArithmeticControl>((Caller & ~0x0F3F) | 0x033F));
    ClearArithmeticFlags();
    const ExtendedReal Ten = WidenInt32(10);
    ExtendedReal N = WidenInt32(0);
    for (char Each : Token.mantissa) {
        if (Each == '.')
            continue;
        N = Product(N, Ten);
        N = Sum(N, WidenInt32(Each - '0'));
    }
    int32_t Scale = static_cast<int32_t>(Token.exponent) - Token.fractionDigitCount;
    if (Scale > 4096) {
        N = Product(N, TablePowers[9]);
        Scale -= 4096;
    } else if (Scale < -4096) {
        N = Quotient(N, TablePowers[9]);
        Scale += 4096;
    }
    if (Scale != 0) {
        uint32_t Magnitude = static_cast<uint32_t>(Scale < 0 ? -Scale : Scale);
        static const int32_t Small[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
        ExtendedReal P = WidenInt32(Small[Magnitude % 8]);
        for (uint32_t K = 0; K < 10; ++K)
            if (((Magnitude / 8) >> K) & 1)
                P = Product(P, TablePowers[K]);
        N = Scale > 0 ? Product(N, P) : Quotient(N, P);
    }
    if (Token.isNegative)
        N = Negate(N);
    ArithmeticFlags Raised = GetArithmeticFlags();
    ClearArithmeticFlags();
    SetArithmeticControl(Caller);
    if ((Raised & (ArithmeticFlag::Overflow | ArithmeticFlag::Invalid)) != 0)
        return false;
    Value = N;
    return true;
}

// Random tokens, each with its parts; a fixed seed per mode.
std::vector<Parts> RandomTokens(uint64_t Seed, size_t Count)
{
    std::mt19937_64 Random(Seed);
    auto Below = [&](uint64_t Bound) { return Random() % Bound; };
    std::vector<Parts> Tokens;
    while (Tokens.size() < Count) {
        Parts Made{};
        // Sign.
        switch (Below(3)) {
        case 1: Made.token += '+'; break;
        case 2:
            Made.token += '-';
            Made.isNegative = true;
            break;
        default: break;
        }
        // Digits: random, leading zeros, or a 64-bit integer near 2^64 with
        // digits after it, where the exact gathering ends.
        std::string Digits;
        switch (Below(4)) {
        case 0: {
            uint64_t Near = UINT64_MAX - Below(40) * (Below(2) == 0 ? 1 : 1000000000000);
            Digits = std::to_string(Near / (Below(2) == 0 ? 1 : 10));
            for (uint64_t Extra = Below(4); Extra > 0; --Extra)
                Digits += static_cast<char>('0' + Below(10));
            break;
        }
        case 1: Digits = std::string(Below(25), '0'); [[fallthrough]];
        default:
            for (uint64_t Length = Below(41); Length > 0; --Length)
                Digits += static_cast<char>('0' + Below(10));
            break;
        }
        // A point somewhere, or none; the mantissa needs a digit or the point.
        size_t Point = Below(3) == 0 ? std::string::npos : Below(Digits.size() + 1);
        if (Digits.empty() && Point == std::string::npos)
            Digits = "7";
        Made.mantissa = Digits;
        if (Point != std::string::npos) {
            Made.mantissa.insert(Point, ".");
            Made.fractionDigitCount = static_cast<int32_t>(Digits.size() - Point);
        }
        Made.token += Made.mantissa;
        // Exponent: none, small, anywhere in range, near the edges, or just
        // outside; decimal with leading zeros, or hexadecimal.
        uint64_t Kind = Below(10);
        if (Kind >= 2) {
            int64_t X = 0;
            if (Kind < 6)
                X = static_cast<int64_t>(Below(51)) - 25;
            else if (Kind < 8)
                X = static_cast<int64_t>(Below(9997)) - 4998;
            else if (Kind < 9)
                X = (Below(2) == 0 ? 1 : -1) * static_cast<int64_t>(4880 + Below(119));
            else
                X = (Below(2) == 0 ? 1 : -1) * static_cast<int64_t>(4999 + Below(50));
            Made.exponent = X;
            Made.token += Below(2) == 0 ? 'e' : 'E';
            bool IsHex = Below(5) == 0;
            bool WrittenNegative = X < 0 && (!IsHex || Below(2) == 0);
            if (WrittenNegative)
                Made.token += '-';
            else if (Below(3) == 0)
                Made.token += '+';
            uint64_t Written = static_cast<uint64_t>(WrittenNegative ? -X : X);
            if (IsHex) {
                char Hex[16];
                // A negative value not written with "-" is its 32-bit pattern.
                std::snprintf(Hex, sizeof Hex, "%X", static_cast<uint32_t>(Written));
                Made.token += '$';
                Made.token += std::string(Below(3), '0') + Hex;
            } else {
                Made.token += std::string(Below(3), '0') + std::to_string(Written);
            }
        }
        if (Made.token.size() <= 64)
            Tokens.push_back(Made);
    }
    return Tokens;
}

struct Result {
    bool isConverted;
    uint32_t leftover;
    ExtendedReal value;
    ArithmeticFlags flagsAfter;
    ArithmeticControl controlAfter;
};

bool SameResult(const Result& A, const Result& B)
{
    if (A.isConverted != B.isConverted || A.flagsAfter != B.flagsAfter || A.controlAfter != B.controlAfter)
        return false;
    return !A.isConverted || (A.leftover == B.leftover && A.value.significand == B.value.significand &&
                              A.value.signExponent == B.value.signExponent);
}

std::string Describe(const Result& R)
{
    char Line[96];
    std::snprintf(Line, sizeof Line, "%s %04X:%016llX flags %02X control %04X left %u", R.isConverted ? "ok" : "fails",
                  R.value.signExponent, static_cast<unsigned long long>(R.value.significand), R.flagsAfter,
                  R.controlAfter, R.leftover);
    return Line;
}

// Runs every token through both in one child after the run's start-up; the
// caller's setting alternates, and every third token finds flags raised.
void ExpectSameAsStepByStep(const std::vector<std::string>& Environment, uint64_t Seed)
{
    const std::vector<Parts> Tokens = RandomTokens(Seed, 6000);
    Script Setup;
    Setup.environment = Environment;
    Outcome Run = RunScripted(Setup, [&] {
        StartRuntime();
        StartArithmetic();
        const ArithmeticControl Start = GetArithmeticControl();
        uint32_t Mismatches = 0;
        std::string Report;
        for (size_t Each = 0; Each < Tokens.size(); ++Each) {
            const Parts& Token = Tokens[Each];
            Result Got[2]{};
            for (int Way = 0; Way < 2; ++Way) {
                SetArithmeticControl(Each % 2 == 0 ? Start : static_cast<ArithmeticControl>(0x1F32));
                if (Each % 3 == 0)
                    (void)Sum(WidenInt32(1), ExtendedReal{0x8000000000000000, 0x3F00}); // inexact
                Result& R = Got[Way];
                R.leftover = 0xFFFF;
                if (Way == 0)
                    R.isConverted = DecimalToExtended(reinterpret_cast<const uint8_t*>(Token.token.data()),
                                                      static_cast<uint32_t>(Token.token.size()), R.value, R.leftover);
                else {
                    R.isConverted = StepByStep(Token, R.value);
                    R.leftover = 0;
                }
                if (!R.isConverted)
                    R.value = {};
                R.flagsAfter = GetArithmeticFlags();
                R.controlAfter = GetArithmeticControl();
                ClearArithmeticFlags();
            }
            if (!SameResult(Got[0], Got[1]) && ++Mismatches <= 10)
                Report += Token.token + "\n  converted:    " + Describe(Got[0]) + "\n  step by step: " +
                          Describe(Got[1]) + "\n";
        }
        Report += "mismatches " + std::to_string(Mismatches) + "\n";
        uint32_t Done = 0;
        Os.write(1, reinterpret_cast<const uint8_t*>(Report.data()), static_cast<uint32_t>(Report.size()), Done);
        Os.exit(0);
    });
    EXPECT_EQ(Run.status, 0);
    EXPECT_EQ(Run.output, "mismatches 0\n");
}

TEST(DecimalStepsCrosscheck, CoprocessorConversionIsTheStepByStepOne)
{
    ExpectSameAsStepByStep({}, 0x51A7E5D0C1A1ull);
}

TEST(DecimalStepsCrosscheck, SoftwareArithmeticConversionIsTheStepByStepOne)
{
    ExpectSameAsStepByStep({"87=N"}, 0x2F0E1D3C4B5Aull);
}

} // namespace
