// The records as JSON members, for every face that answers in JSON.
#include "core/report_json.h"

namespace {

constexpr const char* ImageStateNames[] = {"empty", "short", "unframed", "framed", "too_large"};
constexpr const char* PatchSourceNames[] = {"crystal", "calibration", "block", nullptr};
constexpr const char* PatchRefusalNames[] = {
    nullptr,         "crystal_not_positive", "crystal_gives_no_block",      "block_unframed",
    "image_short",   "image_unframed",       "calibration_failed",          "calibration_without_crystal",
    "calibration_too_far", "no_source", "image_too_large",
};
constexpr const char* FieldStatusNames[] = {"ok",           "empty",  "malformed", "out_of_range", "not_positive",
                                            "unused",       "too_many", "unpaired", "no_last_digit"};
constexpr const char* FieldHintNames[] = {nullptr, "decimal_comma", "unit"};
constexpr const char* OutputBasisNames[] = {nullptr, "shared", "agreed"};

bool HasBlock(const ImageReport& Image)
{
    return Image.state == ImageState::Unframed || Image.state == ImageState::Framed;
}

// Key and its pattern beside it, inside an object on one line.
void InlineExtended(TextSink& Out, const char* Key, bool IsKnown, ExtendedReal Value)
{
    bool IsShown = IsKnown && IsFiniteValue(Value);
    Put(Out, ", \"");
    Put(Out, Key);
    Put(Out, "\": ");
    if (IsShown)
        PutDecimal(Out, Value);
    else
        Put(Out, "null");
    Put(Out, ", \"");
    Put(Out, Key);
    Put(Out, "_x80\": ");
    if (!IsShown) {
        Put(Out, "null");
        return;
    }
    Put(Out, "\"");
    PutX80(Out, Value);
    Put(Out, "\"");
}

// A decimal value alone, or null.
void InlineDecimal(TextSink& Out, const char* Key, bool IsKnown, ExtendedReal Value)
{
    Put(Out, ", \"");
    Put(Out, Key);
    Put(Out, "\": ");
    if (IsKnown && IsFiniteValue(Value))
        PutDecimal(Out, Value);
    else
        Put(Out, "null");
}

void JsonRange(JsonObject& Object, const char* MinKey, const char* MaxKey, const CrystalRange& Range)
{
    JsonExtended(Object, MinKey, !Range.isEmpty, Range.low);
    JsonExtended(Object, MaxKey, !Range.isEmpty, Range.high);
}

// An array's item: on a line of its own, or after ", " on one line.
void PutItemStart(TextSink& Out, uint8_t At, bool IsOnOneLine)
{
    if (IsOnOneLine)
        Put(Out, At == 0 ? "{\"step_hz\": " : ", {\"step_hz\": ");
    else
        Put(Out, At == 0 ? "\n    {\"step_hz\": " : ",\n    {\"step_hz\": ");
}

void PutWord(TextSink& Out, uint8_t Step, const StepReport& Each, bool IsOnOneLine)
{
    PutItemStart(Out, Step, IsOnOneLine);
    PutInteger(Out, DecadeSteps[Step]);
    Put(Out, ", \"word\": ");
    PutInteger(Out, Each.word);
    Put(Out, ", \"hex\": \"");
    uint32_t Pattern = static_cast<uint32_t>(Each.word);
    const uint8_t Bytes[4] = {static_cast<uint8_t>(Pattern >> 24), static_cast<uint8_t>(Pattern >> 16),
                              static_cast<uint8_t>(Pattern >> 8), static_cast<uint8_t>(Pattern)};
    PutHexBytes(Out, Bytes, 4, false);
    Put(Out, "\"");
    InlineExtended(Out, "crystal_min", !Each.range.isEmpty, Each.range.low);
    InlineExtended(Out, "crystal_max", !Each.range.isEmpty, Each.range.high);
    Put(Out, ", \"outside\": ");
    Put(Out, Each.isOutside ? "true" : "false");
    InlineDecimal(Out, "output_hz", Each.hasOutput && Each.isOutputFinite, Each.output.hz);
    InlineDecimal(Out, "error_ppm", Each.hasOutput && Each.isOutputFinite, Each.output.errorPpm);
    if (Each.hasOutput && !Each.isOutputFinite)
        Put(Out, ", \"output_note\": \"beyond the largest extended value\"");
    Put(Out, "}");
}

} // namespace

