// The crystals a tuning word allows. On each side of zero a word is a
// nonincreasing function of the crystal, so the ends of the set that gives a
// word are found by search over the extended values of that side in their
// order: each positive finite value has an index (exponent x 2^63 + the
// significand's fraction bits, the denormals first), and consecutive indices
// are neighbouring values. The search starts at the crystal where the
// rounding of the word changes (2^32 x factor / (word +- 1/2), one quotient),
// widens outwards by doubling strides until the change is bracketed, and
// halves the bracket; the word being monotone, it finds the very ends a
// search over the whole side would, in a dozen steps instead of eighty.
#include "core/core.h"

namespace {

__extension__ typedef unsigned __int128 ValueIndex;

constexpr uint64_t IntegerBit = uint64_t{1} << 63;
constexpr uint16_t SignBit = 0x8000;
// The largest finite value: exponent 7FFE, every significand bit set.
constexpr ValueIndex LargestIndex = (ValueIndex{0x7FFE} << 63) | (IntegerBit - 1);

ValueIndex IndexOf(const ExtendedReal& X)
{
    return (ValueIndex{static_cast<uint16_t>(X.signExponent & 0x7FFF)} << 63) | (X.significand & (IntegerBit - 1));
}

ExtendedReal ValueAt(ValueIndex Index, bool IsNegative)
{
    uint16_t Exponent = static_cast<uint16_t>(Index >> 63);
    uint64_t Significand = static_cast<uint64_t>(Index) & (IntegerBit - 1);
    if (Exponent != 0)
        Significand |= IntegerBit;
    return ExtendedReal{Significand, static_cast<uint16_t>(Exponent | (IsNegative ? SignBit : 0))};
}

// Every finite value in order, zeros together in the middle.
ValueIndex OrderOf(const ExtendedReal& X)
{
    constexpr ValueIndex Middle = ValueIndex{1} << 79;
    return (X.signExponent & SignBit) != 0 ? Middle - IndexOf(X) : Middle + IndexOf(X);
}

bool Contains(const CrystalRange& Range, const ExtendedReal& X)
{
    return !Range.isEmpty && OrderOf(Range.low) <= OrderOf(X) && OrderOf(X) <= OrderOf(Range.high);
}

// One side of the block computation for one step. Height grows as the
// crystal's magnitude shrinks: the word on the positive side, the word
// negated on the negative side, and beyond every word where the step fails.
struct StepOnSide {
    ArithmeticEngine engine;
    ArithmeticControl control;
    uint8_t step;
    bool isNegative;

    int64_t height(ValueIndex Index) const
    {
        constexpr int64_t Failed = INT64_MAX;
        TuningWord Word = 0;
        if (StepWordOn(engine, control, step, ValueAt(Index, isNegative), Word) != 0)
            return Failed;
        return isNegative ? -int64_t{Word} : int64_t{Word};
    }

    // Where the height drops from above Target to at most Target: the crystal
    // 2^33 x factor / (2 x Target + 1) on the exact unit, to the nearest. Only
    // a starting point: the search is right from any index.
    ValueIndex startFor(int64_t Target) const
    {
        int64_t Divisor = 2 * Target + 1;
        if (Divisor <= 0)
            return LargestIndex;
        ExtendedReal Numerator = WidenInt64(int64_t{DecadeSteps[step]} << 33);
        ExtendedReal Start =
            EngineQuotient(ArithmeticEngine::Exact, Numerator, WidenInt64(Divisor), ControlWordCoprocessor).value;
        ValueIndex Index = IndexOf(Start);
        return Index < 1 ? 1 : Index > LargestIndex ? LargestIndex : Index;
    }

