// A patch as a person typed it, read once for every face. A face hands over
// its texts as typed (the crystal, each reading's set and measured frequency
// and resolution, the block) and its options, and gets back the PatchRequest:
// the values, and how each field was read (its status, and for a malformed
// number what was probably meant). Every input rule is here; a face only
// words the statuses, and a refusal made from a request comes from PlanPatch.
// The grammars of the single fields are below the reader, for the reader and
// its tests. No request to the OS, no text, no allocation.
#pragma once

#include <cstdint>

#include "core/block/block.h"
#include "core/limits.h"
#include "runtime/arithmetic.h"

// ---- How a field was read -------------------------------------------------------

enum class FieldStatus : uint8_t {
    Ok,          // read; an optional text not given, or of blanks only, is Ok too
    Empty,       // nothing but blanks (0x00..0x20), or no bytes at all
    Malformed,   // not one token of the field's grammar (the FieldHint may say why)
    OutOfRange,  // of the grammar, but outside the field's range (limits.h)
    NotPositive, // a number of 0 or below where only one above 0 means anything
    Unused,      // given, but the request's source reads no such text
    TooMany,     // the readings: more than ReadingLimit
    Unpaired,    // the readings: not as many measured values as set frequencies
    NoLastDigit, // a reading's resolution: none given, and its measured text's
                 // last digit gives none within ResolutionPowerLimit
    Misplaced,   // a reading's measured value: its setting about 1,000 or
                 // 1,000,000 times it (hint Kilohertz, Megahertz), or far from
                 // its setting and near another reading's (hint Crosswise)
};

// What a text probably meant, where a person can be told, each with the
// number to write instead (HintSuggestions): for a malformed number a
// decimal comma ("125,5", "1,25E8": write a point), digits in groups
// ("125 000 000", "125.000.000", "1,000,000.5": write them without the
// separators) or a unit after it ("125 MHz", "125000000 Hz": give plain
// hertz); for a crystal that is a number but gives no usable block, a value
// that looks typed in megahertz ("125.000001": 125000001 Hz meant). A hint
// may come with any status; None: nothing to say. A reading Misplaced:
// typed in kilohertz or megahertz (Kilohertz, Megahertz: the value in hertz
// suggested), or given with another reading's setting (Crosswise: which one
// in PatchRequest.fitsSetOf).
enum class FieldHint : uint8_t { None, DecimalComma, Separators, Unit, Megahertz, Kilohertz, Crosswise };

struct FieldRead {
    FieldStatus status;
    FieldHint hint;
};

// ---- What a face hands over -------------------------------------------------------

// One typed text. Not given: bytes is nullptr. IsCut: the face holds only the
// first length bytes of a longer text (the field is then Malformed).
struct TypedText {
    const uint8_t* bytes;
    uint32_t length;
    bool isCut;
};

// None: no source yet (a face's own mark, e.g. for an option that names none).
enum class PatchSource : uint8_t { Crystal, Calibration, Block, None };

struct PatchTexts {
    PatchSource source;
    TypedText crystal; // Crystal
    TypedText block;   // Block: 72 hexadecimal digits
    // Calibration: how many set frequencies and measured values were given
    // (either may exceed ReadingLimit: only the first ReadingLimit are held).
    uint32_t setCount;
    uint32_t measuredCount;
    TypedText sets[ReadingLimit];
    TypedText measured[ReadingLimit];
    // The counter's resolution: one for every reading without its own, and
    // each reading's own; a reading with neither takes its measured text's
    // last digit. Given with another source, the resolution is Unused.
    TypedText resolution;
    TypedText resolutions[ReadingLimit];
    // The counter's timebase accuracy in ppm, from 0 to TimebaseLimitPpm (not
    // given or blank: not counted). Given with another source, it is Unused.
    TypedText timebase;
    bool isForced; // a calibration far from the image's crystal, or of readings that disagree, is wanted
};

// ---- What the reader gives ------------------------------------------------------------

// One reading of a calibration: the generator set to setHz put out measured
// on a counter that resolves resolution hertz.
struct Measurement {
    int32_t setHz;
    ExtendedReal measured;
    ExtendedReal resolution;
    bool isResolutionFromDigit; // taken from the measured text: 10^resolutionPower Hz
    int8_t resolutionPower;
};

// How a reading's texts were read; resolution is its own text's, or the one
// for all, or its last digit's.
struct ReadingFields {
    FieldRead set;
    FieldRead measured;
    FieldRead resolution;
};

// The fields in the order a face names the first one not read.
enum class RequestField : uint8_t {
    None, Readings, Resolution, Timebase, Set, Measured, ReadingResolution, Crystal, Block,
};
struct FieldProblem {
    RequestField field; // None: every field the source reads was read
    uint8_t reading;    // Set, Measured, ReadingResolution: which reading (0 first)
    FieldRead read;
};

