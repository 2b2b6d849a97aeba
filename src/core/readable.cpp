// Readable values from the exact decimal expansion: each text is that
// expansion rounded once (RoundToPlace), at the place the text ends, ties to
// the even digit; the simplest crystal is read off the two ends' expansions
// place by place, so every comparison is exact.
#include "core/readable.h"

#include <cstring>

namespace {

bool IsZeroValue(const ExtendedReal& X) { return (X.signExponent & 0x7FFF) == 0 && X.significand == 0; }

// The low end's digits, kept while the high end's are expanded (an expansion
// may take the buffer the other lies in): the most digits of a value.
char LowDigits[11600];

// The digit of an expansion at Place (0 beyond its ends).
char DigitAt(const char* Digits, uint32_t Count, int32_t First, int32_t Place)
{
    const int64_t At = int64_t{First} - Place;
    return At >= 0 && At < Count ? Digits[At] : '0';
}

// The place of an expansion's last digit that is not 0.
int32_t LastPlace(const char* Digits, uint32_t Count, int32_t First)
{
    while (Count > 1 && Digits[Count - 1] == '0')
        --Count;
    return First - static_cast<int32_t>(Count) + 1;
}

} // namespace

uint32_t ReadableHz(const ExtendedReal& X, uint32_t Decimals, ReadableText& Text)
{
    if (!IsFiniteValue(X)) {
        std::strcpy(Text, (X.signExponent & 0x8000) != 0 ? "-Infinity" : "Infinity");
        return static_cast<uint32_t>(std::strlen(Text));
    }
    DecimalDigits Rounded;
    const DecimalLeading Leading = LeadingDigitsOf(X);
    if (Leading.first >= 15) {
        RoundToDigits(X, Leading, Decimals + 4, Rounded);
        return ExponentDecimalText(Rounded, Text, ReadableTextSize);
    }
    RoundToPlace(X, Leading, -static_cast<int32_t>(Decimals), Rounded);
    return PlainDecimalText(Rounded, Text, ReadableTextSize);
}

