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

// --- Writing. Each appends unless PendingIoError is set (then nothing) or the
// stream is not writing (105). A full buffer is handed over at once.
void WriteText(TextStream& Stream, const uint8_t* Bytes, uint32_t Length);
void WriteText(TextStream& Stream, const Text& Value);
void WriteText(TextStream& Stream, const char* Literal); // NUL-terminated constant
void WriteChar(TextStream& Stream, uint8_t Byte);
// Appends CR LF and ends the statement: on a device the bytes are handed over.
void WriteLineEnd(TextStream& Stream);
// Ends a statement without a line end: on a device the bytes are handed over.
void EndWrite(TextStream& Stream);

// --- Reading. Each does nothing while PendingIoError is set, records 104 if
// the stream is not reading, and the failed read's code if a refill fails.
// One number: blanks skipped, a token of at most 64 bytes converted by
// DecimalToExtended; 0.0 for no token; 106 for a malformed token.
ExtendedReal ReadNumber(TextStream& Stream);
// Bytes up to a CR or 0x1A (not taken) or MaxLength bytes or end of input.
void ReadText(TextStream& Stream, Text& Target, uint8_t MaxLength);
// Discards through the next CR and an LF directly after it; stops before 0x1A.
void SkipLine(TextStream& Stream);

// The decimal number grammar and its fixed sequence of rounded operations.
// Returns false when the token does not fit the grammar, its exponent is out
// of range or the value overflows. Leftover receives the number of bytes
// after the part that fits the grammar.
bool DecimalToExtended(const uint8_t* Token, uint32_t Length, ExtendedReal& Value, uint32_t& Leftover);
