// The tool itself: the dialogue, the tuning-word block, the in-place patch of
// the image and the hexadecimal listing of the blocks.
#pragma once

#include <cstdint>

#include "core/block/block.h"
#include "runtime/arithmetic.h"
#include "runtime/byte_file.h"
#include "runtime/text_stream.h"

extern ExtendedReal PhaseSpan; // 2^32, set before the banner
extern ExtendedReal XtalHz;    // the first answer
extern TuningBlock NewBlock;
extern TuningBlock OldBlock;
extern Text ImagePath;         // the second answer, exactly as typed
extern ByteFile Image;
extern int32_t PatchPos;       // image size - 36

// The whole run: start-up, banner, both questions, the patch, the closing
// line. Never returns: every run ends in the termination sequence.
[[noreturn]] void RunDialogue();

// Fills NewBlock from byte 1 to 36: for each factor, RoundToInt32 of
// (Span / Xtal) x factor (the last word without the product). Returns only on
// success; an arithmetic failure ends the run.
void BuildNewBlock(ExtendedReal Span, ExtendedReal Xtal);

// Opens the image named Path for reading and writing and locks it, reads its
// last 36 bytes, and overwrites them with Block when they carry the frame 00
// FF .. FF 00 (listing old and new bytes), or writes the two refusal lines.
// The 36 writes are made only when the file-size limit lets all of them
// through; the break request and the termination signals wait while they are
// made, and the image is flushed to its medium before the listing. PathIsCut:
// the typed name went on past Path's bytes; like a name with a byte 0 after
// its first byte, it names no file (2 at the open). Every failure ends the run
// at the failing statement.
void PatchImage(const Text& Path, bool PathIsCut, const TuningBlock& Block);

// Four rows of two-digit upper-case hex bytes: 1-2, 3-18, 19-34, 35-36.
void ListBlock(const TuningBlock& Block);
void WriteHexByte(uint8_t Byte);
