// The writing side of a text stream: bytes are appended to the 128-byte
// buffer and handed over when it fills, at the end of every statement on a
// device, and at termination.
#include "runtime/failure.h"
#include "runtime/text_stream.h"

TextStream ConsoleIn;
TextStream ConsoleOut;

namespace {

// One write of the pending bytes; they leave the buffer whatever the outcome.
void HandOver(TextStream& Stream)
{
    uint32_t Count = Stream.position;
    Stream.position = 0;
    uint32_t Done = 0;
    if (OsError Error = Os.write(Stream.handle, Stream.buffer, Count, Done))
        PendingIoError = Error;
    else if (!Stream.isDevice && Done < Count)
        PendingIoError = Failure::DiskFull;
}

// Returns false when the append is refused: a pending failure, or a stream
// that is not writing (105).
bool MayAppend(TextStream& Stream)
{
    if (PendingIoError != 0)
        return false;
    if (Stream.mode != StreamMode::Writing) {
        PendingIoError = Failure::NotWriting;
        return false;
    }
    return true;
}

void Append(TextStream& Stream, const uint8_t* Bytes, uint32_t Length)
{
    for (uint32_t Each = 0; Each < Length; ++Each) {
        Stream.buffer[Stream.position++] = Bytes[Each];
        if (Stream.position == TextStreamBufferSize)
            HandOver(Stream);
    }
}

} // namespace

void OpenConsoleStreams()
{
    ConsoleIn = {};
    ConsoleOut = {};
    ConsoleIn.handle = 0;
    ConsoleIn.mode = StreamMode::Reading;
    ConsoleOut.handle = 1;
    ConsoleOut.mode = StreamMode::Writing;
    ConsoleOut.isDevice = Os.isCharDevice(1);
}

void CloseConsoleStreams()
{
    ConsoleIn.mode = StreamMode::Closed;
    ConsoleIn.position = ConsoleIn.end = 0;
    if (ConsoleOut.mode == StreamMode::Writing)
        HandOver(ConsoleOut);
    ConsoleOut.mode = StreamMode::Closed;
}

void WriteText(TextStream& Stream, const uint8_t* Bytes, uint32_t Length)
{
    if (Length == 0 || !MayAppend(Stream))
        return;
    Append(Stream, Bytes, Length);
}

void WriteText(TextStream& Stream, const Text& Value) { WriteText(Stream, Value.bytes, Value.length); }

void WriteText(TextStream& Stream, const char* Literal)
{
    uint32_t Length = 0;
    while (Literal[Length] != '\0')
        ++Length;
    WriteText(Stream, reinterpret_cast<const uint8_t*>(Literal), Length);
}

void WriteChar(TextStream& Stream, uint8_t Byte) { WriteText(Stream, &Byte, 1); }

void WriteLineEnd(TextStream& Stream)
{
    if (!MayAppend(Stream))
        return;
    static constexpr uint8_t LineEnd[2] = {0x0D, 0x0A};
    Append(Stream, LineEnd, 2);
    if (Stream.isDevice)
        HandOver(Stream);
}

void EndWrite(TextStream& Stream)
{
    if (Stream.isDevice && PendingIoError == 0)
        HandOver(Stream);
}