    // The smallest index whose height is at most Target, and that height
    // (FoundHeight); false when none.
    bool firstAtMost(int64_t Target, ValueIndex& Found, int64_t& FoundHeight) const
    {
        // Above: a height at most Target (AboveHeight); Below: a height above
        // it, or 0 (before the first index). The answer is in (Below, Above].
        ValueIndex Below = 0, Above = 0;
        int64_t AboveHeight = 0;
        ValueIndex Start = startFor(Target);
        ValueIndex Stride = 1;
        if (int64_t StartHeight = height(Start); StartHeight <= Target) {
            Above = Start;
            AboveHeight = StartHeight;
            while (Above > 1) {
                ValueIndex Probe = Above > Stride ? Above - Stride : 1;
                int64_t ProbeHeight = height(Probe);
                if (ProbeHeight > Target) {
                    Below = Probe;
                    break;
                }
                Above = Probe;
                AboveHeight = ProbeHeight;
                Stride *= 2;
            }
        } else {
            Below = Start;
            while (Above == 0) {
                if (Below == LargestIndex)
                    return false;
                ValueIndex Probe = LargestIndex - Below > Stride ? Below + Stride : LargestIndex;
                int64_t ProbeHeight = height(Probe);
                if (ProbeHeight <= Target) {
                    Above = Probe;
                    AboveHeight = ProbeHeight;
                } else {
                    Below = Probe;
                }
                Stride *= 2;
            }
        }
        while (Above - Below > 1) {
            ValueIndex Middle = Below + (Above - Below) / 2;
            int64_t MiddleHeight = height(Middle);
            if (MiddleHeight <= Target) {
                Above = Middle;
                AboveHeight = MiddleHeight;
            } else {
                Below = Middle;
            }
        }
        Found = Above;
        FoundHeight = AboveHeight;
        return true;
    }

    // The largest index whose height is at least Target (the smallest
    // magnitude always fails, so there is one): just before the first whose
    // height is below Target, or the largest index when there is none.
    ValueIndex lastAtLeast(int64_t Target) const
    {
        ValueIndex Below = 0;
        int64_t BelowHeight = 0;
        return firstAtMost(Target - 1, Below, BelowHeight) ? Below - 1 : LargestIndex;
    }

    // The crystals between two indices, in increasing order of value.
    CrystalRange between(ValueIndex Small, ValueIndex Large) const
    {
        if (isNegative)
            return CrystalRange{false, ValueAt(Large, true), ValueAt(Small, true)};
        return CrystalRange{false, ValueAt(Small, false), ValueAt(Large, false)};
    }
};

// Half of a value, exactly (or rounded into the denormals) on the unit.
ExtendedReal Half(const ExtendedReal& X)
{
    constexpr ExtendedReal OneHalf = {IntegerBit, 0x3FFF - 1};
    return EngineProduct(ArithmeticEngine::Coprocessor, X, OneHalf, ControlWordCoprocessor).value;
}

// Every nonzero finite crystal of one side.
CrystalRange WholeSide(bool IsNegative)
{
    if (IsNegative)
        return CrystalRange{false, ValueAt(LargestIndex, true), ValueAt(1, true)};
    return CrystalRange{false, ValueAt(1, false), ValueAt(LargestIndex, false)};
}

CrystalRange Intersection(const CrystalRange& A, const CrystalRange& B)
{
    if (A.isEmpty || B.isEmpty)
        return CrystalRange{true, {}, {}};
    ExtendedReal Low = OrderOf(A.low) >= OrderOf(B.low) ? A.low : B.low;
    ExtendedReal High = OrderOf(A.high) <= OrderOf(B.high) ? A.high : B.high;
    if (OrderOf(Low) > OrderOf(High))
        return CrystalRange{true, {}, {}};
    return CrystalRange{false, Low, High};
}

} // namespace

// Kept a call of its own: inlined into each caller it is a copy of the
// whole search.
[[gnu::noinline]] CrystalRange WordCrystalRangeOn(ArithmeticEngine Engine, ArithmeticControl Control, uint8_t Step,
                                                  TuningWord Word, bool IsNegativeSide)
{
    StepOnSide Side{Engine, Control, Step, IsNegativeSide};
    int64_t Target = IsNegativeSide ? -int64_t{Word} : int64_t{Word};
    ValueIndex Small = 0;
    int64_t SmallHeight = 0;
    if (!Side.firstAtMost(Target, Small, SmallHeight) || SmallHeight != Target)
        return CrystalRange{true, {}, {}};
    return Side.between(Small, Side.lastAtLeast(Target));
}

