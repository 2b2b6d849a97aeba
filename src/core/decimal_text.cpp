// ExtendedReal to decimal text, correctly rounded: the value is significand x
// 2^E, expanded exactly in fixed-size 32-bit limbs. For E >= 0 the integer
// significand x 2^E, its digits taken by repeated division by 10^9; for E < 0
// the integer part's digits, then the -E places of the binary fraction, taken
// 9 at a time by multiplication with 10^9. The first 21 digits are rounded
// with every further digit in view (ties to the even digit). The last few
// expansions are kept, so that a value shown several times is expanded once.
#include "core/decimal_text.h"

#include <cstring>

namespace {

// The largest integer, below 2^16384, and the longest fraction, 16445 places
// (the smallest denormal), take under 520 limbs; the most digits, those of
// the smallest denormal, 2^64 x 5^16445, under 11520.
constexpr uint32_t LimbCapacity = 520;
constexpr uint32_t DigitCapacity = 11600;

struct BigInteger {
    uint32_t limbCount; // limbs[0, limbCount), least significant first, no leading zero limb
    uint32_t limbs[LimbCapacity];
};

BigInteger Magnitude;
char AllDigits[DigitCapacity];

// The recent expansions of at most CachedDigitCapacity digits (a frequency or
// an error of everyday size has under 90), by magnitude, each in full or its
// first digits; the one kept longest gives way to a new one.
constexpr uint32_t CachedCount = 8;
constexpr uint32_t CachedDigitCapacity = 96;
// The fewest leading digits expanded: a readable text asks for a value's
// first place, then for its digits down to the first one it drops; 12 hold
// those of a frequency below 10^8 Hz to the millihertz, so that both come
// from one expansion.
constexpr uint32_t LeadingMinimum = 12;

struct CachedExpansion {
    bool isFilled;
    bool isRestZero; // no nonzero digit follows the ones kept (all kept: true)
    bool isComplete; // every digit is kept
    uint8_t firstDigit; // the digits are digits[firstDigit, firstDigit + digitCount)
    uint16_t exponent;  // the biased exponent, the sign left out
    uint64_t significand;
    uint32_t digitCount;
    int32_t decimalExponent;
    char digits[CachedDigitCapacity];
};

struct ExpansionCacheState {
    uint32_t nextSlot; // the one kept longest
    CachedExpansion slots[CachedCount];
};

ExpansionCacheState ExpansionCache;

void ShiftLeft(BigInteger& N, uint32_t Bits)
{
    uint32_t Whole = Bits / 32, Part = Bits % 32;
    uint32_t Count = N.limbCount;
    N.limbs[Count + Whole] = 0;
    for (uint32_t At = Count; At-- > 0;) {
        uint64_t Each = uint64_t{N.limbs[At]} << Part;
        N.limbs[At + Whole + 1] |= static_cast<uint32_t>(Each >> 32);
        N.limbs[At + Whole] = static_cast<uint32_t>(Each);
    }
    for (uint32_t At = 0; At < Whole; ++At)
        N.limbs[At] = 0;
    N.limbCount = Count + Whole + 1;
    while (N.limbCount > 0 && N.limbs[N.limbCount - 1] == 0)
        --N.limbCount;
}

// N := N div 10^9; returns N mod 10^9.
uint32_t DivideByBillion(BigInteger& N)
{
    constexpr uint64_t Billion = 1000000000;
    uint64_t Remainder = 0;
    for (uint32_t At = N.limbCount; At-- > 0;) {
        uint64_t Each = (Remainder << 32) | N.limbs[At];
        N.limbs[At] = static_cast<uint32_t>(Each / Billion);
        Remainder = Each % Billion;
    }
    while (N.limbCount > 0 && N.limbs[N.limbCount - 1] == 0)
        --N.limbCount;
    return static_cast<uint32_t>(Remainder);
}

// "00" to "99": two digits of a chunk at a time.
constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

// Chunk (below 10^9) as 9 digits, leading zeros included, at Out[0, 9).
void PutChunk(uint32_t Chunk, char* Out)
{
    for (int Pair = 0; Pair < 4; ++Pair) {
        const char* Two = DigitPairs + 2 * (Chunk % 100);
        Out[8 - 2 * Pair] = Two[1];
        Out[7 - 2 * Pair] = Two[0];
        Chunk /= 100;
    }
    Out[0] = static_cast<char>('0' + Chunk);
}

// The decimal digits of N (destroyed), most significant first, ending just
// before End (room for the digits and up to 8 leading zeros of the last
// chunk); returns the first, the only "0" for zero.
char* TakeDigits(BigInteger& N, char* End)
{
    char* First = End;
    while (N.limbCount > 0) {
        First -= 9;
        PutChunk(DivideByBillion(N), First);
    }
    while (First < End - 1 && *First == '0')
        ++First;
    return First;
}

uint32_t Append(char (&Text)[DecimalTextSize], uint32_t At, const char* Piece)
{
    while (*Piece != '\0')
        Text[At++] = *Piece++;
    Text[At] = '\0';
    return At;
}

// The most digits a number of LimbCount limbs has, with the leading zeros
// of its last chunk: LimbCount x 32 x log10(2), and 9.
uint32_t DigitRoomFor(uint32_t LimbCount) { return LimbCount * 32 * 30103 / 100000 + 9; }

// The digits of an integer of 2^Power x significand, Power >= 0, at the end of
// Room (RoomSize bytes) or of AllDigits when they may not fit (IsInRoom false).
uint32_t ExpandInteger(ExtendedReal X, int32_t Power, char* Room, uint32_t RoomSize, const char*& Digits,
                       bool& IsInRoom)
{
    Magnitude.limbs[0] = static_cast<uint32_t>(X.significand);
    Magnitude.limbs[1] = static_cast<uint32_t>(X.significand >> 32);
    Magnitude.limbCount = Magnitude.limbs[1] != 0 ? 2 : 1;
    ShiftLeft(Magnitude, static_cast<uint32_t>(Power));
    IsInRoom = DigitRoomFor(Magnitude.limbCount) <= RoomSize;
    if (!IsInRoom) {
        Room = AllDigits;
        RoomSize = DigitCapacity;
    }
    char* End = Room + RoomSize;
    char* First = TakeDigits(Magnitude, End);
    Digits = First;
    return static_cast<uint32_t>(End - First);
}

// The digits of significand x 2^-Places, Places > 0: those of the integer
// part, then the places of the fraction (the leading zeros of a value below 1
// left out) until at least Wanted digits are taken or all Places are, at the
// start of Room (RoomSize bytes) or of AllDigits when they may not fit
// (IsInRoom false). PlacesTaken: the fraction's places taken; IsRestZero: the
// places after them are 0. The fraction is a binary fraction in 32-bit limbs;
// each product with 10^9 carries its next 9 digits out.
uint32_t ExpandFraction(ExtendedReal X, int32_t Places, uint32_t Wanted, char* Room, uint32_t RoomSize,
                        const char*& Digits, uint32_t& PlacesTaken, bool& IsRestZero, bool& IsInRoom)
{
    const uint32_t FractionPlaces = static_cast<uint32_t>(Places);
    uint64_t Integer = FractionPlaces < 64 ? X.significand >> FractionPlaces : 0;
    uint64_t Fraction = FractionPlaces < 64 ? X.significand & ((uint64_t{1} << FractionPlaces) - 1) : X.significand;
    // The integer's digits, at the end of IntegerDigits, two at a time.
    char IntegerDigits[20];
    uint32_t IntegerFirst = sizeof IntegerDigits;
    for (uint64_t Rest = Integer; Rest != 0; Rest /= 100) {
        const char* Two = DigitPairs + 2 * (Rest % 100);
        IntegerDigits[--IntegerFirst] = Two[1];
        IntegerDigits[--IntegerFirst] = Two[0];
    }
    if (IntegerFirst < sizeof IntegerDigits && IntegerDigits[IntegerFirst] == '0')
        ++IntegerFirst; // an odd count: the pair's leading zero
    const uint32_t IntegerCount = static_cast<uint32_t>(sizeof IntegerDigits) - IntegerFirst;
    // At most the digits of 2^64 x 5^Places (under 21 + Places x log10(5)),
    // or Wanted and the rest of a chunk, and 8 leading zeros of the last chunk.
    uint32_t Most = 22 + static_cast<uint32_t>(uint64_t{FractionPlaces} * 69898 / 100000);
    if (Most > IntegerCount + FractionPlaces)
        Most = IntegerCount + FractionPlaces;
    if (Wanted < Most && Wanted + 8 < IntegerCount + Most)
        Most = (Wanted > IntegerCount ? Wanted : IntegerCount) + 8;
    IsInRoom = Most + 8 <= RoomSize;
    if (!IsInRoom)
        Room = AllDigits;
    Digits = Room;
    PlacesTaken = FractionPlaces;
    IsRestZero = true;
    if (X.significand == 0) {
        Room[0] = '0';
        return 1;
    }
    std::memcpy(Room, IntegerDigits + IntegerFirst, IntegerCount);
    uint32_t Count = IntegerCount;

    // Fraction x 2^-Places as Frac / 2^(32 x LimbCount): at most three limbs
    // of it are nonzero, the lowest ones.
    const uint32_t LimbCount = (FractionPlaces + 31) / 32;
    const uint32_t Shift = 32 * LimbCount - FractionPlaces;
    uint32_t* Frac = Magnitude.limbs;
    Frac[0] = static_cast<uint32_t>(Fraction << Shift);
    Frac[1] = static_cast<uint32_t>((Fraction << Shift) >> 32);
    Frac[2] = Shift != 0 ? static_cast<uint32_t>(Fraction >> (64 - Shift)) : 0;
    for (uint32_t At = 3; At < LimbCount; ++At)
        Frac[At] = 0;
    // Limbs below Bottom are 0 and stay 0.
    uint32_t Bottom = 0;
    bool IsLeading = Count == 0;
    uint32_t Taken = 0;
    for (; Taken < FractionPlaces && Count < Wanted; Taken += 9) {
        while (Bottom < LimbCount && Frac[Bottom] == 0)
            ++Bottom;
        uint64_t Carry = 0;
        for (uint32_t At = Bottom; At < LimbCount; ++At) {
            uint64_t Each = uint64_t{Frac[At]} * 1000000000 + Carry;
            Frac[At] = static_cast<uint32_t>(Each);
            Carry = Each >> 32;
        }
        const uint32_t Chunk = static_cast<uint32_t>(Carry);
        const uint32_t InPlace = FractionPlaces - Taken < 9 ? FractionPlaces - Taken : 9;
        if (!IsLeading) {
            PutChunk(Chunk, Room + Count);
            Count += InPlace;
        } else if (Chunk != 0) {
            // The first nonzero chunk, without its leading zeros.
            char Nine[9];
            PutChunk(Chunk, Nine);
            uint32_t Start = 0;
            while (Nine[Start] == '0')
                ++Start;
            for (uint32_t At = Start; At < InPlace; ++At)
                Room[Count++] = Nine[At];
            IsLeading = false;
        }
    }
    if (Taken < FractionPlaces) {
        PlacesTaken = Taken;
        while (Bottom < LimbCount && Frac[Bottom] == 0)
            ++Bottom;
        IsRestZero = Bottom == LimbCount;
    }
    return Count;
}

// The expansion of |X| (at least its first Wanted digits, or all) into Room
// (RoomSize bytes), or into AllDigits when Room is too small for it
// (IsInRoom false). IsRestZero: the digits after those given are 0;
// IsComplete: every digit is given.
uint32_t Expand(ExtendedReal X, uint32_t Wanted, char* Room, uint32_t RoomSize, const char*& Digits,
                int32_t& DecimalExponent, bool& IsRestZero, bool& IsComplete, bool& IsInRoom)
{
    int32_t Exponent = X.signExponent & 0x7FFF;
    // value = significand x 2^Power
    int32_t Power = (Exponent == 0 ? 1 : Exponent) - 16383 - 63;
    if (Power >= 0) {
        uint32_t DigitCount = ExpandInteger(X, Power, Room, RoomSize, Digits, IsInRoom);
        DecimalExponent = static_cast<int32_t>(DigitCount) - 1;
        IsRestZero = IsComplete = true;
        return DigitCount;
    }
    uint32_t PlacesTaken = 0;
    uint32_t DigitCount = ExpandFraction(X, -Power, Wanted, Room, RoomSize, Digits, PlacesTaken, IsRestZero, IsInRoom);
    IsComplete = PlacesTaken == static_cast<uint32_t>(-Power);
    // The digits end at the place 10^-PlacesTaken.
    DecimalExponent = static_cast<int32_t>(DigitCount) - 1 - static_cast<int32_t>(PlacesTaken);
    return DigitCount;
}

} // namespace

