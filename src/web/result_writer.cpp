// The page's answer as one JSON object in the fixed PageResult buffer. A
// write that does not fit sets isFull and is dropped; EndResult then replaces
// the answer with {"overflow":true}, so the script never reads a cut object.
#include "web/web.h"

#include <initializer_list>

// The one answer under construction, shared by all writers below. BeginResult must come first and
// EndResult last, and a second answer overwrites the first.
PageResultRecord PageResult;

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Takes a piece whole or not at all. Once isFull is set, later pieces are dropped too, even ones
// that would fit. Comparing with the room left cannot wrap, since length never exceeds the
// capacity.
void PutBytes(const char* Bytes, uint32_t Count)
{
    if (PageResult.isFull || Count > PageResultCapacity - PageResult.length) {
        PageResult.isFull = true;
        return;
    }
    for (uint32_t Each = 0; Each < Count; ++Each)
        PageResult.bytes[PageResult.length++] = Bytes[Each];
}

uint32_t LengthOf(const char* Text)
{
    uint32_t Length = 0;
    while (Text[Length] != '\0')
        ++Length;
    return Length;
}

void PutLiteral(const char* Text) { PutBytes(Text, LengthOf(Text)); }

// The quoted text; the page's own texts hold no byte that needs escaping.
void PutQuoted(const char* Text)
{
    PutLiteral("\"");
    PutLiteral(Text);
    PutLiteral("\"");
}

// The separator before a value and its key, when there is one.
void PutKey(const char* Key)
{
    // Key is null for array elements and the outermost object. The flag is set for the next
    // sibling; BeginObject and BeginArray clear it again after their bracket, so {"a":1,"b":2}
    // gets just one comma.
    if (PageResult.needsComma)
        PutLiteral(",");
    if (Key != nullptr) {
        PutQuoted(Key);
        PutLiteral(":");
    }
    PageResult.needsComma = true;
}

// Key followed by Suffix, in a buffer of its own.
struct SuffixedKey {
    char text[48];
};
// The buffer starts zeroed and at most 47 characters are copied, so the result is always
// terminated; a longer name is cut without notice.
SuffixedKey WithSuffix(const char* Key, const char* Suffix)
{
    SuffixedKey Joined{};
    uint32_t Length = 0;
    for (const char* Part : {Key, Suffix})
        for (uint32_t Each = 0; Part[Each] != '\0' && Length + 1 < sizeof Joined.text; ++Each)
            Joined.text[Length++] = Part[Each];
    return Joined;
}

} // namespace

void BeginResult()
{
    PageResult.length = 0;
    PageResult.needsComma = false;
    PageResult.isFull = false;
    BeginObject(nullptr);
}

uint32_t EndResult()
{
    EndObject();
    // Tested after the closing brace, which may itself be the piece that does not fit. isFull must
    // be cleared before the replacement is written, or PutBytes would drop that as well.
    if (PageResult.isFull) {
        PageResult.length = 0;
        PageResult.isFull = false;
        PutLiteral("{\"overflow\":true}");
    }
    return PageResult.length;
}

void BeginObject(const char* Key)
{
    PutKey(Key);
    PutLiteral("{");
    PageResult.needsComma = false;
}

void EndObject()
{
    PutLiteral("}");
    // The closed object was itself a value of its parent, so whatever follows there needs a comma.
    PageResult.needsComma = true;
}

void BeginArray(const char* Key)
{
    PutKey(Key);
    PutLiteral("[");
    PageResult.needsComma = false;
}

void EndArray()
{
    PutLiteral("]");
    PageResult.needsComma = true;
}

void PutString(const char* Key, const char* Value)
{
    PutKey(Key);
    PutQuoted(Value);
}

void PutInteger(const char* Key, int64_t Value)
{
    PutKey(Key);
    char Digits[21];
    uint32_t Count = 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude,
    // 9223372036854775808, does not fit the signed type. Its 19 digits fit the buffer.
    uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    // Digits are filled in from the end: 120 puts '0' at index 20, '2' at 19 and '1' at 18, and
    // the last 3 characters are written. The body runs once even for zero, giving "0".
    do {
        Digits[sizeof Digits - 1 - Count++] = static_cast<char>('0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    if (Value < 0)
        PutLiteral("-");
    PutBytes(Digits + sizeof Digits - Count, Count);
}

void PutBoolean(const char* Key, bool Value)
{
    PutKey(Key);
    PutLiteral(Value ? "true" : "false");
}

void PutNull(const char* Key)
{
    PutKey(Key);
    PutLiteral("null");
}

// Writes two string members, the decimal text under Key and the hexadecimal form under Key with
// "_x80".
void PutExtended(const char* Key, ExtendedReal Value)
{
    char Decimal[DecimalTextSize];
    ExtendedToDecimal(Value, Decimal);
    PutString(Key, Decimal);
    char Hex[21];
    ExtendedToHex(Value, Hex);
    PutString(WithSuffix(Key, "_x80").text, Hex);
}

// Writes the same four keys whether or not the range is empty: "crystal" gives crystal_min,
// crystal_min_x80, crystal_max and crystal_max_x80, all null for an empty range.
void PutRange(const char* Key, const CrystalRange& Range)
{
    SuffixedKey Low = WithSuffix(Key, "_min");
    SuffixedKey High = WithSuffix(Key, "_max");
    if (Range.isEmpty) {
        for (const SuffixedKey& Name : {Low, High}) {
            PutNull(Name.text);
            PutNull(WithSuffix(Name.text, "_x80").text);
        }
        return;
    }
    PutExtended(Low.text, Range.low);
    PutExtended(High.text, Range.high);
}

void PutBlock(const char* Key, const TuningBlock& Block)
{
    char Hex[2 * TuningBlockSize + 1];
    // The block's bytes are read from index 1, hence the shift by one: 0xA5 in bytes[1] becomes
    // 'A' in Hex[0] and '5' in Hex[1].
    for (uint32_t Index = 1; Index <= TuningBlockSize; ++Index) {
        Hex[2 * (Index - 1)] = HexDigits[Block.bytes[Index] >> 4];
        Hex[2 * (Index - 1) + 1] = HexDigits[Block.bytes[Index] & 0xF];
    }
    Hex[2 * TuningBlockSize] = '\0';
    PutString(Key, Hex);
}
