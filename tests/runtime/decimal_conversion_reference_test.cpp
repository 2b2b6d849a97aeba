// DecimalToExtended against its definition: the reference conversion of
// tests/support, which reads the grammar on its own and computes the value in
// exact arithmetic, rounding after every step the definition names. Both must
// give the same answer, value and leftover for every token, in both modes:
// random mantissas of 1 to 64 digits and more, long ones of up to a thousand
// digits, with and without a point, decimal and "$" hexadecimal exponents,
// and the edges of overflow and of the denormals.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>

#include "runtime/arithmetic.h"
#include "runtime/decimal_to_extended.h"
#include "runtime/hex_digit.h"
#include "support/reference_conversion.h"

namespace {

// Converts Text with both and expects the same outcome, in the mode set.
void ExpectSameConversion(const std::string& Text)
{
    const uint8_t* Bytes = reinterpret_cast<const uint8_t*>(Text.data());
    uint32_t Length = static_cast<uint32_t>(Text.size());
    ExtendedReal Expected{}, Got{};
    uint32_t ExpectedLeftover = 0, GotLeftover = 0;
    bool ExpectedConverted =
        ReferenceDecimalToExtended(Bytes, Length, CurrentArithmeticMode, Expected, ExpectedLeftover);
    bool GotConverted = DecimalToExtended(Bytes, Length, Got, GotLeftover);
    ASSERT_EQ(GotConverted, ExpectedConverted) << Text;
    ASSERT_EQ(GotLeftover, ExpectedLeftover) << Text;
    ASSERT_EQ(Got.significand, Expected.significand) << Text;
    ASSERT_EQ(Got.signExponent, Expected.signExponent) << Text;
    ASSERT_EQ(GetArithmeticFlags(), 0) << Text;
}

std::string Digits(std::mt19937_64& Random, uint32_t Count)
{
    std::string Text;
    for (uint32_t Each = 0; Each < Count; ++Each)
        Text += static_cast<char>('0' + Random() % 10);
    return Text;
}

// A random token: sign, 1 to 64 digits (now and then many more, or runs of
// 9s and 0s that carry and tie), a point anywhere, an exponent decimal or
// "$" hexadecimal, mostly where the value stays finite and normal, often at
// the ends of the range, and now and then a stray byte after it.
std::string RandomToken(std::mt19937_64& Random)
{
    std::string Text;
    switch (Random() % 4) {
    case 0: Text += '-'; break;
    case 1: Text += '+'; break;
    default: break;
    }
    uint32_t Count = 1 + static_cast<uint32_t>(Random() % 64);
    if (Random() % 50 == 0)
        Count += static_cast<uint32_t>(Random() % 400);
    std::string Mantissa;
    switch (Random() % 8) {
    case 0: Mantissa = std::string(Count, '9'); break;
    case 1: Mantissa = "1" + std::string(Count - 1, '0') + (Random() % 2 ? "5" : "1"); break;
    default: Mantissa = Digits(Random, Count); break;
    }
    if (Random() % 3 == 0)
        Mantissa.insert(Random() % (Mantissa.size() + 1), ".");
    Text += Mantissa;
    switch (Random() % 6) {
    case 0: break;
    case 1: Text += "e" + std::to_string(static_cast<int32_t>(Random() % 61) - 30); break;
    case 2: Text += "E" + std::to_string(static_cast<int32_t>(Random() % 9999) - 4999); break;
    case 3: {
        // Where overflow and the denormals begin for the mantissa's length.
        int32_t Edge = Random() % 2 ? 4932 : -4950;
        int32_t Exponent = Edge - static_cast<int32_t>(Count) + static_cast<int32_t>(Random() % 41) - 20;
        Text += (Random() % 2 ? "E" : "e") + std::string(Exponent >= 0 && Random() % 2 ? "+" : "") +
                std::to_string(Exponent);
        break;
    }
    case 4: {
        static const char Hex[] = "0123456789abcdefABCDEF";
        Text += Random() % 2 ? "E$" : (Random() % 2 ? "e-$" : "E+$");
        uint32_t HexCount = 1 + static_cast<uint32_t>(Random() % 9);
        for (uint32_t Each = 0; Each < HexCount; ++Each)
            Text += Hex[Random() % 22];
        break;
    }
    default: Text += "e" + std::to_string(static_cast<int32_t>(Random() % 129) - 64); break;
    }
    if (Random() % 20 == 0)
        Text += static_cast<char>(" x.e+$9"[Random() % 7]);
    return Text;
}

class DecimalConversionReference : public ::testing::TestWithParam<ArithmeticMode> {
protected:
    void SetUp() override
    {
        savedMode = CurrentArithmeticMode;
        CurrentArithmeticMode = GetParam();
    }
    void TearDown() override { CurrentArithmeticMode = savedMode; }
    ArithmeticMode savedMode{};
};

TEST_P(DecimalConversionReference, AgreesOnTheEdgesOfTheRange)
{
    const char* const Tokens[] = {
        "0", ".", "-0", "1", "9", "18446744073709551615", "18446744073709551616", "184467440737095516150",
        "1844674407370955161500000000000000000000", "99999999999999999999", "0.1", "1e19", "1e20", "1e-19",
        "1e-20", "1e63", "1e64", "1e-63", "1e-64", "1e4096", "1e-4096", "1e4932", "1.18973149535723176502e4932",
        "1.18973149535723176503e4932", "1.18973149535723176508e+4932", "11897314953572317650212638530309702051690633222946242004403237338917370055229707226164102903365288828535456978074955773144274431536702884341981255738537436786735932007069732632019159182829615243655295106467910866143117906321697788388961347865606565895437549213e-4620",
        "3.36210314311209350626e-4932", "3.64519953188247460253e-4951", "1.8e-4951", "1e-4951", "1e-4952",
        "1e-4998", "1e4998", "1e4999", "1e-4999", "1E$1344", "1E-$1344", "1e$FFFFFFFF", "1e$100000000",
        "1e$0000000001", "125000000", "1.25E+8", "12.5e6", "3.14159265358979323846264338327950288",
        "0.000000000000000000000000000000000000000000000000000000000000000001e70", "1e", "1e+", "1e$", "-", "+.",
        "12345678901234567890123456789012345678901234567890123456789012345",
    };
    for (const char* Token : Tokens)
        ExpectSameConversion(Token);
    // Long mantissas that reach overflow by their digits alone.
    ExpectSameConversion(std::string(4933, '9'));
    ExpectSameConversion(std::string(4932, '1'));
    ExpectSameConversion("1" + std::string(4931, '0') + "e1");
    ExpectSameConversion("0." + std::string(4960, '0') + "1e20");
    // A zero mantissa fails only where the power composed for it overflows:
    // 10^(9098 - 4096) does, 10^(8998 - 4096) does not.
    const std::string Zeros[] = {"0." + std::string(4100, '0') + "e-4998", "0." + std::string(4000, '0') + "e-4998"};
    for (const std::string& Zero : Zeros) {
        ExpectSameConversion(Zero);
        ExtendedReal Value{};
        uint32_t Leftover = 0;
        EXPECT_EQ(DecimalToExtended(reinterpret_cast<const uint8_t*>(Zero.data()), static_cast<uint32_t>(Zero.size()),
                                    Value, Leftover),
                  Zero.size() < 4100);
    }
}

// Count tokens from Made, from a fixed seed, up to the first that differs.
void ExpectSameOnRandomTokens(std::string (*Made)(std::mt19937_64&), uint64_t Seed, int Count)
{
    std::mt19937_64 Random(Seed);
    for (int Each = 0; Each < Count && !::testing::Test::HasFatalFailure(); ++Each)
        ExpectSameConversion(Made(Random));
}

TEST_P(DecimalConversionReference, AgreesOnRandomTokens)
{
    ExpectSameOnRandomTokens(RandomToken, GetParam() == ArithmeticMode::Software ? 871 : 872, 300000);
}

TEST_P(DecimalConversionReference, AgreesWhereARunOfDigitsIsBroken)
{
    // Every byte next to a digit's code and a few far from it, at every place
    // of runs of digits before and after the point, and of the exponent.
    const char Strays[] = {'/', ':', '\0', ' ', '.', 'e', '$', '\xB0', '\xB9', '?', '\x30' ^ 0x40};
    const std::string Run = "123456789012345678901234567890123456789012345678";
    for (char Stray : Strays)
        for (size_t At = 0; At <= Run.size(); ++At) {
            std::string Broken = Run;
            Broken.insert(At, 1, Stray);
            ExpectSameConversion(Broken);
            ExpectSameConversion("0." + Broken);
            ExpectSameConversion("1e" + Broken.substr(0, 6));
        }
}

// A random long token: 65 to 1000 digits (leading zeros, runs of 9s, ties,
// or any), a point anywhere or none, and mostly an exponent that brings the
// value into the range, to its edges or past them.
std::string RandomLongToken(std::mt19937_64& Random)
{
    std::string Text = Random() % 3 == 0 ? "-" : "";
    const uint32_t Count = 65 + static_cast<uint32_t>(Random() % (Random() % 2 == 0 ? 400 : 936));
    std::string Mantissa;
    switch (Random() % 6) {
    case 0: Mantissa = std::string(Count, '9'); break;
    case 1: Mantissa = "1" + std::string(Count - 2, '0') + (Random() % 2 ? "5" : "1"); break;
    case 2: Mantissa = std::string(Random() % Count, '0') + Digits(Random, Count); break;
    default: Mantissa = Digits(Random, Count); break;
    }
    size_t Point = Mantissa.size();
    if (Random() % 4 != 0) {
        Point = Random() % (Mantissa.size() + 1);
        Mantissa.insert(Point, ".");
    }
    Text += Mantissa;
    const int32_t Integers = static_cast<int32_t>(Point);
    int32_t Exponent = 0;
    switch (Random() % 5) {
    case 0: return Text;
    case 1: Exponent = -Integers + static_cast<int32_t>(Random() % 61) - 30; break;
    case 2: Exponent = -Integers + (Random() % 2 ? 4932 : -4950) + static_cast<int32_t>(Random() % 41) - 20; break;
    default: Exponent = -Integers + static_cast<int32_t>(Random() % 9860) - 4930; break;
    }
    if (Exponent < -4998 || Exponent > 4998)
        Exponent = Exponent < 0 ? -4998 : 4998;
    return Text + (Random() % 2 ? "e" : "E") + std::to_string(Exponent);
}

TEST_P(DecimalConversionReference, AgreesOnRandomLongTokens)
{
    ExpectSameOnRandomTokens(RandomLongToken, GetParam() == ArithmeticMode::Software ? 873 : 874, 10000);
}

INSTANTIATE_TEST_SUITE_P(Modes, DecimalConversionReference,
                         ::testing::Values(ArithmeticMode::Coprocessor, ArithmeticMode::Software),
                         [](const ::testing::TestParamInfo<ArithmeticMode>& Info) {
                             return Info.param == ArithmeticMode::Software ? "Software" : "Coprocessor";
                         });

} // namespace
