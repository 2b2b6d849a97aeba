// The crystal ranges of tuning words against a plain binary search over every
// extended value of a side, kept here as the reference: the ends must be the
// very same values for the words of a table of crystals and their neighbours,
// for a few hundred random blocks, for the words at the ends of the 32-bit
// range, on both sides of zero, on both engines, and for the crystals whose
// 10 MHz word just fits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "core/core.h"

namespace {

__extension__ typedef unsigned __int128 ValueIndex;

constexpr uint64_t IntegerBit = uint64_t{1} << 63;
constexpr ValueIndex LargestIndex = (ValueIndex{0x7FFE} << 63) | (IntegerBit - 1);

ExtendedReal ValueAt(ValueIndex Index, bool IsNegative)
{
    uint16_t Exponent = static_cast<uint16_t>(Index >> 63);
    uint64_t Significand = static_cast<uint64_t>(Index) & (IntegerBit - 1);
    if (Exponent != 0)
        Significand |= IntegerBit;
    return ExtendedReal{Significand, static_cast<uint16_t>(Exponent | (IsNegative ? 0x8000 : 0))};
}

// The reference: every bisection over the whole index range of the side.
struct ReferenceSide {
    ArithmeticEngine engine;
    ArithmeticControl control;
    uint8_t step;
    bool isNegative;