struct PatchRequest {
    PatchSource source;
    ExtendedReal crystal;     // Crystal
    uint8_t measurementCount; // Calibration: the readings held, up to ReadingLimit
    Measurement measurements[ReadingLimit];
    TuningBlock block;        // Block: bytes 1 to 36
    bool isForced;
    FieldRead crystalField;
    FieldRead blockField;
    FieldRead readingsField;   // their number: Ok, TooMany or Unpaired
    FieldRead resolutionField; // the resolution for every reading without its own
    bool hasTimebase;          // the counter's timebase accuracy was given
    ExtendedReal timebasePpm;
    FieldRead timebaseField;   // OutOfRange: below 0 or above TimebaseLimitPpm
    ReadingFields readingFields[ReadingLimit];
    // A reading whose measured value is Crosswise: the reading (0 first)
    // whose setting each reading's measured value fits, every reading
    // paired with one setting of its own; else each reading's own number.
    uint8_t fitsSetOf[ReadingLimit];
    FieldProblem problem;
};

// Reads Texts with the dialogue's number conversion in the mode in force.
// Every text the source reads is read, so that a face can show each field's
// status at once; Request.problem is the first field not read (the readings'
// number, the resolution for all, the timebase, each reading's set, measured
// and resolution, the crystal, the block, then a text the source does not
// use). Readings every field of which was read are then held to their
// settings (CheckReadingPlaces): the first misplaced one is the problem. A crystal
// that reads, below the usable crystals (UsableCrystals), whose value taken
// as megahertz is usable, is Ok with the hint Megahertz.
void ReadPatchTexts(const PatchTexts& Texts, PatchRequest& Request);

// Readings whose fields were all read, against their settings: one whose
// measured value times 1,000 or 1,000,000 is within ReadingFitPercent of its
// setting, and which itself is not, is Misplaced with the hint
// Kilohertz or Megahertz; when some reading does not fit its own setting
// and each fits another's, one setting a reading, they are Crosswise
// (fitsSetOf says how they pair; each reading's own number otherwise).
// Sets the first such reading's measured field and Request.problem.
void CheckReadingPlaces(PatchRequest& Request);

// ---- The grammars of the fields -------------------------------------------------------

// One number, read with the dialogue's grammar and conversion
// (DecimalToExtended, in the mode in force): blanks (0x00..0x20) before and
// after it are passed over; the token itself must be at most NumberTokenLimit
// bytes and match the grammar as a whole. Unlike an answer in the dialogue,
// anything after the token other than blanks, and a longer token, make the
// text Malformed rather than being left unread. Ok, Empty or Malformed; Value
// is 0 unless Ok.
FieldStatus ReadNumberOperand(const uint8_t* Bytes, uint32_t Length, ExtendedReal& Value);

// What a text that is not one number probably meant (None: nothing to say):
// DecimalComma, Separators or Unit, each only when the text so mended reads
// as one number.
FieldHint HintForMalformed(const uint8_t* Bytes, uint32_t Length);

// A number typed as two words, as a shell splits `--crystal 125 MHz`: Unit
// when Number is one number and Following a unit of kilo-, mega- or
// gigahertz (any case), else None (plain "Hz" after a number of hertz says
// nothing new).
FieldHint HintForUnitApart(const TypedText& Number, const TypedText& Following);

// The numbers a hint suggests, as text: suggested is what to write instead
// ("125.5", "125000000", "125000001"), plain decimal digits; alternative the
// same with an exponent where a unit was mended ("125e6"), else empty. Typed
// is the text the hint was given for and Following, for a unit apart, the
// word after it (not given otherwise). Both empty for None, or where the
// plain digits would not fit.
inline constexpr uint32_t HintTextSize = 80;
struct HintTexts {
    char suggested[HintTextSize];
    char alternative[HintTextSize];
};
void HintSuggestions(const TypedText& Typed, const TypedText& Following, FieldHint Hint, HintTexts& Texts);

// The frequency the generator was set to: decimal digits only (blanks around
// them passed over), a whole number from SetHzLowest to SetHzHighest (else
// OutOfRange). Ok, Empty, Malformed or OutOfRange; SetHz is 0 unless Ok.
FieldStatus ReadSetFrequency(const uint8_t* Bytes, uint32_t Length, int32_t& SetHz);

// 72 hexadecimal digits (either case), blanks (0x00..0x20) anywhere between
// them, into Block's bytes 1 to 36. Ok, Empty or Malformed (other bytes, or
// not exactly 72 digits). The frame is not tested here.
FieldStatus ReadBlockHex(const uint8_t* Bytes, uint32_t Length, TuningBlock& Block);

// One unit of the last digit written in a number's text as a power of ten
// ("1000002.5" gives -1, "1.0000025e6" -1, "1000002" 0, "12e$A" 10): the
// counter's resolution when the user gives none. False when Bytes is not one
// number or the power lies beyond ResolutionPowerLimit.
bool ResolutionPowerOfText(const uint8_t* Bytes, uint32_t Length, int32_t& Power);
