// The records every face renders: what an image holds, and a planned patch
// with its refusal and reason. Each decision the commands and the page both
// show is made here, once: which crystal the outputs are given for, what the
// deviation of a calibration is measured from, which bytes change, why a
// patch is refused. A face reads its input, fills a request, and renders the
// record; it decides nothing of its own. Fixed-size records, no text, no
// request to the OS.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "core/readable.h"
#include "core/request.h"

// ---- What an image holds ----------------------------------------------------

enum class ImageState : uint8_t {
    Empty,    // no bytes at all
    Short,    // fewer than 36 bytes: no block
    Unframed, // the last 36 bytes do not carry the frame 00 FF .. FF 00
    Framed,   // the last 36 bytes are a block
    TooLarge, // more than ImageSizeLimit bytes: not read, no block
};

// The crystal the outputs are given for: the middle of the range all words
// share, else of the range most of them share, else none.
enum class OutputBasis : uint8_t { None, Shared, Agreed };
// That basis for a block's crystals, and its crystal (unchanged for None).
OutputBasis OutputBasisOf(const BlockCrystals& Found, ExtendedReal& Crystal);

// One step of a framed block: its word, the crystals that give it, and what
// the generator puts out for it at the output crystal.
struct StepReport {
    TuningWord word;
    CrystalRange range;
    bool isOutside; // the range misses the one most words agree on
    bool hasOutput; // an output crystal exists
    bool isOutputFinite; // both values below are finite (false: null in JSON)
    StepOutput output;
};

// How the file keeps the image: as its very bytes, or as Intel HEX records
// (core/intel_hex.h) whose data, laid at their addresses from the lowest to
// the highest, are the image. The faces word it; a binary stays a binary and
// Intel HEX stays Intel HEX.
enum class ImageFormat : uint8_t { Binary, IntelHex };
struct ImageForm {
    ImageFormat format;
    uint64_t fileSize;     // the file's bytes: the image's for a binary, the text's for Intel HEX
    // Intel HEX only (0 for a binary): the addresses of the image's first and
    // last byte, and of the block's first (high - 35).
    uint32_t low;
    uint32_t high;
    uint32_t blockAddress;
};

struct ImageReport {
    // The image's size in bytes; for Intel HEX that of the image its records
    // hold (high - low + 1, bytes no record gives below the block counted).
    uint64_t size;
    ImageState state;
    uint64_t offset;   // size - 36, in the image; meaningful when Unframed or Framed
    TuningBlock block; // the last 36 bytes; meaningful when Unframed or Framed
    // The rest only for a framed block.
    bool isNegativeSide;
    StepReport steps[StepCount];
    CrystalRange shared; // the crystals the block was made for (empty: none)
    CrystalRange agreed; // the range shared by the most words
    uint8_t outsideCount;
    OutputBasis basis;
    ExtendedReal outputCrystal; // the middle of the basis range, unless None
    // What the image is for: the decimal with the fewest significant digits
    // in the shared range (SimplestCrystal), and the value the number reader
    // gives for its text.
    bool hasSimplest;
    DecimalDigits simplest;
    ExtendedReal simplestValue;
    // Whether a crystal a generator can use gives the block: its words share
    // a crystal and none is below 1 (a word of 0 puts out nothing).
    bool isUsable;
    ImageForm form;
};

// How many of the last bytes of an image of Size bytes its report reads:
// min(Size, 36), and none of an image too large to be one (ImageSizeLimit).
uint32_t ImageTailCount(uint64_t Size);

// The report of an image of Size bytes whose last ImageTailCount(Size) bytes
// are Tail[0..] (the image's last byte last), kept as a binary file.
void ReportImage(uint64_t Size, const uint8_t* Tail, uint32_t TailCount, ImageReport& Report);

// The same report without the crystals: state, size, offset, block and each
// step's word; no range, no simplest crystal, no output basis (as though
// the words agreed on no crystal). For a face that shows none of them and a
// plan that reads none (PlanReadsImageCrystals).
void ReportImageBlock(uint64_t Size, const uint8_t* Tail, uint32_t TailCount, ImageReport& Report);

struct HexImage;
// The report of the image an Intel HEX file holds (Hex from FinishHexScan,
// its refusal None): that of ReportImage, or without IsWithCrystals of
// ReportImageBlock, for an image of Hex.high - Hex.low + 1 bytes ending in
// Hex.block, with the form IntelHex, its addresses and the file's size.
void ReportHexImage(const HexImage& Hex, bool IsWithCrystals, ImageReport& Report);

// ---- A planned patch --------------------------------------------------------

// Why a patch is not made, in the order the checks are made: the request's
// own refusals come before the image's.
enum class PatchRefusal : uint8_t {
    None,
    CrystalNotPositive,  // a crystal of 0 Hz or below (usable range)
    CrystalGivesNoBlock, // a step fails, or a word is 0 (failure or 0; usable range)
    BlockUnframed,       // the given block does not carry the frame
    ImageShort,          // the image holds fewer than 36 bytes
    ImageUnframed,       // the image's last 36 bytes do not carry the frame
    NoCalibration,       // the measurement's arithmetic fails (failure)
    CalibrationWithoutCrystal, // the block was made for no crystal, or the
                               // measurement implies one of 0 Hz or below
    CalibrationTooFar,   // beyond CalibrationLimitPpm and not forced (deviation)
    NoSource,            // the request names no source of a block
    ImageTooLarge,       // the image is larger than ImageSizeLimit
    ReadingsDisagree,    // two or more readings whose intervals share no crystal, not forced
    CrystalPowerOfTen,   // a crystal about a power of ten from the image's
                         // (powerOfTen, reference), not forced
};

