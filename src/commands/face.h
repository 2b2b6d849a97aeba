// What the commands share: their output to the two standard handles, the
// messages and exit, the command line as parsed, the image's block as read,
// and the JSON and text pieces both commands render.
#pragma once

#include <cstdint>

#include "commands/catalog.h"
#include "commands/commands.h"
#include "core/report_json.h"
#include "runtime/platform/platform.h"

// ---- Output -----------------------------------------------------------------

// The two standard handles, each a sink of the one writer (core/text_sink.h)
// with a buffer of its own, handed over when full and at the end (as text:
// Os.writeText); the first failing write is kept and later bytes dropped.
using CommandOutput = TextSink;
extern CommandOutput StandardOut;
extern CommandOutput StandardError;

// What the run has done to the image so far: every failure after the open
// ends its message with "; the image is unchanged" or "; the image was
// written".
enum class ImageFate : uint8_t { NotOpened, Unchanged, Written };
extern ImageFate CommandImage;
// What the run has made beside the image, once it has its name: the copy of
// --output (FILE) and the backup of --backup; every failure from then on
// says so after the image's fate ("; the patched copy was written to
// 'FILE'", "; the original is kept as 'IMAGE~'").
struct CopyFate {
    const char* copy;
    const char* backup;
};
extern CopyFate CommandCopies;

// Hands over both outputs and ends the process with Status. An output that
// failed makes it status 2, with a line on standard error (while that still
// works) saying so and what became of the image. In a console of the
// process's own, a last line on standard error asks for Enter and the process
// waits for it.
[[noreturn]] void EndCommands(uint8_t Status);

// An error: "quarzset: " on standard error, then the caller's pieces, then
// FailWith ends the line (and for a usage error adds the hint to --help) and
// the process.
void StartError();
[[noreturn]] void FailWith(uint8_t Status);
// Ends the error line as FailWith does (what became of the image, the line
// end), without ending the process.
void EndErrorLine();
[[noreturn]] void FailUsage();
// The host's reason for a failure code, e.g. "no such file".
Text FailureReason(FailureCode Code);
// " (" + the reason + ", code N)" on standard error, in the language chosen:
// the host's own reason for its last failed request when it says more
// (Os.hostReason), else FailureReason.
void PutReason(FailureCode Code);
// No message and no result may land in a file the command line names: the
// arguments a message before CheckStreams is checked against (RunCommands
// gives them first); until then standard error, at its first hand-over, is
// dropped whole when it is a file any argument names.
void GuardStreams(int Count, char** Arguments);

// A text of the command line as the request reader takes it (nullptr: not
// given).
inline TypedText TypedOf(const char* Text)
{
    if (Text == nullptr)
        return TypedText{};
    uint32_t Length = 0;
    while (Text[Length] != '\0')
        ++Length;
    return TypedText{reinterpret_cast<const uint8_t*>(Text), Length, false};
}

// ---- The command line ---------------------------------------------------------

enum class CommandKind : uint8_t { Help, Version, Inspect, Patch };

// The lists of a repeated option: the readings of a calibration, in order.
inline constexpr int8_t SetList = 0;
inline constexpr int8_t MeasuredList = 1;

struct CommandLine {
    CommandKind kind;
    PatchSource source;
    const char* image;    // the first (patch: the only) image
    uint32_t imageCount;  // the image operands: any number (NextImage walks them)
    int argumentCount;    // the command line as given, for NextImage
    char** arguments;
    int wordAt;           // where the command word stands
    // Every --at and every --measured, in order: how many were given, and
    // the first ReadingLimit of them (the request reader refuses more).
    const char* lists[2][ReadingLimit];
    uint32_t listCounts[2];
    const char* resolution; // --resolution HZ before every reading: for all of them
    // --resolution HZ after a reading's --at or --measured: that reading's.
    const char* resolutions[ReadingLimit];
    const char* timebase; // --timebase PPM
    const char* crystal;  // --crystal HZ
    const char* block;    // --block HEX
    bool isDryRun;
    bool isForced; // --force: a calibration far from the image's crystal
    bool isJson;
    bool isExact; // --exact: every frequency to 21 significant digits
    const char* output; // --output FILE: the patched image goes there, IMAGE stays
    bool isReplacing;   // --replace: an existing FILE of --output is replaced
    bool isBackup;      // --backup: IMAGE kept as IMAGE~ (or IMAGE.~N~) first
};
// Parses Arguments[1..Count-1] by the command table below; a usage error
// ends the process (status 2). --help or -h as an option (never as an
// option's value) asks for the help; "--" ends the options; a command's
// options stand before its word, between it and the image or after both. A
// lone argument that is no option and no command word but names a file (not
// a directory; opened and closed again, without waiting) is inspect of it.
void ParseCommandLine(int Count, char** Arguments, CommandLine& Line);
// The image operands of a parsed command line in order, read from the
// arguments themselves (no list is kept): Cursor starts at {}; nullptr after
// the last.
struct OperandCursor {
    int at;
    bool isEndOfOptions;
};
const char* NextImage(const CommandLine& Line, OperandCursor& Cursor);

