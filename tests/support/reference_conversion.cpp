// The decimal conversion worked out from its definition alone, for the tests
// to judge the conversion by. The grammar is read by a state machine over
// classes of bytes; the value is computed in exact integer arithmetic, every
// operation of the defined sequence rounded once to a 64-bit significand with
// the mode's habits: with the coprocessor a halfway case goes to the even
// neighbour and a value below the normal range becomes a denormal; with the
// software arithmetic a halfway case goes away from zero and such a value
// becomes zero. The table of powers is rounded here from the exact powers.
#include "support/reference_conversion.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Whole numbers of any size: 64-bit limbs, least significant first, no
// zero limb at the top (zero has no limb). Results go to a Whole of the
// caller's, never one of the operands, whose storage is kept from one
// conversion to the next.

using Whole = std::vector<uint64_t>;
__extension__ typedef unsigned __int128 LimbPair;

void Trim(Whole& W)
{
    while (!W.empty() && W.back() == 0)
        W.pop_back();
}

void SetTo(Whole& W, LimbPair Value)
{
    W.assign({static_cast<uint64_t>(Value), static_cast<uint64_t>(Value >> 64)});
    Trim(W);
}

int64_t BitCount(const Whole& W)
{
    return W.empty() ? 0 : static_cast<int64_t>(64 * W.size()) - __builtin_clzll(W.back());
}

bool BitAt(const Whole& W, int64_t Bit)
{
    const size_t Limb = static_cast<size_t>(Bit / 64);
    return Limb < W.size() && ((W[Limb] >> (Bit % 64)) & 1) != 0;
}

// Whether any bit below Bit is set.
bool AnyBitBelow(const Whole& W, int64_t Bit)
{
    const size_t Limb = static_cast<size_t>(Bit / 64);
    for (size_t Each = 0; Each < Limb && Each < W.size(); ++Each)
        if (W[Each] != 0)
            return true;
    return Limb < W.size() && (W[Limb] & ((uint64_t{1} << (Bit % 64)) - 1)) != 0;
}

// -1, 0 or 1 as A is below, equal to or above B.
int Compare(const Whole& A, const Whole& B)
{
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    for (size_t Each = A.size(); Each-- > 0;)
        if (A[Each] != B[Each])
            return A[Each] < B[Each] ? -1 : 1;
    return 0;
}

// Z := W x 2^Count.
void Doubled(const Whole& W, int64_t Count, Whole& Z)
{
    Z.clear();
    if (W.empty())
        return;
    const size_t Limbs = static_cast<size_t>(Count / 64);
    const int Bits = static_cast<int>(Count % 64);
    Z.resize(W.size() + Limbs + 1, 0);
    for (size_t Each = 0; Each < W.size(); ++Each) {
        Z[Each + Limbs] |= W[Each] << Bits;
        if (Bits != 0)
            Z[Each + Limbs + 1] |= W[Each] >> (64 - Bits);
    }
    Trim(Z);
}

// W := floor(W / 2).
void Halve(Whole& W)
{
    for (size_t Each = 0; Each < W.size(); ++Each)
        W[Each] = (W[Each] >> 1) | (Each + 1 < W.size() ? W[Each + 1] << 63 : 0);
    Trim(W);
}

// The 64 bits of W from bit From up (W below 2^(From + 64)).
uint64_t BitsFrom(const Whole& W, int64_t From)
{
    const size_t Limb = static_cast<size_t>(From / 64);
    const int Bits = static_cast<int>(From % 64);
    uint64_t Low = Limb < W.size() ? W[Limb] >> Bits : 0;
    uint64_t High = Bits != 0 && Limb + 1 < W.size() ? W[Limb + 1] << (64 - Bits) : 0;
    return Low | High;
}