// One reading of a calibration against the estimate. Its interval is the
// crystals it allows: aloneHz +- halfWidthHz, the crystal it alone implies
// and how far its counter's resolution lets that move (the timebase is left
// out: it moves every reading alike).
struct ReadingFit {
    ExtendedReal aloneHz;       // 2^32 x measured / increment
    ExtendedReal halfWidthHz;   // 2^32 x resolution / 2 / |increment|
    ExtendedReal residualHz;    // measured - crystal x increment / 2^32: the reading against the estimate
    ExtendedReal residualUnits; // residualHz / (resolution / 2): in units of its own uncertainty
};

struct PatchPlan {
    PatchSource source;
    PatchRefusal refusal;
    FailureCode failure;        // CrystalGivesNoBlock, NoCalibration: the step's code
    bool hasCrystal;            // the crystal the new block is for
    ExtendedReal crystal;
    int32_t setHz;              // calibration only: the first measurement's
    ExtendedReal measured;
    int64_t increment;
    uint8_t measurementCount;
    Measurement measurements[ReadingLimit];
    int64_t increments[ReadingLimit]; // each measurement's increment
    // The crystal's uncertainty, a bound: the resolution part, the most the
    // estimate moves when each measurement is off by half its resolution,
    // plus the timebase part, |crystal| x timebasePpm / 10^6, which moves
    // every reading alike and so is added whole, however many readings.
    ExtendedReal uncertaintyHz;
    ExtendedReal uncertaintyPpm;
    ExtendedReal resolutionPartHz;
    bool hasTimebase;           // the counter's timebase accuracy was given
    ExtendedReal timebasePpm;
    ExtendedReal timebasePartHz; // 0 without a timebase
    // Two or more readings: each one's fit, whether their intervals share a
    // crystal, and if not the reading that disagrees (0 first): the one
    // whose interval the estimate misses by the most, in units of its own
    // half-width (the largest |residualUnits|).
    ReadingFit fits[ReadingLimit];
    bool isConsistent;
    uint8_t disagreeing;
    bool isDisagreementForced;  // the readings disagree, patched by request
    bool isWithinUncertainty;   // |crystal - reference| <= uncertaintyHz: nothing worth changing
    bool hasDeviation;          // the crystal against the image's output crystal
    ExtendedReal reference;
    ExtendedReal deviationPpm;
    // The crystals whose block a generator can use, stated with a refused
    // crystal; empty otherwise.
    CrystalRange usable{true, {}, {}};
    bool isForced;              // the limit was passed over by request
    // A crystal typed about 10^powerOfTen times the image's output crystal
    // (reference), within PowerOfTenTolerancePercent: 1, 2, -1 or -2; 0 when
    // it is not, or the image gives no crystal.
    int8_t powerOfTen;
    bool hasNewBlock;           // the new block is known (even when the image refuses it)
    TuningBlock newBlock;
    BlockWords newWords;
    bool isChanged[TuningBlockSize + 1]; // by byte number 1..36, against Image's block
    uint8_t changedCount;
    // What the new block puts out at each step, for the new crystal (for a
    // given block: the middle of the range its words share, else of the one
    // most of them share; none when neither exists).
    bool hasOutputs;
    ExtendedReal outputsCrystal;
    StepOutput outputs[StepCount];
    bool isOutputFinite[StepCount];
};

// Checks and computes the patch of the image Image with Request, in the mode
// and under the setting in force. Plan.refusal None: the new block may be
// written at Image.offset.
void PlanPatch(const ImageReport& Image, const PatchRequest& Request, PatchPlan& Plan);

// Whether PlanPatch reads Image's crystals for Request: a calibration
// measures from the crystal the image's outputs are given for. Otherwise it
// reads the state, block and offset alone (ReportImageBlock is enough).
bool PlanReadsImageCrystals(const PatchRequest& Request);

// The crystal from Plan.measurements (Plan.measurementCount of them) and the
// image's Words: Plan.crystal, increments, uncertainty and its parts; the
// first measurement's set, measured and increment in setHz, measured,
// increment; with two or more, each reading's fit (FitReadings). Returns 0,
// or the code of an unmasked flag (an increment of 0: 200).
FailureCode EstimateCrystal(const BlockWords& Words, PatchPlan& Plan);
// Each reading's fit against Plan.crystal, and whether the readings agree
// (Plan.fits, isConsistent, disagreeing), in the mode in force. Returns 0 or
// the code of an unmasked flag.
FailureCode FitReadings(PatchPlan& Plan);
// |Difference| <= Bound, compared exactly.
bool IsWithin(const ExtendedReal& Difference, const ExtendedReal& Bound);

// The request's own checks, before any image is read (a face that must not
// touch the image for a request that cannot succeed calls this first): the
// same refusals PlanPatch gives for the request alone. Request is one the
// reader read without a problem (ReadPatchTexts).
PatchRefusal CheckRequest(const PatchRequest& Request, PatchPlan& Plan);