void RunInspect(const CommandLine& Line);
void RunPatch(const CommandLine& Line);
// Before anything is written: standard output or error that is an image of
// the command line or the FILE of --output (the same file, by any name:
// appended to, opened for reading and writing) is refused, status 2. Standard
// error that is one is never written to, so that refusal is silent; one
// about standard output is said on standard error. Standard input is never
// read or written by the commands and is left alone.
void CheckStreams(const CommandLine& Line);

// ---- The command table --------------------------------------------------------
// One row for each command and each option drives the parser, the dispatch
// and --help alike; a new option is a new row (and its field in CommandLine).

struct CommandRow {
    const char* word;   // "inspect"
    CommandKind kind;
    void (*run)(const CommandLine& Line);
    Text help;          // what it does, in lines of at most 52 columns
    bool takesSeveralImages; // IMAGE...: inspect; else one IMAGE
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
    const char* CommandLine::*value; // where the value goes (a value option given once)
    bool CommandLine::*flag;        // what it sets (a flag)
    Text help;                      // NoText: shown on the line of the row before
    int8_t list = -1;               // a repeated option: the list it adds to (SetList ...)
    PatchSource only = PatchSource::None; // an option of that source alone, shown on its usage line only
    // Given after a reading has begun, the value is that reading's (a value
    // given before every reading goes to value).
    const char* (CommandLine::*perReading)[ReadingLimit] = nullptr;
};
extern const CommandRow CommandRows[];
extern const uint32_t CommandRowCount;
extern const OptionRow OptionRows[];
extern const uint32_t OptionRowCount;

// The row named Name (up to its "=", if any), or nullptr.
const OptionRow* FindOption(const char* Name);
// " IMAGE..." or " IMAGE": what a command takes besides its options.
const char* OperandLabel(const CommandRow& Row);
// Whether the command line gives the option of Row (a value, a list's first,
// or the flag).
inline bool IsGiven(const CommandLine& Line, const OptionRow& Row)
{
    if (Row.list >= 0)
        return Line.listCounts[Row.list] > 0;
    if (Row.value != nullptr)
        return Line.*Row.value != nullptr;
    return Row.flag != nullptr && Line.*Row.flag;
}
// "--name VALUE" of a row and of the rows shown with it.
void PutOptionLabel(CommandOutput& Out, const OptionRow& Row);
// The text of --help, from the table.
void PutHelp(CommandOutput& Out);

// ---- The image ----------------------------------------------------------------

