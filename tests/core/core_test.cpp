// The core the faces share: the crystal range of each word checked at its
// ends and one extended value beyond each, the agreement of a block's words,
// the calibration increment, and the decimal text of extended values against
// exact values worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/core.h"
#include "core/report.h"

namespace {

// The neighbouring extended values, for finite nonzero X, away from and
// towards zero in magnitude.
ExtendedReal Larger(ExtendedReal X)
{
    if (X.significand == UINT64_MAX)
        return ExtendedReal{uint64_t{1} << 63, static_cast<uint16_t>(X.signExponent + 1)};
    return ExtendedReal{X.significand + 1, X.signExponent};
}
ExtendedReal Smaller(ExtendedReal X)
{
    if (X.significand == uint64_t{1} << 63 && (X.signExponent & 0x7FFF) > 1)
        return ExtendedReal{UINT64_MAX, static_cast<uint16_t>(X.signExponent - 1)};
    return ExtendedReal{X.significand - 1, X.signExponent};
}
bool IsNegative(ExtendedReal X) { return (X.signExponent & 0x8000) != 0; }
// The next value up and down in the order of the reals.
ExtendedReal NextUp(ExtendedReal X) { return IsNegative(X) ? Smaller(X) : Larger(X); }
ExtendedReal NextDown(ExtendedReal X) { return IsNegative(X) ? Larger(X) : Smaller(X); }

bool SameValue(ExtendedReal A, ExtendedReal B)
{
    return A.significand == B.significand && A.signExponent == B.signExponent;
}

// The word of one step for a crystal on the floating-point unit under the
// start-up setting, or a failure (reported as a value no word has). Where the
// whole block can be built, the step's word must be the block builder's.
int64_t WordFor(ExtendedReal Xtal, uint8_t Step)
{
    TuningWord Word = 0;
    if (StepWordOn(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, Step, Xtal, Word) != 0)
        return INT64_MAX;
    TuningBlock Block{};
    if (BlockForCrystalOn(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, Xtal, Block) == 0) {
        BlockWords Words;
        DecodeWords(Block, Words);
        EXPECT_EQ(Words[Step], Word);
    }
    return Word;
}

ExtendedReal Read(const char* Text)
{
    ExtendedReal Value{};
    EXPECT_EQ(ReadNumberOperand(reinterpret_cast<const uint8_t*>(Text), static_cast<uint32_t>(std::strlen(Text)), Value),
              FieldStatus::Ok)
        << Text;
    return Value;
}

std::string Decimal(ExtendedReal X)
{
    char Text[DecimalTextSize];
    uint32_t Length = ExtendedToDecimal(X, Text);
    EXPECT_EQ(Length, std::strlen(Text));
    return Text;
}

class WordRangesFor : public testing::TestWithParam<const char*> {};

// Each word's range holds the crystal, its ends give the word and the
// values just beyond them give another word (or fail).
TEST_P(WordRangesFor, EndAtTheLastCrystalsThatGiveTheWord)
{
    ExtendedReal Xtal = Read(GetParam());
    TuningBlock Block{};
    ASSERT_EQ(BlockForCrystalOn(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, Xtal, Block), 0);
    BlockWords Words;
    DecodeWords(Block, Words);
    BlockCrystals Found;
    FindBlockCrystals(Words, Found);
    ASSERT_FALSE(Found.shared.isEmpty);
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        SCOPED_TRACE(int{Step});
        const CrystalRange& Range = Found.words[Step];
        ASSERT_FALSE(Range.isEmpty);
        EXPECT_FALSE(Found.isOutside[Step]);
        EXPECT_EQ(WordFor(Range.low, Step), Words[Step]);
        EXPECT_EQ(WordFor(Range.high, Step), Words[Step]);
        EXPECT_NE(WordFor(NextDown(Range.low), Step), Words[Step]);
        bool RunsToTheEnd = (Range.high.signExponent & 0x7FFF) == 0x7FFE && Range.high.significand == UINT64_MAX &&
                            !IsNegative(Range.high);
        if (!RunsToTheEnd) {
            EXPECT_NE(WordFor(NextUp(Range.high), Step), Words[Step]);
        }
    }
    // The crystal typed lies in the intersection.
    EXPECT_EQ(WordFor(Found.shared.low, 0), Words[0]);
    EXPECT_EQ(WordFor(RangeMiddle(Found.shared), 7), Words[7]);
    TuningBlock Again{};
    ASSERT_EQ(BlockForCrystalOn(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, RangeMiddle(Found.shared), Again), 0);
    EXPECT_EQ(std::memcmp(Again.bytes + 1, Block.bytes + 1, TuningBlockSize), 0);
}