// Z := A + B.
void Added(const Whole& A, const Whole& B, Whole& Z)
{
    const Whole& Long = A.size() >= B.size() ? A : B;
    const Whole& Short = A.size() >= B.size() ? B : A;
    Z.assign(Long.size() + 1, 0);
    uint64_t Carry = 0;
    for (size_t Each = 0; Each < Long.size(); ++Each) {
        LimbPair Pair = LimbPair{Long[Each]} + (Each < Short.size() ? Short[Each] : 0) + Carry;
        Z[Each] = static_cast<uint64_t>(Pair);
        Carry = static_cast<uint64_t>(Pair >> 64);
    }
    Z[Long.size()] = Carry;
    Trim(Z);
}

// A := A - B, for A >= B.
void Subtract(Whole& A, const Whole& B)
{
    uint64_t Borrow = 0;
    for (size_t Each = 0; Each < A.size(); ++Each) {
        const uint64_t Taken = Each < B.size() ? B[Each] : 0;
        const uint64_t Before = A[Each];
        A[Each] = Before - Taken - Borrow;
        Borrow = (Before < Taken || (Before == Taken && Borrow != 0)) ? 1 : 0;
    }
    Trim(A);
}

// Z := A x B.
void Multiplied(const Whole& A, const Whole& B, Whole& Z)
{
    Z.assign(A.size() + B.size(), 0);
    for (size_t I = 0; I < A.size(); ++I) {
        uint64_t Carry = 0;
        for (size_t J = 0; J < B.size(); ++J) {
            LimbPair Pair = LimbPair{A[I]} * B[J] + Z[I + J] + Carry;
            Z[I + J] = static_cast<uint64_t>(Pair);
            Carry = static_cast<uint64_t>(Pair >> 64);
        }
        Z[I + B.size()] = Carry;
    }
    Trim(Z);
}

// The working numbers of one operation.
struct Scratch {
    Whole first;
    Whole second;
    Whole third;
    Whole fourth;
};

Scratch& Working()
{
    thread_local Scratch Kept;
    return Kept;
}

// ---- Values and their rounding

// Significand x 2^Exponent; zero has significand 0.
struct Dyadic {
    uint64_t significand;
    int64_t exponent;
};

struct Habits {
    bool tiesAwayFromZero; // a halfway case away from zero, else to the even neighbour
    bool keepsDenormals;   // below the normal range, else zero
};

constexpr Habits NearestEven{false, true};

// The least normal value is 2^-16382; a denormal's last place is 2^-16445;
// the largest finite value lies below 2^16384.
constexpr int64_t LeastNormalLead = -16382;
constexpr int64_t DenormalPlace = -16445;
constexpr int64_t GreatestLead = 16383;

// Units x 2^Place, Units below 2^64, rounded by what lay below it: the rest's
// place against a half of Place's unit (-1 below, 0 exactly, 1 above).
Dyadic Settled(uint64_t Units, int RestAgainstHalf, int64_t Place, const Habits& Mode, bool& IsOverflow)
{
    if (RestAgainstHalf > 0 || (RestAgainstHalf == 0 && (Mode.tiesAwayFromZero || (Units & 1) != 0))) {
        if (Units == UINT64_MAX) {
            Units = uint64_t{1} << 63;
            ++Place;
        } else {
            ++Units;
        }
    }
    if (Units == 0)
        return {};
    const int64_t Lead = Place + 63 - __builtin_clzll(Units);
    if (Lead > GreatestLead) {
        IsOverflow = true;
        return {};
    }
    if (Lead < LeastNormalLead && !Mode.keepsDenormals)
        return {};
    return {Units, Place};
}

// The place of the last of 64 significand bits under a leading bit 2^Lead.
int64_t LastPlace(int64_t Lead, const Habits& Mode)
{
    const int64_t Place = Lead - 63;
    return Mode.keepsDenormals && Place < DenormalPlace ? DenormalPlace : Place;
}

