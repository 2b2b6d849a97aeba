// The writer's pieces over a sink: the buffer is handed over (or closed to
// further bytes) when full, so every piece writes byte by byte into it.
#include "core/text_sink.h"

#include <cstring>

#include "core/decimal_text.h"
#include "runtime/hex_digit.h"

namespace {

// The length of the valid UTF-8 sequence at Text (1 to 4), or 0 when the
// byte there starts none: no overlong forms, no surrogates, nothing above
// U+10FFFF.
uint32_t Utf8Length(const uint8_t* Text)
{
    uint8_t Lead = Text[0];
    if (Lead < 0x80)
        return 1;
    uint32_t Count = 0;
    // These bounds apply to the second byte only; a few lead bytes narrow them, the later bytes
    // take the full 80 to BF.
    uint8_t Low = 0x80, High = 0xBF;
    // C0 and C1 are left out: they could only start overlong forms of ASCII.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Count = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Count = 3;
        // E0 with a second byte below A0 would be an overlong form of a value below U+0800.
        if (Lead == 0xE0)
            Low = 0xA0;
        // ED A0 and up would encode the surrogates from U+D800.
        if (Lead == 0xED)
            High = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Count = 4;
        // F0 with a second byte below 90 would be an overlong form of a value below U+10000.
        if (Lead == 0xF0)
            Low = 0x90;
        // F4 90 would already be U+110000.
        if (Lead == 0xF4)
            High = 0x8F;
    } else {
        return 0;
    }
    // The bytes are checked in order and a terminating 0 fails the check, so a sequence cut off by
    // the end of the text is never read past it.
    if (Text[1] < Low || Text[1] > High)
        return 0;
    for (uint32_t At = 2; At < Count; ++At)
        if (Text[At] < 0x80 || Text[At] > 0xBF)
            return 0;
    return Count;
}

} // namespace

void PutBytes(TextSink& Out, const uint8_t* Bytes, uint32_t Length)
{
    // As much as the buffer has room for at a time; a full buffer is handed
    // over only when a byte is left to write.
    while (Length > 0) {
        if (Out.length == Out.capacity) {
            // A sink without handOver keeps what fitted and drops the rest.
            if (Out.handOver == nullptr) {
                Out.isOverflowed = true;
                return;
            }
            // handOver must leave length below capacity; otherwise there is no room to copy into
            // and the loop would not advance.
            Out.handOver(Out);
        }
        uint32_t Room = Out.capacity - Out.length;
        uint32_t Count = Length < Room ? Length : Room;
        std::memcpy(Out.bytes + Out.length, Bytes, Count);
        Out.length += Count;
        Bytes += Count;
        Length -= Count;
    }
}

void Put(TextSink& Out, const char* Text)
{
    PutBytes(Out, reinterpret_cast<const uint8_t*>(Text), static_cast<uint32_t>(std::strlen(Text)));
}