INSTANTIATE_TEST_SUITE_P(Crystals, WordRangesFor,
                         testing::Values("125000000", "50000000", "20000001", "-125000000", "125001887.11",
                                         "8589934592", "180000000.5", "1e12", "-20000000"),
                         [](const testing::TestParamInfo<const char*>& Info) { return "Case" + std::to_string(Info.index); });

TEST(WordRanges, OfWordZeroRunToTheLargestFiniteValue)
{
    CrystalRange Range = WordCrystalRange(7, 0, false);
    ASSERT_FALSE(Range.isEmpty);
    EXPECT_EQ(Range.high.signExponent, 0x7FFE);
    EXPECT_EQ(Range.high.significand, UINT64_MAX);
    // q = 2^32 / x rounds to 0 from x just above 2^33 (q = 0.5 goes to 0).
    EXPECT_EQ(Decimal(Range.low), "8589934592.00000000000");
    EXPECT_EQ(WordFor(NextDown(Range.low), 7), 1);
    CrystalRange Negative = WordCrystalRange(7, 0, true);
    ASSERT_FALSE(Negative.isEmpty);
    EXPECT_EQ(Negative.low.signExponent, 0xFFFE);
    EXPECT_EQ(Decimal(Negative.high), "-8589934592.00000000000");
}

TEST(WordRanges, AreEmptyForWordsNoCrystalGives)
{
    EXPECT_TRUE(WordCrystalRange(0, 5, true).isEmpty);  // a positive word from a negative crystal
    EXPECT_TRUE(WordCrystalRange(0, -5, false).isEmpty);
}

TEST(BlockCrystalsOfATamperedBlock, NameTheWordOutsideTheRangeTheOthersShare)
{
    TuningBlock Block{};
    ASSERT_EQ(BlockForCrystalOn(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, Read("125000000"), Block), 0);
    BlockWords Words;
    DecodeWords(Block, Words);
    Words[5] += 7; // the 100 Hz word
    BlockCrystals Found;
    FindBlockCrystals(Words, Found);
    EXPECT_TRUE(Found.shared.isEmpty);
    ASSERT_FALSE(Found.agreed.isEmpty);
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        EXPECT_EQ(Found.isOutside[Step], Step == 5) << int{Step};
}

// The usable crystals end where the 10 MHz word stops fitting and where the
// 1 Hz word falls to 0, in both modes; the ends as stated are usable
// crystals whose 21-digit text, given back as a crystal, is usable too, a
// value or two inside those limits at most.
TEST(UsableCrystals, EndWhereAWordStopsFittingOrFallsToZero)
{
    auto ReadBack = [](ExtendedReal X) {
        char Text[DecimalTextSize];
        const uint32_t Length = ExtendedToDecimal(X, Text);
        ExtendedReal Read{};
        EXPECT_EQ(ReadNumberOperand(reinterpret_cast<const uint8_t*>(Text), Length, Read), FieldStatus::Ok);
        return Read;
    };
    auto Usable = [](ExtendedReal X) {
        TuningBlock Block{};
        if (BlockForCrystal(X, Block) != 0)
            return false;
        BlockWords Words;
        DecodeWords(Block, Words);
        return Words[StepCount - 1] >= 1;
    };
    for (ArithmeticMode Mode : {ArithmeticMode::Coprocessor, ArithmeticMode::Software}) {
        ArithmeticMode Saved = CurrentArithmeticMode;
        CurrentArithmeticMode = Mode;
        SCOPED_TRACE(Mode == ArithmeticMode::Software ? "software" : "coprocessor");
        const CrystalRange Extremes = UsableCrystalExtremes();
        ASSERT_FALSE(Extremes.isEmpty);
        TuningBlock Block{};
        EXPECT_EQ(BlockForCrystal(Extremes.low, Block), 0);
        EXPECT_NE(BlockForCrystal(NextDown(Extremes.low), Block), 0);
        ASSERT_EQ(BlockForCrystal(Extremes.high, Block), 0);
        BlockWords Words;
        DecodeWords(Block, Words);
        EXPECT_EQ(Words[StepCount - 1], 1);
        ASSERT_EQ(BlockForCrystal(NextUp(Extremes.high), Block), 0);
        DecodeWords(Block, Words);
        EXPECT_EQ(Words[StepCount - 1], 0);

        const CrystalRange Stated = UsableCrystals();
        ASSERT_FALSE(Stated.isEmpty);
        for (ExtendedReal End : {Stated.low, Stated.high}) {
            EXPECT_TRUE(Usable(End));
            EXPECT_TRUE(Usable(ReadBack(End)));
        }
        // The nearest such ends: between each and its limit, no value reads back usable.
        int Steps = 0;
        for (ExtendedReal At = Extremes.low; !(At.significand == Stated.low.significand &&
                                                 At.signExponent == Stated.low.signExponent);
             At = NextUp(At), ++Steps)
            EXPECT_FALSE(Usable(ReadBack(At)));
        for (ExtendedReal At = Extremes.high; !(At.significand == Stated.high.significand &&
                                                  At.signExponent == Stated.high.signExponent);
             At = NextDown(At), ++Steps)
            EXPECT_FALSE(Usable(ReadBack(At)));
        EXPECT_LE(Steps, 4);
        CurrentArithmeticMode = Saved;
    }
}

