// Readable values: each the exact value correctly rounded to the digits
// shown, a range's two ends shown apart, and the simplest crystal of a range
// against a search of its own over integers scaled by 10^25.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/decimal_text.h"
#include "core/readable.h"
#include "core/request.h"

namespace {

ExtendedReal Read(const char* Text)
{
    ExtendedReal Value{};
    EXPECT_EQ(ReadNumberOperand(reinterpret_cast<const uint8_t*>(Text), static_cast<uint32_t>(std::strlen(Text)), Value),
              FieldStatus::Ok)
        << Text;
    return Value;
}

// The value just above or below X among the positive extended values.
ExtendedReal Next(ExtendedReal X, bool IsUp)
{
    if (IsUp)
        return X.significand == UINT64_MAX ? ExtendedReal{uint64_t{1} << 63, static_cast<uint16_t>(X.signExponent + 1)}
                                           : ExtendedReal{X.significand + 1, X.signExponent};
    return X.significand == uint64_t{1} << 63 ? ExtendedReal{UINT64_MAX, static_cast<uint16_t>(X.signExponent - 1)}
                                              : ExtendedReal{X.significand - 1, X.signExponent};
}

std::string Hz(ExtendedReal X, uint32_t Decimals)
{
    ReadableText Text;
    ReadableHz(X, Decimals, Text);
    return Text;
}

// Exact binary fractions: Numerator / 2^Shift.
ExtendedReal Dyadic(int64_t Numerator, int32_t Shift)
{
    ExtendedReal X = WidenInt64(Numerator);
    if (Numerator != 0)
        X.signExponent = static_cast<uint16_t>(X.signExponent - Shift);
    return X;
}

struct HzCase {
    ExtendedReal value;
    uint32_t decimals;
    const char* shown;
};

TEST(Readable, FrequenciesAreTheExactValueRoundedOnce)
{
    const ExtendedReal Largest{UINT64_MAX, 0x7FFE};
    const HzCase Cases[] = {
        {Read("125000000"), 3, "125000000.000"},
        {Read("49999999.9825377017369"), 3, "49999999.983"},
        {Dyadic(1, 4), 3, "0.062"},           // 0.0625, a tie: to the even 2
        {Dyadic(3, 4), 3, "0.188"},           // 0.1875, a tie: to the even 8
        {Dyadic(2097151, 11), 3, "1024.000"}, // 1023.99951..., a carry through every digit
        {Dyadic(-5, 1), 0, "-2"},             // -2.5
        {Dyadic(-1, 12), 3, "0.000"},         // no sign on a zero
        {Dyadic(1, 0), 0, "1"},
        {Read("1e20"), 3, "1.000000E+20"},
        {Largest, 3, "1.189731E+4932"},
    };
    for (const HzCase& Case : Cases)
        EXPECT_EQ(Hz(Case.value, Case.decimals), Case.shown) << Case.shown;
}

TEST(Readable, ErrorsShowThreeSignificantDigitsAndTheWholeInteger)
{
    struct PpmCase {
        ExtendedReal value;
        bool isShown;
        const char* shown;
    };
    const PpmCase Cases[] = {
        {Read("-10469.7653926259208879"), true, "-10470"},
        {Read("1171.76677922553890843"), true, "1172"},
        {Read("7.61356204039287387531"), true, "7.61"},
        {Read("-0.0116415321697900253639"), true, "-0.0116"},
        {Dyadic(1, 9), true, "0.00195"},   // 0.001953125
        {Dyadic(1, 10), false, "0.001"},   // 0.0009765625: below 0.001
        {Read("2.00088834390044212326E-12"), false, "0.001"},
        {WidenInt32(0), false, "0.001"},
        {WidenInt32(-1000000), true, "-1000000"},
        {Dyadic(-1023, 10), true, "-0.999"}, // -0.9990234375
        {Dyadic(2047, 11), true, "1.00"},    // 0.99951171875: the carry makes a digit, not a place
        {Dyadic(204799, 11), true, "100"},   // 99.99951171875
    };
    for (const PpmCase& Case : Cases) {
        ReadableText Text;
        EXPECT_EQ(ReadablePpm(Case.value, Text), Case.isShown) << Case.shown;
        EXPECT_STREQ(Text, Case.shown);
    }
}

// The ends of a range stay apart however close they are.
TEST(Readable, ARangesEndsAreShownApart)
{
    const char* Lows[] = {"125000000", "49999999.9825377017369", "8589934591.99999999953", "20000000.0046566128767"};
    for (const char* Text : Lows) {
        ExtendedReal Low = Read(Text);
        for (uint32_t Steps : {1u, 2u, 1000u, 1000000u}) {
            ExtendedReal High = Low;
            for (uint32_t Each = 0; Each < Steps && Each < 4; ++Each)
                High = Next(High, true);
            if (Steps > 4)
                High.significand += Steps;
            CrystalRange Range{false, Low, High};
            uint32_t Decimals = RangeDecimals(Range);
            EXPECT_NE(Hz(Low, Decimals), Hz(High, Decimals)) << Text << " + " << Steps;
            // Both ends at once, with the same decimals.
            ReadableText LowText, HighText;
            EXPECT_EQ(ReadableRange(Range, LowText, HighText), Decimals);
            EXPECT_EQ(LowText, Hz(Low, Decimals)) << Text << " + " << Steps;
            EXPECT_EQ(HighText, Hz(High, Decimals)) << Text << " + " << Steps;
            if (Decimals > HzDecimals) {
                EXPECT_EQ(Hz(Low, Decimals - 1), Hz(High, Decimals - 1)) << "more decimals than needed";
            }
        }
    }
}

// ---- The simplest crystal against a search of its own ------------------------

__extension__ typedef __int128 Wide;

// X x 10^25, rounded up or down to an integer (X below 10^12).
Wide Scaled(ExtendedReal X, bool IsUp)
{
    const char* Digits = nullptr;
    int32_t First = 0;
    uint32_t Count = ExactDecimalDigits(X, Digits, First);
    Wide Value = 0;
    bool IsRest = false;
    for (uint32_t At = 0; At < Count; ++At) {
        int32_t Place = First - static_cast<int32_t>(At);
        if (Place >= -25)
            Value = Value * 10 + (Digits[At] - '0');
        else
            IsRest = IsRest || Digits[At] != '0';
    }
    for (int32_t Place = First - static_cast<int32_t>(Count) + 1; Place > -25; --Place)
        Value *= 10;
    return Value + (IsUp && IsRest ? 1 : 0);
}

std::string Searched(const CrystalRange& Range)
{
    const Wide Low = Scaled(Range.low, true), High = Scaled(Range.high, false);
    Wide Unit = 1;
    for (int Each = 0; Each < 37; ++Each)
        Unit *= 10;
    // From the largest unit down: the first with a multiple in the range has
    // the fewest significant digits.
    for (int32_t Place = 12; Place >= -25; --Place, Unit /= 10) {
        Wide First = (Low + Unit - 1) / Unit, Last = High / Unit;
        if (First > Last)
            continue;
        // Nearest the middle, a tie to the lower.
        Wide Twice = Low + High; // 2 x the middle, x 10^25
        Wide Chosen = Twice / (2 * Unit);
        if (Twice - Chosen * 2 * Unit > Unit)
            ++Chosen;
        if (Chosen < First)
            Chosen = First;
        if (Chosen > Last)
            Chosen = Last;
        std::string Digits;
        for (Wide Each = Chosen; Each > 0; Each /= 10)
            Digits.insert(Digits.begin(), static_cast<char>('0' + static_cast<int>(Each % 10)));
        int32_t Exponent = Place;
        if (Exponent >= 0)
            return Digits + std::string(static_cast<size_t>(Exponent), '0');
        size_t Decimals = static_cast<size_t>(-Exponent);
        if (Digits.size() <= Decimals)
            Digits.insert(0, Decimals - Digits.size() + 1, '0');
        Digits.insert(Digits.size() - Decimals, ".");
        return Digits;
    }
    return "";
}

// A range a message states, in words: three significant digits or more, as
// many as show the ends apart, in the unit that leaves one to three digits.
TEST(Readable, ARangeInWordsShowsItsEndsApartInTheirUnits)
{
    const struct {
        const char* low;
        const char* high;
        const char* lowWords;
        const char* highWords;
    } Cases[] = {
        {"20000000.0046566128767", "8589934591.99999999907", "20 MHz", "8.59 GHz"},
        {"49999999.983", "50000000.041", "49.99999998 MHz", "50.00000004 MHz"},
        {"124999000", "125001000", "124.999 MHz", "125.001 MHz"},
        {"32767.5", "32769", "32.768 kHz", "32.769 kHz"}, // a tie to the even digit
        {"1.5", "999", "1.5 Hz", "999 Hz"},
        {"0.001", "1e20", "1E-3 Hz", "1E+20 Hz"},
    };
    for (const auto& Each : Cases) {
        ReadableText Low, High;
        RangeInWords(CrystalRange{false, Read(Each.low), Read(Each.high)}, Low, High);
        EXPECT_STREQ(Low, Each.lowWords) << Each.low;
        EXPECT_STREQ(High, Each.highWords) << Each.high;
    }
    // The usable crystals as every message states them.
    ReadableText Low, High;
    RangeInWords(UsableCrystals(), Low, High);
    EXPECT_STREQ(Low, "20 MHz");
    EXPECT_STREQ(High, "8.59 GHz");
}

TEST(Readable, TheSimplestCrystalIsTheShortestDecimalInTheRange)
{
    // Ranges of real blocks and their named answers.
    struct Named {
        const char* crystal;
        const char* simplest;
        const char* words;
    };
    const Named Blocks[] = {{"50000000", "50000000", "50 MHz"},
                            {"125000000", "125000000", "125 MHz"},
                            {"24576000", "24576000", "24.576 MHz"},
                            {"32768000", "32768000", "32.768 MHz"}};
    for (const Named& Case : Blocks) {
        TuningBlock Block{};
        ASSERT_EQ(BlockForCrystal(Read(Case.crystal), Block), 0);
        BlockWords Words;
        DecodeWords(Block, Words);
        BlockCrystals Found;
        FindBlockCrystals(Words, Found);
        DecimalDigits Simplest;
        ReadableText Text, InWords;
        ASSERT_TRUE(SimplestCrystal(Found.shared, Simplest));
        SimplestText(Simplest, Text);
        EXPECT_STREQ(Text, Case.simplest);
        CrystalInWords(Simplest, InWords);
        EXPECT_STREQ(InWords, Case.words);
        EXPECT_EQ(Searched(Found.shared), Text);
    }
    // Several candidates, the middle between two of them or just past: a tie
    // goes to the lower one; the ends' digits below the place chosen sum to 0,
    // to exactly one unit and to more.
    const struct {
        ExtendedReal low, high;
        const char* simplest;
    } Ties[] = {
        {Dyadic(5, 2), Dyadic(15, 2), "2"},    // 1.25 to 3.75: the middle 2.5, a tie
        {Dyadic(3, 1), Dyadic(7, 1), "2"},     // 1.5 to 3.5: the same from ends of one digit
        {Dyadic(5, 2), Dyadic(61, 4), "3"},    // 1.25 to 3.8125: just past the tie
        {Dyadic(1, 0), Dyadic(4, 0), "2"},     // 1 to 4, no digits below: 2.5, a tie
        {Dyadic(1, 0), Dyadic(33, 3), "3"},    // 1 to 4.125
        {Dyadic(25, 3), Dyadic(39, 3), "4"},   // 3.125 to 4.875: one candidate
        {Dyadic(999, 3), Dyadic(1001, 3), "125"}, // 124.875 to 125.125
    };
    for (const auto& Tie : Ties) {
        DecimalDigits Simplest;
        ReadableText Text;
        ASSERT_TRUE(SimplestCrystal(CrystalRange{false, Tie.low, Tie.high}, Simplest));
        SimplestText(Simplest, Text);
        EXPECT_STREQ(Text, Tie.simplest);
        EXPECT_EQ(Searched(CrystalRange{false, Tie.low, Tie.high}), Text);
    }
    // Random ranges of one to a million units in the last place, around
    // crystals from 1 MHz to 1 GHz.
    std::mt19937_64 Random(20261225);
    for (int Round = 0; Round < 3000; ++Round) {
        ExtendedReal Low{Random() | uint64_t{1} << 63, static_cast<uint16_t>(0x3FFF + 20 + Random() % 10)};
        ExtendedReal High = Low;
        uint64_t Width = uint64_t{1} << (Random() % 44);
        High.significand = Low.significand > UINT64_MAX - Width ? UINT64_MAX : Low.significand + Width;
        CrystalRange Range{false, Low, High};
        DecimalDigits Simplest;
        ReadableText Text;
        ASSERT_TRUE(SimplestCrystal(Range, Simplest));
        SimplestText(Simplest, Text);
        EXPECT_EQ(Searched(Range), Text) << Round;
    }
    DecimalDigits Simplest;
    EXPECT_FALSE(SimplestCrystal(CrystalRange{true, {}, {}}, Simplest));
    EXPECT_FALSE(SimplestCrystal(CrystalRange{false, Read("-5"), Read("5")}, Simplest));
}

} // namespace
