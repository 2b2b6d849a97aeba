// The reading side of a text stream: refills of at most 128 bytes, the number
// reader, the text reader and the line discard, with CR as the line end and
// 0x1A as the end mark that no operation takes.
#include "runtime/failure.h"
#include "runtime/text_stream.h"

namespace {

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t EndMark = 0x1A;
constexpr uint32_t TokenSize = 64;

// Returns false when the operation may not read: a pending failure, or a
// stream that is not reading (104).
bool MayRead(TextStream& Stream)
{
    if (PendingIoError != 0)
        return false;
    if (Stream.mode != StreamMode::Reading) {
        PendingIoError = 104;
        return false;
    }
    return true;
}

// Makes a byte available at position; false at end of input or after a
// failed read (which empties the buffer and records its code).
bool Available(TextStream& Stream)
{
    if (Stream.position < Stream.end)
        return true;
    uint32_t Done = 0;
    OsError Error = Os.read(Stream.handle, Stream.buffer, TextStreamBufferSize, Done);
    Stream.position = 0;
    if (Error != 0) {
        Stream.end = 0;
        PendingIoError = Error;
        return false;
    }
    Stream.end = static_cast<uint16_t>(Done > TextStreamBufferSize ? TextStreamBufferSize : Done);
    return Stream.end > 0;
}

bool IsBlank(uint8_t Byte) { return Byte <= 0x20 && Byte != EndMark; }

} // namespace

ExtendedReal ReadNumber(TextStream& Stream)
{
    ExtendedReal Zero{};
    if (!MayRead(Stream))
        return Zero;
    while (Available(Stream) && IsBlank(Stream.buffer[Stream.position]))
        ++Stream.position;
    uint8_t Token[TokenSize];
    uint32_t Length = 0;
    while (Length < TokenSize && Available(Stream) && Stream.buffer[Stream.position] > 0x20)
        Token[Length++] = Stream.buffer[Stream.position++];
    if (Length == 0)
        return Zero;
    ExtendedReal Value{};
    uint32_t Leftover = 0;
    if (!DecimalToExtended(Token, Length, Value, Leftover) || Leftover != 0) {
        PendingIoError = 106;
        return Zero;
    }
    return Value;
}

void ReadText(TextStream& Stream, Text& Target, uint8_t MaxLength)
{
    Target.length = 0;
    if (!MayRead(Stream))
        return;
    while (Target.length < MaxLength && Available(Stream)) {
        uint8_t Byte = Stream.buffer[Stream.position];
        if (Byte == CarriageReturn || Byte == EndMark)
            break;
        Target.bytes[Target.length++] = Byte;
        ++Stream.position;
    }
}

void SkipLine(TextStream& Stream)
{
    if (!MayRead(Stream))
        return;
    while (Available(Stream)) {
        uint8_t Byte = Stream.buffer[Stream.position];
        if (Byte == EndMark)
            return;
        ++Stream.position;
        if (Byte == CarriageReturn) {
            if (Available(Stream) && Stream.buffer[Stream.position] == LineFeed)
                ++Stream.position;
            return;
        }
    }
}
