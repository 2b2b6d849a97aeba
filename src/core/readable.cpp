// Readable values from the exact decimal expansion (ExactDecimalDigits): each
// text is that expansion rounded once, at the place the text ends, ties to
// the even digit; the simplest crystal is found on the two ends' expansions
// aligned digit by digit, so every comparison is exact.
#include "core/readable.h"

#include <cstring>

#include "core/decimal_text.h"

namespace {

// The longest aligned expansion of a range's two ends (the largest value's
// integer digits and the smallest crystal's fraction digits, with room).
constexpr uint32_t AlignedCapacity = 24000;

// A rounded value: Integer (decimal digits, most significant first, no
// leading zeros but for "0") times 10^Place.
struct Rounded {
    bool isNegative;
    uint32_t count;
    char integer[ReadableTextSize];
};

// The digit of the expansion at place Place (0 past its ends).
char DigitAt(const char* Digits, uint32_t Count, int32_t First, int32_t Place)
{
    int32_t Index = First - Place;
    return Index >= 0 && static_cast<uint32_t>(Index) < Count ? Digits[Index] : '0';
}

// The leading digits of a finite nonzero X's expansion (at least Wanted).
struct Leading {
    const char* digits;
    uint32_t count;
    int32_t first; // the place of digits[0]
    bool isRestZero; // every digit after digits[count - 1] is 0
};

Leading LeadingOf(ExtendedReal X, uint32_t Wanted)
{
    Leading Out{};
    Out.count = LeadingDecimalDigits(X, Wanted, Out.digits, Out.first, Out.isRestZero);
    return Out;
}

bool IsZeroValue(ExtendedReal X) { return (X.signExponent & 0x7FFF) == 0 && X.significand == 0; }

// X's first digits, as many as come at once (none for zero, first place 0).
Leading LeadingOf(ExtendedReal X)
{
    if (IsZeroValue(X))
        return Leading{nullptr, 0, 0, true};
    return LeadingOf(X, 1);
}

// X rounded to a multiple of 10^Place, ties to even, from its first digits
// Value (LeadingOf(X)), lengthened when the rounding needs more; at most
// ReadableTextSize - 2 digits are kept (the caller chooses Place so that
// fewer are).
void RoundAt(ExtendedReal X, Leading Value, int32_t Place, Rounded& Out)
{
    Out = {};
    Out.isNegative = (X.signExponent & 0x8000) != 0;
    if (IsZeroValue(X)) {
        Out.integer[0] = '0';
        Out.count = 1;
        return;
    }
    // The digits down to the first dropped one, Place - 1.
    const int64_t Needed = int64_t{Value.first} - Place + 2;
    if (Needed > Value.count && !Value.isRestZero)
        Value = LeadingOf(X, static_cast<uint32_t>(Needed));
    const char* Digits = Value.digits;
    const uint32_t Count = Value.count;
    const int32_t First = Value.first;
    // Kept: the places from First down to Place, the digits' first ones
    // (0 past their end), at most ReadableTextSize - 2.
    int32_t Kept = First - Place + 1;
    uint32_t Length = 0;
    Out.integer[Length++] = '0'; // room for a carry
    if (Kept > 0) {
        const uint32_t Taken = static_cast<uint32_t>(Kept) < ReadableTextSize - 2 ? static_cast<uint32_t>(Kept)
                                                                                  : ReadableTextSize - 2;
        const uint32_t FromDigits = Taken < Count ? Taken : Count;
        std::memcpy(Out.integer + Length, Digits, FromDigits);
        Length += FromDigits;
        while (Length <= Taken)
            Out.integer[Length++] = '0';
    }
    // The first dropped digit and whether any after it is nonzero.
    char Next = DigitAt(Digits, Count, First, Place - 1);
    bool IsRestZero = Value.isRestZero;
    for (int32_t Index = (Kept > 0 ? Kept : 0) + 1; Index < static_cast<int32_t>(Count) && IsRestZero; ++Index)
        IsRestZero = Digits[Index] == '0';
    if (Kept < 0)
        IsRestZero = false; // nonzero digits lie below the first dropped place
    bool IsOdd = ((Out.integer[Length - 1] - '0') & 1) != 0;
    if (Next > '5' || (Next == '5' && (!IsRestZero || IsOdd))) {
        uint32_t At = Length;
        while (Out.integer[At - 1] == '9')
            Out.integer[--At] = '0';
        ++Out.integer[At - 1];
    }
    // Leading zeros away, but one digit.
    uint32_t Start = 0;
    while (Start + 1 < Length && Out.integer[Start] == '0')
        ++Start;
    std::memmove(Out.integer, Out.integer + Start, Length - Start);
    Out.count = Length - Start;
    Out.integer[Out.count] = '\0';
    if (Out.count == 1 && Out.integer[0] == '0')
        Out.isNegative = false;
}

struct TextBuilder {
    ReadableText& text;
    uint32_t length;
    void put(char Each)
    {
        if (length + 1 < ReadableTextSize) {
            text[length++] = Each;
            text[length] = '\0';
        }
    }
    void put(const char* Piece)
    {
        while (*Piece != '\0')
            put(*Piece++);
    }
    // Digits[0..Count), as far as there is room.
    void put(const char* Digits, uint32_t Count)
    {
        const uint32_t Room = ReadableTextSize - 1 - length;
        const uint32_t Taken = Count < Room ? Count : Room;
        std::memcpy(text + length, Digits, Taken);
        length += Taken;
        text[length] = '\0';
    }
};

// Integer x 10^-Decimals as fixed-point text.
void PutFixed(TextBuilder& Out, const Rounded& Value, uint32_t Decimals)
{
    if (Value.isNegative)
        Out.put('-');
    uint32_t Count = Value.count;
    if (Count <= Decimals) {
        Out.put('0');
        if (Decimals > 0)
            Out.put('.');
        for (uint32_t Zero = Count; Zero < Decimals; ++Zero)
            Out.put('0');
        Out.put(Value.integer);
        return;
    }
    Out.put(Value.integer, Count - Decimals);
    if (Decimals > 0) {
        Out.put('.');
        Out.put(Value.integer + Count - Decimals, Decimals);
    }
}

// Digits[0..Count) as d.ddd with the exponent Exponent: "1.2345E+20".
void PutWithExponent(TextBuilder& Out, const char* Digits, uint32_t Count, int32_t Exponent)
{
    for (uint32_t At = 0; At < Count; ++At) {
        if (At == 1)
            Out.put('.');
        Out.put(Digits[At]);
    }
    Out.put(Exponent < 0 ? "E-" : "E+");
    char Reversed[8];
    uint32_t Length = 0;
    uint32_t Magnitude = static_cast<uint32_t>(Exponent < 0 ? -Exponent : Exponent);
    do {
        Reversed[Length++] = static_cast<char>('0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    while (Length > 0)
        Out.put(Reversed[--Length]);
}

// Significant digits with an exponent: d.dddE+N.
void PutScientific(TextBuilder& Out, ExtendedReal X, uint32_t Significant)
{
    const Leading Digits = LeadingOf(X);
    int32_t First = Digits.first;
    Rounded Value;
    RoundAt(X, Digits, First - static_cast<int32_t>(Significant) + 1, Value);
    if (Value.count > Significant)
        ++First; // 9.99.. rounded up to 10.0..
    if (Value.isNegative)
        Out.put('-');
    PutWithExponent(Out, Value.integer, Significant, First);
}

// ---- The simplest crystal ------------------------------------------------------

char Low[AlignedCapacity];
char High[AlignedCapacity];
char Doubled[AlignedCapacity + 1];

// X's expansion into Aligned[0..Length) with places Top down to Bottom.
void Align(ExtendedReal X, int32_t Top, int32_t Bottom, char* Aligned)
{
    const char* Digits = nullptr;
    int32_t First = 0;
    uint32_t Count = ExactDecimalDigits(X, Digits, First);
    // Aligned[At] is the digit of index First - Top + At: zeros, the digits
    // that fall in, zeros.
    const int64_t Length = int64_t{Top} - Bottom + 1;
    const int64_t Offset = int64_t{First} - Top;
    int64_t Start = -Offset, End = int64_t{Count} - Offset;
    Start = Start < 0 ? 0 : Start > Length ? Length : Start;
    End = End < Start ? Start : End > Length ? Length : End;
    std::memset(Aligned, '0', static_cast<size_t>(Start));
    if (End > Start)
        std::memcpy(Aligned + Start, Digits + (Offset + Start), static_cast<size_t>(End - Start));
    std::memset(Aligned + End, '0', static_cast<size_t>(Length - End));
}

// The lowest place of X's nonzero digits.
int32_t LowestPlace(ExtendedReal X)
{
    const char* Digits = nullptr;
    int32_t First = 0;
    uint32_t Count = ExactDecimalDigits(X, Digits, First);
    while (Count > 1 && Digits[Count - 1] == '0')
        --Count;
    return First - static_cast<int32_t>(Count) + 1;
}

// A[0..Length) compared with B[0..Length) as numbers.
int32_t Compare(const char* A, const char* B, uint32_t Length)
{
    for (uint32_t At = 0; At < Length; ++At)
        if (A[At] != B[At])
            return A[At] < B[At] ? -1 : 1;
    return 0;
}

// Adds 1 to Digits[0..Length) in place; false when it overflows.
bool Increment(char* Digits, uint32_t Length)
{
    for (uint32_t At = Length; At-- > 0;) {
        if (Digits[At] != '9') {
            ++Digits[At];
            return true;
        }
        Digits[At] = '0';
    }
    return false;
}

} // namespace

uint32_t ReadableHz(ExtendedReal X, uint32_t Decimals, ReadableText& Text)
{
    TextBuilder Out{Text, 0};
    Text[0] = '\0';
    if (!IsFiniteValue(X)) {
        Out.put((X.signExponent & 0x8000) != 0 ? "-Infinity" : "Infinity");
        return Out.length;
    }
    const Leading Digits = LeadingOf(X);
    if (Digits.first >= 15) {
        PutScientific(Out, X, Decimals + 4);
        return Out.length;
    }
    Rounded Value;
    RoundAt(X, Digits, -static_cast<int32_t>(Decimals), Value);
    PutFixed(Out, Value, Decimals);
    return Out.length;
}

uint32_t ReadableRange(const CrystalRange& Range, ReadableText& LowText, ReadableText& HighText)
{
    for (uint32_t Decimals = HzDecimals; Decimals < 30; ++Decimals) {
        ReadableHz(Range.low, Decimals, LowText);
        ReadableHz(Range.high, Decimals, HighText);
        uint32_t At = 0;
        while (LowText[At] != '\0' && LowText[At] == HighText[At])
            ++At;
        if (LowText[At] != HighText[At])
            return Decimals;
    }
    ReadableHz(Range.low, HzDecimals, LowText);
    ReadableHz(Range.high, HzDecimals, HighText);
    return HzDecimals;
}

uint32_t RangeDecimals(const CrystalRange& Range)
{
    ReadableText LowText, HighText;
    return ReadableRange(Range, LowText, HighText);
}

bool ReadablePpm(ExtendedReal X, ReadableText& Text)
{
    TextBuilder Out{Text, 0};
    Text[0] = '\0';
    const Leading Digits = LeadingOf(X);
    const int32_t First = Digits.first;
    if (IsZeroValue(X) || First <= -4) {
        Out.put("0.001");
        return false;
    }
    if (!IsFiniteValue(X) || First >= 15) {
        PutScientific(Out, X, 3);
        return true;
    }
    uint32_t Decimals = First >= 2 ? 0 : static_cast<uint32_t>(2 - First);
    Rounded Value;
    RoundAt(X, Digits, -static_cast<int32_t>(Decimals), Value);
    // A carry into a new first digit (0.9999 to 1.000) leaves a place too many.
    if (Decimals > 0 && static_cast<int32_t>(Value.count) > First + 1 + static_cast<int32_t>(Decimals)) {
        --Decimals;
        RoundAt(X, Digits, -static_cast<int32_t>(Decimals), Value);
    }
    PutFixed(Out, Value, Decimals);
    return true;
}

bool SimplestCrystal(const CrystalRange& Range, ReadableText& Text)
{
    Text[0] = '\0';
    if (Range.isEmpty || !IsPositiveValue(Range.low) || !IsFiniteValue(Range.high))
        return false;
    const int32_t Top = LeadingOf(Range.high).first + 1; // one place of room for the sum's carry
    int32_t Bottom = LowestPlace(Range.low);
    int32_t HighBottom = LowestPlace(Range.high);
    if (HighBottom < Bottom)
        Bottom = HighBottom;
    const int64_t Span = int64_t{Top} - Bottom + 1;
    if (Span <= 0 || Span > AlignedCapacity)
        return false;
    const uint32_t Length = static_cast<uint32_t>(Span);
    Align(Range.low, Top, Bottom, Low);
    Align(Range.high, Top, Bottom, High);

    // The fewest digits: the most low places k that a multiple of 10^k in
    // [Low, High] leaves as zeros. With f the first place where the ends
    // differ and z the last nonzero digit of Low, the kept prefix of length
    // n holds such a multiple exactly when n > f or n > z.
    uint32_t Differ = 0;
    while (Differ < Length && Low[Differ] == High[Differ])
        ++Differ;
    uint32_t LastNonzero = Length;
    for (uint32_t At = Length; At-- > 0;)
        if (Low[At] != '0') {
            LastNonzero = At;
            break;
        }
    uint32_t Smaller = Differ < LastNonzero ? Differ : LastNonzero;
    uint32_t Kept = Smaller + 1; // digits of the multiple's prefix
    uint32_t Dropped = Length - Kept;

    // The multiples' prefixes: from ceil(Low / 10^k) to floor(High / 10^k).
    // Low is reused for the first, High for the last.
    bool IsLowTailZero = LastNonzero < Kept;
    if (!IsLowTailZero)
        Increment(Low, Kept);
    char* Chosen = Low;
    if (Compare(Low, High, Kept) != 0) {
        // Several: the one nearest the middle, (Low + High) / 2 rounded to
        // the multiple (a tie to the lower one), kept within the two.
        Align(Range.low, Top, Bottom, Low);
        uint32_t Carry = 0;
        for (uint32_t At = Length; At-- > 0;) {
            uint32_t Each = static_cast<uint32_t>(Low[At] - '0') + static_cast<uint32_t>(High[At] - '0') + Carry;
            Doubled[At] = static_cast<char>('0' + Each % 10);
            Carry = Each / 10;
        }
        bool IsSumTailZero = true;
        for (uint32_t At = Kept; At < Length && IsSumTailZero; ++At)
            IsSumTailZero = Doubled[At] == '0';
        bool IsOdd = ((Doubled[Kept - 1] - '0') & 1) != 0;
        uint32_t Remainder = 0;
        for (uint32_t At = 0; At < Kept; ++At) {
            uint32_t Each = Remainder * 10 + static_cast<uint32_t>(Doubled[At] - '0');
            Doubled[At] = static_cast<char>('0' + Each / 2);
            Remainder = Each % 2;
        }
        if (IsOdd && !IsSumTailZero)
            Increment(Doubled, Kept);
        // Within [ceil(Low), floor(High)]: Low (the ceiling) is made again.
        Align(Range.low, Top, Bottom, Low);
        if (!IsLowTailZero)
            Increment(Low, Kept);
        Chosen = Doubled;
        if (Compare(Doubled, Low, Kept) < 0)
            Chosen = Low;
        if (Compare(Doubled, High, Kept) > 0)
            Chosen = High;
    }

    // Chosen[0..Kept) x 10^(Bottom + Dropped), as text.
    TextBuilder Out{Text, 0};
    uint32_t Start = 0;
    while (Start + 1 < Kept && Chosen[Start] == '0')
        ++Start;
    const uint32_t DigitCount = Kept - Start;
    const int32_t Exponent = Bottom + static_cast<int32_t>(Dropped); // place of the last digit
    const int32_t FirstDigitPlace = Exponent + static_cast<int32_t>(DigitCount) - 1;
    if (FirstDigitPlace > 20 || DigitCount + 2 > ReadableTextSize - 8) {
        PutWithExponent(Out, Chosen + Start, DigitCount, FirstDigitPlace);
        return true;
    }
    if (Exponent >= 0) {
        for (uint32_t At = 0; At < DigitCount; ++At)
            Out.put(Chosen[Start + At]);
        for (int32_t Zero = 0; Zero < Exponent; ++Zero)
            Out.put('0');
        return true;
    }
    // A point inside or before the digits.
    const uint32_t Decimals = static_cast<uint32_t>(-Exponent);
    if (DigitCount <= Decimals) {
        Out.put("0.");
        for (uint32_t Zero = DigitCount; Zero < Decimals; ++Zero)
            Out.put('0');
        for (uint32_t At = 0; At < DigitCount; ++At)
            Out.put(Chosen[Start + At]);
        return true;
    }
    for (uint32_t At = 0; At < DigitCount; ++At) {
        if (At == DigitCount - Decimals)
            Out.put('.');
        Out.put(Chosen[Start + At]);
    }
    return true;
}

void CrystalInWords(const ReadableText& Simplest, ReadableText& Words)
{
    TextBuilder Out{Words, 0};
    Words[0] = '\0';
    // The integer digits and the fraction.
    uint32_t IntegerCount = 0;
    bool HasExponent = false;
    for (const char* At = Simplest; *At != '\0'; ++At) {
        HasExponent = HasExponent || *At == 'E';
        if (*At == '.')
            break;
        ++IntegerCount;
    }
    if (HasExponent || IntegerCount > 12 || IntegerCount < 4) {
        Out.put(Simplest);
        Out.put(" Hz");
        return;
    }
    // 4 to 6 integer digits: kHz; 7 to 12: MHz.
    const uint32_t Shift = IntegerCount >= 7 ? 6 : 3;
    const uint32_t Point = IntegerCount - Shift;
    // Every digit after the new point, trailing zeros dropped.
    char Fraction[ReadableTextSize];
    uint32_t FractionCount = 0;
    for (uint32_t At = Point; Simplest[At] != '\0'; ++At)
        if (Simplest[At] != '.')
            Fraction[FractionCount++] = Simplest[At];
    while (FractionCount > 0 && Fraction[FractionCount - 1] == '0')
        --FractionCount;
    for (uint32_t At = 0; At < Point; ++At)
        Out.put(Simplest[At]);
    if (FractionCount > 0) {
        Out.put('.');
        for (uint32_t At = 0; At < FractionCount; ++At)
            Out.put(Fraction[At]);
    }
    Out.put(Shift == 6 ? " MHz" : " kHz");
}
