// What both commands show as text: what an image is for, its facts and
// block, the eight words with the crystals each allows, and what a block
// puts out at each step, all read from the core's records. Frequencies to the
// digits that matter (core/readable.h), or with --exact to 21 significant
// digits as the JSON has them.
#include "commands/face.h"

#include <cstring>

namespace {

constexpr const char* StepNames[StepCount] = {"10 MHz", "1 MHz", "100 kHz", "10 kHz",
                                              "1 kHz",  "100 Hz", "10 Hz",  "1 Hz"};

// A range's ends, each to the digits that tell them apart.
struct RangeTexts {
    ReadableText low;
    ReadableText high;
};
RangeTexts RangeText(const CrystalRange& Range, bool IsExact)
{
    RangeTexts Texts{};
    if (!IsExact) {
        ReadableRange(Range, Texts.low, Texts.high);
        return Texts;
    }
    FrequencyText(Range.low, HzDecimals, true, Texts.low);
    FrequencyText(Range.high, HzDecimals, true, Texts.high);
    return Texts;
}

// "A to B Hz".
void PutRange(const CrystalRange& Range, bool IsExact)
{
    RangeTexts Texts = RangeText(Range, IsExact);
    Put(StandardOut, Texts.low);
    Put(StandardOut, " to ");
    Put(StandardOut, Texts.high);
    Put(StandardOut, " Hz");
}

// Column, or wider for Text and 3 blanks after it.
uint32_t Widened(uint32_t Column, const char* Text)
{
    const uint32_t Width = static_cast<uint32_t>(std::strlen(Text)) + 3;
    return Width > Column ? Width : Column;
}

// What the image is for, before its facts.
void PutMadeFor(const ImageReport& Image, bool IsExact)
{
    CommandOutput& Out = StandardOut;
    if (Image.state != ImageState::Framed)
        return;
    if (!Image.shared.isEmpty) {
        ReadableText Text;
        if (!Image.isUsable) {
            Put(Out, "Made for no usable crystal (the block is the same for any crystal from ");
        } else if (Image.hasSimplest) {
            CrystalInWords(Image.simplest, Text);
            Put(Out, "Made for a ");
            Put(Out, Text);
            Put(Out, " crystal (");
            SimplestText(Image.simplest, Text);
            Put(Out, Text);
            Put(Out, " Hz; the block is the same for any crystal from ");
        } else {
            Put(Out, "Made for a crystal (the block is the same for any crystal from ");
        }
        PutRange(Image.shared, IsExact);
        Put(Out, Image.isUsable ? ")\n\n" : ", none of which a generator can use)\n\n");
        return;
    }
    Put(Out, "The words agree on no crystal: the block was not computed this way.\n");
    if (!Image.agreed.isEmpty) {
        Put(Out, "Outside the range the others share (");
        PutRange(Image.agreed, IsExact);
        Put(Out, "):");
        const char* Separator = " ";
        for (uint8_t Step = 0; Step < StepCount; ++Step)
            if (Image.steps[Step].isOutside) {
                Put(Out, Separator);
                Put(Out, StepNames[Step]);
                Separator = ", ";
            }
        Put(Out, "\n");
    }
    Put(Out, "\n");
}

} // namespace

const char* StepName(uint8_t Step) { return StepNames[Step]; }

const char* ArithmeticWords()
{
    if (CurrentArithmeticMode == ArithmeticMode::Software)
        return "software arithmetic (87=N)";
    return HostHasX87Unit() ? "x87 floating-point unit" : "exact software model of the x87 unit";
}

void FrequencyText(ExtendedReal Value, uint32_t Decimals, bool IsExact, ReadableText& Text)
{
    if (!IsExact) {
        ReadableHz(Value, Decimals, Text);
        return;
    }
    char Exact[DecimalTextSize];
    ExtendedToDecimal(Value, Exact);
    std::strcpy(Text, Exact);
}

void PpmText(ExtendedReal Value, bool IsExact, ReadableText& Text)
{
    if (IsExact) {
        FrequencyText(Value, 0, true, Text);
        return;
    }
    if (ReadablePpm(Value, Text))
        return;
    // "below " and the least shown.
    std::memmove(Text + 6, Text, std::strlen(Text) + 1);
    std::memcpy(Text, "below ", 6);
}