uint32_t ReadableRange(const CrystalRange& Range, ReadableText& LowText, ReadableText& HighText)
{
    for (uint32_t Decimals = HzDecimals; Decimals < 30; ++Decimals) {
        ReadableHz(Range.low, Decimals, LowText);
        ReadableHz(Range.high, Decimals, HighText);
        if (std::strcmp(LowText, HighText) != 0)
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

bool ReadablePpm(const ExtendedReal& X, ReadableText& Text)
{
    const DecimalLeading Leading = LeadingDigitsOf(X);
    if (IsZeroValue(X) || Leading.first <= -4) {
        std::strcpy(Text, "0.001");
        return false;
    }
    DecimalDigits Rounded;
    if (!IsFiniteValue(X) || Leading.first >= 15) {
        RoundToDigits(X, Leading, 3, Rounded);
        ExponentDecimalText(Rounded, Text, ReadableTextSize);
        return true;
    }
    // Three significant digits, or every integer digit.
    if (Leading.first >= 2)
        RoundToPlace(X, Leading, 0, Rounded);
    else
        RoundToDigits(X, Leading, 3, Rounded);
    PlainDecimalText(Rounded, Text, ReadableTextSize);
    return true;
}

bool SimplestCrystal(const CrystalRange& Range, DecimalDigits& Simplest)
{
    Simplest = {};
    if (Range.isEmpty || !IsPositiveValue(Range.low) || !IsFiniteValue(Range.high))
        return false;
    const char* Digits = nullptr;
    int32_t LowFirst = 0, HighFirst = 0;
    const uint32_t LowCount = ExactDecimalDigits(Range.low, Digits, LowFirst);
    if (LowCount > sizeof LowDigits)
        return false;
    std::memcpy(LowDigits, Digits, LowCount);
    const char* High = nullptr;
    const uint32_t HighCount = ExactDecimalDigits(Range.high, High, HighFirst);
    const int32_t LowLast = LastPlace(LowDigits, LowCount, LowFirst);
    const int32_t HighLast = LastPlace(High, HighCount, HighFirst);
    const int32_t Bottom = LowLast < HighLast ? LowLast : HighLast;

    // The fewest digits: the last place kept is the higher of the first place
    // where the ends differ and the low end's last digit that is not 0.
    int32_t Differ = HighFirst;
    while (Differ >= Bottom && DigitAt(LowDigits, LowCount, LowFirst, Differ) == DigitAt(High, HighCount, HighFirst, Differ))
        --Differ;
    const int32_t Last = Differ > LowLast ? Differ : LowLast;
    Simplest.first = HighFirst;
    Simplest.last = Last;
    Simplest.count = static_cast<uint32_t>(HighFirst - Last + 1);
    for (int32_t Place = HighFirst; Place >= Last && HighFirst - Place < int32_t{DecimalDigitsCapacity}; --Place)
        Simplest.digits[HighFirst - Place] = DigitAt(LowDigits, LowCount, LowFirst, Place);
    if (Last != Differ)
        return true; // the low end itself
    // The digit at Differ: from the low end's (raised when digits follow it)
    // to the high end's, the one nearest the middle, a tie to the lower. With
    // t = a + b - 1 and f the sum of the two ends' digits below Differ as a
    // fraction of one unit there, that is (t + f) / 2 rounded up. Whether f is
    // 0, at most 1 or above 1 is told by the first place down where the
    // digits do not sum to 9.
    const int32_t LowDigit = DigitAt(LowDigits, LowCount, LowFirst, Differ) - '0';
    const int32_t HighDigit = DigitAt(High, HighCount, HighFirst, Differ) - '0';
    const bool IsFractionZero = LowLast >= Differ && HighLast >= Differ;
    bool IsFractionAboveOne = false;
    for (int32_t Place = Differ - 1; Place >= Bottom; --Place) {
        const int32_t Sum = DigitAt(LowDigits, LowCount, LowFirst, Place) + DigitAt(High, HighCount, HighFirst, Place) - 2 * '0';
        if (Sum == 9)
            continue;
        IsFractionAboveOne = Sum >= 10 && !(Sum == 10 && LowLast >= Place && HighLast >= Place);
        break;
    }
    const int32_t Twice = LowDigit + HighDigit - 1;
    int32_t Chosen = Twice % 2 == 0 ? Twice / 2 + (IsFractionZero ? 0 : 1) : (Twice + 1) / 2 + (IsFractionAboveOne ? 1 : 0);
    const int32_t Lowest = LowDigit + (LowLast < Differ ? 1 : 0);
    Chosen = Chosen < Lowest ? Lowest : Chosen > HighDigit ? HighDigit : Chosen;
    if (HighFirst - Differ < int32_t{DecimalDigitsCapacity})
        Simplest.digits[HighFirst - Differ] = static_cast<char>('0' + Chosen);
    return true;
}

uint32_t SimplestText(const DecimalDigits& Simplest, ReadableText& Text)
{
    if (Simplest.first > 20 || Simplest.count + 2 > ReadableTextSize - 8)
        return ExponentDecimalText(Simplest, Text, ReadableTextSize);
    return PlainDecimalText(Simplest, Text, ReadableTextSize);
}

void CrystalInWords(const DecimalDigits& Simplest, ReadableText& Words)
{
    // 4 to 6 integer digits: kHz; 7 to 12: MHz.
    const int32_t IntegerCount = Simplest.first >= 0 ? Simplest.first + 1 : 1;
    const bool IsInHz = Simplest.first > 20 || Simplest.count + 2 > ReadableTextSize - 8 || IntegerCount > 12 ||
                        IntegerCount < 4;
    DecimalDigits Shifted = Simplest;
    const int32_t Shift = IsInHz ? 0 : IntegerCount >= 7 ? 6 : 3;
    Shifted.first -= Shift;
    Shifted.last -= Shift;
    const uint32_t Length = IsInHz ? SimplestText(Simplest, Words) : PlainDecimalText(Shifted, Words, ReadableTextSize);
    std::strncat(Words, Shift == 6 ? " MHz" : Shift == 3 ? " kHz" : " Hz", ReadableTextSize - 1 - Length);
}

namespace {

// Rounded, its trailing zeros dropped, in the unit that leaves one to three
// digits before the point.
void DigitsInWords(DecimalDigits Rounded, ReadableText& Words)
{
    while (Rounded.count > 1 && Rounded.digits[Rounded.count - 1] == '0') {
        --Rounded.count;
        ++Rounded.last;
    }
    const int32_t First = Rounded.first;
    const bool IsInUnit = First >= 0 && First < 12;
    const int32_t Shift = IsInUnit ? First / 3 * 3 : 0;
    const char* Unit = Shift == 9 ? " GHz" : Shift == 6 ? " MHz" : Shift == 3 ? " kHz" : " Hz";
    uint32_t Length = 0;
    if (IsInUnit) {
        Rounded.first -= Shift;
        Rounded.last -= Shift;
        // Plain text ends at place 0 at the latest.
        while (Rounded.last > 0 && Rounded.count < DecimalDigitsCapacity) {
            Rounded.digits[Rounded.count++] = '0';
            --Rounded.last;
        }
        Length = PlainDecimalText(Rounded, Words, ReadableTextSize);
    } else {
        Length = ExponentDecimalText(Rounded, Words, ReadableTextSize);
    }
    std::strncat(Words, Unit, ReadableTextSize - 1 - Length);
}

} // namespace

void RangeInWords(const CrystalRange& Range, ReadableText& LowWords, ReadableText& HighWords)
{
    for (uint32_t Digits = 3;; ++Digits) {
        DecimalDigits Low, High;
        RoundToDigits(Range.low, LeadingDigitsOf(Range.low), Digits, Low);
        RoundToDigits(Range.high, LeadingDigitsOf(Range.high), Digits, High);
        DigitsInWords(Low, LowWords);
        DigitsInWords(High, HighWords);
        if (std::strcmp(LowWords, HighWords) != 0 || Digits >= DecimalTextDigits)
            return;
    }
}