// What was read of an image: its size and its last bytes, as many as its
// report reads (ImageTailCount); or that it is Intel HEX, read whole (the
// image its records hold is kept apart: ReportHexFile, EditsOfHexFile).
struct ImageRead {
    uint64_t size;
    uint32_t tailCount;
    uint8_t tail[TuningBlockSize];
    bool isHex;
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
// The size and the last bytes, from a first read at the start and one at the
// end; a file that starts as Intel HEX (MayBeHex) is read whole instead,
// and one that turns out not to be is read on as a binary. A failing request,
// or Intel HEX that cannot be patched safely, ends the process (status 2).
void ReadImageBlock(const char* Name, OsHandle Handle, ImageRead& Found);
// The report of what was read, with the words' crystals or, without
// IsWithCrystals, the block alone (ReportImageBlock). An image too large to
// be one is said as the failure to read it: false, after its line.
bool TryReportImage(const char* Name, const ImageRead& Found, bool IsWithCrystals, ImageReport& Image);
// What a patch writes into the image's file: runs of bytes, each at its
// offset. A binary's is one run, the new block at the file's end; Intel HEX's
// the patched digits and checksums of the block's lines (RewriteHexBlock), as
// one span where their text was kept. Original, when given, is what the file
// held there when it was read, checked again before the run is written (the
// lock is advisory).
struct ImageEdit {
    uint64_t offset;
    uint32_t length;
    const uint8_t* bytes;
    const uint8_t* original;
};
struct ImageEdits {
    bool isHex;
    uint64_t fileSize;      // the file's size when read, which a patch keeps
    uint32_t count;         // runs, in file order; 0: the file as it is
    const ImageEdit* edits;
    uint8_t* scratch;       // room for the longest run, to read it back
};
// The edits in one write each (signals held while there are several),
// flushed to the medium, read back and compared; any failure ends the
// process (status 2). Written only while the file still has Edits.fileSize
// bytes and the originals given, so a file cut short or changed meanwhile is
// neither extended nor mixed; afterwards its size must still be
// Edits.fileSize (another program that does not lock may have written
// meanwhile) and each run the one written.
void WriteImageEdits(const char* Name, OsHandle Handle, const ImageEdits& Edits);
// Closes; a refusal ends the process.
void CloseImage(const char* Name, OsHandle Handle);
// The same four for reading, where a failure is one line on standard error
// and false, and the process goes on (inspect of several images).
bool TryOpenImage(const char* Name, uint8_t AccessMode, OsHandle& Handle);
bool TryLockImageShared(const char* Name, OsHandle Handle);
bool TryReadImageBlock(const char* Name, OsHandle Handle, ImageRead& Found);
bool TryCloseImage(const char* Name, OsHandle Handle);

// Reads up to Count bytes at the position, as many requests as it takes;
// fewer only at the end of the file.
OsError ReadFully(OsHandle Handle, uint8_t* Bytes, uint32_t Count, uint32_t& Got);
// Reads Count bytes at the position into Buffer (as many requests as it
// takes) and compares them with Bytes; Matches is false for fewer or other
// bytes.
OsError ReadBackBytes(OsHandle Handle, const uint8_t* Bytes, uint32_t Count, uint8_t* Buffer, bool& Matches);
// "quarzset: " and Doing, an entry with the placeholder {name} ("cannot read
// '{name}'"), Name in it: the start of a message about a file.
void StartAbout(Text Doing, const char* Name);
// That message, ": " and Why (an entry); the error line is not ended.
void StartAboutWhy(Text Doing, const char* Name, Text Why);
// That message with the reason for Code and the image's fate; status 2.
[[noreturn]] void FileFailure(Text Doing, const char* Name, FailureCode Code);
// The same line, whole, for a caller that goes on: false.
bool FailureLine(Text Doing, const char* Name, FailureCode Code);
// Moves to Offset (at most ImageSizeLimit); a refusal is said as a failure
// to read and ends the process.
void SeekTo(const char* Name, OsHandle Handle, uint64_t Offset);

// ---- Intel HEX ----------------------------------------------------------------
// One Intel HEX file at a time, in static storage touched only for a file
// that starts like one (MayBeHex): the scan, the image, its rewrite.

enum class HexRead : uint8_t { NotHex, Hex, Failed };
// Reads the rest of a file whose first Count bytes, read at its start (36
// asked for: fewer met its end), are First, into the scan, through one fixed
// buffer, until the end (or the scan's refusal). NotHex: the content is no Intel HEX (read on as a binary).
// Failed: a failing request, a file larger than ImageSizeLimit or Intel HEX
// that cannot be patched safely, said in one line (the line of the file and
// the address where they help).
HexRead TryReadHexFile(const char* Name, OsHandle Handle, const uint8_t* First, uint32_t Count);
// The report of the image the file read last holds (ReportHexImage).
void ReportHexFile(bool IsWithCrystals, ImageReport& Image);
// The edits that write Block into that file's lines (RewriteHexBlock), each
// with the original bytes the scan saw.
ImageEdits EditsOfHexFile(const TuningBlock& Block);

// What a patch did with the image.
struct WriteOutcome {
    bool isWritten;     // the new block is on the medium, read back (with --output: in FILE)
    bool isUnchanged;   // the image already held the new block
    const char* backup; // the name the original was kept as (--backup), or nullptr
};
// Writes the plan's new block as the command line asks, under the lock taken
// on Handle: in place, after a backup of the whole image with --backup, or
// into a copy with --output. In place, a new block equal to the old one is
// not written (the image, its modification time included, stays as it is,
// and no backup is made); the copy of --output is written all the same, as
// the file asked for. A failure ends the process.
void WritePatch(const CommandLine& Line, OsHandle Handle, const ImageReport& Held, const PatchPlan& Plan,
                WriteOutcome& Done);

// ---- Copies: --output and --backup -----------------------------------------------

// --backup with --output is a usage error (a backup is for a patch in place),
// as is an empty FILE; checked before the image is touched.
void CheckCopyOptions(const CommandLine& Line);
// Opens the image for a patch and locks it: for reading only, under a shared
// lock, with --dry-run or --output (the image is only read); else for
// reading and writing under the exclusive lock. With --output, FILE naming
// the image itself by any path (a link, "./", a hard link) is a usage error;
// a FILE that exists is refused (status 2) unless it is a regular file and
// --replace is given: a symbolic link (never followed), a directory, a FIFO,
// a socket or a device is never touched.
OsHandle OpenPatchImage(const CommandLine& Line);
// Writes the image's bytes with Edits applied (a binary: bytes 0 ..
// offset, then the new block) into a new file in File's folder
// (Os.makeFile), reads the edits back, gives it the image's permission bits,
// flushes it and names it File (Os.publishFile): replacing a regular File in
// one step with IsReplacing, else refusing a File that exists by then. The
// bytes an edit replaces must still be its original. Any failure before the
// name is given removes the new file and ends the process, File as it was;
// after it, every message says that the copy was written (CommandCopies).
// The image itself is never written.
void WriteImageCopy(const char* Image, OsHandle Handle, const ImageEdits& Edits, const char* File, bool IsReplacing);
// Keeps the whole image as IMAGE~, or the first free IMAGE.~N~ when that
// exists: filled and flushed without a name of its own, then given the
// first name nothing holds in the one step that refuses a name that exists,
// so that an existing file is never overwritten and a backup name only ever
// holds a whole copy; its folder flushed before it returns; the name kept as
// (valid to the end of the run). A failure before the name is given removes
// the copy and ends the process.
// FileSize is the file's size when read (ImageForm.fileSize).
const char* KeepBackup(const char* Image, OsHandle Handle, uint64_t FileSize);
// The JSON members "output" (FILE as given, or null) and "backup" (the name
// the original was kept as, or null); Done is nullptr for a refused patch.
void JsonCopyMembers(JsonObject& Object, const CommandLine& Line, const WriteOutcome* Done);
// The text's line saying what was written (or that nothing was).
void PutWhatWasWritten(CommandOutput& Out, const CommandLine& Line, const WriteOutcome& Done);

// ---- Rendering ------------------------------------------------------------------

// What both commands show of an image, as text lines: its size, offset,
// frame and block, the eight words with the crystals each allows, the
// crystal the block was made for and each step's real output.
void TextImageReport(const char* Name, const ImageReport& Image, bool IsExact);
// "Form:         Intel HEX, addresses A to B, block at C" and its line end,
// for an Intel HEX image; nothing for a binary.
void PutImageForm(CommandOutput& Out, const ImageReport& Image);
// A frequency as text: to Decimals places (core/readable.h), or with IsExact
// to 21 significant digits.
void FrequencyText(ExtendedReal Value, uint32_t Decimals, bool IsExact, ReadableText& Text);
// An error in ppm as text: three significant digits or "below 0.001", or
// with IsExact 21 significant digits.
void PpmText(ExtendedReal Value, bool IsExact, ReadableText& Text);
// The table of each step's output and error.
void TextOutputs(const StepOutput* Outputs, const bool* IsFinite, bool IsExact);
// The step's name: "10 MHz" .. "1 Hz".
const char* StepName(uint8_t Step);
// The arithmetic mode in words.
Text ArithmeticWords();
// A fact's label ("Image:") padded to the column of the facts' values, as
// wide as the widest label in the language in use needs; the indent of a
// further line of a fact.
void PutFactLabel(CommandOutput& Out, Text Label);
void PutFactIndent(CommandOutput& Out);
