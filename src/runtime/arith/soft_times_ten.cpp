// A x 10 made Count times over, each product rounded as SoftProduct rounds
// it, from tables of SoftProduct's own results: four products at a time, and
// what is left over one at a time.
//
// Why a table can stand for a block of products: a significand S in
// [2^63, 2^64) times 10 keeps its top 64 bits, dropping a = 3 or 4 bits, so
// the rounded product is 5 x (S >> (a - 1)) plus what the rounding adds,
// which depends only on S mod 2^a (the bits dropped and the parity of those
// kept). Adding D x 2^m to S, m >= a, adds 5 x D x 2^(m - a + 1) to the
// product. Over k products that drop A bits in all, a change of S by a
// multiple of 2^(A - k + 1) thus stays a multiple of each next product's 2^a:
// the result is 5^k x (S >> (A - k)) plus a correction, and every product
// rounds alike, for all S of one residue mod 2^(A - k + 1) on one path (the
// sequence of a's). Each product is monotone in S while its a stays, so the
// paths are intervals of S, and so are the S whose blocks end on one path:
// a few cut points of S give the path of the next block before the block's
// result is known, which then needs one load and one addition. Nothing of
// this is assumed: the table of single products is made from SoftProduct's
// results, the table of four from that one, and a table whose products do
// not take this shape is not used.
#include "runtime/arith/soft_unit.h"

#include <cstddef>

namespace {

// The browser's build converts only the page's short answers and is made for
// size: it makes every product one at a time, and has no tables.
#if !defined(__EMSCRIPTEN__)

// A table's dimensions: the products of a block, the bits of S that index an
// entry (the most a block drops, 3 x Steps + ceil(Steps x (log2(10) - 3)),
// less Steps - 1), the cut points that give the next block's path, 5^Steps.
template <uint32_t Steps>
struct Dimensions {
    static_assert(Steps == 1 || Steps == 4);
    static constexpr uint32_t PathCount = Steps + 1;
    static constexpr uint32_t ResidueBits = Steps == 1 ? 4 : 11;
    static constexpr uint32_t CutCount = Steps == 1 ? 2 : 5;
    static constexpr uint32_t RowCount = CutCount + 1;
    static constexpr uint64_t Multiplier = Steps == 1 ? 5 : 625;
};

// The same, for the code that makes either table.
struct Shape {
    uint32_t steps;
    uint32_t pathCount;
    uint32_t residueBits;
    uint32_t cutCount;
    uint64_t multiplier;
};

template <uint32_t Steps>
constexpr Shape ShapeOf{Steps, Dimensions<Steps>::PathCount, Dimensions<Steps>::ResidueBits,
                        Dimensions<Steps>::CutCount, Dimensions<Steps>::Multiplier};

constexpr uint32_t MostPaths = 5;
constexpr uint32_t MostCuts = 5;
// Added to every correction so that a made entry is never 0.
constexpr int64_t Bias = 64;

struct BlockTable;

// One product by 10 of the significand S, at an exponent far inside the
// range: the rounded significand and the bits dropped.
struct Tenfold {
    uint64_t significand;
    uint32_t bitsDropped;
};

// Where the products that make a table come from: SoftProduct itself, or a
// complete table of single products made from it.
struct Source {
    ArithmeticControl control;
    const SoftPolicy* policy;
    const BlockTable* singles;

    Tenfold TenTimes(uint64_t S) const;
};

// The blocks of products under one policy.
struct BlockTable {
    Source source;             // what it is made from; no policy until made
    bool isUsable;             // the products took the shape described above
    uint64_t start[MostPaths]; // the least S of each path, in increasing order
    uint32_t leastShift;       // the bits a path drops, less the products, is this
    uint32_t longerPaths;      // plus one for the paths of these bits
    // The block from S ends on the path of row i, where i counts the cuts
    // below S (S > cuts[c]); pathRows[p] is a row of path p.
    uint64_t cuts[MostCuts];
    uint8_t rowPaths[MostCuts + 1];
    uint8_t pathRows[MostPaths];
    uint32_t longerRows; // bit i: row i's path drops one bit more
    // By row, then S mod 2^residueBits: the correction plus Bias, 0 until made.
    uint16_t* corrections;

