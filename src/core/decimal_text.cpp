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

// The most digits a number of LimbCount limbs has, with the leading zeros
// of its last chunk: LimbCount x 32 x log10(2), and 9.
uint32_t DigitRoomFor(uint32_t LimbCount) { return LimbCount * 32 * 30103 / 100000 + 9; }

// The digits of an integer of 2^Power x significand, Power >= 0, at the end of
// Room (RoomSize bytes) or of AllDigits when they may not fit (IsInRoom false).
uint32_t ExpandInteger(const ExtendedReal& X, int32_t Power, char* Room, uint32_t RoomSize, const char*& Digits,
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
uint32_t ExpandFraction(const ExtendedReal& X, int32_t Places, uint32_t Wanted, char* Room, uint32_t RoomSize,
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
uint32_t Expand(const ExtendedReal& X, uint32_t Wanted, char* Room, uint32_t RoomSize, const char*& Digits,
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

uint32_t LeadingDecimalDigits(const ExtendedReal& X, uint32_t Wanted, const char*& Digits, int32_t& DecimalExponent,
                              bool& IsRestZero)
{
    // A kept expansion of the same magnitude with the digits wanted; else its
    // slot, or the one kept longest, takes the new expansion.
    const uint16_t Exponent = static_cast<uint16_t>(X.signExponent & 0x7FFF);
    CachedExpansion* Target = nullptr;
    for (CachedExpansion& Slot : ExpansionCache.slots) {
        if (Slot.significand == X.significand && Slot.exponent == Exponent && Slot.isFilled) {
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

uint32_t ExactDecimalDigits(const ExtendedReal& X, const char*& Digits, int32_t& DecimalExponent)
{
    bool IsRestZero = true;
    return LeadingDecimalDigits(X, UINT32_MAX, Digits, DecimalExponent, IsRestZero);
}

namespace {

bool IsZeroValue(const ExtendedReal& X) { return (X.signExponent & 0x7FFF) == 0 && X.significand == 0; }

// X (not a zero) rounded to a multiple of 10^Last from its first digits
// Value, lengthened when the rounding needs more of them.
void RoundLeading(const ExtendedReal& X, DecimalLeading Value, int32_t Last, DecimalDigits& Rounded)
{
    // The digits down to the first one dropped, at Last - 1.
    const int64_t Kept = int64_t{Value.first} - Last + 1;
    if (Kept + 1 > Value.count && !Value.isRestZero)
        Value = LeadingDigitsOf(X, static_cast<uint32_t>(Kept + 1));
    const char* Digits = Value.digits;
    const int64_t Count = Value.count;
    bool IsRestZero = Value.isRestZero;
    // The kept digits after a 0 that takes a carry, then the first dropped
    // one and whether any after it is not 0.
    char* Out = Rounded.digits;
    Out[0] = '0';
    uint32_t Length = 1;
    if (Kept > 0) {
        const uint32_t Taken = Kept < DecimalDigitsCapacity - 1 ? static_cast<uint32_t>(Kept) : DecimalDigitsCapacity - 1;
        const uint32_t FromDigits = Taken < Count ? Taken : static_cast<uint32_t>(Count);
        std::memcpy(Out + 1, Digits, FromDigits);
        for (Length += FromDigits; Length <= Taken;)
            Out[Length++] = '0';
    }
    const int64_t Next = Kept < 0 ? -1 : Kept;
    const char Dropped = Next >= 0 && Next < Count ? Digits[Next] : '0';
    for (int64_t At = Next + 1; At < Count && IsRestZero; ++At)
        IsRestZero = Digits[At] == '0';
    if (Kept < 0)
        IsRestZero = false; // nonzero digits lie below the first dropped place
    const bool IsOdd = ((Out[Length - 1] - '0') & 1) != 0;
    if (Dropped > '5' || (Dropped == '5' && (!IsRestZero || IsOdd))) {
        uint32_t At = Length;
        while (Out[At - 1] == '9')
            Out[--At] = '0';
        ++Out[At - 1];
    }
    // Without the leading 0s, but one digit.
    uint32_t Start = 0;
    while (Start + 1 < Length && Out[Start] == '0')
        ++Start;
    std::memmove(Out, Out + Start, Length - Start);
    Rounded.count = Length - Start;
    Rounded.last = Last;
    Rounded.first = Last + static_cast<int32_t>(Rounded.count) - 1;
    if (Rounded.count == 1 && Out[0] == '0')
        Rounded.isNegative = false;
}

// Text in a fixed buffer, cut off at Capacity - 1 bytes.
struct TextOut {
    char* text;
    uint32_t capacity;
    uint32_t length;
    void put(char Each)
    {
        if (length + 1 < capacity)
            text[length++] = Each;
    }
    uint32_t end()
    {
        text[length] = '\0';
        return length;
    }
};

// Value's digit of index At (0 beyond those it holds).
char DigitOf(const DecimalDigits& Value, int64_t At)
{
    return At >= 0 && At < Value.count && At < DecimalDigitsCapacity ? Value.digits[At] : '0';
}

} // namespace

void RoundToPlace(const ExtendedReal& X, const DecimalLeading& Leading, int32_t Last, DecimalDigits& Rounded)
{
    Rounded.isNegative = (X.signExponent & 0x8000) != 0;
    Rounded.count = 1;
    Rounded.first = Rounded.last = Last;
    Rounded.digits[0] = '0';
    if (IsZeroValue(X))
        Rounded.isNegative = false;
    else
        RoundLeading(X, Leading, Last, Rounded);
}

void RoundToDigits(const ExtendedReal& X, const DecimalLeading& Leading, uint32_t Count, DecimalDigits& Rounded)
{
    Rounded.isNegative = (X.signExponent & 0x8000) != 0;
    RoundLeading(X, Leading, Leading.first - static_cast<int32_t>(Count) + 1, Rounded);
    if (Rounded.count > Count) { // 9.99.. to 10.0..: the new last digit is a 0
        Rounded.count = Count;
        ++Rounded.last;
    }
}

uint32_t PlainDecimalText(const DecimalDigits& Value, char* Text, uint32_t Capacity)
{
    TextOut Out{Text, Capacity, 0};
    if (Value.isNegative)
        Out.put('-');
    // Every digit held and a point among them or after them: two runs.
    const uint32_t Length = Value.count + (Value.last < 0 ? 1u : 0u) + (Value.isNegative ? 1u : 0u);
    if (Value.first >= 0 && Value.last <= 0 && Value.count <= DecimalDigitsCapacity && Length < Capacity) {
        const uint32_t Integer = static_cast<uint32_t>(Value.first) + 1;
        std::memcpy(Text + Out.length, Value.digits, Integer);
        Out.length += Integer;
        if (Value.last < 0) {
            Text[Out.length++] = '.';
            std::memcpy(Text + Out.length, Value.digits + Integer, Value.count - Integer);
            Out.length += Value.count - Integer;
        }
        return Out.end();
    }
    // From the first place, or 0, down to the last, or 0.
    const int32_t Bottom = Value.last < 0 ? Value.last : 0;
    int64_t At = Value.first > 0 ? 0 : Value.first;
    for (int32_t Place = Value.first > 0 ? Value.first : 0; Place >= Bottom; --Place, ++At) {
        if (Place == -1)
            Out.put('.');
        Out.put(DigitOf(Value, At));
    }
    return Out.end();
}

uint32_t ExponentDecimalText(const DecimalDigits& Value, char* Text, uint32_t Capacity)
{
    TextOut Out{Text, Capacity, 0};
    if (Value.isNegative)
        Out.put('-');
    for (uint32_t At = 0; At < Value.count; ++At) {
        if (At == 1)
            Out.put('.');
        Out.put(DigitOf(Value, At));
    }
    Out.put('E');
    Out.put(Value.first < 0 ? '-' : '+');
    char Digits[12];
    uint32_t At = sizeof Digits;
    for (uint32_t Rest = static_cast<uint32_t>(Value.first < 0 ? -Value.first : Value.first); At == sizeof Digits || Rest != 0;
         Rest /= 10)
        Digits[--At] = static_cast<char>('0' + Rest % 10);
    while (At < sizeof Digits)
        Out.put(Digits[At++]);
    return Out.end();
}

uint32_t ExtendedToDecimal(const ExtendedReal& X, char (&Text)[DecimalTextSize])
{
    const bool IsNegative = (X.signExponent & 0x8000) != 0;
    const char* Special = nullptr;
    if ((X.signExponent & 0x7FFF) == 0x7FFF)
        Special = (X.significand << 1) != 0 ? "NaN" : IsNegative ? "-Infinity" : "Infinity";
    else if (X.significand == 0)
        Special = IsNegative ? "-0" : "0";
    if (Special != nullptr) {
        TextOut Out{Text, DecimalTextSize, 0};
        while (*Special != '\0')
            Out.put(*Special++);
        return Out.end();
    }
    DecimalDigits Rounded;
    RoundToDigits(X, LeadingDigitsOf(X, DecimalTextDigits + 1), DecimalTextDigits, Rounded);
    if (Rounded.first >= -7 && Rounded.first < DecimalTextDigits)
        return PlainDecimalText(Rounded, Text, DecimalTextSize);
    return ExponentDecimalText(Rounded, Text, DecimalTextSize);
}

void ExtendedToHex(const ExtendedReal& X, char (&Text)[21])
{
    for (int At = 0; At < 4; ++At)
        Text[At] = HexDigits[(X.signExponent >> (12 - 4 * At)) & 0xF];
    for (int At = 0; At < 16; ++At)
        Text[4 + At] = HexDigits[(X.significand >> (60 - 4 * At)) & 0xF];
    Text[20] = '\0';
}