// W x 2^Exponent, rounded.
Dyadic RoundedWhole(const Whole& W, int64_t Exponent, const Habits& Mode, bool& IsOverflow)
{
    if (W.empty())
        return {};
    const int64_t Place = LastPlace(BitCount(W) - 1 + Exponent, Mode);
    const int64_t Dropped = Place - Exponent; // bits of W below the last place
    if (Dropped <= 0)
        return Settled(W[0] << -Dropped, -1, Place, Mode, IsOverflow);
    int RestAgainstHalf = -1;
    if (BitAt(W, Dropped - 1))
        RestAgainstHalf = AnyBitBelow(W, Dropped - 1) ? 1 : 0;
    return Settled(BitsFrom(W, Dropped), RestAgainstHalf, Place, Mode, IsOverflow);
}

// Numerator / Denominator x 2^Exponent, rounded; neither is zero.
Dyadic RoundedRatio(uint64_t Numerator, uint64_t Denominator, int64_t Exponent, const Habits& Mode,
                    bool& IsOverflow)
{
    Scratch& Work = Working();
    Whole& Top = Work.first;
    Whole& Bottom = Work.second;
    Whole& Part = Work.third;
    SetTo(Top, Numerator);
    SetTo(Bottom, Denominator);
    int64_t Lead = BitCount(Top) - BitCount(Bottom);
    if (Lead >= 0) {
        Doubled(Bottom, Lead, Part);
        Lead -= Compare(Top, Part) < 0 ? 1 : 0;
    } else {
        Doubled(Top, -Lead, Part);
        Lead -= Compare(Part, Bottom) < 0 ? 1 : 0;
    }
    const int64_t Place = LastPlace(Lead + Exponent, Mode);
    // Units = Top x 2^Scale / Bottom lies below 2^64.
    const int64_t Scale = Exponent - Place;
    Doubled(Scale >= 0 ? Top : Bottom, Scale >= 0 ? Scale : -Scale, Part);
    std::swap(Scale >= 0 ? Top : Bottom, Part);
    // Long division, one quotient bit at a time, by the divisor moved down.
    Doubled(Bottom, 63, Part);
    uint64_t Units = 0;
    for (int Bit = 63; Bit >= 0; --Bit) {
        if (Compare(Top, Part) >= 0) {
            Subtract(Top, Part);
            Units |= uint64_t{1} << Bit;
        }
        Halve(Part);
    }
    int RestAgainstHalf = -1;
    if (!Top.empty()) {
        Doubled(Top, 1, Part);
        RestAgainstHalf = Compare(Part, Bottom);
    }
    return Settled(Units, RestAgainstHalf, Place, Mode, IsOverflow);
}

Dyadic Product(Dyadic A, Dyadic B, const Habits& Mode, bool& IsOverflow)
{
    Whole& Exact = Working().first;
    SetTo(Exact, LimbPair{A.significand} * B.significand);
    return RoundedWhole(Exact, A.exponent + B.exponent, Mode, IsOverflow);
}

Dyadic Sum(Dyadic A, Dyadic B, const Habits& Mode, bool& IsOverflow)
{
    Scratch& Work = Working();
    const int64_t Low = A.exponent < B.exponent ? A.exponent : B.exponent;
    SetTo(Work.fourth, A.significand);
    Doubled(Work.fourth, A.exponent - Low, Work.first);
    SetTo(Work.fourth, B.significand);
    Doubled(Work.fourth, B.exponent - Low, Work.second);
    Added(Work.first, Work.second, Work.third);
    return RoundedWhole(Work.third, Low, Mode, IsOverflow);
}

Dyadic Quotient(Dyadic A, Dyadic B, const Habits& Mode, bool& IsOverflow)
{
    if (A.significand == 0)
        return {};
    return RoundedRatio(A.significand, B.significand, A.exponent - B.exponent, Mode, IsOverflow);
}

// Entry k is 10^(8 x 2^k) rounded to the nearest, ties to even.
struct PowerTable {
    Dyadic entries[10];
};

const PowerTable& Powers()
{
    static const PowerTable Table = [] {
        PowerTable Made{};
        Whole Power{100000000};
        Whole Square;
        bool Unused = false;
        for (int K = 0; K < 10; ++K) {
            Made.entries[K] = RoundedWhole(Power, 0, NearestEven, Unused);
            if (K < 9) {
                Multiplied(Power, Power, Square);
                Power.swap(Square);
            }
        }
        return Made;
    }();
    return Table;
}