const char* ImageStateName(ImageState State) { return ImageStateNames[static_cast<uint8_t>(State)]; }
const char* PatchSourceName(PatchSource Source) { return PatchSourceNames[static_cast<uint8_t>(Source)]; }
const char* PatchRefusalName(PatchRefusal Refusal) { return PatchRefusalNames[static_cast<uint8_t>(Refusal)]; }
const char* FieldStatusName(FieldStatus Status) { return FieldStatusNames[static_cast<uint8_t>(Status)]; }
const char* FieldHintName(FieldHint Hint) { return FieldHintNames[static_cast<uint8_t>(Hint)]; }

const char* ArithmeticModeName()
{
    return CurrentArithmeticMode == ArithmeticMode::Software ? "software" : "coprocessor";
}

void JsonKey(JsonObject& Object, const char* Key)
{
    if (Object.isOnOneLine)
        Put(*Object.out, Object.hasMember ? ", " : "{");
    else
        Put(*Object.out, Object.hasMember ? ",\n  " : "{\n  ");
    Object.hasMember = true;
    PutJsonString(*Object.out, Key);
    Put(*Object.out, ": ");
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
    if (Value == nullptr)
        Put(*Object.out, "null");
    else
        PutJsonString(*Object.out, Value);
}

void JsonExtended(JsonObject& Object, const char* Key, bool IsKnown, ExtendedReal Value)
{
    bool IsShown = IsKnown && IsFiniteValue(Value);
    JsonKey(Object, Key);
    if (IsShown)
        PutDecimal(*Object.out, Value);
    else
        Put(*Object.out, "null");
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
    PutHexBytes(*Object.out, Block.bytes + 1, TuningBlockSize, false);
    Put(*Object.out, "\"");
}

void JsonEnd(JsonObject& Object)
{
    if (!Object.hasMember)
        Put(*Object.out, "{}\n");
    else
        Put(*Object.out, Object.isOnOneLine ? "}\n" : "\n}\n");
}

void JsonClose(JsonObject& Object) { Put(*Object.out, Object.hasMember ? "}" : "{}"); }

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

    JsonKey(Object, "words");
    if (IsFramed) {
        Put(Out, "[");
        for (uint8_t Step = 0; Step < StepCount; ++Step)
            PutWord(Out, Step, Image.steps[Step], Object.isOnOneLine);
        Put(Out, Object.isOnOneLine ? "]" : "\n  ]");
    } else {
        Put(Out, "null");
    }
    JsonRange(Object, "crystal_min", "crystal_max", Image.shared);
    // The simplest crystal exactly as a decimal, and the value the number
    // reader gives for it.
    JsonKey(Object, "crystal_simplest");
    Put(Out, Image.hasSimplest ? Image.simplest : "null");
    JsonKey(Object, "crystal_simplest_x80");
    if (Image.hasSimplest) {
        Put(Out, "\"");
        PutX80(Out, Image.simplestValue);
        Put(Out, "\"");
    } else {
        Put(Out, "null");
    }
    JsonRange(Object, "agreed_min", "agreed_max", Image.agreed);
    JsonText(Object, "output_basis", OutputBasisNames[static_cast<uint8_t>(Image.basis)]);
    JsonExtended(Object, "output_crystal", Image.basis != OutputBasis::None, Image.outputCrystal);
    JsonKey(Object, "outside_steps_hz");
    if (!IsFramed) {
        Put(Out, "null");
        return;
    }
    Put(Out, "[");
    bool IsFirst = true;
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        if (Image.steps[Step].isOutside) {
            Put(Out, IsFirst ? "" : ", ");
            PutInteger(Out, DecadeSteps[Step]);
            IsFirst = false;
        }
    Put(Out, "]");
}

