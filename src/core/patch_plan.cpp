// A planned patch: the new block from a crystal, a calibration or as given,
// checked against the image's block, with the deviation and the changed bytes.
#include "core/report.h"

#include "core/decimal_text.h"

namespace {


// The new block for Plan.crystal, or the refusal: a crystal that is not
// positive, a step that fails, or a word of 0 (no output at that step).
PatchRefusal BlockForPlannedCrystal(PatchPlan& Plan)
{
    PatchRefusal Refusal = PatchRefusal::None;
    if (!IsPositiveValue(Plan.crystal)) {
        Refusal = PatchRefusal::CrystalNotPositive;
    } else {
        Plan.failure = BlockForCrystal(Plan.crystal, Plan.newBlock);
        if (Plan.failure != 0)
            Refusal = PatchRefusal::CrystalGivesNoBlock;
        // Runs even when BlockForCrystal failed, which is why the loop tests failure again: only
        // the words of a block that was made can add a refusal.
        DecodeWords(Plan.newBlock, Plan.newWords);
        for (TuningWord Word : Plan.newWords)
            if (Plan.failure == 0 && Word <= 0)
                Refusal = PatchRefusal::CrystalGivesNoBlock;
    }
    // newBlock and newWords may be filled after a refusal too; hasNewBlock is what tells a caller
    // that they count.
    if (Refusal == PatchRefusal::None)
        Plan.hasNewBlock = true;
    else
        Plan.usable = UsableCrystals(); // what to offer instead
    return Refusal;
}

// What the new block puts out, for the crystal it is made for.
void PlanOutputs(PatchPlan& Plan)
{
    Plan.outputsCrystal = Plan.crystal;
    Plan.hasOutputs = Plan.hasCrystal;
    if (!Plan.hasCrystal) {
        BlockCrystals Found;
        FindBlockCrystals(Plan.newWords, Found);
        Plan.hasOutputs = OutputBasisOf(Found, Plan.outputsCrystal) != OutputBasis::None;
    }
    if (!Plan.hasOutputs)
        return;
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        Plan.outputs[Step] = OutputFrequency(Step, Plan.newWords[Step], Plan.outputsCrystal);
        Plan.isOutputFinite[Step] = IsFiniteValue(Plan.outputs[Step].hz) && IsFiniteValue(Plan.outputs[Step].errorPpm);
    }
}

// The power of ten, 1, 2, -1 or -2, that Crystal is about
// (PowerOfTenTolerancePercent) times Reference; 0 for none.
int8_t PowerOfTenFrom(ExtendedReal Crystal, ExtendedReal Reference)
{
    const ExtendedReal Tolerance = WidenInt32(PowerOfTenTolerancePercent * 10000);
    for (int8_t Power = 1; Power <= 2; ++Power) {
        const ExtendedReal Factor = WidenInt32(Power == 1 ? 10 : 100);
        const auto Scaled = [&](ExtendedReal Value) {
            return EngineProduct(ArithmeticEngine::Coprocessor, Value, Factor, ControlWordCoprocessor).value;
        };
        if (IsWithin(DeviationPpm(Crystal, Scaled(Reference)), Tolerance))
            return Power;
        if (IsWithin(DeviationPpm(Reference, Scaled(Crystal)), Tolerance))
            return static_cast<int8_t>(-Power);
    }
    return 0;
}

} // namespace

PatchRefusal CheckRequest(const PatchRequest& Request, PatchPlan& Plan)
{
    Plan = {};
    Plan.source = Request.source;
    switch (Request.source) {
    case PatchSource::Crystal:
        Plan.hasCrystal = true;
        Plan.crystal = Request.crystal;
        Plan.refusal = BlockForPlannedCrystal(Plan);
        break;
    case PatchSource::Block:
        Plan.newBlock = Request.block;
        Plan.newBlock.bytes[0] = 0;
        Plan.hasNewBlock = HasBlockFrame(Plan.newBlock);
        Plan.refusal = Plan.hasNewBlock ? PatchRefusal::None : PatchRefusal::BlockUnframed;
        break;
    case PatchSource::Calibration:
        Plan.measurementCount = Request.measurementCount;
        for (uint8_t At = 0; At < Request.measurementCount && At < ReadingLimit; ++At)
            Plan.measurements[At] = Request.measurements[At];
        Plan.setHz = Request.measurements[0].setHz;
        Plan.measured = Request.measurements[0].measured;
        Plan.hasTimebase = Request.hasTimebase;
        Plan.timebasePpm = Request.timebasePpm;
        if (Request.measurementCount == 0 || Request.measurementCount > ReadingLimit)
            Plan.refusal = PatchRefusal::NoSource;
        break;
    case PatchSource::None: Plan.refusal = PatchRefusal::NoSource; break;
    }
    return Plan.refusal;
}