TEST(BlockForCrystal, HandsTheFailureBack)
{
    TuningBlock Block{};
    EXPECT_EQ(BlockForCrystal(Read("0"), Block), Failure::DivisionByZero);
    EXPECT_EQ(BlockForCrystal(Read("20000000"), Block), Failure::InvalidOperation);
    EXPECT_EQ(BlockForCrystal(Read("1e-4940"), Block), Failure::ArithmeticOverflow);
    EXPECT_EQ(BlockForCrystalOn(ArithmeticEngine::Software, ControlWordSoftware, Read("20000000"), Block),
              Failure::ArithmeticOverflow);
}

// ---- Image reports -----------------------------------------------------------

bool SameBlock(const TuningBlock& A, const TuningBlock& B)
{
    return std::memcmp(A.bytes + 1, B.bytes + 1, TuningBlockSize) == 0;
}

// The report without crystals holds what the whole one holds of the block,
// and a plan comes out the same from either unless it reads the crystals (a
// crystal's plan does, to compare it with the image's; these are no power of
// ten from it).
TEST(ImageReports, WithoutCrystalsHoldTheBlockAndPlanAPatchAlike)
{
    uint8_t Framed[TuningBlockSize];
    uint8_t Unframed[TuningBlockSize];
    TuningBlock Block{};
    ASSERT_EQ(BlockForCrystal(Read("50000000"), Block), 0);
    std::memcpy(Framed, Block.bytes + 1, TuningBlockSize);
    std::memcpy(Unframed, Framed, TuningBlockSize);
    Unframed[0] = 0x01;
    struct ImageCase {
        const char* name;
        uint64_t size;
        const uint8_t* tail;
        uint32_t tailCount;
        ImageState state;
    };
    const ImageCase Images[] = {
        {"empty", 0, Framed, 0, ImageState::Empty},
        {"short", 20, Framed + 16, 20, ImageState::Short},
        {"unframed", 36, Unframed, TuningBlockSize, ImageState::Unframed},
        {"framed", 36, Framed, TuningBlockSize, ImageState::Framed},
        {"framed after other bytes", 65536, Framed, TuningBlockSize, ImageState::Framed},
        {"framed at the largest size", ImageSizeLimit, Framed, TuningBlockSize, ImageState::Framed},
        // Larger than an image can be: its bytes are not read.
        {"too large", ImageSizeLimit + 1, Framed, 0, ImageState::TooLarge},
        {"too large, its bytes given", ImageSizeLimit + 1, Framed, TuningBlockSize, ImageState::TooLarge},
    };
    PatchRequest Requests[4]{};
    Requests[0].source = PatchSource::Crystal;
    Requests[0].crystal = Read("125000000");
    Requests[1].source = PatchSource::Crystal;
    Requests[1].crystal = Read("0");
    Requests[2].source = PatchSource::Block;
    Requests[2].block = Block;
    Requests[3].source = PatchSource::Block;
    std::memcpy(Requests[3].block.bytes + 1, Unframed, TuningBlockSize);
    for (const ImageCase& Case : Images) {
        EXPECT_EQ(ImageTailCount(Case.size), Case.state == ImageState::TooLarge ? 0 : Case.size < 36 ? Case.size : 36)
            << Case.name;
        ImageReport Whole, Alone;
        ReportImage(Case.size, Case.tail, Case.tailCount, Whole);
        ReportImageBlock(Case.size, Case.tail, Case.tailCount, Alone);
        EXPECT_EQ(Whole.state, Case.state) << Case.name;
        EXPECT_EQ(Alone.state, Case.state) << Case.name;
        EXPECT_EQ(Alone.size, Whole.size) << Case.name;
        EXPECT_EQ(Alone.offset, Whole.offset) << Case.name;
        EXPECT_TRUE(SameBlock(Alone.block, Whole.block)) << Case.name;
        for (uint8_t Step = 0; Step < StepCount; ++Step) {
            EXPECT_EQ(Alone.steps[Step].word, Whole.steps[Step].word) << Case.name;
            EXPECT_TRUE(Alone.steps[Step].range.isEmpty) << Case.name;
            EXPECT_FALSE(Alone.steps[Step].hasOutput) << Case.name;
        }
        EXPECT_TRUE(Alone.shared.isEmpty && Alone.agreed.isEmpty) << Case.name;
        EXPECT_EQ(Alone.basis, OutputBasis::None) << Case.name;
        EXPECT_FALSE(Alone.hasSimplest) << Case.name;
        if (Case.state == ImageState::Framed) {
            EXPECT_FALSE(Whole.shared.isEmpty) << Case.name;
            EXPECT_TRUE(Whole.hasSimplest) << Case.name;
        }
        for (const PatchRequest& Request : Requests) {
            ASSERT_EQ(PlanReadsImageCrystals(Request), Request.source == PatchSource::Crystal);
            PatchPlan FromWhole, FromAlone;
            PlanPatch(Whole, Request, FromWhole);
            PlanPatch(Alone, Request, FromAlone);
            EXPECT_EQ(FromAlone.refusal, FromWhole.refusal) << Case.name;
            EXPECT_EQ(FromAlone.hasNewBlock, FromWhole.hasNewBlock) << Case.name;
            EXPECT_TRUE(SameBlock(FromAlone.newBlock, FromWhole.newBlock)) << Case.name;
            EXPECT_EQ(FromAlone.changedCount, FromWhole.changedCount) << Case.name;
            EXPECT_EQ(std::memcmp(FromAlone.isChanged, FromWhole.isChanged, sizeof FromAlone.isChanged), 0) << Case.name;
            EXPECT_EQ(FromAlone.hasOutputs, FromWhole.hasOutputs) << Case.name;
            EXPECT_TRUE(SameValue(FromAlone.outputsCrystal, FromWhole.outputsCrystal)) << Case.name;
            for (uint8_t Step = 0; Step < StepCount; ++Step)
                EXPECT_TRUE(SameValue(FromAlone.outputs[Step].hz, FromWhole.outputs[Step].hz)) << Case.name;
        }
        if (Case.state == ImageState::TooLarge) {
            PatchPlan Plan;
            PlanPatch(Whole, Requests[0], Plan);
            EXPECT_EQ(Plan.refusal, PatchRefusal::ImageTooLarge) << Case.name;
        }
    }
    PatchRequest Calibration{};
    Calibration.source = PatchSource::Calibration;
    EXPECT_TRUE(PlanReadsImageCrystals(Calibration));
}

