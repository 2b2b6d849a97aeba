// What both commands show of an image as text: its size, offset, frame and
// block, the eight words with the crystals each allows, the crystal the block
// was made for and each step's real output, all read from the image's report.
#include "commands/face.h"

namespace {

constexpr const char* StepNames[StepCount] = {"10 MHz", "1 MHz", "100 kHz", "10 kHz",
                                              "1 kHz",  "100 Hz", "10 Hz",  "1 Hz"};

void PutHexWord(CommandOutput& Out, TuningWord Word)
{
    uint32_t Pattern = static_cast<uint32_t>(Word);
    uint8_t Bytes[4] = {static_cast<uint8_t>(Pattern >> 24), static_cast<uint8_t>(Pattern >> 16),
                        static_cast<uint8_t>(Pattern >> 8), static_cast<uint8_t>(Pattern)};
    PutHexBytes(Out, Bytes, 4, false);
}

void PutFrameBytes(CommandOutput& Out, const TuningBlock& Block)
{
    const uint8_t Frame[4] = {Block.bytes[1], Block.bytes[2], Block.bytes[35], Block.bytes[36]};
    PutHexBytes(Out, Frame, 2, true);
    Put(Out, " .. ");
    PutHexBytes(Out, Frame + 2, 2, true);
}

void PutDecimalPadded(ExtendedReal Value, uint32_t Width)
{
    char Text[DecimalTextSize];
    ExtendedToDecimal(Value, Text);
    PutPadded(StandardOut, Text, Width);
}

void PutRange(const CrystalRange& Range)
{
    PutDecimal(StandardOut, Range.low);
    Put(StandardOut, " to ");
    PutDecimal(StandardOut, Range.high);
    Put(StandardOut, " Hz");
}

} // namespace

const char* StepName(uint8_t Step) { return StepNames[Step]; }

const char* ArithmeticWords() { return ArithmeticModeName(); }

void ReportHeldImage(const ImageBlock& Held, ImageReport& Image)
{
    ReportImage(Held.size, Held.block.bytes + 1, Held.isShort ? 0 : TuningBlockSize, Image);
}

void TextImageReport(const char* Name, const ImageReport& Image)
{
    CommandOutput& Out = StandardOut;
    Put(Out, "Image:        ");
    PutNameText(Out, Name);
    Put(Out, "\nSize:         ");
    PutInteger(Out, static_cast<int64_t>(Image.size));
    Put(Out, Image.size == 1 ? " byte\n" : " bytes\n");
    if (Image.state == ImageState::Empty || Image.state == ImageState::Short) {
        Put(Out, "Block:        none (the image is shorter than 36 bytes)\n");
        return;
    }
    const bool IsFramed = Image.state == ImageState::Framed;
    Put(Out, "Block offset: ");
    PutInteger(Out, static_cast<int64_t>(Image.offset));
    Put(Out, "\nFrame bytes:  ");
    PutFrameBytes(Out, Image.block);
    Put(Out, IsFramed ? " (the block frame)\n" : " (not the block frame 00 FF .. FF 00)\n");
    Put(Out, "Block:        ");
    PutHexBytes(Out, Image.block.bytes + 1, TuningBlockSize, false);
    Put(Out, "\n");
    if (!IsFramed)
        return;

    Put(Out, "\nStep      Word         Hex       Crystal from (Hz)        Crystal to (Hz)\n");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        const StepReport& Each = Image.steps[Step];
        PutPadded(Out, StepNames[Step], 10);
        char Number[IntegerTextSize];
        IntegerText(Each.word, Number);
        PutPadded(Out, Number, 13);
        PutHexWord(Out, Each.word);
        Put(Out, "  ");
        if (Each.range.isEmpty) {
            Put(Out, "no crystal gives this word");
        } else {
            PutDecimalPadded(Each.range.low, 25);
            PutDecimal(Out, Each.range.high);
        }
        Put(Out, Each.isOutside ? "  (outside)\n" : "\n");
    }

    Put(Out, "\n");
    if (!Image.shared.isEmpty) {
        Put(Out, "Made for a crystal of ");
        PutRange(Image.shared);
        Put(Out, "\n");
    } else {
        Put(Out, "The words agree on no crystal: the block was not computed this way.\n");
        if (!Image.agreed.isEmpty) {
            Put(Out, "Outside the range the others share (");
            PutRange(Image.agreed);
            Put(Out, "):");
            bool IsFirst = true;
            for (uint8_t Step = 0; Step < StepCount; ++Step)
                if (Image.steps[Step].isOutside) {
                    Put(Out, IsFirst ? " " : ", ");
                    Put(Out, StepNames[Step]);
                    IsFirst = false;
                }
            Put(Out, "\n");
        }
    }
    if (Image.basis == OutputBasis::None)
        return;
    Put(Out, Image.basis == OutputBasis::Agreed ? "\nOutput for a crystal of " : "\nOutput for the middle of that range, ");
    PutDecimal(Out, Image.outputCrystal);
    Put(Out, " Hz:\nStep      Output (Hz)              Error (ppm)\n");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        const StepReport& Each = Image.steps[Step];
        PutPadded(Out, StepNames[Step], 10);
        if (!Each.isOutputFinite) {
            Put(Out, "beyond the largest extended value\n");
            continue;
        }
        PutDecimalPadded(Each.output.hz, 25);
        PutDecimal(Out, Each.output.errorPpm);
        Put(Out, "\n");
    }
}
