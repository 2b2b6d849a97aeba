// The records as JSON members, for every face that answers in JSON.
#include "core/report_json.h"

namespace {

constexpr const char* ImageStateNames[] = {"empty", "short", "unframed", "framed", "too_large"};
constexpr const char* PatchSourceNames[] = {"crystal", "calibration", "block", nullptr};
constexpr const char* PatchRefusalNames[] = {
    nullptr,         "crystal_not_positive", "crystal_gives_no_block",      "block_unframed",
    "image_short",   "image_unframed",       "calibration_failed",          "calibration_without_crystal",
    "calibration_too_far", "no_source",      "image_too_large",      "readings_disagree",
    "crystal_power_of_ten",
};
constexpr const char* FieldStatusNames[] = {"ok",     "empty",    "malformed", "out_of_range", "not_positive",
                                            "unused", "too_many", "unpaired",  "no_last_digit", "misplaced"};
constexpr const char* FieldHintNames[] = {nullptr, "decimal_comma", "separators", "unit", "megahertz", "kilohertz", "crosswise"};
constexpr const char* OutputBasisNames[] = {nullptr, "shared", "agreed"};

bool HasBlock(const ImageReport& Image)
{
    // An unframed image counts too: its last 36 bytes exist, so their offset and frame bytes can
    // be shown even though they are no usable block.
    return Image.state == ImageState::Unframed || Image.state == ImageState::Framed;
}

void JsonRange(JsonObject& Object, const char* MinKey, const char* MaxKey, const CrystalRange& Range)
{
    // An empty range has no meaningful ends; both, with their patterns, become null.
    JsonExtended(Object, MinKey, !Range.isEmpty, Range.low);
    JsonExtended(Object, MaxKey, !Range.isEmpty, Range.high);
}

} // namespace

const char* ImageStateName(ImageState State) { return ImageStateNames[static_cast<uint8_t>(State)]; }
const char* PatchSourceName(PatchSource Source) { return PatchSourceNames[static_cast<uint8_t>(Source)]; }
const char* PatchRefusalName(PatchRefusal Refusal) { return PatchRefusalNames[static_cast<uint8_t>(Refusal)]; }
const char* FieldStatusName(FieldStatus Status) { return FieldStatusNames[static_cast<uint8_t>(Status)]; }
const char* FieldHintName(FieldHint Hint) { return FieldHintNames[static_cast<uint8_t>(Hint)]; }

const char* ArithmeticModeName()
{
    // Reads the mode at the time of writing, so the mode must not change between computing a
    // report and writing it, or "arithmetic" would name the wrong one.
    return CurrentArithmeticMode == ArithmeticMode::Software ? "software" : "coprocessor";
}

void JsonKey(JsonObject& Object, const char* Key)
{
    if (Object.isOnOneLine)
        Put(*Object.out, Object.hasMember ? ", \"" : "{\"");
    else
        Put(*Object.out, Object.hasMember ? ",\n  \"" : "{\n  \"");
    Object.hasMember = true;
    Put(*Object.out, Key);
    Put(*Object.out, "\": ");
}

void JsonNull(JsonObject& Object, const char* Key)
{
    JsonKey(Object, Key);
    Put(*Object.out, "null");
}

void JsonBoolean(JsonObject& Object, const char* Key, bool Value)
{
    JsonKey(Object, Key);
    Put(*Object.out, Value ? "true" : "false");
}

void JsonInteger(JsonObject& Object, const char* Key, int64_t Value)
{
    JsonKey(Object, Key);
    PutInteger(*Object.out, Value);
}

void JsonText(JsonObject& Object, const char* Key, const char* Value)
{
    JsonKey(Object, Key);
    if (Value == nullptr) {
        Put(*Object.out, "null");
        return;
    }
    Put(*Object.out, "\"");
    Put(*Object.out, Value);
    Put(*Object.out, "\"");
}

void JsonName(JsonObject& Object, const char* Key, const char* Value)
{
    JsonKey(Object, Key);
    if (Value == nullptr)
        Put(*Object.out, "null");
    else
        PutJsonString(*Object.out, Value);
}

