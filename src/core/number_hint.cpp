// Why a typed number is not one, where a person can be told, and the number
// meant: a decimal comma (how Polish users write 125,5), digits in groups
// (125 000 000, 125.000.000), a unit after the number (125 MHz). A text is
// mended in that order (its unit taken off, its separators or its comma
// put right) and hinted at only when the mended text reads as one number.
#include "core/request.h"

#include <cstring>

#include "core/decimal_text.h"
#include "core/text_sink.h"
#include "runtime/hex_digit.h"

namespace {

bool IsBlank(uint8_t Byte) { return Byte <= 0x20; }
bool IsDigit(uint8_t Byte) { return Byte >= '0' && Byte <= '9'; }
uint8_t Lower(uint8_t Byte) { return Byte >= 'A' && Byte <= 'Z' ? static_cast<uint8_t>(Byte + 32) : Byte; }

// A span of bytes [start, end) of a text.
struct Span {
    const uint8_t* bytes;
    uint32_t start;
    uint32_t end;
};

Span Trimmed(const uint8_t* Bytes, uint32_t Length)
{
    Span Text{Bytes, 0, Length};
    while (Text.start < Text.end && IsBlank(Bytes[Text.start]))
        ++Text.start;
    while (Text.end > Text.start && IsBlank(Bytes[Text.end - 1]))
        --Text.end;
    return Text;
}

bool IsNumber(const uint8_t* Bytes, uint32_t Length)
{
    ExtendedReal Value{};
    return Length > 0 && ReadNumberOperand(Bytes, Length, Value) == FieldStatus::Ok;
}

// The units of hertz a number may be followed by, and the power of ten each
// moves the point by.
struct Unit {
    const char* name;
    int32_t shift;
};
constexpr Unit Units[] = {{"hz", 0}, {"khz", 3}, {"mhz", 6}, {"ghz", 9}};

// The unit Bytes[Start, End) names in any case, or nullptr.
const Unit* UnitNamed(const uint8_t* Bytes, uint32_t Start, uint32_t End)
{
    for (const Unit& Each : Units) {
        uint32_t Count = 0;
        while (Each.name[Count] != '\0')
            ++Count;
        if (End - Start != Count)
            continue;
        bool IsSame = true;
        for (uint32_t At = 0; At < Count; ++At)
            IsSame = IsSame && Lower(Bytes[Start + At]) == static_cast<uint8_t>(Each.name[At]);
        if (IsSame)
            return &Each;
    }
    return nullptr;
}

// A separator between groups of digits, and its length in bytes: a blank, a
// point, a comma, an apostrophe, an underscore, or (in UTF-8) a no-break
// space, a narrow no-break space or a thin space. 0: none at At.
uint32_t SeparatorAt(const uint8_t* Bytes, uint32_t At, uint32_t End)
{
    const uint8_t Byte = Bytes[At];
    if (Byte == ' ' || Byte == '.' || Byte == ',' || Byte == '\'' || Byte == '_')
        return 1;
    if (Byte == 0xC2 && At + 1 < End && Bytes[At + 1] == 0xA0)
        return 2;
    if (Byte == 0xE2 && At + 2 < End && Bytes[At + 1] == 0x80 && (Bytes[At + 2] == 0xAF || Bytes[At + 2] == 0x89))
        return 3;
    return 0;
}

// A number text being mended, at most HintTextSize - 1 bytes.
struct Mended {
    char text[HintTextSize];
    uint32_t length;
    bool isFull;
};

void Append(Mended& Out, const uint8_t* Bytes, uint32_t Count)
{
    for (uint32_t At = 0; At < Count; ++At) {
        if (Out.length + 1 >= HintTextSize) {
            Out.isFull = true;
            return;
        }
        Out.text[Out.length++] = static_cast<char>(Bytes[At]);
    }
    Out.text[Out.length] = '\0';
}

void Append(Mended& Out, char Letter)
{
    const uint8_t Byte = static_cast<uint8_t>(Letter);
    Append(Out, &Byte, 1);
}

// The number of Text mended: as typed when it reads; else its one comma as
// the point (DecimalComma); else its digits in groups of three after the
// first (one to three digits), the groups separated alike, with at most a
// last separator of another kind, a point or a comma, before the decimals
// (Separators). An exponent after the digits is kept as typed. False when
// none of these reads as one number.
bool MendNumber(const Span& Text, Mended& Out, FieldHint& Hint)
{
    Out = {};
    Hint = FieldHint::None;
    const uint8_t* Bytes = Text.bytes;
    Append(Out, Bytes + Text.start, Text.end - Text.start);
    if (!Out.isFull && IsNumber(reinterpret_cast<const uint8_t*>(Out.text), Out.length))
        return true;

    // The sign, then the digits and separators up to an exponent or the end.
    uint32_t At = Text.start;
    Out = {};
    if (At < Text.end && (Bytes[At] == '+' || Bytes[At] == '-'))
        Append(Out, Bytes[At++] == '-' ? '-' : '+');
    uint32_t Groups[32];
    uint32_t Separators[32]; // each separator's first byte, after group N
    uint32_t SeparatorLengths[32];
    uint32_t GroupCount = 0, Digits = 0;
    const uint32_t First = At;
    while (At < Text.end && GroupCount < 32) {
        if (IsDigit(Bytes[At])) {
            ++Digits;
            ++At;
            continue;
        }
        const uint32_t Length = SeparatorAt(Bytes, At, Text.end);
        if (Length == 0)
            break;
        Groups[GroupCount] = Digits;
        Separators[GroupCount] = At;
        SeparatorLengths[GroupCount] = Length;
        ++GroupCount;
        Digits = 0;
        At += Length;
    }
    if (GroupCount == 0 || GroupCount == 32)
        return false;
    const uint32_t LastDigits = Digits;
    const uint32_t Exponent = At; // the rest, kept as typed
    auto SameSeparator = [&](uint32_t A, uint32_t B) {
        if (SeparatorLengths[A] != SeparatorLengths[B])
            return false;
        for (uint32_t Each = 0; Each < SeparatorLengths[A]; ++Each)
            if (Bytes[Separators[A] + Each] != Bytes[Separators[B] + Each])
                return false;
        return true;
    };
    auto DigitsOf = [&](uint32_t From, uint32_t To) {
        for (uint32_t Each = From; Each < To; ++Each)
            if (IsDigit(Bytes[Each]))
                Append(Out, Bytes + Each, 1);
    };

    if (GroupCount == 1 && Bytes[Separators[0]] == ',') {
        // One comma: the decimal point.
        DigitsOf(First, Separators[0]);
        Append(Out, '.');
        DigitsOf(Separators[0] + 1, Exponent);
        Hint = FieldHint::DecimalComma;
    } else {
        // Groups: the decimals after a last separator that differs from the
        // others (or after the only one, a point, when digits follow in a
        // group of other than three).
        uint32_t GroupSeparators = GroupCount;
        const uint8_t Last = Bytes[Separators[GroupCount - 1]];
        const bool IsLastDecimal = (Last == '.' || Last == ',') && GroupCount >= 2 && !SameSeparator(GroupCount - 1, 0);
        if (IsLastDecimal)
            --GroupSeparators;
        for (uint32_t Each = 1; Each < GroupSeparators; ++Each)
            if (!SameSeparator(Each, 0))
                return false;
        if (Groups[0] < 1 || Groups[0] > 3)
            return false;
        for (uint32_t Each = 1; Each < GroupSeparators; ++Each)
            if (Groups[Each] != 3)
                return false;
        if ((IsLastDecimal ? Groups[GroupSeparators] : LastDigits) != 3)
            return false;
        DigitsOf(First, IsLastDecimal ? Separators[GroupCount - 1] : Exponent);
        if (IsLastDecimal) {
            Append(Out, '.');
            DigitsOf(Separators[GroupCount - 1] + 1, Exponent);
        }
        Hint = FieldHint::Separators;
    }
    Append(Out, Bytes + Exponent, Text.end - Exponent);
    return !Out.isFull && IsNumber(reinterpret_cast<const uint8_t*>(Out.text), Out.length);
}

// A text's number and its unit: the unit's power of ten, the span before it.
struct UnitAfter {
    const Unit* unit;
    Span number;
};

// The unit that ends Text, after the number (blanks between allowed).
UnitAfter UnitEnding(const Span& Text)
{
    UnitAfter Found{nullptr, Text};
    uint32_t Start = Text.end;
    while (Start > Text.start && !IsBlank(Text.bytes[Start - 1]) && !IsDigit(Text.bytes[Start - 1]) &&
           Text.bytes[Start - 1] != '.')
        --Start;
    const Unit* Named = UnitNamed(Text.bytes, Start, Text.end);
    uint32_t NumberEnd = Start;
    while (NumberEnd > Text.start && IsBlank(Text.bytes[NumberEnd - 1]))
        --NumberEnd;
    if (Named != nullptr && NumberEnd > Text.start) {
        Found.unit = Named;
        Found.number = Span{Text.bytes, Text.start, NumberEnd};
    }
    return Found;
}

// ---- The number meant, as text ---------------------------------------------------

// A number of the grammar (Text, Length bytes) moved by Shift places as a
// decimal: its digits without leading or trailing zeros, the place of the
// first. Power receives its exponent as written (0 for none); Mantissa the
// bytes before it. False when its digits do not fit.
bool ShiftedDigits(const char* Text, uint32_t Length, int32_t Shift, DecimalDigits& Value, int64_t& Power,
                   uint32_t& Mantissa)
{
    Value = {};
    uint32_t At = 0;
    if (At < Length && (Text[At] == '+' || Text[At] == '-'))
        Value.isNegative = Text[At++] == '-';
    int64_t Point = 0; // the digits kept before the point
    bool IsAfterPoint = false;
    for (; At < Length && (IsDigit(static_cast<uint8_t>(Text[At])) || Text[At] == '.'); ++At) {
        if (Text[At] == '.') {
            IsAfterPoint = true;
        } else if (Value.count > 0 || Text[At] != '0') {
            if (Value.count == DecimalDigitsCapacity)
                return false;
            Value.digits[Value.count++] = Text[At];
            Point += IsAfterPoint ? 0 : 1;
        } else if (IsAfterPoint) {
            --Point; // a leading zero after the point
        }
    }
    Mantissa = At;
    Power = 0;
    if (At < Length) {
        // E or e, a sign, decimal digits or "$" and hexadecimal ones (32 bits,
        // two's complement).
        const bool IsNegative = Text[++At] == '-';
        At += Text[At] == '-' || Text[At] == '+' ? 1 : 0;
        const bool IsHex = Text[At] == '$';
        uint32_t Bits = 0;
        for (At += IsHex ? 1 : 0; At < Length; ++At) {
            const int32_t Digit = HexDigitValue(static_cast<uint8_t>(Text[At]));
            Bits = Bits * 16 + static_cast<uint32_t>(Digit);
            Power = Power < 100000 ? Power * 10 + Digit : Power; // beyond, too far to show anyway
        }
        Power = IsHex ? int64_t{static_cast<int32_t>(Bits)} : IsNegative ? -Power : Power;
    }
    while (Value.count > 1 && Value.digits[Value.count - 1] == '0')
        --Value.count;
    if (Value.count == 0) {
        Value.count = 1;
        Value.digits[0] = '0';
        Value.isNegative = false;
        Point = 1;
    }
    const int64_t First = Point - 1 + Power + Shift;
    if (First < -int64_t{HintTextSize / 2} || First > int64_t{HintTextSize / 2})
        return false;
    Value.first = static_cast<int32_t>(First);
    Value.last = Value.first - static_cast<int32_t>(Value.count) + 1;
    return true;
}

// The number of Mended text moved by Shift places, plain and, when Shift is
// not 0 and IsWithExponent, as written with the exponent that moves it
// ("125" and 6: "125e6"; "1.25E2" and 6: "1.25e8").
void ShiftedTexts(const Mended& Number, int32_t Shift, bool IsWithExponent, HintTexts& Texts)
{
    DecimalDigits Value;
    int64_t Power = 0;
    uint32_t Mantissa = 0;
    if (!ShiftedDigits(Number.text, Number.length, Shift, Value, Power, Mantissa))
        return;
    PlainDecimalText(Value, Texts.suggested, HintTextSize);
    if (!IsWithExponent || Shift == 0)
        return;
    Mended Out{};
    Append(Out, reinterpret_cast<const uint8_t*>(Number.text), Mantissa);
    Append(Out, 'e');
    char Digits[IntegerTextSize];
    IntegerText(Power + Shift, Digits);
    Append(Out, reinterpret_cast<const uint8_t*>(Digits), static_cast<uint32_t>(std::strlen(Digits)));
    if (!Out.isFull)
        std::memcpy(Texts.alternative, Out.text, Out.length + 1);
}

} // namespace