// A crystal about 10, 100, 1/10 or 1/100 times the image's (within
// PowerOfTenTolerancePercent) is refused unless forced, the factor and the
// image's crystal stated; a real swap of crystals, and a crystal just beyond
// the tolerance, are planned as they are.
TEST(PatchPlans, AskAboutACrystalAPowerOfTenFromTheImages)
{
    const struct {
        const char* image; // the crystal the image's block is made for
        const char* crystal;
        int8_t power;
    } Cases[] = {
        {"125000000", "1250000000", 1}, {"1250000000", "125000000", -1},
        {"50000000", "5000000000", 2},  {"5000000000", "50000000", -2},
        // the edges: 3 % around 10 times and a tenth, and just beyond
        {"125000000", "1287000000", 1}, {"125000000", "1213000000", 1},
        {"125000000", "1290000000", 0}, {"125000000", "1210000000", 0},
        {"1250000000", "128800000", -1}, {"1250000000", "129000000", 0},
        // a real swap of crystals, the same crystal
        {"50000000", "125000000", 0}, {"125000000", "50000000", 0}, {"125000000", "100000000", 0},
        {"125000000", "125000000", 0},
    };
    TuningBlock Block{};
    ImageReport Image;
    for (const auto& Case : Cases) {
        ASSERT_EQ(BlockForCrystal(Read(Case.image), Block), 0) << Case.image;
        ReportImage(TuningBlockSize, Block.bytes + 1, TuningBlockSize, Image);
        ASSERT_EQ(Image.basis, OutputBasis::Shared) << Case.image;
        for (bool IsForced : {false, true}) {
            PatchRequest Request{};
            Request.source = PatchSource::Crystal;
            Request.crystal = Read(Case.crystal);
            Request.isForced = IsForced;
            PatchPlan Plan;
            PlanPatch(Image, Request, Plan);
            const std::string Name = std::string(Case.image) + " to " + Case.crystal;
            // The block is known either way, as for a far calibration.
            ASSERT_TRUE(Plan.hasNewBlock) << Name;
            EXPECT_EQ(Plan.powerOfTen, Case.power) << Name;
            EXPECT_EQ(Plan.refusal, Case.power != 0 && !IsForced ? PatchRefusal::CrystalPowerOfTen : PatchRefusal::None)
                << Name;
            EXPECT_EQ(Plan.isForced, Case.power != 0 && IsForced) << Name;
            EXPECT_EQ(Plan.hasDeviation, Case.power != 0) << Name;
            if (Case.power != 0) {
                EXPECT_TRUE(SameValue(Plan.reference, Image.outputCrystal)) << Name;
            }
        }
    }
}

