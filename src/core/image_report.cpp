// What an image holds: its state, its block and words, then each word's
// crystals and output, and the one crystal the outputs are given for.
#include "core/report.h"

#include "core/decimal_text.h"

uint32_t ImageTailCount(uint64_t Size)
{
    if (Size > ImageSizeLimit)
        return 0;
    return Size < TuningBlockSize ? static_cast<uint32_t>(Size) : TuningBlockSize;
}

OutputBasis OutputBasisOf(const BlockCrystals& Found, ExtendedReal& Crystal)
{
    const CrystalRange& Basis = Found.shared.isEmpty ? Found.agreed : Found.shared;
    if (Basis.isEmpty)
        return OutputBasis::None;
    Crystal = RangeMiddle(Basis);
    return Found.shared.isEmpty ? OutputBasis::Agreed : OutputBasis::Shared;
}

void ReportImageBlock(uint64_t Size, const uint8_t* Tail, uint32_t TailCount, ImageReport& Report)
{
    Report = {};
    Report.size = Size;
    Report.form.fileSize = Size;
    // No ranges until a framed block's crystals give them.
    Report.shared.isEmpty = true;
    Report.agreed.isEmpty = true;
    for (StepReport& Each : Report.steps)
        Each.range.isEmpty = true;
    if (Size == 0) {
        Report.state = ImageState::Empty;
        return;
    }
    if (Size > ImageSizeLimit) {
        Report.state = ImageState::TooLarge;
        return;
    }
    if (Size < TuningBlockSize || TailCount < TuningBlockSize) {
        Report.state = ImageState::Short;
        return;
    }
    Report.offset = Size - TuningBlockSize;
    BlockFromBytes(Tail + (TailCount - TuningBlockSize), Report.block);
    if (!HasBlockFrame(Report.block)) {
        Report.state = ImageState::Unframed;
        return;
    }
    Report.state = ImageState::Framed;
    BlockWords Words;
    DecodeWords(Report.block, Words);
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        Report.steps[Step].word = Words[Step];
}

void ReportImage(uint64_t Size, const uint8_t* Tail, uint32_t TailCount, ImageReport& Report)
{
    ReportImageBlock(Size, Tail, TailCount, Report);
    if (Report.state != ImageState::Framed)
        return;

    BlockWords Words;
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        Words[Step] = Report.steps[Step].word;
    BlockCrystals Found;
    FindBlockCrystals(Words, Found);
    Report.isNegativeSide = Found.isNegativeSide;
    Report.shared = Found.shared;
    Report.agreed = Found.agreed;
    Report.basis = OutputBasisOf(Found, Report.outputCrystal);
    if (SimplestCrystal(Found.shared, Report.simplest)) {
        ReadableText Text;
        const uint32_t Length = SimplestText(Report.simplest, Text);
        Report.hasSimplest = ReadNumberOperand(reinterpret_cast<const uint8_t*>(Text), Length, Report.simplestValue) ==
                             FieldStatus::Ok;
    }
    Report.isUsable = !Found.shared.isEmpty;
    for (TuningWord Word : Words)
        Report.isUsable = Report.isUsable && Word >= 1;
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        StepReport& Each = Report.steps[Step];
        Each.range = Found.words[Step];
        Each.isOutside = Found.isOutside[Step];
        Report.outsideCount = static_cast<uint8_t>(Report.outsideCount + Each.isOutside);
        if (Report.basis == OutputBasis::None)
            continue;
        Each.hasOutput = true;
        Each.output = OutputFrequency(Step, Words[Step], Report.outputCrystal);
        Each.isOutputFinite = IsFiniteValue(Each.output.hz) && IsFiniteValue(Each.output.errorPpm);
    }
}
