// Intel HEX images: a streaming scan that tells an Intel HEX file by its
// content and finds, in its records, the image's last 36 bytes (the block),
// and the rewrite of those bytes in the same lines. The scan is a fixed-size
// record fed with the file's bytes in order, in chunks of any size; it keeps
// no more of the file than the block's lines. No heap, no text, no request to
// the OS.
//
// What is Intel HEX here: every line is a record, ':' then hexadecimal digits
// (either case) for a byte count N, a 16-bit address, a type, N data bytes
// and a checksum (the bytes of the record, checksum included, add up to 0
// modulo 256), and ends in LF or CR LF. Types: 00 data, 01 end of file
// (N = 0), 02 extended segment address (N = 2), 03 start segment address
// (N = 4), 04 extended linear address (N = 2), 05 start linear address
// (N = 4). After the last record come only empty lines (line ends), whether
// or not it is an end-of-file record; the last line may lack its line end.
// Nothing else is taken: a blank (space, tab) anywhere, an empty line before
// a record, a CR not followed by LF, a line after the end-of-file record.
//
// Addresses: a data byte's address is base + record address + its index. The
// base is 0 until an address record sets it: 04 to its value x 65536, 02 to
// its value x 16, the last one read counting. After 02 a record's data must
// stay inside its 64 KiB segment (the format would wrap them to its start);
// otherwise they must stay below 4 GiB. The image is the data laid at their
// addresses, from the lowest to the highest; the block is its 36 highest
// addresses, every one of which some record must give.
#pragma once

#include <cstdint>

#include "core/block/block.h"

// ---- Limits -----------------------------------------------------------------

// The disjoint runs of addresses the overlap check holds (4096 x 8 bytes in
// the scan). Records in ascending order make one run, each merged into the
// last in constant time; a file of more runs than this is refused
// (HexRefusal::TooManyRuns).
inline constexpr uint32_t HexRunCapacity = 4096;

// The longest record line: ':' and 2 x (5 + 255) digits, without its line end.
inline constexpr uint32_t HexLineCapacity = 1 + 2 * (5 + 255);

// The most of the file's text the scan keeps for the block's lines: from the
// start of the first of them in the file to the last checksum digit of the
// last. Lines that follow one another take at most 1046 bytes (35 one-byte
// data lines and one of 255 bytes, with CR LF between them); the rest leaves
// room for address and start records between them. Lines further apart are
// not kept (HexImage.hasText false): the rewrite then gives its patches alone.
inline constexpr uint32_t HexSpanCapacity = 1536;

// The file's latest bytes the scan keeps, out of which the block's lines are
// copied when they are about to be overwritten; more than HexSpanCapacity
// plus a line end, so the lines just read are always there.
inline constexpr uint32_t HexTextRingSize = 2048;

// One line's patch: the digits of all 36 bytes and the checksum's two.
inline constexpr uint8_t HexPatchCapacity = 2 * TuningBlockSize + 2;

// ---- What the scan found -------------------------------------------------------

// Why an image cannot be read or rewritten as Intel HEX, in the order the
// scan meets them. NotHex says the content is not Intel HEX at all (a binary
// image is NotHex unless its first line is text of a record's shape); every
// other reason says the file is Intel HEX with a fault. The content counts as
// Intel HEX once its first line has a record's shape: ':', then an even
// number of hexadecimal digits, at least 10 and as many as its byte count
// says, then a line end or the end of the file. A fault of the first line's
// shape (NotARecord, BadCharacter, OddDigitCount, LengthMismatch there) is
// therefore NotHex; its checksum, type or byte count for its type are faults
// of HEX.
enum class HexRefusal : uint8_t {
    None,
    NotHex,           // not Intel HEX: no record at all, or a first line that is not one
    NotARecord,       // a line that does not start with ':': text, or an empty line before a record
    BadCharacter,     // a byte in a record not a digit (a blank too), or a CR not followed by LF (offset, value)
    OddDigitCount,    // a record of an odd number of digits
    LengthMismatch,   // fewer than 5 bytes, or not as many as its byte count says (value: the count)
    ChecksumMismatch, // value: the checksum read; expected: the one the other bytes give
    UnknownType,      // a type above 05 (value)
    RecordLength,     // an end, address or start record of a byte count not its type's (value: the type)
    TextAfterEnd,     // a line that is not empty after the end-of-file record
    AddressWrap,      // data past address FFFFFFFF, or past the end of a segment (address: the record's first)
    Overlap,          // data at an address an earlier record gave (address: the lowest such)
    TooManyRuns,      // more than HexRunCapacity disjoint runs of addresses (address: the record's first)
    TooFewBytes,      // fewer than 36 data bytes in all
    Gap,              // an address among the block's 36 that no record gives (address: the lowest such)
};