void JsonDecimal(JsonObject& Object, const char* Key, bool IsKnown, const ExtendedReal& Value)
{
    JsonKey(Object, Key);
    if (IsKnown && IsFiniteValue(Value))
        PutDecimal(*Object.out, Value);
    else
        Put(*Object.out, "null");
}

void JsonExtended(JsonObject& Object, const char* Key, bool IsKnown, const ExtendedReal& Value)
{
    const bool IsShown = IsKnown && IsFiniteValue(Value);
    JsonDecimal(Object, Key, IsShown, Value);
    Put(*Object.out, Object.isOnOneLine ? ", \"" : ",\n  \"");
    Put(*Object.out, Key);
    Put(*Object.out, "_x80\": ");
    if (!IsShown) {
        Put(*Object.out, "null");
        return;
    }
    Put(*Object.out, "\"");
    PutX80(*Object.out, Value);
    Put(*Object.out, "\"");
}

void JsonBlock(JsonObject& Object, const char* Key, bool IsKnown, const TuningBlock& Block)
{
    JsonKey(Object, Key);
    if (!IsKnown) {
        Put(*Object.out, "null");
        return;
    }
    Put(*Object.out, "\"");
    // The block's bytes are numbered from 1, hence the + 1: element 0 is not part of the 36 bytes.
    PutHexBytes(*Object.out, Block.bytes + 1, TuningBlockSize, false);
    Put(*Object.out, "\"");
}

void JsonEnd(JsonObject& Object)
{
    // Nothing has opened the object in this case, so both braces are written together.
    if (!Object.hasMember)
        Put(*Object.out, "{}\n");
    else
        Put(*Object.out, Object.isOnOneLine ? "}\n" : "\n}\n");
}

void JsonClose(JsonObject& Object) { Put(*Object.out, Object.hasMember ? "}" : "{}"); }

void JsonArrayOf(JsonObject& Object, const char* Key, bool IsKnown, uint32_t Count, bool IsOfLines,
                 void (*Each)(const void* Writer, uint32_t At), const void* Writer)
{
    JsonKey(Object, Key);
    if (!IsKnown) {
        Put(*Object.out, "null");
        return;
    }
    const bool IsLines = IsOfLines && !Object.isOnOneLine;
    Put(*Object.out, "[");
    for (uint32_t At = 0; At < Count; ++At) {
        Put(*Object.out, IsLines ? (At == 0 ? "\n    " : ",\n    ") : (At == 0 ? "" : ", "));
        Each(Writer, At);
    }
    Put(*Object.out, IsLines ? "\n  ]" : "]");
}