uint32_t LeadingDecimalDigits(ExtendedReal X, uint32_t Wanted, const char*& Digits, int32_t& DecimalExponent,
                              bool& IsRestZero)
{
    // A kept expansion of the same magnitude with the digits wanted; else its
    // slot, or the one kept longest, takes the new expansion.
    const uint16_t Exponent = static_cast<uint16_t>(X.signExponent & 0x7FFF);
    CachedExpansion* Target = nullptr;
    for (CachedExpansion& Slot : ExpansionCache.slots) {
        if (Slot.isFilled && Slot.significand == X.significand && Slot.exponent == Exponent) {
            if (Slot.isComplete || Slot.digitCount >= Wanted) {
                Digits = Slot.digits + Slot.firstDigit;
                DecimalExponent = Slot.decimalExponent;
                IsRestZero = Slot.isRestZero;
                return Slot.digitCount;
            }
            Target = &Slot;
            break;
        }
    }
    if (Target == nullptr) {
        Target = &ExpansionCache.slots[ExpansionCache.nextSlot];
        ExpansionCache.nextSlot = (ExpansionCache.nextSlot + 1) % CachedCount;
    }
    // Expanded into that slot when it fits there, else into AllDigits and
    // not kept.
    CachedExpansion& Slot = *Target;
    Slot.isFilled = false;
    bool IsComplete = false, IsInSlot = false;
    uint32_t DigitCount = Expand(X, Wanted > LeadingMinimum ? Wanted : LeadingMinimum, Slot.digits, CachedDigitCapacity,
                                 Digits, DecimalExponent, IsRestZero, IsComplete, IsInSlot);
    if (!IsInSlot)
        return DigitCount;
    Slot.isFilled = true;
    Slot.isRestZero = IsRestZero;
    Slot.isComplete = IsComplete;
    Slot.firstDigit = static_cast<uint8_t>(Digits - Slot.digits);
    Slot.exponent = Exponent;
    Slot.significand = X.significand;
    Slot.digitCount = DigitCount;
    Slot.decimalExponent = DecimalExponent;
    return DigitCount;
}

