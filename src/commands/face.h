// What the commands share: their output to the two standard handles, the
// messages and exit, the command line as parsed, the image's block as read,
// and the JSON and text pieces both commands render.
#pragma once

#include <cstdint>

#include "commands/commands.h"
#include "core/core.h"
#include "runtime/platform/platform.h"

// ---- Output -----------------------------------------------------------------

// Bytes for one standard handle, handed over when the buffer is full and at
// the end; the first failing write is kept and later bytes dropped.
struct CommandOutput {
    OsHandle handle;
    uint32_t length;
    OsError failure;
    uint8_t bytes[8192];
};
extern CommandOutput StandardOut;
extern CommandOutput StandardError;

void PutBytes(CommandOutput& Out, const uint8_t* Bytes, uint32_t Length);
void Put(CommandOutput& Out, const char* Text); // NUL-terminated
// Text, then blanks up to Width columns.
void PutPadded(CommandOutput& Out, const char* Text, uint32_t Width);
// Decimal digits of Value with a "-" when negative, and a byte 0.
inline constexpr uint32_t IntegerTextSize = 24;
void IntegerText(int64_t Value, char (&Text)[IntegerTextSize]);
void PutInteger(CommandOutput& Out, int64_t Value);
// 21 significant digits, correctly rounded (ExtendedToDecimal).
void PutDecimal(CommandOutput& Out, ExtendedReal Value);
// Two upper-case hexadecimal digits a byte; a blank between bytes when Spaced.
void PutHexBytes(CommandOutput& Out, const uint8_t* Bytes, uint32_t Count, bool Spaced);
// A name as text: bytes below 0x20, 0x7F and the two-byte C1 controls
// (C2 80 .. C2 9F) as \n, \r, \t or \xHH, so that a name keeps a message on
// one line and cannot send a terminal sequence; every other byte as it is.
void PutNameText(CommandOutput& Out, const char* Name);
// A JSON string of the bytes: '"', '\' and bytes below 0x20 escaped, the rest as they are.
void PutJsonString(CommandOutput& Out, const char* Text);

// What the run has done to the image so far: every failure after the open
// ends its message with "; the image is unchanged" or "; the image was
// written".
enum class ImageState : uint8_t { NotOpened, Unchanged, Written };
extern ImageState CommandImage;

// Hands over both outputs and ends the process with Status. An output that
// failed makes it status 2, with a line on standard error (while that still
// works) saying so and what became of the image.
[[noreturn]] void EndCommands(uint8_t Status);

// An error: "quarzset: " on standard error, then the caller's pieces, then
// FailWith ends the line (and for a usage error adds the hint to --help) and
// the process.
void StartError();
[[noreturn]] void FailWith(uint8_t Status);
[[noreturn]] void FailUsage();
// The host's reason for a failure code in plain English, e.g. "no such file".
const char* FailureReason(FailureCode Code);
// " (" + the reason + ", code N)" on standard error: the host's own reason
// for its last failed request when it says more (Os.hostReason), else
// FailureReason.
void PutReason(FailureCode Code);

// ---- The command line ---------------------------------------------------------

enum class CommandKind : uint8_t { Help, Version, Inspect, Patch };
enum class PatchSource : uint8_t { None, Crystal, Calibration, Block };

struct CommandLine {
    CommandKind kind;
    PatchSource source;
    const char* image;
    const char* crystal;  // --crystal HZ
    const char* setHz;    // --at SET
    const char* measured; // --measured HZ
    const char* block;    // --block HEX
    bool isDryRun;
    bool isJson;
};
// Parses Arguments[1..Count-1] by the command table below; a usage error
// ends the process (status 2). --help or -h as an option (never as an
// option's value) asks for the help; "--" ends the options; a command's
// options stand before its word, between it and the image or after both.
void ParseCommandLine(int Count, char** Arguments, CommandLine& Line);

void RunInspect(const CommandLine& Line);
void RunPatch(const CommandLine& Line);

// ---- The command table --------------------------------------------------------
// One row for each command and each option drives the parser, the dispatch
// and --help alike; a new option is a new row (and its field in CommandLine).