// Where and what the refusal is; the fields a reason does not name are 0.
struct HexFault {
    HexRefusal refusal;
    uint64_t line;    // the line (from 1) it is in; 0 for NotHex, TooFewBytes and Gap
    uint64_t offset;  // the file offset of the byte for BadCharacter, else of the line's start (0 without a line)
    uint32_t address; // AddressWrap, Overlap, TooManyRuns, Gap
    uint8_t value;    // the byte, count, type or checksum read (see the reasons)
    uint8_t expected; // ChecksumMismatch: the checksum the record's other bytes give
};

// A line that holds some of the block's bytes.
struct HexBlockLine {
    uint64_t number;           // from 1
    uint64_t offset;           // of its ':'
    uint16_t length;           // from ':' to the last checksum digit; its line end follows
    uint64_t checksumOffset;   // of the first checksum digit: offset + length - 2
    uint8_t checksumDigits[2]; // as in the file
    // The sum modulo 256 of its byte count, address, type and data bytes:
    // the checksum is its negation, and a rewrite's new sum is this one less
    // the block's old bytes in the line plus their new values.
    uint8_t sum;
    // Digits written into it take this case: its first letter digit's, else
    // the file's first, else upper case.
    bool isLowerCase;
};

// One byte of the block: where its two digits are and which line holds them.
// The block's bytes of one line are that line's last data bytes, so their
// digits run up to its checksum.
struct HexBlockByte {
    uint64_t digitOffset; // of its first digit
    uint8_t digits[2];    // as in the file
    uint8_t line;         // index in HexImage.lines
};

// The image an Intel HEX file holds, from FinishHexScan.
struct HexImage {
    HexFault fault;     // refusal None: the block can be rewritten
    uint64_t size;      // bytes fed to the scan
    // What the records gave, up to the fault if there is one.
    uint64_t dataCount; // data bytes
    uint32_t low;       // lowest and highest address given, when dataCount > 0
    uint32_t high;
    bool hasEndRecord;
    // The rest only when refusal is None.
    uint32_t blockAddress; // high - 35: the address of byte 1
    TuningBlock block;     // bytes 1 to 36 at blockAddress .. high
    HexBlockByte bytes[TuningBlockSize + 1]; // by byte number 1 to 36 (0 unused)
    uint8_t lineCount;
    HexBlockLine lines[TuningBlockSize]; // in file order
    // The file's bytes from the first block line's ':' to the last checksum
    // digit of the last, when that is at most HexSpanCapacity bytes.
    bool hasText;
    uint64_t textOffset;
    uint16_t textLength;
    uint8_t text[HexSpanCapacity];
};

// The reason says the content is Intel HEX (with a fault or not).
constexpr bool IsHexContent(HexRefusal Refusal) { return Refusal != HexRefusal::NotHex; }

// ---- The scan ------------------------------------------------------------------

// Disjoint, non-adjacent runs of addresses [first, last], ascending.
struct HexRun {
    uint32_t first;
    uint32_t last;
};
struct HexRuns {
    uint32_t count;
    HexRun runs[HexRunCapacity];
};
enum class HexRunAdded : uint8_t { Added, Overlap, Full };
// Adds [First, Last] (First <= Last) to Runs, merged with the runs it
// touches. Overlap (Address: the lowest address already held) or Full (a new
// run is needed and Runs holds HexRunCapacity) leave Runs as it was. A run
// that extends the last one costs constant time; elsewhere a binary search
// and a move of the runs above it.
HexRunAdded AddHexRun(HexRuns& Runs, uint32_t First, uint32_t Last, uint32_t& Address);

// One of the 36 highest addresses read so far, with its line.
struct HexScanSlot {
    bool isGiven;
    uint32_t address;
    uint8_t value;
    uint8_t digits[2];
    uint64_t digitOffset;
    uint64_t lineNumber;
    uint64_t lineOffset;
    uint16_t lineLength;
    uint8_t lineSum;
    uint8_t checksumDigits[2];
    uint8_t lineCase; // 0 none, 1 upper, 2 lower: its first letter digit's
};

enum class HexPhase : uint8_t { LineStart, Record, AfterCarriageReturn };
// Where the text of the block's lines is: not known yet (or not kept),
// in the ring, copied out, or too long to keep.
enum class HexTextState : uint8_t { None, InRing, Saved, TooLong };