// A block is for a usable crystal when its words share crystals and each puts
// something out: not a block of words of 0, which huge crystals give, nor one
// of a negative crystal, nor one whose words agree on no crystal.
TEST(ImageReports, SayWhetherACrystalAGeneratorCanUseGivesTheBlock)
{
    const struct {
        const char* name;
        const char* crystal; // nullptr: words of 0
        int32_t added;       // to the 100 Hz word
        bool hasShared, isUsable;
    } Cases[] = {
        {"50 MHz", "50000000", 0, true, true},
        {"the largest usable", "8589934591", 0, true, true},
        {"words of 0", nullptr, 0, true, false},
        {"a negative crystal", "-125000000", 0, true, false},
        {"words that agree on none", "125000000", 7, false, false},
    };
    for (const auto& Case : Cases) {
        TuningBlock Block{};
        Block.bytes[2] = Block.bytes[35] = 0xFF;
        if (Case.crystal != nullptr) {
            ASSERT_EQ(BlockForCrystal(Read(Case.crystal), Block), 0) << Case.name;
        }
        Block.bytes[26] = static_cast<uint8_t>(Block.bytes[26] + Case.added);
        ImageReport Image;
        ReportImage(TuningBlockSize, Block.bytes + 1, TuningBlockSize, Image);
        ASSERT_EQ(Image.state, ImageState::Framed) << Case.name;
        EXPECT_EQ(!Image.shared.isEmpty, Case.hasShared) << Case.name;
        EXPECT_EQ(Image.isUsable, Case.isUsable) << Case.name;
    }
}

TEST(CalibrationIncrement, SumsDigitTimesWordOverTheSetFrequency)
{
    const BlockWords Words = {343597384, 34359738, 3435974, 343597, 34360, 3436, 344, 34};
    EXPECT_EQ(CalibrationIncrement(Words, 10000000), 343597384);
    EXPECT_EQ(CalibrationIncrement(Words, 1), 34);
    EXPECT_EQ(CalibrationIncrement(Words, 12345678),
              343597384 + 2 * 34359738 + 3 * 3435974 + 4 * 343597 + 5 * 34360 + 6 * 3436 + 7 * 344 + 8 * 34);
    const BlockWords Largest = {2147483647, 2147483647, 2147483647, 2147483647,
                                2147483647, 2147483647, 2147483647, 2147483647};
    EXPECT_EQ(CalibrationIncrement(Largest, 99999999), int64_t{72} * 2147483647);
}

