// Buffered text streams over one OS handle: ConsoleIn reads standard input,
// ConsoleOut writes standard output. Failures are stored in PendingIoError.
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"
#include "runtime/platform/platform.h"

enum class StreamMode : uint8_t { Closed, Reading, Writing };

inline constexpr uint16_t TextStreamBufferSize = 128;

// Reading: unread bytes are buffer[position, end). Writing: pending bytes are
// buffer[0, position).
struct TextStream {
    OsHandle handle;
    StreamMode mode;
    bool isDevice;
    uint16_t position;
    uint16_t end;
    uint8_t buffer[TextStreamBufferSize];
};

extern TextStream ConsoleIn;
extern TextStream ConsoleOut;

// A text of 0 to 255 bytes with a length; no terminator, no character set.
struct Text {
    uint8_t length;
    uint8_t bytes[255];
};

// Zero both streams, then set up ConsoleIn (handle 0, reading) and ConsoleOut
// (handle 1, writing, isDevice from one device query). Cannot fail.
void OpenConsoleStreams();

// Close ConsoleIn (unread bytes dropped), then ConsoleOut, whose pending bytes
// are handed over whatever PendingIoError holds; a failure there is recorded
// but never reported. Neither standard handle is closed.
void CloseConsoleStreams();

// --- Writing. An empty text does nothing at all. Otherwise each appends
// unless PendingIoError is set (then nothing) or the stream is not writing
// (105). A full buffer is handed over at once and copying goes on. A hand-over
// is one write of all pending bytes, even of none; they leave the buffer
// whatever the outcome. A failed write records its code; a short write
// records 101 on a file and nothing on a device.
void WriteText(TextStream& Stream, const uint8_t* Bytes, uint32_t Length);
void WriteText(TextStream& Stream, const Text& Value);
void WriteText(TextStream& Stream, const char* Literal); // NUL-terminated constant
void WriteChar(TextStream& Stream, uint8_t Byte);
// Appends CR LF and ends the statement: unless the append was refused, the
// bytes are handed over on a device; on a file they stay pending.
void WriteLineEnd(TextStream& Stream);
// Ends a statement without a line end: on a device, with no failure pending,
// the bytes are handed over; on a file they stay pending.
void EndWrite(TextStream& Stream);

// --- Reading. Each does nothing while PendingIoError is set and records 104
// if the stream is not reading. Whenever an operation needs a byte and the
// buffer is empty it makes one read of at most 128 bytes; a read of no bytes
// (end of input) or a failed read (its code recorded, the buffer emptied)
// ends the operation there. 0x1A is never taken.

// Skips blanks (0x00..0x20 except 0x1A), collects a token of at most 64 bytes
// (0x21..0xFF; further token bytes stay unread) and converts it with
// DecimalToExtended. No token: 0.0, no failure. A token that fails or leaves
// bytes over: 0.0 and 106.
ExtendedReal ReadNumber(TextStream& Stream);
// Bytes up to a CR or 0x1A (neither taken), MaxLength (1..255) bytes, or end
// of input; nothing is trimmed.
void ReadText(TextStream& Stream, Text& Target, uint8_t MaxLength);
// Discards through the next CR and an LF directly after it (refilling for that
// LF if needed); stops before 0x1A and at end of input. True when a byte
// other than the line end was discarded (a text read before was cut there).
bool SkipLine(TextStream& Stream);