void IntegerText(int64_t Value, char (&Text)[IntegerTextSize])
{
    char Reversed[IntegerTextSize];
    uint32_t Count = 0;
    // Negating in unsigned arithmetic also holds for the lowest int64_t, whose magnitude
    // 9223372036854775808 does not fit the signed type.
    uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    // Runs at least once, so 0 gives "0". Digits come out last first: -205 is stored as "502",
    // then turned round behind the sign.
    do {
        Reversed[Count++] = static_cast<char>('0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    uint32_t At = 0;
    if (Value < 0)
        Text[At++] = '-';
    while (Count > 0)
        Text[At++] = Reversed[--Count];
    Text[At] = '\0';
}

void PutInteger(TextSink& Out, int64_t Value)
{
    char Text[IntegerTextSize];
    IntegerText(Value, Text);
    Put(Out, Text);
}

void PutPadded(TextSink& Out, const char* Text, uint32_t Width)
{
    static constexpr char Blanks[] = "                                ";
    constexpr uint32_t BlankCount = sizeof Blanks - 1;
    const uint32_t Bytes = static_cast<uint32_t>(std::strlen(Text));
    PutBytes(Out, reinterpret_cast<const uint8_t*>(Text), Bytes);
    // The columns it takes: its characters, every byte but a UTF-8 continuation.
    uint32_t Length = 0;
    for (uint32_t At = 0; At < Bytes; ++At)
        Length += (static_cast<uint8_t>(Text[At]) & 0xC0) != 0x80 ? 1 : 0;
    while (Length < Width) {
        uint32_t Count = Width - Length < BlankCount ? Width - Length : BlankCount;
        PutBytes(Out, reinterpret_cast<const uint8_t*>(Blanks), Count);
        Length += Count;
    }
}

void PutDecimal(TextSink& Out, const ExtendedReal& Value)
{
    char Text[DecimalTextSize];
    ExtendedToDecimal(Value, Text);
    Put(Out, Text);
}

void PutX80(TextSink& Out, const ExtendedReal& Value)
{
    char Hex[21];
    ExtendedToHex(Value, Hex);
    Put(Out, Hex);
}

void PutHex32(TextSink& Out, uint32_t Value)
{
    const uint8_t Bytes[4] = {static_cast<uint8_t>(Value >> 24), static_cast<uint8_t>(Value >> 16),
                              static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)};
    PutHexBytes(Out, Bytes, 4, false);
}

void PutHexBytes(TextSink& Out, const uint8_t* Bytes, uint32_t Count, bool Spaced)
{
    // Up to 32 bytes' text at a time.
    uint8_t Text[96];
    uint32_t Length = 0;
    for (uint32_t At = 0; At < Count; ++At) {
        Text[Length++] = static_cast<uint8_t>(HexDigits[Bytes[At] >> 4]);
        Text[Length++] = static_cast<uint8_t>(HexDigits[Bytes[At] & 0xF]);
        if (Spaced && At + 1 < Count)
            Text[Length++] = ' ';
        // A further byte may need three places, so the text goes out once fewer are left: after 32
        // bytes when spaced, after 47 when not.
        if (Length + 3 > sizeof Text) {
            PutBytes(Out, Text, Length);
            Length = 0;
        }
    }
    PutBytes(Out, Text, Length);
}

void PutJsonString(TextSink& Out, const char* Text)
{
    Put(Out, "\"");
    const uint8_t* At = reinterpret_cast<const uint8_t*>(Text);
    while (*At != 0) {
        uint8_t Byte = *At;
        if (Byte == '"' || Byte == '\\') {
            char Escaped[3] = {'\\', static_cast<char>(Byte), '\0'};
            Put(Out, Escaped);
            ++At;
        } else if (Byte < 0x20 || Byte == 0x7F) {
            char Escaped[7] = {'\\', 'u', '0', '0', HexDigits[Byte >> 4], HexDigits[Byte & 0xF], '\0'};
            Put(Out, Escaped);
            ++At;
        } else if (uint32_t Length = Utf8Length(At); Length != 0) {
            PutBytes(Out, At, Length);
            At += Length;
        } else {
            Put(Out, "\xEF\xBF\xBD"); // U+FFFD REPLACEMENT CHARACTER
            // Only one byte is skipped, so valid text right after a bad byte survives: FF 41 gives
            // the replacement character and then "A".
            ++At;
        }
    }
    Put(Out, "\"");
}

void PutNameText(TextSink& Out, const char* Text)
{
    const uint8_t* At = reinterpret_cast<const uint8_t*>(Text);
    while (*At != 0) {
        uint8_t Byte = *At;
        // Control bytes get length 0, which sends them to the escape below along with bytes that
        // are not valid UTF-8.
        uint32_t Length = Byte >= 0x20 && Byte != 0x7F ? Utf8Length(At) : 0;
        // C1 controls (U+0080..U+009F) are terminal sequences too.
        if (Length == 2 && At[0] == 0xC2 && At[1] < 0xA0)
            Length = 0;
        if (Length != 0) {
            PutBytes(Out, At, Length);
            At += Length;
        } else {
            // Escapes one byte at a time. For C2 85 this writes \xC2; the 85 left over starts no
            // sequence and follows as \x85.
            char Escaped[5] = {'\\', 'x', HexDigits[Byte >> 4], HexDigits[Byte & 0xF], '\0'};
            if (Byte == '\n' || Byte == '\r' || Byte == '\t') {
                Escaped[1] = Byte == '\n' ? 'n' : Byte == '\r' ? 'r' : 't';
                // Ends the text after the letter, cutting off the second hexadecimal digit.
                Escaped[2] = '\0';
            }
            Put(Out, Escaped);
            ++At;
        }
    }
}