ExtendedReal Encoded(Dyadic Value, bool IsNegative)
{
    const uint16_t Sign = IsNegative ? 0x8000 : 0;
    if ((Value.significand >> 63) == 0) // zero or a denormal
        return ExtendedReal{Value.significand, Sign};
    return ExtendedReal{Value.significand, static_cast<uint16_t>(Sign | (Value.exponent + 63 + 16383))};
}

// ---- The grammar

enum class ByteClass : uint8_t { Sign, Digit, Point, ExponentMark, HexLetter, Dollar, Other };

ByteClass ClassOf(uint8_t Byte)
{
    if (Byte >= '0' && Byte <= '9')
        return ByteClass::Digit;
    switch (Byte) {
    case '+':
    case '-': return ByteClass::Sign;
    case '.': return ByteClass::Point;
    case 'E':
    case 'e': return ByteClass::ExponentMark;
    case '$': return ByteClass::Dollar;
    default: break;
    }
    if ((Byte >= 'A' && Byte <= 'F') || (Byte >= 'a' && Byte <= 'f'))
        return ByteClass::HexLetter;
    return ByteClass::Other;
}

enum class State : uint8_t {
    Start,
    Signed,
    IntegerDigits,
    FractionDigits, // after the point, with or without digits
    ExponentMark,
    ExponentSigned,
    HexMark,
    DecimalExponent,
    HexExponent,
    Stop,
};

constexpr int StateCount = 9;
constexpr int ClassCount = 7;
using Row = State[ClassCount];

// Rows by state, columns in the order of ByteClass: Sign, Digit, Point,
// ExponentMark, HexLetter, Dollar, Other.
constexpr State S = State::Stop;
constexpr Row Transitions[StateCount] = {
    /* Start */ {State::Signed, State::IntegerDigits, State::FractionDigits, S, S, S, S},
    /* Signed */ {S, State::IntegerDigits, State::FractionDigits, S, S, S, S},
    /* IntegerDigits */ {S, State::IntegerDigits, State::FractionDigits, State::ExponentMark, S, S, S},
    /* FractionDigits */ {S, State::FractionDigits, S, State::ExponentMark, S, S, S},
    /* ExponentMark */ {State::ExponentSigned, State::DecimalExponent, S, S, S, State::HexMark, S},
    /* ExponentSigned */ {S, State::DecimalExponent, S, S, S, State::HexMark, S},
    /* HexMark */ {S, State::HexExponent, S, State::HexExponent, State::HexExponent, S, S},
    /* DecimalExponent */ {S, State::DecimalExponent, S, S, S, S, S},
    /* HexExponent */ {S, State::HexExponent, S, State::HexExponent, State::HexExponent, S, S},
};

bool IsComplete(State Last)
{
    return Last == State::IntegerDigits || Last == State::FractionDigits || Last == State::DecimalExponent ||
           Last == State::HexExponent;
}

// What the bytes read say.
struct Reading {
    uint32_t bytesRead;
    bool isComplete;
    bool isNegative;
    std::string mantissaDigits;
    int64_t fractionDigitCount;
    bool isExponentNegative;
    bool isExponentHex;
    std::string exponentDigits;
};

Reading Read(const uint8_t* Token, uint32_t Length)
{
    Reading Got{};
    State Now = State::Start;
    for (; Got.bytesRead < Length; ++Got.bytesRead) {
        const uint8_t Byte = Token[Got.bytesRead];
        const State Next = Transitions[static_cast<int>(Now)][static_cast<int>(ClassOf(Byte))];
        if (Next == State::Stop)
            break;
        switch (Next) {
        case State::Signed: Got.isNegative = Byte == '-'; break;
        case State::ExponentSigned: Got.isExponentNegative = Byte == '-'; break;
        case State::HexMark: Got.isExponentHex = true; break;
        case State::IntegerDigits: Got.mantissaDigits += static_cast<char>(Byte); break;
        case State::FractionDigits:
            if (Byte != '.') {
                Got.mantissaDigits += static_cast<char>(Byte);
                ++Got.fractionDigitCount;
            }
            break;
        case State::DecimalExponent:
        case State::HexExponent: Got.exponentDigits += static_cast<char>(Byte); break;
        default: break;
        }
        Now = Next;
    }
    Got.isComplete = IsComplete(Now);
    return Got;
}

