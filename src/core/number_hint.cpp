// Why a typed number is not one, where a person can be told, and the number
// meant: a decimal comma (how Polish users write 125,5), digits in groups
// (125 000 000, 125.000.000), a unit after the number (125 MHz). A text is
// mended in that order (its unit taken off, its separators or its comma
// put right) and hinted at only when the mended text reads as one number.
#include "core/request.h"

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

// A number of the grammar taken apart: its sign, its digits (the point left
// out) and the place of the point among them, counted with the exponent.
struct NumberParts {
    bool isNegative;
    char digits[HintTextSize];
    uint32_t count;
    int64_t point; // the digits before the point
};

bool PartsOf(const char* Text, uint32_t Length, NumberParts& Parts)
{
    Parts = {};
    uint32_t At = 0;
    if (At < Length && (Text[At] == '+' || Text[At] == '-'))
        Parts.isNegative = Text[At++] == '-';
    bool IsAfterPoint = false;
    for (; At < Length && (IsDigit(static_cast<uint8_t>(Text[At])) || Text[At] == '.'); ++At) {
        if (Text[At] == '.') {
            IsAfterPoint = true;
            continue;
        }
        if (Parts.count + 1 >= HintTextSize)
            return false;
        Parts.digits[Parts.count++] = Text[At];
        Parts.point += IsAfterPoint ? 0 : 1;
    }
    if (At < Length && (Text[At] == 'e' || Text[At] == 'E')) {
        ++At;
        bool IsNegative = false;
        if (At < Length && (Text[At] == '+' || Text[At] == '-'))
            IsNegative = Text[At++] == '-';
        int64_t Exponent = 0;
        if (At < Length && Text[At] == '$') {
            // Hexadecimal digits, 32 bits two's complement.
            uint32_t Bits = 0;
            for (++At; At < Length; ++At) {
                const char Letter = static_cast<char>(Lower(static_cast<uint8_t>(Text[At])));
                Bits = Bits * 16 + static_cast<uint32_t>(Letter <= '9' ? Letter - '0' : Letter - 'a' + 10);
            }
            Exponent = static_cast<int32_t>(Bits);
        } else {
            for (; At < Length && Exponent < 100000; ++At)
                Exponent = Exponent * 10 + (Text[At] - '0');
        }
        Parts.point += IsNegative ? -Exponent : Exponent;
    }
    return true;
}

// Parts with the point moved by Shift, as plain decimal digits: no leading
// zero before the point but one, no trailing zero after it, no point after
// the last digit. False when that does not fit HintTextSize.
bool PlainText(NumberParts Parts, int64_t Shift, char (&Text)[HintTextSize])
{
    Text[0] = '\0';
    int64_t Point = Parts.point + Shift;
    uint32_t Start = 0, End = Parts.count;
    while (Start < End && Parts.digits[Start] == '0')
        ++Start, --Point;
    while (End > Start && Parts.digits[End - 1] == '0')
        --End;
    Mended Out{};
    if (Start == End) {
        Append(Out, '0');
    } else {
        if (Point < -int64_t{HintTextSize} || Point > int64_t{HintTextSize})
            return false;
        if (Parts.isNegative)
            Append(Out, '-');
        if (Point <= 0) {
            Append(Out, '0');
            Append(Out, '.');
            for (int64_t Zero = Point; Zero < 0; ++Zero)
                Append(Out, '0');
        }
        for (uint32_t At = Start; At < End; ++At) {
            if (Point > 0 && int64_t{At - Start} == Point)
                Append(Out, '.');
            Append(Out, Parts.digits[At]);
        }
        for (int64_t Zero = End - Start; Zero < Point; ++Zero)
            Append(Out, '0');
    }
    if (Out.isFull)
        return false;
    for (uint32_t At = 0; At <= Out.length; ++At)
        Text[At] = Out.text[At];
    return true;
}

// The mantissa of Number as written (its exponent left off) and the exponent
// that moves its point by Shift: "125" and 6 give "125e6", "1.25E2" "1.25e8".
void ExponentText(const char* Number, uint32_t Length, const NumberParts& Parts, int64_t Shift,
                  char (&Text)[HintTextSize])
{
    Mended Out{};
    uint32_t Mantissa = 0;
    while (Mantissa < Length && Number[Mantissa] != 'e' && Number[Mantissa] != 'E')
        ++Mantissa;
    Append(Out, reinterpret_cast<const uint8_t*>(Number), Mantissa);
    int64_t Before = 0; // the digits before the point as written
    for (uint32_t At = 0; At < Mantissa && Number[At] != '.'; ++At)
        Before += IsDigit(static_cast<uint8_t>(Number[At])) ? 1 : 0;
    int64_t Exponent = Parts.point - Before + Shift;
    Append(Out, 'e');
    if (Exponent < 0)
        Append(Out, '-');
    char Digits[24];
    uint32_t Count = 0;
    for (uint64_t Rest = static_cast<uint64_t>(Exponent < 0 ? -Exponent : Exponent); Count == 0 || Rest != 0; Rest /= 10)
        Digits[Count++] = static_cast<char>('0' + Rest % 10);
    while (Count > 0)
        Append(Out, Digits[--Count]);
    Text[0] = '\0';
    if (Out.isFull)
        return;
    for (uint32_t At = 0; At <= Out.length; ++At)
        Text[At] = Out.text[At];
}

// The number of Mended text moved by Shift places, plain and, when Shift is
// not 0, with an exponent.
void ShiftedTexts(const Mended& Number, int32_t Shift, bool IsWithExponent, HintTexts& Texts)
{
    NumberParts Parts;
    if (!PartsOf(Number.text, Number.length, Parts) || !PlainText(Parts, Shift, Texts.suggested))
        return;
    if (IsWithExponent && Shift != 0)
        ExponentText(Number.text, Number.length, Parts, Shift, Texts.alternative);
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
    if (Typed.bytes == nullptr || Typed.isCut || Hint == FieldHint::None)
        return;
    Span Text = Trimmed(Typed.bytes, Typed.length);
    int32_t Shift = 0;
    if (Hint == FieldHint::Megahertz) {
        Shift = 6;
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
