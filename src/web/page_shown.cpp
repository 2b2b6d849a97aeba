// What the page shows of a record, as the texts the commands show: each
// frequency to the digits that matter and each error to three significant
// digits (core/readable.h), in one member "shown" of the answer, so that the
// script prints texts and rounds nothing itself. "<0.001" stands for an error
// below 0.001 ppm, which the page words in its language.
#include "web/web.h"

namespace {

// Writes one member straight to the sink, so the comma depends on IsFirst instead of on Object's
// own state. The caller keeps one flag for each nested object, true until its first member is out.
// A null Text still writes the key, with the value null. Key goes out unescaped, Text through
// PutJsonString.
void PutText(JsonObject& Object, const char* Key, const char* Text, bool& IsFirst)
{
    Put(*Object.out, IsFirst ? "\"" : ", \"");
    IsFirst = false;
    Put(*Object.out, Key);
    Put(*Object.out, "\": ");
    if (Text == nullptr)
        Put(*Object.out, "null");
    else
        PutJsonString(*Object.out, Text);
}

// An unknown or non-finite Value becomes null. The buffer is filled only under the same condition
// that later passes it on, so the two tests must stay alike or unset characters would be printed.
void PutHz(JsonObject& Object, const char* Key, bool IsKnown, ExtendedReal Value, uint32_t Decimals, bool& IsFirst)
{
    ReadableText Text;
    if (IsKnown && IsFiniteValue(Value))
        ReadableHz(Value, Decimals, Text);
    PutText(Object, Key, IsKnown && IsFiniteValue(Value) ? Text : nullptr, IsFirst);
}

void PutPpm(JsonObject& Object, const char* Key, bool IsKnown, ExtendedReal Value, bool& IsFirst)
{
    ReadableText Text;
    bool IsShown = IsKnown && IsFiniteValue(Value);
    // A false return from ReadablePpm selects the fixed text for a tiny error. The copy runs over
    // sizeof Below, 7 characters, so the terminator goes along.
    if (IsShown && !ReadablePpm(Value, Text)) {
        const char Below[] = "<0.001";
        for (uint32_t At = 0; At < sizeof Below; ++At)
            Text[At] = Below[At];
    }
    PutText(Object, Key, IsShown ? Text : nullptr, IsFirst);
}

// Both ends are printed with the same number of decimals, taken from the range itself. An empty
// range has no usable ends: RangeDecimals is not asked and both members are null.
void PutRange(JsonObject& Object, const char* MinKey, const char* MaxKey, const CrystalRange& Range, bool& IsFirst)
{
    uint32_t Decimals = Range.isEmpty ? HzDecimals : RangeDecimals(Range);
    PutHz(Object, MinKey, !Range.isEmpty, Range.low, Decimals, IsFirst);
    PutHz(Object, MaxKey, !Range.isEmpty, Range.high, Decimals, IsFirst);
}

} // namespace

// Call this between BeginAnswer and EndAnswer, as it adds a member to the still open Object. With
// a null Plan the plan's members are left out entirely, whereas a value missing from a given plan
// is written as null.
void PutShown(JsonObject& Object, const ImageReport& Image, const PatchPlan* Plan)
{
    TextSink& Out = *Object.out;
    JsonKey(Object, "shown");
    Put(Out, "{");
    bool IsFirst = true;
    PutText(Object, "made_for", Image.hasSimplest ? Image.simplestWords : nullptr, IsFirst);
    PutText(Object, "simplest", Image.hasSimplest ? Image.simplest : nullptr, IsFirst);
    PutRange(Object, "crystal_min", "crystal_max", Image.shared, IsFirst);
    PutRange(Object, "agreed_min", "agreed_max", Image.agreed, IsFirst);
    PutHz(Object, "output_crystal", Image.basis != OutputBasis::None, Image.outputCrystal, HzDecimals, IsFirst);
    // The comma can be fixed here because "made_for" has been written by now, even when its value
    // is null.
    Put(Out, ", \"words\": ");
    if (Image.state != ImageState::Framed) {
        Put(Out, "null");
    } else {
        Put(Out, "[");
        for (uint8_t Step = 0; Step < StepCount; ++Step) {
            const StepReport& Each = Image.steps[Step];
            Put(Out, Step == 0 ? "{" : ", {");
            // Each array element is a new object, so it needs a fresh flag; reusing the outer one
            // would put a comma right after its brace.
            bool IsFirstOfWord = true;
            PutRange(Object, "crystal_min", "crystal_max", Each.range, IsFirstOfWord);
            bool HasOutput = Each.hasOutput && Each.isOutputFinite;
            PutHz(Object, "output_hz", HasOutput, Each.output.hz, HzDecimals, IsFirstOfWord);
            PutPpm(Object, "error_ppm", HasOutput, Each.output.errorPpm, IsFirstOfWord);
            Put(Out, "}");
        }
        Put(Out, "]");
    }
    if (Plan != nullptr) {
        PutHz(Object, "crystal", Plan->hasCrystal, Plan->crystal, HzDecimals, IsFirst);
        PutHz(Object, "reference_crystal", Plan->hasDeviation, Plan->reference, HzDecimals, IsFirst);
        PutPpm(Object, "deviation_ppm", Plan->hasDeviation, Plan->deviationPpm, IsFirst);
        // The uncertainties belong to a crystal worked out from measurements. For any other
        // source, or a calibration that gave no crystal, both are null.
        const bool IsCalibrated = Plan->source == PatchSource::Calibration && Plan->hasCrystal;
        PutHz(Object, "uncertainty_hz", IsCalibrated, Plan->uncertaintyHz, HzDecimals, IsFirst);
        PutPpm(Object, "uncertainty_ppm", IsCalibrated, Plan->uncertaintyPpm, IsFirst);
        // A refused plan shows no outputs, whatever hasOutputs says.
        const bool HasOutputs = Plan->refusal == PatchRefusal::None && Plan->hasOutputs;
        PutHz(Object, "outputs_crystal", HasOutputs, Plan->outputsCrystal, HzDecimals, IsFirst);
        Put(Out, ", \"outputs\": ");
        if (!HasOutputs) {
            Put(Out, "null");
        } else {
            Put(Out, "[");
            for (uint8_t Step = 0; Step < StepCount; ++Step) {
                Put(Out, Step == 0 ? "{" : ", {");
                bool IsFirstOfStep = true;
                // A step whose output is not finite keeps its element with two nulls, so the
                // position in the array remains the step's index.
                PutHz(Object, "output_hz", Plan->isOutputFinite[Step], Plan->outputs[Step].hz, HzDecimals,
                      IsFirstOfStep);
                PutPpm(Object, "error_ppm", Plan->isOutputFinite[Step], Plan->outputs[Step].errorPpm, IsFirstOfStep);
                Put(Out, "}");
            }
            Put(Out, "]");
        }
    }
    Put(Out, "}");
}