void JsonImageMembers(JsonObject& Object, const ImageReport& Image)
{
    TextSink& Out = *Object.out;
    const bool IsFramed = Image.state == ImageState::Framed;
    JsonInteger(Object, "size", static_cast<int64_t>(Image.size));
    JsonText(Object, "image_state", ImageStateName(Image.state));
    if (HasBlock(Image))
        JsonInteger(Object, "offset", static_cast<int64_t>(Image.offset));
    else
        JsonNull(Object, "offset");
    JsonKey(Object, "frame_bytes");
    if (HasBlock(Image)) {
        const uint8_t Frame[4] = {Image.block.bytes[1], Image.block.bytes[2], Image.block.bytes[35],
                                  Image.block.bytes[36]};
        Put(Out, "\"");
        PutHexBytes(Out, Frame, 4, false);
        Put(Out, "\"");
    } else {
        Put(Out, "null");
    }
    JsonBoolean(Object, "framed", IsFramed);
    JsonBlock(Object, "block", IsFramed, Image.block);
    JsonText(Object, "arithmetic", ArithmeticModeName());
    JsonArray(Object, "words", IsFramed, StepCount, true, [&](uint32_t Step) {
        JsonItem(Out, [&](JsonObject& Item) {
            const StepReport& Each = Image.steps[Step];
            const bool IsShown = Each.hasOutput && Each.isOutputFinite;
            JsonInteger(Item, "step_hz", DecadeSteps[Step]);
            JsonInteger(Item, "word", Each.word);
            JsonKey(Item, "hex");
            Put(Out, "\"");
            PutHex32(Out, static_cast<uint32_t>(Each.word));
            Put(Out, "\"");
            JsonRange(Item, "crystal_min", "crystal_max", Each.range);
            JsonBoolean(Item, "outside", Each.isOutside);
            JsonDecimal(Item, "output_hz", IsShown, Each.output.hz);
            JsonDecimal(Item, "error_ppm", IsShown, Each.output.errorPpm);
            if (Each.hasOutput && !Each.isOutputFinite)
                JsonText(Item, "output_note", "beyond the largest extended value");
        });
    });
    JsonRange(Object, "crystal_min", "crystal_max", Image.shared);
    // The simplest crystal exactly as a decimal, the value the number reader
    // gives for it, and whether a generator can use the block.
    ReadableText Simplest;
    if (Image.hasSimplest)
        SimplestText(Image.simplest, Simplest);
    JsonKey(Object, "crystal_simplest");
    Put(Out, Image.hasSimplest ? Simplest : "null");
    JsonKey(Object, "crystal_simplest_x80");
    if (Image.hasSimplest) {
        Put(Out, "\"");
        PutX80(Out, Image.simplestValue);
        Put(Out, "\"");
    } else {
        Put(Out, "null");
    }
    JsonKey(Object, "crystal_usable");
    Put(Out, !IsFramed ? "null" : Image.isUsable ? "true" : "false");
    JsonRange(Object, "agreed_min", "agreed_max", Image.agreed);
    JsonText(Object, "output_basis", OutputBasisNames[static_cast<uint8_t>(Image.basis)]);
    JsonExtended(Object, "output_crystal", Image.basis != OutputBasis::None, Image.outputCrystal);
    uint8_t Outside[StepCount];
    uint32_t OutsideCount = 0;
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        if (Image.steps[Step].isOutside)
            Outside[OutsideCount++] = Step;
    JsonArray(Object, "outside_steps_hz", IsFramed, OutsideCount, false,
              [&](uint32_t At) { PutInteger(Out, DecadeSteps[Outside[At]]); });
}

void JsonImageForm(JsonObject& Object, const ImageReport& Image)
{
    if (Image.form.format != ImageFormat::IntelHex)
        return;
    JsonKey(Object, "intel_hex");
    JsonItem(*Object.out, [&](JsonObject& Item) {
        JsonInteger(Item, "file_size", static_cast<int64_t>(Image.form.fileSize));
        JsonInteger(Item, "address_low", Image.form.low);
        JsonInteger(Item, "address_high", Image.form.high);
        JsonInteger(Item, "block_address", Image.form.blockAddress);
    });
}