int64_t HexDigitOf(char Digit)
{
    if (Digit <= '9')
        return Digit - '0';
    return (Digit | 0x20) - 'a' + 10;
}

// The exponent's value; false when it lies outside -4998..4998, or hexadecimal
// digits need more than 32 bits.
bool ExponentOf(const Reading& Got, int64_t& Exponent)
{
    constexpr int64_t Limit = 4998;
    const size_t First = Got.exponentDigits.find_first_not_of('0');
    const std::string Significant = First == std::string::npos ? "" : Got.exponentDigits.substr(First);
    int64_t Value = 0;
    if (Got.isExponentHex) {
        if (Significant.size() > 8)
            return false;
        for (char Digit : Significant)
            Value = Value * 16 + HexDigitOf(Digit);
        if (Value >= int64_t{1} << 31) // the 32-bit pattern read as two's complement
            Value -= int64_t{1} << 32;
    } else {
        if (Significant.size() > 4)
            return false;
        for (char Digit : Significant)
            Value = Value * 10 + (Digit - '0');
    }
    Exponent = Got.isExponentNegative ? -Value : Value;
    return Exponent >= -Limit && Exponent <= Limit;
}

// ---- The sequence of rounded operations; false when one overflows.

bool ValueOf(const Reading& Got, int64_t Exponent, const Habits& Mode, Dyadic& N)
{
    bool IsOverflow = false;
    const Dyadic Ten{10, 0};
    N = {};
    for (char Digit : Got.mantissaDigits) {
        N = Product(N, Ten, Mode, IsOverflow);
        N = Sum(N, Dyadic{static_cast<uint64_t>(Digit - '0'), 0}, Mode, IsOverflow);
        if (IsOverflow)
            return false;
    }
    const Dyadic* Table = Powers().entries;
    int64_t T = Exponent - Got.fractionDigitCount;
    if (T > 4096) {
        N = Product(N, Table[9], Mode, IsOverflow);
        T -= 4096;
    } else if (T < -4096) {
        N = Quotient(N, Table[9], Mode, IsOverflow);
        T += 4096;
    }
    if (T != 0 && !IsOverflow) {
        const int64_t Magnitude = T < 0 ? -T : T;
        uint64_t Small = 1;
        for (int64_t Each = 0; Each < Magnitude % 8; ++Each)
            Small *= 10;
        Dyadic P{Small, 0};
        for (int K = 0; K < 10; ++K)
            if (((Magnitude / 8) >> K) & 1)
                P = Product(P, Table[K], Mode, IsOverflow);
        if (IsOverflow)
            return false;
        N = T > 0 ? Product(N, P, Mode, IsOverflow) : Quotient(N, P, Mode, IsOverflow);
    }
    return !IsOverflow;
}

} // namespace

bool ReferenceDecimalToExtended(const uint8_t* Token, uint32_t Length, ArithmeticMode Mode, ExtendedReal& Value,
                                uint32_t& Leftover)
{
    Value = ExtendedReal{};
    const Reading Got = Read(Token, Length);
    Leftover = Length - Got.bytesRead;
    int64_t Exponent = 0;
    if (!Got.isComplete || !ExponentOf(Got, Exponent))
        return false;
    const Habits ModeHabits = Mode == ArithmeticMode::Software ? Habits{true, false} : NearestEven;
    Dyadic N{};
    if (!ValueOf(Got, Exponent, ModeHabits, N))
        return false;
    Value = Encoded(N, Got.isNegative);
    return true;
}