TEST(CalibratedCrystal, IsMeasuredTimesTheSpanOverTheIncrement)
{
    const BlockWords Words = {343597384, 34359738, 3435974, 343597, 34360, 3436, 344, 34};
    ExtendedReal Xtal{};
    // A single digit: the word itself; 10 MHz exact on 2^32 / 343597384.
    ASSERT_EQ(CalibratedCrystal(Words, 10000000, Read("10000000"), Xtal), 0);
    EXPECT_TRUE(SameValue(Xtal, ExtendedReal{0xEE6B27FC4653600F, 0x4019})); // 124999999.883584678282...
    const BlockWords Zero = {};
    EXPECT_EQ(CalibratedCrystal(Zero, 10000000, Read("10000000"), Xtal), Failure::DivisionByZero);
}

// ---- Decimal text ------------------------------------------------------------

struct DecimalCase {
    ExtendedReal value;
    const char* text;
};

TEST(ExtendedToDecimal, RoundsTheExactValueToTwentyOneDigits)
{
    const DecimalCase Cases[] = {
        // exact integers and simple fractions
        {{0xEE6B280000000000, 0x4019}, "125000000.000000000000"},
        {{0xEE6B280000000000, 0xC019}, "-125000000.000000000000"},
        {{0x8000000000000000, 0x3FFE}, "0.500000000000000000000"},
        {{0xFFFFFFFFFFFFFFFF, 0x403E}, "18446744073709551615.0"},
        // 0.1 rounded to extended is 0.1000000000000000000013552...
        {{0xCCCCCCCCCCCCCCCD, 0x3FFB}, "0.100000000000000000001"},
        // exactly halfway after 21 digits: (2^62 + 1) / 16 keeps the even 2,
        // (2^62 + 3) / 16 rounds the odd 7 up
        {{0x8000000000000002, 0x4039}, "288230376151711744.062"},
        {{0x8000000000000006, 0x4039}, "288230376151711744.188"},
        // 2^70 = 1180591620717411303424: 22 digits, plain notation ends at 21
        {{0x8000000000000000, 0x3FFF + 70}, "1.18059162071741130342E+21"},
        {{0x8000000000000000, 0x3FFF + 66}, "73786976294838206464.0"},
        // the smallest plain fraction and the first in exponent notation
        {{0x8000000000000000, 0x3FFF - 20}, "0.000000953674316406250000000"},
        {{0x8000000000000000, 0x3FFF - 30}, "9.31322574615478515625E-10"},
        // largest finite, smallest normal, smallest denormal
        {{0xFFFFFFFFFFFFFFFF, 0x7FFE}, "1.18973149535723176502E+4932"},
        {{0x8000000000000000, 0x0001}, "3.36210314311209350626E-4932"},
        {{0x0000000000000001, 0x0000}, "3.64519953188247460253E-4951"},
        // zeros and the specials
        {{0, 0}, "0"},
        {{0, 0x8000}, "-0"},
        {{0x8000000000000000, 0x7FFF}, "Infinity"},
        {{0xC000000000000000, 0x7FFF}, "NaN"},
    };
    for (const DecimalCase& Each : Cases)
        EXPECT_EQ(Decimal(Each.value), Each.text);
}

TEST(ExtendedToDecimal, CarriesARoundingThroughAllNinesIntoTheNextPower)
{
    // The largest extended values below 10^123 and 10^-205 lie within half a
    // unit of the 21st digit of the power.
    EXPECT_EQ(Decimal(ExtendedReal{0xC1A12D2FC3978937, 0x4197}), "1.00000000000000000000E+123");
    EXPECT_EQ(Decimal(ExtendedReal{0x806BD9714632DFF6, 0x3D56}), "1.00000000000000000000E-205");
}

// ---- Exact decimal digits ----------------------------------------------------

struct ExpansionCase {
    ExtendedReal value;
    const char* digits; // the integer significand x 5^k, the point k places from the right
    int32_t first;      // the place of the first digit
};