FieldHint HintForMalformed(const uint8_t* Bytes, uint32_t Length)
{
    const Span Text = Trimmed(Bytes, Length);
    if (Text.start == Text.end)
        return FieldHint::None;
    Mended Number;
    FieldHint Hint = FieldHint::None;
    const UnitAfter Found = UnitEnding(Text);
    if (Found.unit != nullptr)
        return MendNumber(Found.number, Number, Hint) ? FieldHint::Unit : FieldHint::None;
    return MendNumber(Text, Number, Hint) ? Hint : FieldHint::None;
}

FieldHint HintForUnitApart(const TypedText& Number, const TypedText& Following)
{
    if (Number.bytes == nullptr || Following.bytes == nullptr || Number.isCut || Following.isCut)
        return FieldHint::None;
    const Span Word = Trimmed(Following.bytes, Following.length);
    const Unit* Named = UnitNamed(Word.bytes, Word.start, Word.end);
    ExtendedReal Value{};
    if (Named == nullptr || Named->shift == 0 ||
        ReadNumberOperand(Number.bytes, Number.length, Value) != FieldStatus::Ok)
        return FieldHint::None;
    return FieldHint::Unit;
}

void HintSuggestions(const TypedText& Typed, const TypedText& Following, FieldHint Hint, HintTexts& Texts)
{
    Texts = {};
    if (Typed.bytes == nullptr || Typed.isCut || Hint == FieldHint::None || Hint == FieldHint::Crosswise)
        return;
    Span Text = Trimmed(Typed.bytes, Typed.length);
    int32_t Shift = 0;
    if (Hint == FieldHint::Megahertz || Hint == FieldHint::Kilohertz) {
        Shift = Hint == FieldHint::Megahertz ? 6 : 3;
    } else if (Hint == FieldHint::Unit) {
        // The unit after the number, or the word given apart.
        const Span Word = Following.bytes != nullptr ? Trimmed(Following.bytes, Following.length) : Span{};
        const Unit* Named = Word.bytes != nullptr ? UnitNamed(Word.bytes, Word.start, Word.end) : nullptr;
        if (Named == nullptr) {
            const UnitAfter Found = UnitEnding(Text);
            if (Found.unit == nullptr)
                return;
            Named = Found.unit;
            Text = Found.number;
        }
        Shift = Named->shift;
    }
    Mended Number;
    FieldHint Mend = FieldHint::None;
    if (!MendNumber(Text, Number, Mend))
        return;
    if (Hint == FieldHint::DecimalComma || Hint == FieldHint::Separators) {
        for (uint32_t At = 0; At <= Number.length; ++At)
            Texts.suggested[At] = Number.text[At];
        return;
    }
    ShiftedTexts(Number, Shift, Hint == FieldHint::Unit, Texts);
}
