// What the page shows of a record, as the texts the commands show: each
// frequency to the digits that matter and each error to three significant
// digits (core/readable.h), in one member "shown" of the answer, so that the
// script prints texts and rounds nothing itself. An error below the least
// shown is {"below": "0.001"}, which the page words in its language.
#include "web/web.h"

namespace {

void PutHz(JsonObject& Object, const char* Key, bool IsKnown, const ExtendedReal& Value, uint32_t Decimals = HzDecimals)
{
    ReadableText Text;
    const bool IsShown = IsKnown && IsFiniteValue(Value);
    if (IsShown)
        ReadableHz(Value, Decimals, Text);
    JsonText(Object, Key, IsShown ? Text : nullptr);
}

void PutPpm(JsonObject& Object, const char* Key, bool IsKnown, const ExtendedReal& Value)
{
    ReadableText Text;
    if (!IsKnown || !IsFiniteValue(Value) || ReadablePpm(Value, Text)) {
        JsonText(Object, Key, IsKnown && IsFiniteValue(Value) ? Text : nullptr);
        return;
    }
    JsonKey(Object, Key);
    JsonItem(*Object.out, [&](JsonObject& Below) { JsonText(Below, "below", Text); });
}

void PutRange(JsonObject& Object, const char* MinKey, const char* MaxKey, const CrystalRange& Range)
{
    const uint32_t Decimals = Range.isEmpty ? HzDecimals : RangeDecimals(Range);
    PutHz(Object, MinKey, !Range.isEmpty, Range.low, Decimals);
    PutHz(Object, MaxKey, !Range.isEmpty, Range.high, Decimals);
}

} // namespace

void PutShown(JsonObject& Object, const ImageReport& Image, const PatchPlan* Plan)
{
    TextSink& Out = *Object.out;
    JsonKey(Object, "shown");
    JsonItem(Out, [&](JsonObject& Shown) {
        // What the image is for, for a crystal a generator can use.
        ReadableText Words, Simplest;
        const bool HasSimplest = Image.hasSimplest && Image.isUsable;
        if (HasSimplest) {
            CrystalInWords(Image.simplest, Words);
            SimplestText(Image.simplest, Simplest);
        }
        JsonText(Shown, "made_for", HasSimplest ? Words : nullptr);
        JsonText(Shown, "simplest", HasSimplest ? Simplest : nullptr);
        PutRange(Shown, "crystal_min", "crystal_max", Image.shared);
        PutRange(Shown, "agreed_min", "agreed_max", Image.agreed);
        PutHz(Shown, "output_crystal", Image.basis != OutputBasis::None, Image.outputCrystal);
        JsonArray(Shown, "words", Image.state == ImageState::Framed, StepCount, false, [&](uint32_t Step) {
            JsonItem(Out, [&](JsonObject& Word) {
                const StepReport& Each = Image.steps[Step];
                const bool HasOutput = Each.hasOutput && Each.isOutputFinite;
                PutRange(Word, "crystal_min", "crystal_max", Each.range);
                PutHz(Word, "output_hz", HasOutput, Each.output.hz);
                PutPpm(Word, "error_ppm", HasOutput, Each.output.errorPpm);
            });
        });
        if (Plan == nullptr)
            return;
        // The usable crystals a refusal states, in words.
        ReadableText UsableLow, UsableHigh;
        if (!Plan->usable.isEmpty)
            RangeInWords(Plan->usable, UsableLow, UsableHigh);
        JsonText(Shown, "usable_min", Plan->usable.isEmpty ? nullptr : UsableLow);
        JsonText(Shown, "usable_max", Plan->usable.isEmpty ? nullptr : UsableHigh);
        PutHz(Shown, "crystal", Plan->hasCrystal, Plan->crystal);
        PutHz(Shown, "reference_crystal", Plan->hasDeviation, Plan->reference);
        PutPpm(Shown, "deviation_ppm", Plan->hasDeviation, Plan->deviationPpm);
        const bool IsCalibrated = Plan->source == PatchSource::Calibration && Plan->hasCrystal;
        PutHz(Shown, "uncertainty_hz", IsCalibrated, Plan->uncertaintyHz);
        PutPpm(Shown, "uncertainty_ppm", IsCalibrated, Plan->uncertaintyPpm);
        PutHz(Shown, "uncertainty_resolution_hz", IsCalibrated, Plan->resolutionPartHz);
        PutHz(Shown, "uncertainty_timebase_hz", IsCalibrated, Plan->timebasePartHz);
        // Each reading's fit, with two or more.
        JsonArray(Shown, "fits", IsCalibrated && Plan->measurementCount > 1, Plan->measurementCount, false,
                  [&](uint32_t At) {
                      JsonItem(Out, [&](JsonObject& Fit) {
                          PutHz(Fit, "alone_hz", true, Plan->fits[At].aloneHz);
                          PutHz(Fit, "residual_hz", true, Plan->fits[At].residualHz);
                          PutPpm(Fit, "residual_units", true, Plan->fits[At].residualUnits);
                      });
                  });
        // The crystal the new block is made for, in words ("125 MHz"): the
        // simplest of the crystals that give it, for the download's name.
        ReadableText NewWords;
        BlockCrystals Found;
        DecimalDigits NewSimplest;
        const bool IsPlanned = Plan->refusal == PatchRefusal::None && Plan->hasNewBlock;
        if (IsPlanned)
            FindBlockCrystals(Plan->newWords, Found);
        const bool HasNewWords = IsPlanned && SimplestCrystal(Found.shared, NewSimplest);
        if (HasNewWords)
            CrystalInWords(NewSimplest, NewWords);
        JsonText(Shown, "new_made_for", HasNewWords ? NewWords : nullptr);
        const bool HasOutputs = Plan->refusal == PatchRefusal::None && Plan->hasOutputs;
        PutHz(Shown, "outputs_crystal", HasOutputs, Plan->outputsCrystal);
        JsonArray(Shown, "outputs", HasOutputs, StepCount, false, [&](uint32_t Step) {
            JsonItem(Out, [&](JsonObject& Output) {
                PutHz(Output, "output_hz", Plan->isOutputFinite[Step], Plan->outputs[Step].hz);
                PutPpm(Output, "error_ppm", Plan->isOutputFinite[Step], Plan->outputs[Step].errorPpm);
            });
        });
    });
}