uint32_t ExactDecimalDigits(ExtendedReal X, const char*& Digits, int32_t& DecimalExponent)
{
    bool IsRestZero = true;
    return LeadingDecimalDigits(X, UINT32_MAX, Digits, DecimalExponent, IsRestZero);
}

uint32_t ExtendedToDecimal(ExtendedReal X, char (&Text)[DecimalTextSize])
{
    bool IsNegative = (X.signExponent & 0x8000) != 0;
    int32_t Exponent = X.signExponent & 0x7FFF;
    uint32_t Length = Append(Text, 0, IsNegative ? "-" : "");
    if (Exponent == 0x7FFF)
        return (X.significand << 1) == 0 ? Append(Text, Length, "Infinity") : Append(Text, 0, "NaN");
    if (X.significand == 0)
        return Append(Text, Length, "0");

    const char* Digits = nullptr;
    int32_t DecimalExponent = 0;
    bool IsRestZero = true;
    uint32_t DigitCount = LeadingDecimalDigits(X, DecimalTextDigits + 1, Digits, DecimalExponent, IsRestZero);

    // The first 21 digits, rounded with the rest in view.
    char Kept[DecimalTextDigits];
    for (uint32_t At = 0; At < DecimalTextDigits; ++At)
        Kept[At] = At < DigitCount ? Digits[At] : '0';
    if (DigitCount > DecimalTextDigits) {
        char Next = Digits[DecimalTextDigits];
        bool RestIsZero = IsRestZero;
        for (uint32_t At = DecimalTextDigits + 1; At < DigitCount && RestIsZero; ++At)
            RestIsZero = Digits[At] == '0';
        bool IsOdd = ((Kept[DecimalTextDigits - 1] - '0') & 1) != 0;
        if (Next > '5' || (Next == '5' && (!RestIsZero || IsOdd))) {
            uint32_t At = DecimalTextDigits;
            while (At > 0 && Kept[At - 1] == '9')
                Kept[--At] = '0';
            if (At == 0) {
                Kept[0] = '1';
                ++DecimalExponent;
            } else {
                ++Kept[At - 1];
            }
        }
    }

    auto Put = [&Text, &Length](char Each) {
        Text[Length++] = Each;
        Text[Length] = '\0';
    };
    if (DecimalExponent >= 0 && DecimalExponent < DecimalTextDigits) {
        for (uint32_t At = 0; At < DecimalTextDigits; ++At) {
            if (At == static_cast<uint32_t>(DecimalExponent) + 1)
                Put('.');
            Put(Kept[At]);
        }
    } else if (DecimalExponent < 0 && DecimalExponent >= -7) {
        Put('0');
        Put('.');
        for (int32_t Zero = -1; Zero > DecimalExponent; --Zero)
            Put('0');
        for (char Each : Kept)
            Put(Each);
    } else {
        Put(Kept[0]);
        Put('.');
        for (uint32_t At = 1; At < DecimalTextDigits; ++At)
            Put(Kept[At]);
        Put('E');
        Put(DecimalExponent < 0 ? '-' : '+');
        uint32_t Magnitude10 = static_cast<uint32_t>(DecimalExponent < 0 ? -DecimalExponent : DecimalExponent);
        char Reversed[6];
        uint32_t Count = 0;
        do {
            Reversed[Count++] = static_cast<char>('0' + Magnitude10 % 10);
            Magnitude10 /= 10;
        } while (Magnitude10 != 0);
        while (Count > 0)
            Put(Reversed[--Count]);
    }
    return Length;
}

void ExtendedToHex(ExtendedReal X, char (&Text)[21])
{
    for (int At = 0; At < 4; ++At)
        Text[At] = HexDigits[(X.signExponent >> (12 - 4 * At)) & 0xF];
    for (int At = 0; At < 16; ++At)
        Text[4 + At] = HexDigits[(X.significand >> (60 - 4 * At)) & 0xF];
    Text[20] = '\0';
}