    int64_t height(ValueIndex Index) const
    {
        TuningWord Word = 0;
        if (StepWordOn(engine, control, step, ValueAt(Index, isNegative), Word) != 0)
            return INT64_MAX;
        return isNegative ? -int64_t{Word} : int64_t{Word};
    }
    bool firstAtMost(int64_t Target, ValueIndex& Found) const
    {
        if (height(LargestIndex) > Target)
            return false;
        ValueIndex Low = 1, High = LargestIndex;
        while (Low < High) {
            ValueIndex Middle = Low + (High - Low) / 2;
            if (height(Middle) <= Target)
                High = Middle;
            else
                Low = Middle + 1;
        }
        Found = Low;
        return true;
    }
    ValueIndex lastAtLeast(int64_t Target) const
    {
        ValueIndex Low = 1, High = LargestIndex;
        while (Low < High) {
            ValueIndex Middle = Low + (High - Low + 1) / 2;
            if (height(Middle) >= Target)
                Low = Middle;
            else
                High = Middle - 1;
        }
        return Low;
    }
    CrystalRange between(ValueIndex Small, ValueIndex Large) const
    {
        if (isNegative)
            return CrystalRange{false, ValueAt(Large, true), ValueAt(Small, true)};
        return CrystalRange{false, ValueAt(Small, false), ValueAt(Large, false)};
    }
};

CrystalRange ReferenceRange(ArithmeticEngine Engine, ArithmeticControl Control, uint8_t Step, TuningWord Word,
                            bool IsNegative)
{
    ReferenceSide Side{Engine, Control, Step, IsNegative};
    int64_t Target = IsNegative ? -int64_t{Word} : int64_t{Word};
    ValueIndex Small = 0;
    if (!Side.firstAtMost(Target, Small) || Side.height(Small) != Target)
        return CrystalRange{true, {}, {}};
    return Side.between(Small, Side.lastAtLeast(Target));
}

// The usable crystals by the whole search: from the smallest whose 10 MHz
// word fits to the largest whose 1 Hz word is still 1.
CrystalRange ReferenceUsable()
{
    ReferenceSide Side{EngineOfMode(), GetArithmeticControl(), 0, false};
    ValueIndex Small = 0;
    if (!Side.firstAtMost(int64_t{2147483647}, Small))
        return CrystalRange{true, {}, {}};
    CrystalRange LastWordOne = ReferenceRange(EngineOfMode(), GetArithmeticControl(), StepCount - 1, 1, false);
    return CrystalRange{false, Side.between(Small, LargestIndex).low, LastWordOne.high};
}

bool SameRange(const CrystalRange& A, const CrystalRange& B)
{
    if (A.isEmpty || B.isEmpty)
        return A.isEmpty == B.isEmpty;
    return A.low.significand == B.low.significand && A.low.signExponent == B.low.signExponent &&
           A.high.significand == B.high.significand && A.high.signExponent == B.high.signExponent;
}

// Checks one word of one step on one side, the default engine and both
// engines spelled out, against the reference on the unit.
void ExpectSameRange(uint8_t Step, TuningWord Word, bool IsNegative)
{
    CrystalRange Expected = ReferenceRange(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, Step, Word, IsNegative);
    EXPECT_TRUE(SameRange(WordCrystalRange(Step, Word, IsNegative), Expected))
        << "step " << int{Step} << " word " << Word << (IsNegative ? " negative" : " positive");
    EXPECT_TRUE(SameRange(WordCrystalRangeOn(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, Step, Word,
                                             IsNegative),
                          Expected))
        << "step " << int{Step} << " word " << Word;
}

// The word of each step for a crystal on the unit; false when a step fails.
bool WordsFor(ExtendedReal Xtal, BlockWords& Words)
{
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        if (StepWordOn(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, Step, Xtal, Words[Step]) != 0)
            return false;
    return true;
}

TEST(CrystalRangeSearch, MatchesTheWholeSearchForTheWordsOfATableOfCrystals)
{
    // Ordinary crystals, the smallest ones whose words still fit, fractional
    // ones, and large ones whose slow steps round to 0 or 1.
    const int64_t Crystals[] = {20,        21,        1000,       32768,      1000000,    3579545,   10000000,
                                12000000,  16000000,  20000000,   25000000,   33333333,   50000000,  100000000,
                                125000000, 180000000, 200000000,  300000000,  1000000000, 2147483647, 4294967296,
                                8589934591, int64_t{1} << 40};
    for (int64_t Crystal : Crystals)
        for (bool IsNegative : {false, true}) {
            ExtendedReal Xtal = WidenInt64(IsNegative ? -Crystal : Crystal);
            BlockWords Words{};
            if (!WordsFor(Xtal, Words))
                continue;
            for (uint8_t Step = 0; Step < StepCount; ++Step)
                for (int32_t Delta : {-1, 0, 1}) {
                    int64_t Word = int64_t{Words[Step]} + Delta;
                    if (Word >= INT32_MIN && Word <= INT32_MAX)
                        ExpectSameRange(Step, static_cast<TuningWord>(Word), IsNegative);
                }
        }
}

TEST(CrystalRangeSearch, MatchesTheWholeSearchForTheEndsOfTheWordRange)
{
    const TuningWord Words[] = {0, 1, -1, 2, -2, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        for (TuningWord Word : Words)
            for (bool IsNegative : {false, true})
                ExpectSameRange(Step, Word, IsNegative);
}

TEST(CrystalRangeSearch, MatchesTheWholeSearchForRandomBlocks)
{
    std::mt19937_64 Random(20261225);
    for (int Block = 0; Block < 300; ++Block) {
        BlockWords Words{};
        bool IsNegative = (Block & 1) != 0;
        if (Block % 3 == 0) {
            // Any bit pattern at all: mostly words no crystal gives together.
            for (TuningWord& Word : Words)
                Word = static_cast<TuningWord>(static_cast<uint32_t>(Random()));
        } else {
            // The block of a random crystal, from tens of hertz to 2^40, with
            // a random significand, one word off by one now and then.
            ExtendedReal Xtal{Random() | IntegerBit, static_cast<uint16_t>(0x3FFF + 4 + Random() % 36)};
            if (IsNegative)
                Xtal.signExponent |= 0x8000;
            if (!WordsFor(Xtal, Words))
                continue;
            if (Block % 3 == 2)
                Words[Random() % StepCount] += Random() % 2 == 0 ? 1 : -1;
        }
        BlockCrystals Found{};
        FindBlockCrystals(Words, Found);
        for (uint8_t Step = 0; Step < StepCount; ++Step) {
            CrystalRange Expected = ReferenceRange(ArithmeticEngine::Coprocessor, ControlWordCoprocessor, Step,
                                                   Words[Step], Found.isNegativeSide);
            EXPECT_TRUE(SameRange(Found.words[Step], Expected)) << "block " << Block << " step " << int{Step};
        }
    }
}

TEST(CrystalRangeSearch, MatchesTheWholeSearchOnTheSoftwareArithmetic)
{
    std::mt19937_64 Random(87);
    const TuningWord Fixed[] = {0, 1, -1, INT32_MAX, INT32_MIN, 343597384, -343597384, 171798692};
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        for (bool IsNegative : {false, true}) {
            for (TuningWord Word : Fixed)
                EXPECT_TRUE(SameRange(WordCrystalRangeOn(ArithmeticEngine::Software, ControlWordSoftware, Step, Word,
                                                         IsNegative),
                                      ReferenceRange(ArithmeticEngine::Software, ControlWordSoftware, Step, Word,
                                                     IsNegative)))
                    << "step " << int{Step} << " word " << Word;
            TuningWord Word = static_cast<TuningWord>(static_cast<uint32_t>(Random()));
            EXPECT_TRUE(SameRange(
                WordCrystalRangeOn(ArithmeticEngine::Software, ControlWordSoftware, Step, Word, IsNegative),
                ReferenceRange(ArithmeticEngine::Software, ControlWordSoftware, Step, Word, IsNegative)))
                << "step " << int{Step} << " word " << Word;
        }
}

TEST(CrystalRangeSearch, UsableCrystalsMatchTheWholeSearch)
{
    EXPECT_TRUE(SameRange(UsableCrystalExtremes(), ReferenceUsable()));
}

} // namespace