std::string Expansion(ExtendedReal X, int32_t& First)
{
    const char* Digits = nullptr;
    uint32_t Count = ExactDecimalDigits(X, Digits, First);
    return std::string(Digits, Count);
}

const ExpansionCase Expansions[] = {
    // below 1: the fraction's leading zeros left out, its trailing ones kept
    {{0xCCCCCCCCCCCCCCCD, 0x3FFB}, "1000000000000000000013552527156068805425093160010874271392822265625", -1},
    {{0x8000000000000000, 0x3FFE}, "5000000000000000000000000000000000000000000000000000000000000000", -1},
    {{0x8000000000000000, 0x3FFF - 30},
     "931322574615478515625000000000000000000000000000000000000000000000000000000000000000", -10},
    // an integer part and a fraction
    {{0xBEBC1FFFBB800000, 0x4018}, "4999999999581909179687500000000000000000000000", 7},
    // integers: no fraction at all, or one of zeros
    {{0xFFFFFFFFFFFFFFFF, 0x403E}, "18446744073709551615", 19},
    {{0x8000000000000000, 0x3FFF + 70}, "1180591620717411303424", 21},
};

TEST(ExactDecimalDigits, GivesEveryDigitOfTheValue)
{
    for (const ExpansionCase& Each : Expansions) {
        int32_t First = 0;
        EXPECT_EQ(Expansion(Each.value, First), Each.digits) << Each.digits;
        EXPECT_EQ(First, Each.first) << Each.digits;
        // The sign is left out.
        EXPECT_EQ(Expansion(ExtendedReal{Each.value.significand, static_cast<uint16_t>(Each.value.signExponent | 0x8000)},
                            First),
                  Each.digits);
    }
    // The smallest denormal, 2^-16445 = 5^16445 x 10^-16445: 11495 digits
    // from the place 10^-4951.
    int32_t First = 0;
    std::string Smallest = Expansion(ExtendedReal{1, 0}, First);
    EXPECT_EQ(First, -4951);
    EXPECT_EQ(Smallest.size(), 11495u);
    EXPECT_EQ(Smallest.substr(0, 21), "364519953188247460252");
    EXPECT_EQ(Smallest.substr(Smallest.size() - 6), "703125");
}

TEST(ExactDecimalDigits, LeadingDigitsBeginTheWholeExpansionAndTellWhetherMoreFollow)
{
    // Each value asked for with few digits and with many, in turns and among
    // more values than are kept, so that a short expansion is lengthened and
    // a dropped one made again.
    for (uint32_t Round = 0; Round < 3; ++Round)
        for (uint32_t Wanted : {1u, 9u, 10u, 25u, 40u, 70u, 200u})
            for (const ExpansionCase& Each : Expansions) {
                const std::string Whole = Each.digits;
                const char* Digits = nullptr;
                int32_t First = 0;
                bool IsRestZero = false;
                uint32_t Count = LeadingDecimalDigits(Each.value, Wanted, Digits, First, IsRestZero);
                ASSERT_LE(Count, Whole.size());
                EXPECT_TRUE(Count >= Wanted || Count == Whole.size()) << Whole << " " << Wanted;
                EXPECT_EQ(std::string(Digits, Count), Whole.substr(0, Count)) << Wanted;
                EXPECT_EQ(First, Each.first) << Whole << " " << Wanted;
                EXPECT_EQ(IsRestZero, Whole.find_first_not_of('0', Count) == std::string::npos) << Whole << " " << Wanted;
                for (uint32_t Other = 0; Other < 4 * Round; ++Other) {
                    int32_t OtherFirst = 0;
                    Expansion(ExtendedReal{0x8000000000000001 + Other, 0x3FF0}, OtherFirst);
                }
            }
}

TEST(ExtendedToHex, GivesSignAndExponentThenTheSignificand)
{
    char Text[21];
    ExtendedToHex(ExtendedReal{0xEE6B280000000000, 0x4019}, Text);
    EXPECT_STREQ(Text, "4019EE6B280000000000");
    ExtendedToHex(ExtendedReal{0x0000000000000001, 0x8000}, Text);
    EXPECT_STREQ(Text, "80000000000000000001");
}

} // namespace