void TextOutputs(const StepOutput* Outputs, const bool* IsFinite, bool IsExact)
{
    CommandOutput& Out = StandardOut;
    ReadableText Texts[StepCount];
    uint32_t Column = 13;
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        FrequencyText(Outputs[Step].hz, HzDecimals, IsExact, Texts[Step]);
        Column = Widened(Column, Texts[Step]);
    }
    Put(Out, "Step      ");
    PutPadded(Out, "Output (Hz)", Column);
    Put(Out, "Error (ppm)\n");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        PutPadded(Out, StepNames[Step], 10);
        if (!IsFinite[Step]) {
            Put(Out, "beyond the largest extended value\n");
            continue;
        }
        PutPadded(Out, Texts[Step], Column);
        ReadableText Error;
        PpmText(Outputs[Step].errorPpm, IsExact, Error);
        Put(Out, Error);
        Put(Out, "\n");
    }
}

void PutImageForm(CommandOutput& Out, const ImageReport& Image)
{
    if (Image.form.format != ImageFormat::IntelHex)
        return;
    Put(Out, "Form:         Intel HEX, addresses ");
    PutHex32(Out, Image.form.low);
    Put(Out, " to ");
    PutHex32(Out, Image.form.high);
    Put(Out, ", block at ");
    PutHex32(Out, Image.form.blockAddress);
    Put(Out, "\n");
}

void TextImageReport(const char* Name, const ImageReport& Image, bool IsExact)
{
    CommandOutput& Out = StandardOut;
    const bool IsFramed = Image.state == ImageState::Framed;
    PutMadeFor(Image, IsExact);
    Put(Out, "Image:        ");
    PutNameText(Out, Name);
    Put(Out, "\n");
    PutImageForm(Out, Image);
    Put(Out, "Size:         ");
    PutInteger(Out, static_cast<int64_t>(Image.size));
    Put(Out, Image.size == 1 ? " byte\n" : " bytes\n");
    if (Image.state == ImageState::Empty || Image.state == ImageState::Short) {
        Put(Out, "Block:        none (the image is shorter than 36 bytes)\n");
        return;
    }
    Put(Out, "Block offset: ");
    PutInteger(Out, static_cast<int64_t>(Image.offset));
    Put(Out, "\nFrame bytes:  ");
    const uint8_t Frame[4] = {Image.block.bytes[1], Image.block.bytes[2], Image.block.bytes[35], Image.block.bytes[36]};
    PutHexBytes(Out, Frame, 2, true);
    Put(Out, " .. ");
    PutHexBytes(Out, Frame + 2, 2, true);
    Put(Out, IsFramed ? " (the block frame)\n" : " (not the block frame 00 FF .. FF 00)\n");
    Put(Out, "Block:        ");
    PutHexBytes(Out, Image.block.bytes + 1, TuningBlockSize, false);
    Put(Out, "\n");
    if (!IsFramed)
        return;

    // The words, each range's ends to the digits that tell them apart.
    RangeTexts Ranges[StepCount];
    uint32_t Column = 20;
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        if (Image.steps[Step].range.isEmpty)
            continue;
        Ranges[Step] = RangeText(Image.steps[Step].range, IsExact);
        Column = Widened(Column, Ranges[Step].low);
    }
    Put(Out, "\nStep      Word         Hex       ");
    PutPadded(Out, "Crystal from (Hz)", Column);
    Put(Out, "Crystal to (Hz)\n");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        const StepReport& Each = Image.steps[Step];
        PutPadded(Out, StepNames[Step], 10);
        char Number[IntegerTextSize];
        IntegerText(Each.word, Number);
        PutPadded(Out, Number, 13);
        PutHex32(Out, static_cast<uint32_t>(Each.word));
        Put(Out, "  ");
        if (Each.range.isEmpty) {
            Put(Out, "no crystal gives this word");
        } else {
            PutPadded(Out, Ranges[Step].low, Column);
            Put(Out, Ranges[Step].high);
        }
        Put(Out, Each.isOutside ? "  (outside)\n" : "\n");
    }

    if (Image.basis == OutputBasis::None)
        return;
    ReadableText Crystal;
    FrequencyText(Image.outputCrystal, HzDecimals, IsExact, Crystal);
    Put(Out, Image.basis == OutputBasis::Agreed ? "\nOutput for a crystal of " : "\nOutput for the middle of that range, ");
    Put(Out, Crystal);
    Put(Out, " Hz:\n");
    StepOutput Outputs[StepCount];
    bool IsFinite[StepCount];
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        Outputs[Step] = Image.steps[Step].output;
        IsFinite[Step] = Image.steps[Step].isOutputFinite;
    }
    TextOutputs(Outputs, IsFinite, IsExact);
}