void JsonPatchMembers(JsonObject& Object, const ImageReport& Image, const PatchPlan& Plan)
{
    TextSink& Out = *Object.out;
    const bool IsPlanned = Plan.refusal == PatchRefusal::None;
    const bool IsCalibration = Plan.source == PatchSource::Calibration;
    JsonText(Object, "source", PatchSourceName(Plan.source));
    JsonText(Object, "refusal", PatchRefusalName(Plan.refusal));
    JsonInteger(Object, "failure", Plan.failure);
    JsonRange(Object, "usable_min", "usable_max", Plan.usable);
    JsonBlock(Object, "old_block", Image.state == ImageState::Framed, Image.block);
    JsonBlock(Object, "new_block", Plan.hasNewBlock, Plan.newBlock);
    JsonArray(Object, "new_words", IsPlanned, StepCount, false, [&](uint32_t Step) { PutInteger(Out, Plan.newWords[Step]); });
    uint8_t Changed[TuningBlockSize];
    uint32_t ChangedCount = 0;
    for (uint8_t At = 1; At <= TuningBlockSize; ++At)
        if (Plan.isChanged[At])
            Changed[ChangedCount++] = At;
    JsonArray(Object, "changed_offsets", IsPlanned, ChangedCount, false,
              [&](uint32_t At) { PutInteger(Out, static_cast<int64_t>(Image.offset + Changed[At] - 1)); });
    JsonExtended(Object, "crystal", Plan.hasCrystal, Plan.crystal);
    if (IsCalibration)
        JsonInteger(Object, "set_hz", Plan.setHz);
    else
        JsonNull(Object, "set_hz");
    JsonDecimal(Object, "measured_hz", IsCalibration, Plan.measured);
    const bool HasIncrement = IsCalibration && Image.state == ImageState::Framed;
    if (HasIncrement)
        JsonInteger(Object, "increment", Plan.increment);
    else
        JsonNull(Object, "increment");
    // Every measurement, and the crystal's uncertainty from their resolutions.
    const bool HasEstimate = HasIncrement && Plan.hasCrystal;
    // Each reading's fit: two or more readings and an estimate.
    const bool HasFits = HasEstimate && Plan.measurementCount > 1;
    JsonArray(Object, "measurements", IsCalibration, Plan.measurementCount, false, [&](uint32_t At) {
        JsonItem(Out, [&](JsonObject& Item) {
            JsonInteger(Item, "set_hz", Plan.measurements[At].setHz);
            JsonDecimal(Item, "measured_hz", true, Plan.measurements[At].measured);
            JsonDecimal(Item, "resolution_hz", true, Plan.measurements[At].resolution);
            if (HasIncrement)
                JsonInteger(Item, "increment", Plan.increments[At]);
            else
                JsonNull(Item, "increment");
            const ReadingFit& Fit = Plan.fits[At];
            JsonDecimal(Item, "alone_hz", HasFits, Fit.aloneHz);
            JsonDecimal(Item, "half_width_hz", HasFits, Fit.halfWidthHz);
            JsonDecimal(Item, "residual_hz", HasFits, Fit.residualHz);
            JsonDecimal(Item, "residual_units", HasFits, Fit.residualUnits);
        });
    });
    JsonDecimal(Object, "uncertainty_hz", HasEstimate, Plan.uncertaintyHz);
    JsonDecimal(Object, "uncertainty_ppm", HasEstimate, Plan.uncertaintyPpm);
    JsonDecimal(Object, "uncertainty_resolution_hz", HasEstimate, Plan.resolutionPartHz);
    JsonDecimal(Object, "uncertainty_timebase_hz", HasEstimate && Plan.hasTimebase, Plan.timebasePartHz);
    JsonDecimal(Object, "timebase_ppm", IsCalibration && Plan.hasTimebase, Plan.timebasePpm);
    JsonKey(Object, "readings_agree");
    Put(Out, HasFits ? (Plan.isConsistent ? "true" : "false") : "null");
    if (HasFits && !Plan.isConsistent)
        JsonInteger(Object, "disagreeing_reading", Plan.disagreeing + 1);
    else
        JsonNull(Object, "disagreeing_reading");
    JsonBoolean(Object, "disagreement_forced", Plan.isDisagreementForced);
    JsonKey(Object, "within_uncertainty");
    Put(Out, HasEstimate && Plan.hasDeviation ? (Plan.isWithinUncertainty ? "true" : "false") : "null");
    JsonExtended(Object, "reference_crystal", Plan.hasDeviation, Plan.reference);
    JsonDecimal(Object, "deviation_ppm", Plan.hasDeviation, Plan.deviationPpm);
    JsonBoolean(Object, "forced", Plan.isForced);
    if (Plan.powerOfTen != 0)
        JsonInteger(Object, "power_of_ten", Plan.powerOfTen);
    else
        JsonNull(Object, "power_of_ten");
    JsonExtended(Object, "outputs_crystal", Plan.hasOutputs, Plan.outputsCrystal);
    JsonArray(Object, "outputs", IsPlanned && Plan.hasOutputs, StepCount, true, [&](uint32_t Step) {
        JsonItem(Out, [&](JsonObject& Item) {
            JsonInteger(Item, "step_hz", DecadeSteps[Step]);
            JsonDecimal(Item, "output_hz", Plan.isOutputFinite[Step], Plan.outputs[Step].hz);
            JsonDecimal(Item, "error_ppm", Plan.isOutputFinite[Step], Plan.outputs[Step].errorPpm);
        });
    });
}
