// The browser page's face over the core: fixed buffers that the page's script
// fills and reads through the module's memory, and the calls it makes. Each
// call takes what the script put in PageInput, asks the core for its record,
// and leaves the record as one JSON object in the answer buffer, in the very
// vocabulary of the commands' --json (core/report_json.h): every number a
// JSON number, whose exact text the script keeps. Nothing here is allocated;
// nothing ends the run.
#pragma once

#include <cstdint>

#include "core/report_json.h"

// The longest field text taken; a longer text is handed to the request
// reader as cut, and is malformed whatever it holds.
inline constexpr uint32_t PageTextCapacity = 4096;
inline constexpr uint32_t PageResultCapacity = 16384;

// What the script hands over: the image's last bytes (at most 36, the last
// byte of the image last) and the fields' texts as UTF-8: text 0 the crystal
// or the set frequencies, text 1 the measured ones (one measurement a line,
// the lines separated by a byte 0x0A), text 2 the counter's resolution, text
// 3 each reading's own resolution (a line each), text 4 the counter's
// timebase accuracy.
inline constexpr uint32_t PageTextCount = 5;
struct PageInputRecord {
    uint8_t tail[TuningBlockSize];
    uint8_t texts[PageTextCount][PageTextCapacity];
};
extern PageInputRecord PageInput;

// The answer of the last call: a sink without hand-over, so an answer that
// does not fit is marked and replaced by {"overflow": true}.
extern TextSink PageAnswer;

// Empties the answer and starts its object.
JsonObject BeginAnswer();
// Closes the object; returns the answer's length in bytes.
uint32_t EndAnswer(JsonObject& Object);

// TailCount for the Intel HEX file last scanned (PageHexFinish) in place of
// the bytes in PageInput.tail.
inline constexpr uint32_t PageHexTail = TuningBlockSize + 1;

// The report of the image the script handed over (Size bytes, its last
// TailCount bytes in PageInput.tail), or with TailCount PageHexTail of the
// Intel HEX file's image.
void ReportPageImage(double Size, uint32_t TailCount, ImageReport& Image);
// The image of the Intel HEX file last scanned into Image; false when there
// is none (a fault, or no scan).
bool ReportPageHex(ImageReport& Image);
// The member "edits" of Plan (planned, its image the Intel HEX file's): the
// rewrite's patches of the file's lines.
void PutHexEdits(JsonObject& Object, const PatchPlan& Plan);

// The page's own member "shown": the texts the page shows of Image and, for a
// patch, of Plan, rounded as the commands' text rounds them (the usable
// crystals of a refusal in words, RangeInWords).
void PutShown(JsonObject& Object, const ImageReport& Image, const PatchPlan* Plan);

// ---- The calls of the script: the module's exports, under these names -------

extern "C" {
// Starts the arithmetic unit as a run without the variable "87" does
// (coprocessor mode on the exact software unit). Once, before any other call.
[[clang::export_name("PageStart")]] void PageStart();
[[clang::export_name("PageTail")]] uint8_t* PageTail();
[[clang::export_name("PageText")]] uint8_t* PageText(uint32_t Index); // Index below PageTextCount
[[clang::export_name("PageTextCapacity")]] uint32_t PageTextCapacityBytes();
[[clang::export_name("PageResultBytes")]] const uint8_t* PageResultBytes();

// What inspect shows for an image of Size bytes whose last TailCount bytes
// (min(Size, 36)) are in PageInput.tail: the image's record. Returns the
// answer's length.
[[clang::export_name("PageInspect")]] uint32_t PageInspect(double Size, uint32_t TailCount);

// The limits of the core (core/limits.h) that the page's texts state, by
// Index: 0 the most readings, 1 and 2 the lowest and the highest set
// frequency, 3 a calibration's limit in ppm, 4 the largest image in bytes,
// 5 the power of ten of the finest and the coarsest resolution, 6 the most
// ppm a counter's timebase may be off; 0 beyond
// (a uint32_t: the script reads it with >>> 0).
[[clang::export_name("PageLimit")]] uint32_t PageLimit(uint32_t Index);

// An Intel HEX file, fed to one scan held in the module: PageHexStart begins
// it; PageHexScan takes the file's next Count bytes (at most the texts'
// buffers together, PageTextCount x PageTextCapacity) from PageText(0) and
// returns 1 once no further byte changes the outcome; PageHexFinish ends it
// and answers {"hex_refusal": the HexRefusal's number (0 none, 1 not Intel
// HEX), "hex_line": the line of a fault or 0}. From then on TailCount
// PageHexTail names that image (none after a refusal).
[[clang::export_name("PageHexStart")]] void PageHexStart();
[[clang::export_name("PageHexScan")]] uint32_t PageHexScan(uint32_t Count);
[[clang::export_name("PageHexFinish")]] uint32_t PageHexFinish();

// The planned patch for the crystal typed in text 0 (TextLength bytes): the
// image's record, "crystal_field" and "crystal_hint" (FieldStatusName and
// FieldHintName of how the request reader read it), "crystal_suggestion" and
// "crystal_alternative" (the numbers the hint suggests, HintSuggestions, or
// null) and, for a number, the plan's members (IsForced: the user confirmed
// a crystal about a power of ten from the image's); for an Intel HEX image
// planned, its "edits". Returns the answer's length.
[[clang::export_name("PagePatchCrystal")]] uint32_t PagePatchCrystal(double Size, uint32_t TailCount,
                                                                     uint32_t TextLength, uint32_t IsForced);

// The planned calibration from the readings, one a line: line N of text 0
// the frequency the generator was set to, line N of text 1 the frequency
// measured, line N of text 3 its own resolution, text 2 the counter's
// resolution for all (blank: each measured text's last digit gives its own),
// text 4 the counter's timebase accuracy in ppm (blank: not counted). How the
// request reader read them: "readings_field" (their number), "pair_fields"
// [{set_field, set_hint, measured_field, measured_hint, resolution_field,
// resolution_hint, each hint with its _suggestion and _alternative, and
// fits_reading, for a crosswise reading the number of the one whose setting
// it fits}] of each reading held, "resolution_field" and "resolution_hint"
// with theirs, "timebase_field"; with every field read, the plan's members
// (IsForced: the user confirmed a crystal far from the image's, or readings
// that disagree). Returns the answer's length.
[[clang::export_name("PagePatchCalibration")]] uint32_t PagePatchCalibration(double Size, uint32_t TailCount,
                                                                             uint32_t SetLength,
                                                                             uint32_t MeasuredLength,
                                                                             uint32_t ResolutionLength,
                                                                             uint32_t ReadingResolutionLength,
                                                                             uint32_t TimebaseLength,
                                                                             uint32_t IsForced);
}
