// The one writer of the commands and the page: a byte buffer in its owner's
// record, handed over when full (the commands' standard handles) or kept
// whole (the page's answer), and the pieces every face writes with it:
// integers, the 21-digit decimals, hexadecimal bytes, JSON strings, names
// made safe for a terminal. No allocation; a sink never ends the run.
#pragma once

#include <cstdint>

#include "runtime/arithmetic.h"
#include "runtime/failure_codes.h"

struct TextSink {
    uint8_t* bytes;
    uint32_t capacity;
    uint32_t length;
    // Hands bytes[0..length) over and empties the buffer, keeping the first
    // failure; null for a sink that keeps what fits and marks the rest lost.
    void (*handOver)(TextSink& Sink);
    int32_t handle;       // where handOver sends the bytes
    FailureCode failure;  // the first failing hand-over, 0 while none
    bool isOverflowed;    // a sink without handOver dropped bytes
};

void PutBytes(TextSink& Out, const uint8_t* Bytes, uint32_t Length);
void Put(TextSink& Out, const char* Text); // NUL-terminated
// Text, then blanks up to Width columns (a column a character: UTF-8 text
// takes fewer columns than bytes).
void PutPadded(TextSink& Out, const char* Text, uint32_t Width);
// Decimal digits of Value with a "-" when negative, and a byte 0.
inline constexpr uint32_t IntegerTextSize = 24;
void IntegerText(int64_t Value, char (&Text)[IntegerTextSize]);
void PutInteger(TextSink& Out, int64_t Value);
// 21 significant digits, correctly rounded (ExtendedToDecimal).
void PutDecimal(TextSink& Out, const ExtendedReal& Value);
// The 20 hexadecimal digits of the 10-byte pattern (ExtendedToHex).
void PutX80(TextSink& Out, const ExtendedReal& Value);
// Eight upper-case hexadecimal digits, the most significant first.
void PutHex32(TextSink& Out, uint32_t Value);
// Two upper-case hexadecimal digits a byte; a blank between bytes when Spaced.
void PutHexBytes(TextSink& Out, const uint8_t* Bytes, uint32_t Count, bool Spaced);
// A JSON string of the bytes, valid UTF-8 whatever they are: '"', '\' and
// control characters escaped, a byte that is not part of a valid UTF-8
// sequence replaced by U+FFFD.
void PutJsonString(TextSink& Out, const char* Text);
// Text for a terminal or a log line: printable ASCII and valid UTF-8 as they
// are (a backslash too: it separates a Windows path), every other byte
// (control characters, DEL, C1 controls, bytes of no valid UTF-8 sequence)
// as \n, \r, \t or \xHH, so that a name stays on its line and sends no
// terminal sequence.
void PutNameText(TextSink& Out, const char* Text);