void JsonPatchMembers(JsonObject& Object, const ImageReport& Image, const PatchPlan& Plan)
{
    TextSink& Out = *Object.out;
    const bool IsPlanned = Plan.refusal == PatchRefusal::None;
    const bool IsCalibration = Plan.source == PatchSource::Calibration;
    JsonText(Object, "source", PatchSourceName(Plan.source));
    JsonText(Object, "refusal", PatchRefusalName(Plan.refusal));
    JsonInteger(Object, "failure", Plan.failure);
    JsonExtended(Object, "usable_min", !Plan.usable.isEmpty, Plan.usable.low);
    JsonExtended(Object, "usable_max", !Plan.usable.isEmpty, Plan.usable.high);
    JsonBlock(Object, "old_block", Image.state == ImageState::Framed, Image.block);
    JsonBlock(Object, "new_block", Plan.hasNewBlock, Plan.newBlock);
    JsonKey(Object, "new_words");
    if (IsPlanned) {
        Put(Out, "[");
        for (uint8_t Step = 0; Step < StepCount; ++Step) {
            Put(Out, Step == 0 ? "" : ", ");
            PutInteger(Out, Plan.newWords[Step]);
        }
        Put(Out, "]");
    } else {
        Put(Out, "null");
    }
    JsonKey(Object, "changed_offsets");
    if (IsPlanned) {
        Put(Out, "[");
        bool IsFirst = true;
        for (uint8_t At = 1; At <= TuningBlockSize; ++At)
            if (Plan.isChanged[At]) {
                Put(Out, IsFirst ? "" : ", ");
                PutInteger(Out, static_cast<int64_t>(Image.offset + At - 1));
                IsFirst = false;
            }
        Put(Out, "]");
    } else {
        Put(Out, "null");
    }
    JsonExtended(Object, "crystal", Plan.hasCrystal, Plan.crystal);
    if (IsCalibration)
        JsonInteger(Object, "set_hz", Plan.setHz);
    else
        JsonNull(Object, "set_hz");
    JsonKey(Object, "measured_hz");
    if (IsCalibration)
        PutDecimal(Out, Plan.measured);
    else
        Put(Out, "null");
    const bool HasIncrement = IsCalibration && Image.state == ImageState::Framed;
    if (HasIncrement)
        JsonInteger(Object, "increment", Plan.increment);
    else
        JsonNull(Object, "increment");
    // Every measurement, and the crystal's uncertainty from their resolutions.
    const bool HasEstimate = HasIncrement && Plan.hasCrystal;
    JsonKey(Object, "measurements");
    if (IsCalibration) {
        Put(Out, "[");
        for (uint8_t At = 0; At < Plan.measurementCount; ++At) {
            Put(Out, At == 0 ? "{\"set_hz\": " : ", {\"set_hz\": ");
            PutInteger(Out, Plan.measurements[At].setHz);
            InlineDecimal(Out, "measured_hz", true, Plan.measurements[At].measured);
            InlineDecimal(Out, "resolution_hz", true, Plan.measurements[At].resolution);
            Put(Out, ", \"increment\": ");
            if (HasIncrement)
                PutInteger(Out, Plan.increments[At]);
            else
                Put(Out, "null");
            Put(Out, "}");
        }
        Put(Out, "]");
    } else {
        Put(Out, "null");
    }
    JsonKey(Object, "uncertainty_hz");
    if (HasEstimate && IsFiniteValue(Plan.uncertaintyHz))
        PutDecimal(Out, Plan.uncertaintyHz);
    else
        Put(Out, "null");
    JsonKey(Object, "uncertainty_ppm");
    if (HasEstimate && IsFiniteValue(Plan.uncertaintyPpm))
        PutDecimal(Out, Plan.uncertaintyPpm);
    else
        Put(Out, "null");
    JsonKey(Object, "within_uncertainty");
    Put(Out, HasEstimate && Plan.hasDeviation ? (Plan.isWithinUncertainty ? "true" : "false") : "null");
    JsonExtended(Object, "reference_crystal", Plan.hasDeviation, Plan.reference);
    JsonKey(Object, "deviation_ppm");
    if (Plan.hasDeviation && IsFiniteValue(Plan.deviationPpm))
        PutDecimal(Out, Plan.deviationPpm);
    else
        Put(Out, "null");
    JsonBoolean(Object, "forced", Plan.isForced);
    JsonExtended(Object, "outputs_crystal", Plan.hasOutputs, Plan.outputsCrystal);
    JsonKey(Object, "outputs");
    if (!IsPlanned || !Plan.hasOutputs) {
        Put(Out, "null");
        return;
    }
    Put(Out, "[");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        PutItemStart(Out, Step, Object.isOnOneLine);
        PutInteger(Out, DecadeSteps[Step]);
        InlineDecimal(Out, "output_hz", Plan.isOutputFinite[Step], Plan.outputs[Step].hz);
        InlineDecimal(Out, "error_ppm", Plan.isOutputFinite[Step], Plan.outputs[Step].errorPpm);
        Put(Out, "}");
    }
    Put(Out, Object.isOnOneLine ? "]" : "\n  ]");
}
