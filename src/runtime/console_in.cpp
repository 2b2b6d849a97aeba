// The reading side of a text stream: refills of at most 128 bytes, the number
// reader, the text reader and the line discard, with CR as the line end and
// 0x1A as the end mark that no operation takes.
#include "runtime/decimal_to_extended.h"
#include "runtime/failure.h"
#include "runtime/text_stream.h"

namespace {

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t EndMark = 0x1A;
constexpr uint8_t LastBlank = 0x20;
constexpr uint32_t TokenSize = 64;

// One operation on the stream. End of input and a failed read end the
// operation where they are met: it makes no further read, the next one will.
struct Taking {
    TextStream& stream;
    bool hasEnded;
};

// Returns false when the operation may not read: a pending failure, or a
// stream that is not reading (104).
bool MayRead(TextStream& Stream)
{
    if (PendingIoError != 0)
        return false;
    if (Stream.mode != StreamMode::Reading) {
        PendingIoError = Failure::NotReading;
        return false;
    }
    return true;
}

// Makes the next byte available at position, refilling the empty buffer with
// one read. False at end of input and after a failed read, which empties the
// buffer and records the read's code.
bool HasNext(Taking& Op)
{
    TextStream& Stream = Op.stream;
    if (Stream.position < Stream.end)
        return true;
    if (Op.hasEnded)
        return false;
    uint32_t Done = 0;
    OsError Error = Os.read(Stream.handle, Stream.buffer, TextStreamBufferSize, Done);
    Stream.position = 0;
    Stream.end = 0;
    if (Error != 0)
        PendingIoError = Error;
    else
        Stream.end = static_cast<uint16_t>(Done > TextStreamBufferSize ? TextStreamBufferSize : Done);
    Op.hasEnded = Stream.end == 0;
    return !Op.hasEnded;
}

uint8_t Next(const Taking& Op) { return Op.stream.buffer[Op.stream.position]; }

void Take(Taking& Op) { ++Op.stream.position; }

bool IsBlank(uint8_t Byte) { return Byte <= LastBlank && Byte != EndMark; }

} // namespace

ExtendedReal ReadNumber(TextStream& Stream)
{
    if (!MayRead(Stream))
        return ExtendedReal{};
    Taking Op{Stream, false};

    // Blanks, line ends and whole empty lines; stop before 0x1A or a token byte.
    while (HasNext(Op) && IsBlank(Next(Op)))
        Take(Op);

    // The token: at most 64 bytes; any further token bytes stay unread.
    uint8_t Token[TokenSize];
    uint32_t Length = 0;
    while (Length < TokenSize && HasNext(Op) && Next(Op) > LastBlank) {
        Token[Length++] = Next(Op);
        Take(Op);
    }
    if (Length == 0)
        return ExtendedReal{};

    ExtendedReal Value{};
    uint32_t Leftover = 0;
    if (!DecimalToExtended(Token, Length, Value, Leftover) || Leftover != 0) {
        // Replaces the code of a refill that failed while the token was read.
        PendingIoError = Failure::InvalidNumber;
        return ExtendedReal{};
    }
    return Value;
}

void ReadText(TextStream& Stream, Text& Target, uint8_t MaxLength)
{
    Target.length = 0;
    if (!MayRead(Stream))
        return;
    Taking Op{Stream, false};
    while (Target.length < MaxLength && HasNext(Op)) {
        uint8_t Byte = Next(Op);
        if (Byte == CarriageReturn || Byte == EndMark)
            break;
        Target.bytes[Target.length++] = Byte;
        Take(Op);
    }
}

bool SkipLine(TextStream& Stream)
{
    if (!MayRead(Stream))
        return false;
    Taking Op{Stream, false};
    bool Dropped = false;
    while (HasNext(Op)) {
        uint8_t Byte = Next(Op);
        if (Byte == EndMark)
            return Dropped;
        Take(Op);
        if (Byte == CarriageReturn) {
            // An LF directly after the CR belongs to the line end, also when
            // it comes with the next refill.
            if (HasNext(Op) && Next(Op) == LineFeed)
                Take(Op);
            return Dropped;
        }
        Dropped = true;
    }
    return Dropped;
}