// The scan's state; its fields are the scan's own. About 38 KiB: keep it in
// static storage (not on a small stack such as the page's).
struct HexScan {
    HexFault fault;
    uint64_t position; // bytes fed so far
    HexPhase phase;
    // The current line.
    uint64_t lineNumber;
    uint64_t lineOffset;
    uint16_t lineLength; // bytes in line, from ':'
    uint8_t line[HexLineCapacity];
    uint8_t record[(HexLineCapacity - 1) / 2]; // its bytes, each once both digits are read
    uint8_t lineCase;
    uint8_t fileCase;
    bool hasEmptyLine; // an empty line was read: no record may follow
    uint64_t emptyLineNumber;
    uint64_t emptyLineOffset;
    // The records.
    uint64_t recordCount;
    bool hasEndRecord;
    bool isSegmented; // the last address record was 02
    uint32_t base;
    uint64_t dataCount;
    uint32_t low;
    uint32_t high;
    // The 36 highest addresses so far, [high - 35, high], each at
    // slots[address % 36] (a slot holding another address does not count).
    HexScanSlot slots[TuningBlockSize];
    // The text of the lines in the slots, [textStart, textEnd).
    HexTextState textState;
    uint64_t textStart;
    uint64_t textEnd;
    uint8_t ring[HexTextRingSize]; // the byte at offset P at ring[P % size]
    uint8_t saved[HexSpanCapacity];
    // Last, as most of its 32 KiB is not used by a file of few runs.
    HexRuns runs;
};

// Starts a scan of a file from its first byte. Sets every field but the
// bytes of ring, saved and runs.runs, which the scan reads only where it
// has written them: so a scan touches only the pages of the state it uses.
void StartHexScan(HexScan& Scan);

// Scans the file's next Count bytes, in order after those already fed. Once
// the scan is settled the bytes are only counted.
void ScanHexBytes(HexScan& Scan, const uint8_t* Bytes, uint32_t Count);

// A refusal is known and no further byte changes it: a face may stop reading
// (a binary image settles at its first byte unless that is ':').
bool IsHexScanSettled(const HexScan& Scan);

// Whether a file whose first Count bytes are First may be Intel HEX: it
// starts with ':'. Otherwise a scan would settle NotHex at its first byte, so
// a face need not start one (nor touch the scan's state).
constexpr bool MayBeHex(const uint8_t* First, uint32_t Count) { return Count > 0 && First[0] == ':'; }

// Ends the scan at the end of the file (the last line may lack its line end)
// and fills every byte of Image (those no field uses are 0). Scan is spent.
void FinishHexScan(HexScan& Scan, HexImage& Image);

// The scan's own steps, shared by its files.
// Records the refusal (the first one only); a fault of the first line's
// shape is NotHex, with no other field.
void RefuseHex(HexScan& Scan, HexRefusal Refusal, uint64_t Line, uint64_t Offset, uint32_t Address = 0,
               uint8_t Value = 0, uint8_t Expected = 0);
// Checks the record in line, from ':' to its last digit, and takes it.
void EndHexLine(HexScan& Scan);
// Copies the text of the block's lines out of the ring.
void SaveHexText(HexScan& Scan);

// ---- The rewrite ------------------------------------------------------------

// New bytes for the file at offset: from the first digit of a line's first
// changed byte to its last checksum digit. The original bytes there are
// given beside them (to check the file still holds them before writing).
struct HexPatch {
    uint64_t offset;
    uint8_t length;
    uint8_t bytes[HexPatchCapacity];
    uint8_t original[HexPatchCapacity];
};

// The edits that put a new block into the file: one patch for each line with
// a changed byte, in file order. A changed byte's digits are written in its
// line's case, the checksum anew when its value changes; every other byte
// stays as it is, so every line keeps its offset, length, count, address,
// type and line end.
struct HexRewrite {
    uint8_t patchCount; // 0: the block is unchanged
    HexPatch patches[TuningBlockSize];
    // The same as one write: the file's bytes from the first patch's offset
    // to the last one's end, patched, when the image kept that text
    // (HexImage.hasText) and some byte changes.
    bool hasSpan;
    uint64_t spanOffset;
    uint16_t spanLength;
    uint8_t span[HexSpanCapacity];
};

// The edits that write Block's bytes 1 to 36 in place of Image's block.
// Image's refusal must be None. Fills every byte of Rewrite (those no field
// uses are 0).
void RewriteHexBlock(const HexImage& Image, const TuningBlock& Block, HexRewrite& Rewrite);