CrystalRange WordCrystalRange(uint8_t Step, TuningWord Word, bool IsNegativeSide)
{
    // The exact model computes what the unit does, bit for bit, without the
    // unit's flag clearing before every operation.
    return WordCrystalRangeOn(ArithmeticEngine::Exact, ControlWordCoprocessor, Step, Word, IsNegativeSide);
}

CrystalRange UsableCrystalExtremes()
{
    const ArithmeticEngine Engine = EngineOfMode();
    const ArithmeticControl Control = GetArithmeticControl();
    // The 10 MHz word is the largest and the first to fail as the crystal
    // falls; the 1 Hz word the smallest and the first to reach 0 as it grows.
    StepOnSide Largest{Engine, Control, 0, false};
    ValueIndex Small = 0;
    int64_t SmallHeight = 0;
    if (!Largest.firstAtMost(int64_t{2147483647}, Small, SmallHeight))
        return CrystalRange{true, {}, {}};
    CrystalRange LastWordOne = WordCrystalRangeOn(Engine, Control, StepCount - 1, 1, false);
    if (LastWordOne.isEmpty)
        return CrystalRange{true, {}, {}};
    return CrystalRange{false, ValueAt(Small, false), LastWordOne.high};
}

CrystalRange UsableCrystals()
{
    // UsableCrystalExtremes moved inwards to the nearest values whose 21-digit
    // text reads back usable: the low extreme itself, and one value below the
    // high one. The same in both modes; the core's tests check these against
    // the search and the number reader in each.
    constexpr CrystalRange Stated{false, {0x9896800098968002, 0x4017}, {0xFFFFFFFFFFFFFFFE, 0x401F}};
    return Stated;
}

void FindBlockCrystals(const BlockWords& Words, BlockCrystals& Found)
{
    Found = {};
    int32_t NegativeCount = 0, PositiveCount = 0;
    for (TuningWord Word : Words) {
        NegativeCount += Word < 0;
        PositiveCount += Word > 0;
    }
    Found.isNegativeSide = NegativeCount > PositiveCount;

    Found.shared = WholeSide(Found.isNegativeSide);
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        Found.words[Step] = WordCrystalRange(Step, Words[Step], Found.isNegativeSide);
        Found.shared = Intersection(Found.shared, Found.words[Step]);
    }

    // The low end covered by the most ranges; ranges that cover it agree.
    // Each end's place in the order, once.
    ValueIndex Lows[StepCount], Highs[StepCount];
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        Lows[Step] = OrderOf(Found.words[Step].low);
        Highs[Step] = OrderOf(Found.words[Step].high);
    }
    int32_t BestCount = 0;
    ExtendedReal Point{};
    for (uint8_t Candidate = 0; Candidate < StepCount; ++Candidate) {
        if (Found.words[Candidate].isEmpty)
            continue;
        int32_t Count = 0;
        for (uint8_t Step = 0; Step < StepCount; ++Step)
            Count += !Found.words[Step].isEmpty && Lows[Step] <= Lows[Candidate] && Lows[Candidate] <= Highs[Step];
        if (Count > BestCount) {
            BestCount = Count;
            Point = Found.words[Candidate].low;
        }
    }
    Found.agreed = BestCount > 0 ? WholeSide(Found.isNegativeSide) : CrystalRange{true, {}, {}};
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        Found.isOutside[Step] = !Contains(Found.words[Step], Point) || BestCount == 0;
        if (!Found.isOutside[Step])
            Found.agreed = Intersection(Found.agreed, Found.words[Step]);
    }
}

ExtendedReal RangeMiddle(const CrystalRange& Range)
{
    return EngineSum(ArithmeticEngine::Coprocessor, Half(Range.low), Half(Range.high), ControlWordCoprocessor).value;
}