bool PlanReadsImageCrystals(const PatchRequest& Request)
{
    return Request.source == PatchSource::Calibration || Request.source == PatchSource::Crystal;
}

void PlanPatch(const ImageReport& Image, const PatchRequest& Request, PatchPlan& Plan)
{
    if (CheckRequest(Request, Plan) != PatchRefusal::None)
        return;
    if (Image.state == ImageState::Empty || Image.state == ImageState::Short) {
        Plan.refusal = PatchRefusal::ImageShort;
        return;
    }
    if (Image.state == ImageState::TooLarge) {
        Plan.refusal = PatchRefusal::ImageTooLarge;
        return;
    }
    if (Image.state == ImageState::Unframed) {
        Plan.refusal = PatchRefusal::ImageUnframed;
        return;
    }

    // A crystal a zero away from the image's is asked about first.
    if (Request.source == PatchSource::Crystal && Image.basis != OutputBasis::None) {
        Plan.powerOfTen = PowerOfTenFrom(Plan.crystal, Image.outputCrystal);
        if (Plan.powerOfTen != 0) {
            Plan.hasDeviation = true;
            Plan.reference = Image.outputCrystal;
            Plan.deviationPpm = DeviationPpm(Plan.crystal, Plan.reference);
            if (!Request.isForced) {
                Plan.refusal = PatchRefusal::CrystalPowerOfTen;
                return;
            }
            Plan.isForced = true;
        }
    }

    if (Request.source == PatchSource::Calibration) {
        BlockWords Words;
        for (uint8_t Step = 0; Step < StepCount; ++Step)
            Words[Step] = Image.steps[Step].word;
        Plan.failure = EstimateCrystal(Words, Plan);
        if (Plan.failure != 0) {
            Plan.refusal = PatchRefusal::NoCalibration;
            return;
        }
        Plan.hasCrystal = true;
        if (Image.basis == OutputBasis::None || !IsPositiveValue(Plan.crystal)) {
            Plan.refusal = PatchRefusal::CalibrationWithoutCrystal;
            return;
        }
        // Readings that disagree average a bad one in: refused unless forced.
        if (Plan.measurementCount > 1 && !Plan.isConsistent) {
            if (!Request.isForced) {
                Plan.refusal = PatchRefusal::ReadingsDisagree;
                return;
            }
            Plan.isDisagreementForced = true;
        }
        // Measured from the crystal the image's outputs are given for.
        Plan.hasDeviation = true;
        Plan.reference = Image.outputCrystal;
        Plan.deviationPpm = DeviationPpm(Plan.crystal, Plan.reference);
        Plan.isWithinUncertainty =
            IsWithin(EngineSum(ArithmeticEngine::Coprocessor, Plan.crystal, Negate(Plan.reference), ControlWordCoprocessor).value,
                     Plan.uncertaintyHz);
        Plan.refusal = BlockForPlannedCrystal(Plan);
        if (Plan.refusal != PatchRefusal::None)
            return;
        if (!IsWithin(Plan.deviationPpm, WidenInt32(CalibrationLimitPpm))) {
            if (!Request.isForced) {
                Plan.refusal = PatchRefusal::CalibrationTooFar;
                return;
            }
            Plan.isForced = true;
        }
    }

    DecodeWords(Plan.newBlock, Plan.newWords);
    for (uint8_t At = 1; At <= TuningBlockSize; ++At) {
        Plan.isChanged[At] = Image.block.bytes[At] != Plan.newBlock.bytes[At];
        Plan.changedCount = static_cast<uint8_t>(Plan.changedCount + Plan.isChanged[At]);
    }
    PlanOutputs(Plan);
}