    uint32_t PathOf(uint64_t S, uint32_t PathCount) const
    {
        uint32_t Path = 0;
        while (Path + 1 < PathCount && S >= start[Path + 1])
            ++Path;
        return Path;
    }
    uint32_t ShiftOf(uint32_t Path) const { return leastShift + ((longerPaths >> Path) & 1); }
};

// For each policy record with a rounding to nearest at 64 bits, the first
// two that come.
uint16_t SingleCorrections[2][Dimensions<1>::RowCount << Dimensions<1>::ResidueBits];
uint16_t FourCorrections[2][Dimensions<4>::RowCount << Dimensions<4>::ResidueBits];
BlockTable Singles[2];
BlockTable Fours[2];

// Making the tables costs about as much as this many products one at a time
// (their searches, and the first touch of their pages): a process that asks
// for fewer in all never makes them.
constexpr uint32_t ProductsWorthTables = 4096;
uint32_t ProductsAsked;

Tenfold Source::TenTimes(uint64_t S) const
{
    if (singles == nullptr) {
        ArithmeticFlags Raised = 0;
        const ExtendedReal Z = SoftProduct(Pack(false, ExpBias, S), ExtendedTen, control, *policy, Raised);
        return {Z.significand, static_cast<uint32_t>(ExpOf(Z) - ExpBias)};
    }
    using One = Dimensions<1>;
    const uint32_t Path = singles->PathOf(S, One::PathCount);
    const uint32_t Shift = singles->ShiftOf(Path);
    const uint32_t Entry = singles->corrections[(uint64_t{singles->pathRows[Path]} << One::ResidueBits) |
                                                (S & ((uint64_t{1} << One::ResidueBits) - 1))];
    return {One::Multiplier * (S >> Shift) - static_cast<uint64_t>(Bias) + Entry, Shift + 1};
}

// A block of products: the result, the bits dropped, and which products
// dropped 4 (bit j for the j-th).
struct Block {
    uint64_t significand;
    uint32_t bitsDropped;
    uint32_t pattern;
};

[[gnu::cold]] Block BlockOf(uint64_t S, uint32_t Steps, const Source& From)
{
    Block Made{S, 0, 0};
    for (uint32_t Step = 0; Step < Steps; ++Step) {
        const Tenfold Once = From.TenTimes(Made.significand);
        Made.significand = Once.significand;
        Made.bitsDropped += Once.bitsDropped;
        Made.pattern |= (Once.bitsDropped == 4 ? 1u : 0u) << Step;
    }
    return Made;
}

// The least S in (Low, High] for which IsPast holds, given that it fails at
// Low and holds at High and, once it holds, holds for every greater S.
template <typename Predicate>
[[gnu::cold]] uint64_t FirstPast(uint64_t Low, uint64_t High, Predicate IsPast)
{
    while (High - Low > 1) {
        const uint64_t Middle = Low + (High - Low) / 2;
        if (IsPast(Middle))
            High = Middle;
        else
            Low = Middle;
    }
    return High;
}

// The paths, their drops and where each block ends; false when they are not
// as described above.
[[gnu::cold]] bool MakePaths(BlockTable& Table, const Shape& Of)
{
    const Source& From = Table.source;
    const uint64_t Residues = uint64_t{1} << Of.residueBits;
    // The paths: where the pattern of drops changes.
    uint64_t S = IntegerBit;
    uint32_t Drops[MostPaths] = {};
    uint32_t Paths = 0;
    for (;;) {
        if (Paths == Of.pathCount)
            return false;
        const Block First = BlockOf(S, Of.steps, From);
        if (First.bitsDropped < 3 * Of.steps || First.bitsDropped > Of.residueBits + Of.steps - 1)
            return false;
        Table.start[Paths] = S;
        Drops[Paths++] = First.bitsDropped;
        auto IsOtherPath = [&](uint64_t Each) { return BlockOf(Each, Of.steps, From).pattern != First.pattern; };
        if (!IsOtherPath(UINT64_MAX))
            break;
        S = FirstPast(S, UINT64_MAX, IsOtherPath);
        if (S - Table.start[Paths - 1] < 2 * Residues)
            return false;
    }
    if (Paths != Of.pathCount || UINT64_MAX - Table.start[Paths - 1] < 2 * Residues)
        return false;
    Table.leastShift = Drops[0] - Of.steps;
    for (uint32_t Path = 0; Path < Of.pathCount; ++Path) {
        if (Drops[Path] - Of.steps > Table.leastShift + 1 || Drops[Path] - Of.steps < Table.leastShift)
            return false;
        Table.longerPaths |= (Drops[Path] - Of.steps - Table.leastShift) << Path;
    }

    // The path a block ends on, as S grows: within a path it never falls, so
    // it changes at the paths' starts and at the least S of a path whose
    // block reaches a further start. Those are the cuts, less the points
    // where it does not change.
    auto EndsOn = [&](uint64_t Each) { return Table.PathOf(BlockOf(Each, Of.steps, From).significand, Of.pathCount); };
    uint64_t Points[MostPaths * MostPaths];
    uint32_t PointCount = 0;
    for (uint32_t Path = 0; Path < Of.pathCount; ++Path) {
        const uint64_t First = Table.start[Path];
        const uint64_t Last = Path + 1 < Of.pathCount ? Table.start[Path + 1] - 1 : UINT64_MAX;
        if (Path > 0)
            Points[PointCount++] = First;
        for (uint32_t Next = EndsOn(First) + 1; Next <= EndsOn(Last); ++Next)
            Points[PointCount++] = FirstPast(First, Last, [&](uint64_t Each) { return EndsOn(Each) >= Next; });
    }
    for (uint32_t I = 1; I < PointCount; ++I)
        for (uint32_t J = I; J > 0 && Points[J - 1] > Points[J]; --J) {
            const uint64_t Swapped = Points[J];
            Points[J] = Points[J - 1];
            Points[J - 1] = Swapped;
        }
    uint32_t Ends = EndsOn(IntegerBit);
    uint32_t Cuts = 0;
    Table.rowPaths[0] = static_cast<uint8_t>(Ends);
    for (uint32_t Each = 0; Each < PointCount; ++Each) {
        const uint32_t Reached = EndsOn(Points[Each]);
        if (Reached == Ends)
            continue;
        if (Cuts == Of.cutCount)
            return false;
        Table.cuts[Cuts++] = Points[Each] - 1;
        Table.rowPaths[Cuts] = static_cast<uint8_t>(Reached);
        Ends = Reached;
    }
    if (Cuts != Of.cutCount)
        return false;
    // Every path is some row's, for the first block of a run.
    uint32_t Seen = 0;
    for (uint32_t Row = Of.cutCount + 1; Row-- > 0;) {
        Table.pathRows[Table.rowPaths[Row]] = static_cast<uint8_t>(Row);
        Seen |= 1u << Table.rowPaths[Row];
        Table.longerRows |= ((Table.longerPaths >> Table.rowPaths[Row]) & 1) << Row;
    }
    return Seen == (1u << Of.pathCount) - 1;
}

// The entry of Row and Residue, from the first S of that residue on the
// row's path; 0, with the table no longer usable, when it cannot be made.
[[gnu::noinline, gnu::cold]] uint32_t MadeEntry(BlockTable& Table, const Shape& Of, uint32_t Row, uint32_t Residue)
{
    const uint32_t Path = Table.rowPaths[Row];
    const uint64_t Mask = (uint64_t{1} << Of.residueBits) - 1;
    const uint64_t S = ((Table.start[Path] + Mask) & ~Mask) | Residue;
    const Block Made = BlockOf(S, Of.steps, Table.source);
    const uint32_t Shift = Table.ShiftOf(Path);
    const int64_t Entry = static_cast<int64_t>(Made.significand - Of.multiplier * (S >> Shift)) + Bias;
    if (Table.PathOf(S, Of.pathCount) != Path || Made.bitsDropped != Shift + Of.steps || Entry < 1 ||
        Entry > UINT16_MAX) {
        Table.isUsable = false;
        return 0;
    }
    Table.corrections[(Row << Of.residueBits) | Residue] = static_cast<uint16_t>(Entry);
    return static_cast<uint32_t>(Entry);
}

// Makes a table for From's policy in the first free slot of Tables, with its
// corrections among Rows: the single products' whole, the others' paths
// (their entries are made as they are needed).
template <size_t RowEntries>
[[gnu::noinline, gnu::cold]] void MakeTable(BlockTable (&Tables)[2], uint16_t (&Rows)[2][RowEntries], const Shape& Of,
                                            const Source& From)
{
    for (uint32_t Slot = 0; Slot < 2; ++Slot) {
        BlockTable& Each = Tables[Slot];
        if (Each.source.policy != nullptr)
            continue;
        Each.source = From;
        Each.corrections = Rows[Slot];
        Each.isUsable = MakePaths(Each, Of);
        const uint32_t Entries = From.singles == nullptr ? (Of.cutCount + 1) << Of.residueBits : 0;
        for (uint32_t Entry = 0; Entry < Entries && Each.isUsable; ++Entry)
            MadeEntry(Each, Of, Entry >> Of.residueBits, Entry & ((1u << Of.residueBits) - 1));
        return;
    }
}

// The table of Policy among Tables, made on first use; null where none
// serves.
template <size_t RowEntries>
BlockTable* TableOf(BlockTable (&Tables)[2], uint16_t (&Rows)[2][RowEntries], const Shape& Of, const Source& From)
{
    for (uint32_t Pass = 0; Pass < 2; ++Pass) {
        for (BlockTable& Each : Tables)
            if (Each.source.policy == From.policy)
                return Each.isUsable ? &Each : nullptr;
        if (Pass == 0) [[unlikely]]
            MakeTable(Tables, Rows, Of, From);
    }
    return nullptr;
}

// Blocks of Table's products on the normal Z while Count allows one and each
// stays finite and normal. False, with Z and Count at the last block made,
// when an entry could not be made.
template <uint32_t Steps>
[[gnu::noinline]] bool MakeBlocks(BlockTable& Table, ExtendedReal& Z, uint32_t& Count, ArithmeticFlags& Flags)
{
    using Of = Dimensions<Steps>;
    // A block raises the exponent by at most 4 x Steps.
    constexpr int32_t Limit = MaxExp - 1 - 4 * static_cast<int32_t>(Steps);
    const int32_t ExpA = ExpOf(Z);
    if (ExpA > Limit || Count < Steps)
        return true;
    const uint32_t Room = static_cast<uint32_t>(Limit - ExpA) / (4 * Steps) + 1;
    const uint32_t Blocks = Count / Steps < Room ? Count / Steps : Room;
    const uint64_t SigA = Z.significand;
    uint64_t S = SigA;
    // The cuts in registers; the next block's row and shift found as soon
    // as S is known, so that the load of an entry waits for nothing but the
    // residue.
    uint64_t Cuts[Of::CutCount];
    for (uint32_t Each = 0; Each < Of::CutCount; ++Each)
        Cuts[Each] = Table.cuts[Each];
    const uint32_t LeastShift = Table.leastShift;
    const uint32_t LongerRows = Table.longerRows;
    const uint32_t Path = Table.PathOf(S, Of::PathCount);
    uint32_t Row = Table.pathRows[Path];
    const uint16_t* Corrections = Table.corrections + (Row << Of::ResidueBits);
    uint32_t Shift = Table.ShiftOf(Path);
    uint32_t Dropped = 0;
    uint32_t Made = 0;
    for (; Made < Blocks; ++Made) {
        const uint32_t Residue = static_cast<uint32_t>(S) & ((1u << Of::ResidueBits) - 1);
        uint32_t Entry = Corrections[Residue];
        if (Entry == 0) [[unlikely]] {
            Entry = MadeEntry(Table, ShapeOf<Steps>, Row, Residue);
            if (Entry == 0)
                break;
        }
        Row = 0;
        for (uint32_t Each = 0; Each < Of::CutCount; ++Each)
            Row += S > Cuts[Each] ? 1 : 0;
        Dropped += Shift;
        S = Of::Multiplier * (S >> Shift) - static_cast<uint64_t>(Bias) + Entry;
        Corrections = Table.corrections + (Row << Of::ResidueBits);
        Shift = LeastShift + ((LongerRows >> Row) & 1);
    }
    // The products are exact when and only when each is, and each is when
    // the bits it drops are zero: so all are when the least bits of SigA
    // are, as many as the bits dropped less one a product (Dropped).
    if (Dropped >= 64 || (SigA & ((uint64_t{1} << Dropped) - 1)) != 0)
        Flags |= ArithmeticFlag::Inexact;
    Count -= Made * Steps;
    Z = Pack(SignOf(Z), ExpA + static_cast<int32_t>(Dropped + Made * Steps), S);
    return Made == Blocks;
}

// As many products as the tables can make on the normal Z; Count is left
// with the rest.
void MakeFromTables(ExtendedReal& Z, uint32_t& Count, ArithmeticControl Control, const SoftPolicy& Policy,
                    ArithmeticFlags& Flags)
{
    ProductsAsked = Count < ProductsWorthTables - ProductsAsked ? ProductsAsked + Count : ProductsWorthTables;
    if (ProductsAsked < ProductsWorthTables || !RoundsToNearest64(Control, Policy) ||
        !IsNormal(ExpOf(Z), Z.significand))
        return;
    BlockTable* Ones = TableOf(Singles, SingleCorrections, ShapeOf<1>, Source{Control, &Policy, nullptr});
    if (Ones == nullptr)
        return;
    BlockTable* Fourfold =
        Count >= 4 ? TableOf(Fours, FourCorrections, ShapeOf<4>, Source{Control, &Policy, Ones}) : nullptr;
    if (Fourfold == nullptr || MakeBlocks<4>(*Fourfold, Z, Count, Flags))
        MakeBlocks<1>(*Ones, Z, Count, Flags);
}

#endif

} // namespace

ExtendedReal SoftTimesTenRepeatedly(ExtendedReal A, uint32_t Count, ArithmeticControl Control,
                                    const SoftPolicy& Policy, ArithmeticFlags& Flags)
{
    ExtendedReal Z = A;
#if !defined(__EMSCRIPTEN__)
    if (Count > 0)
        MakeFromTables(Z, Count, Control, Policy, Flags);
#endif
    // What is left one at a time (all of it where the tables do not serve).
    for (; Count > 0; --Count) {
        Z = SoftProduct(Z, ExtendedTen, Control, Policy, Flags);
        // Zero, infinity and a NaN (quiet once it has been through a
        // product) come out of a product by 10 as they went in, raising
        // nothing: the remaining products change nothing.
        if (!IsNormal(ExpOf(Z), Z.significand) && !IsDenormal(ExpOf(Z), Z.significand))
            break;
    }
    return Z;
}
