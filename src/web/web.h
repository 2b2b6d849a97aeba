// The browser page's face over the core: fixed buffers that the page's script
// fills and reads through the module's memory, and the calls it makes. Each
// call takes what the script put in PageInput, calls the core, and leaves its
// answer as one JSON object in PageResult (numbers of the core as strings, so
// that the script shows them as the core rendered them). Nothing here is
// allocated; nothing ends the run.
#pragma once

#include <cstdint>

#include "core/core.h"

// The longest field text taken; a longer text is malformed whatever it holds.
inline constexpr uint32_t PageTextCapacity = 256;
inline constexpr uint32_t PageResultCapacity = 16384;

// What the script hands over: the image's last bytes (at most 36, the last
// byte of the image last) and the fields' texts as UTF-8.
struct PageInputRecord {
    uint8_t tail[TuningBlockSize];
    uint8_t texts[2][PageTextCapacity];
};
extern PageInputRecord PageInput;

// The answer of the last call, not terminated; isFull once a write did not fit
// (the answer then ends with an object of its own saying so).
struct PageResultRecord {
    char bytes[PageResultCapacity];
    uint32_t length;
    bool needsComma; // a value was written since the last opening bracket
    bool isFull;
};
extern PageResultRecord PageResult;

// ---- Writing the answer (result_writer.cpp) --------------------------------

void BeginResult();
// Closes the answer; returns its length in bytes.
uint32_t EndResult();
void BeginObject(const char* Key); // Key nullptr inside an array or at the top
void EndObject();
void BeginArray(const char* Key);
void EndArray();
void PutString(const char* Key, const char* Value);
void PutInteger(const char* Key, int64_t Value);
void PutBoolean(const char* Key, bool Value);
void PutNull(const char* Key);
// Key: the 21-digit decimal text; Key_x80: the 20 hexadecimal digits.
void PutExtended(const char* Key, ExtendedReal Value);
// Key_min and Key_max with their _x80 forms, or nulls for an empty range.
void PutRange(const char* Key, const CrystalRange& Range);
// Bytes 1 to 36 as 72 upper-case hexadecimal digits.
void PutBlock(const char* Key, const TuningBlock& Block);

// ---- The image (page_image.cpp) --------------------------------------------

// How the image's last bytes stand: too short, or framed or not.
enum class ImageState : uint8_t { Empty, Short, Unframed, Framed };
// Reads PageInput.tail (TailCount bytes of an image of Size bytes) into
// Block when the image holds 36 bytes.
ImageState ReadImageTail(uint32_t Size, uint32_t TailCount, TuningBlock& Block);
// What every answer begins with: "size", "image_state" ("empty", "short",
// "unframed" or "framed"), "arithmetic" ("coprocessor" or "software"),
// "offset", "frame_bytes" (bytes 1, 2, 35, 36 in hexadecimal), "framed" and
// "block"; offset, frame and block null for an image shorter than 36 bytes.
void PutImageFacts(uint32_t Size, ImageState State, const TuningBlock& Block);

// ---- The calls of the script: the module's exports, under these names -------

extern "C" {
// Starts the arithmetic unit as a run without the variable "87" does
// (coprocessor mode on the exact software unit). Once, before any other call.
[[clang::export_name("PageStart")]] void PageStart();
[[clang::export_name("PageTail")]] uint8_t* PageTail();
[[clang::export_name("PageText")]] uint8_t* PageText(uint32_t Index); // Index 0 or 1
[[clang::export_name("PageResultBytes")]] const char* PageResultBytes();

// What inspect shows for an image of Size bytes whose last TailCount bytes
// (min(Size, 36)) are in PageInput.tail: size, offset, the frame bytes and
// whether they carry the frame, and for a framed block each word with its
// range of crystals, its output and error at the block's crystal, and the
// crystal the block was made for (or which words disagree). Returns the
// answer's length.
[[clang::export_name("PageInspect")]] uint32_t PageInspect(uint32_t Size, uint32_t TailCount);

// The new block for the crystal typed in text 0 (TextLength bytes), beside
// the image's current block; or the reason there is none. Returns the
// answer's length.
[[clang::export_name("PagePatchCrystal")]] uint32_t PagePatchCrystal(uint32_t Size, uint32_t TailCount, uint32_t TextLength);

// The calibration: text 0 the frequency the generator was set to, text 1 the
// frequency measured; the crystal found from the image's current block, its
// deviation from the block's crystal, and the new block for it; or the reason
// there is none. Returns the answer's length.
[[clang::export_name("PagePatchCalibration")]] uint32_t PagePatchCalibration(uint32_t Size, uint32_t TailCount, uint32_t SetLength, uint32_t MeasuredLength);
}