struct CommandRow {
    const char* word;   // "inspect"
    CommandKind kind;
    void (*run)(const CommandLine& Line);
    const char* help;   // what it does: lines after the first start with blanks
};
inline constexpr uint8_t ForInspect = 1;
inline constexpr uint8_t ForPatch = 2;
// The bit of ForInspect / ForPatch for a command.
uint8_t CommandBit(CommandKind Kind);

struct OptionRow {
    const char* name;               // "--crystal"
    const char* valueName;          // "HZ"; nullptr for a flag
    uint8_t commands;               // ForInspect | ForPatch: whose option it is
    PatchSource source;             // the block source it names; all rows of one source go together
    const char* CommandLine::*value; // where the value goes (a value option)
    bool CommandLine::*flag;        // what it sets (a flag)
    const char* help;               // nullptr: shown on the line of the row before
};
extern const CommandRow CommandRows[];
extern const uint32_t CommandRowCount;
extern const OptionRow OptionRows[];
extern const uint32_t OptionRowCount;

// The row named Name (up to its "=", if any), or nullptr.
const OptionRow* FindOption(const char* Name);
// "--name VALUE" of a row and of the rows shown with it.
void PutOptionLabel(CommandOutput& Out, const OptionRow& Row);
// The text of --help, from the table.
void PutHelp(CommandOutput& Out);

// ---- The image ----------------------------------------------------------------

struct ImageBlock {
    uint64_t size;
    bool isShort; // fewer than 36 bytes: no block, offset meaningless
    uint32_t offset;
    TuningBlock block;
    bool isFramed;
};
// Opens Name with AccessMode (0 reading, 2 reading and writing) without
// waiting, on a descriptor that is never a standard one; only a regular file
// is an image. A refusal (no such file, a FIFO, a directory, a device ...)
// ends the process with its message (status 2).
OsHandle OpenImage(const char* Name, uint8_t AccessMode);
// The exclusive lock on the whole image; a refusal ends the process.
void LockImage(const char* Name, OsHandle Handle);
// A shared lock, for reading only: waits while a writer holds the image.
void LockImageShared(const char* Name, OsHandle Handle);
// Size, offset and the last 36 bytes; a failing request ends the process.
void ReadImageBlock(const char* Name, OsHandle Handle, ImageBlock& Found);
// Block at Found.offset in one write, flushed to the medium, read back and
// compared; any failure ends the process (status 2). Written only while the
// image still has Found.size bytes, so a file cut short meanwhile is never
// extended; afterwards its size must still be Found.size (another program
// that does not lock may have written meanwhile) and its last 36 bytes the
// block.
void WriteImageBlock(const char* Name, OsHandle Handle, const ImageBlock& Found, const TuningBlock& Block);
// Closes; a refusal ends the process.
void CloseImage(const char* Name, OsHandle Handle);

// ---- Rendering ------------------------------------------------------------------

// A JSON object being written: keys on lines of their own, indented.
struct JsonObject {
    CommandOutput* out;
    bool hasMember;
};
// Starts a member: the separator, the key and ": ".
void JsonKey(JsonObject& Object, const char* Key);
void JsonDecimal(JsonObject& Object, const char* Key, ExtendedReal Value);
// Key and Key + "_x80" for one end of a range, or null for both.
void JsonRangeEnd(JsonObject& Object, const char* Key, const CrystalRange& Range, bool IsHigh);
void JsonBlock(JsonObject& Object, const char* Key, const TuningBlock& Block);

// The members every command's JSON holds for the image and its block:
// image, size, offset, frame_bytes, framed, block, arithmetic, words (each
// with its crystal range, output frequency and error) and the crystal range
// of the block. Found holds the crystals of a framed block.
void JsonImageMembers(JsonObject& Object, const char* Name, const ImageBlock& Held, const BlockCrystals* Found);
// The same as text lines.
void TextImageReport(const char* Name, const ImageBlock& Held, const BlockCrystals* Found);

// The name of the arithmetic mode in force: "coprocessor" or "software".
const char* ArithmeticName();
// The step's name: "10 MHz" .. "1 Hz".
const char* StepName(uint8_t Step);
