// What both commands show as text: what an image is for, its facts and
// block, the eight words with the crystals each allows, and what a block
// puts out at each step, all read from the core's records. Frequencies to the
// digits that matter (core/readable.h), or with --exact to 21 significant
// digits as the JSON has them.
#include "commands/face.h"

#include <cstring>

namespace {

// Turns finished image reports and step outputs into aligned text; the figures come in with the
// records, and only column widths are worked out here. TextImageReport leads: first the sentence
// on what the image is for, then the labelled facts, the table of words and at last the outputs
// through TextOutputs, ending early when the image has no block, no frame or no basis for outputs.
// Both tables run in two passes, formatting cells to find the column width before a row is
// written. IsExact travels down to the number formatting and picks full or readable digits.
constexpr const char* StepNames[StepCount] = {"10 MHz", "1 MHz", "100 kHz", "10 kHz",
                                              "1 kHz",  "100 Hz", "10 Hz",  "1 Hz"};

// A range's ends, each to the digits that tell them apart.
struct RangeTexts {
    ReadableText low;
    ReadableText high;
};
// In the readable form both ends go to ReadableRange together, because the digits one end needs
// depend on the other; in the exact form each end is written by itself.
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

// Column, or wider for Text and Blanks blanks after it.
uint32_t Widened(uint32_t Column, const char* Text, uint32_t Blanks = 3)
{
    // With 3 blanks, a text of 12 columns needs 15 and widens a column of 13 to 15, while one of
    // 10 needs 13 and leaves it alone.
    const uint32_t Width = TextColumns(Text) + Blanks;
    return Width > Column ? Width : Column;
}

// What the image is for, before its facts.
void PutMadeFor(const ImageReport& Image, bool IsExact)
{
    CommandOutput& Out = StandardOut;
    if (Image.state != ImageState::Framed)
        return;
    // A shared range that is not empty means one crystal accounts for all the words; this branch
    // returns, so what follows it deals only with words that disagree.
    if (!Image.shared.isEmpty) {
        const RangeTexts Range = RangeText(Image.shared, IsExact);
        ReadableText Words, Simplest;
        // Tested before hasSimplest, so a block no generator can use is never described by a
        // simplest crystal.
        if (!Image.isUsable) {
            Say(Out, T("Made for no usable crystal (the block is the same for any crystal from {low} to {high} Hz, "
                       "none of which a generator can use)"),
                {Plain("low", Range.low), Plain("high", Range.high)});
        } else if (Image.hasSimplest) {
            CrystalInWords(Image.simplest, Words);
            SimplestText(Image.simplest, Simplest);
            Say(Out, T("Made for a {word} crystal ({simplest} Hz; the block is the same for any crystal from {low} to "
                       "{high} Hz)"),
                {Plain("word", Words), Plain("simplest", Simplest), Plain("low", Range.low), Plain("high", Range.high)});
        } else {
            Say(Out, T("Made for a crystal (the block is the same for any crystal from {low} to {high} Hz)"),
                {Plain("low", Range.low), Plain("high", Range.high)});
        }
        Put(Out, "\n\n");
        return;
    }
    Say(Out, T("The words agree on no crystal: the block was not computed this way."));
    Put(Out, "\n");
    // When there is no agreed range either, there is nothing to measure the steps against, and the
    // sentence above stands alone.
    if (!Image.agreed.isEmpty) {
        const RangeTexts Range = RangeText(Image.agreed, IsExact);
        ComposedText Steps;
        TextSink& List = StartComposing(Steps);
        // Empty until the first name is written, so steps 0 and 7 outside give "10 MHz, 1 Hz" with
        // no leading comma.
        const char* Separator = "";
        for (uint8_t Step = 0; Step < StepCount; ++Step)
            if (Image.steps[Step].isOutside) {
                Put(List, Separator);
                Put(List, StepNames[Step]);
                Separator = ", ";
            }
        Say(Out, T("Outside the range the others share ({low} to {high} Hz): {steps}"),
            {Plain("low", Range.low), Plain("high", Range.high), Plain("steps", FinishComposing(Steps))});
        Put(Out, "\n");
    }
    Put(Out, "\n");
}

// The labels of the facts before their values, and the column the values
// start at: past the widest label, its colon and a blank, 14 at the least.
constexpr Text FactLabels[] = {T("Image"),     T("Form"),       T("Size"),        T("Block offset"),
                               T("Frame bytes"), T("Block"),    T("Arithmetic"),  T("Calibration"),
                               T("Crystal"),   T("Deviation"),  T("Old block"),   T("New block")};
// Measured over the labels as said in the current language, so that values line up whichever facts
// are printed. In English the widest is "Block offset", 12 columns plus 2, which is just the 14 of
// the start; a translated label of 15 columns would move the values to 17. A new fact label
// belongs in FactLabels too, or it is left out of this width.
uint32_t FactColumn()
{
    uint32_t Column = 14;
    for (Text Label : FactLabels)
        if (TextColumns(Said(Label)) + 2 > Column)
            Column = TextColumns(Said(Label)) + 2;
    return Column;
}

} // namespace

// Step indexes the table directly and must be 0 to 7; 3 gives "10 kHz".
const char* StepName(uint8_t Step) { return StepNames[Step]; }

void PutFactLabel(CommandOutput& Out, Text Label)
{
    // Label and colon are joined before padding so that the colon counts towards the column:
    // "Size:" takes 5 of 14 columns and 9 blanks follow.
    ComposedText Labelled;
    TextSink& Text = StartComposing(Labelled);
    Say(Text, Label);
    Put(Text, ":");
    PutPadded(Out, FinishComposing(Labelled), FactColumn());
}

void PutFactIndent(CommandOutput& Out) { PutPadded(Out, "", FactColumn()); }

Text ArithmeticWords()
{
    // The mode decides first; the host's unit matters only when software arithmetic is not in
    // force.
    if (CurrentArithmeticMode == ArithmeticMode::Software)
        return T("software arithmetic (87=N)");
    return HostHasX87Unit() ? T("x87 floating-point unit") : T("exact software model of the x87 unit");
}

void FrequencyText(ExtendedReal Value, uint32_t Decimals, bool IsExact, ReadableText& Text)
{
    if (!IsExact) {
        ReadableHz(Value, Decimals, Text);
        return;
    }
    // Decimals plays no part on this path. The copy is unbounded, so ReadableText has to hold the
    // longest decimal text and its terminator.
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
    // On false, Text holds the least value that can be shown, which the lines below build on.
    if (ReadablePpm(Value, Text))
        return;
    // "below" and the least shown.
    ReadableText Least;
    // The sink below writes over Text while {least} is still being read, so the value needs its
    // own copy.
    std::strcpy(Least, Text);
    // One byte less than the buffer, kept for the terminator set after the text is composed.
    TextSink Below{reinterpret_cast<uint8_t*>(Text), ReadableTextSize - 1, 0, nullptr, 0, 0, false};
    Say(Below, T("below {least}"), {Plain("least", Least)});
    Text[Below.length] = '\0';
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
    const uint32_t StepColumn = Widened(10, Said(T("Step")));
    // Two blanks here, not three: "Output (Hz)" is 11 columns, which makes exactly the starting
    // 13.
    Column = Widened(Column, Said(T("Output (Hz)")), 2);
    PutPadded(Out, Said(T("Step")), StepColumn);
    PutPadded(Out, Said(T("Output (Hz)")), Column);
    Say(Out, T("Error (ppm)"));
    Put(Out, "\n");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        PutPadded(Out, StepNames[Step], StepColumn);
        // The phrase takes the place of both output and error, since neither has a figure to show.
        if (!IsFinite[Step]) {
            Say(Out, T("beyond the largest extended value"));
            Put(Out, "\n");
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
    // Each address as eight hexadecimal digits.
    ComposedText Addresses[3];
    // Each address gets its own buffer, because all three texts must still exist when the sentence
    // is put together.
    const uint32_t Values[3] = {Image.form.low, Image.form.high, Image.form.blockAddress};
    for (uint32_t At = 0; At < 3; ++At)
        PutHex32(StartComposing(Addresses[At]), Values[At]);
    PutFactLabel(Out, T("Form"));
    Say(Out, T("Intel HEX, addresses {low} to {high}, block at {block}"),
        {Plain("low", FinishComposing(Addresses[0])), Plain("high", FinishComposing(Addresses[1])),
         Plain("block", FinishComposing(Addresses[2]))});
    Put(Out, "\n");
}

void TextImageReport(const char* Name, const ImageReport& Image, bool IsExact)
{
    CommandOutput& Out = StandardOut;
    const bool IsFramed = Image.state == ImageState::Framed;
    PutMadeFor(Image, IsExact);
    PutFactLabel(Out, T("Image"));
    PutNameText(Out, Name);
    Put(Out, "\n");
    PutImageForm(Out, Image);
    PutFactLabel(Out, T("Size"));
    SayCount(Out, TN("{n} byte", "{n} bytes"), static_cast<int64_t>(Image.size));
    Put(Out, "\n");
    // No 36 bytes exist to show in these states, so the report ends before offset, frame and
    // block.
    if (Image.state == ImageState::Empty || Image.state == ImageState::Short) {
        PutFactLabel(Out, T("Block"));
        Say(Out, T("none (the image is shorter than 36 bytes)"));
        Put(Out, "\n");
        return;
    }
    PutFactLabel(Out, T("Block offset"));
    PutInteger(Out, static_cast<int64_t>(Image.offset));
    Put(Out, "\n");
    PutFactLabel(Out, T("Frame bytes"));
    // Block bytes are numbered from 1, so these are the first two and the last two of the 36.
    const uint8_t Frame[4] = {Image.block.bytes[1], Image.block.bytes[2], Image.block.bytes[35], Image.block.bytes[36]};
    PutHexBytes(Out, Frame, 2, true);
    Put(Out, " .. ");
    PutHexBytes(Out, Frame + 2, 2, true);
    Put(Out, " (");
    Say(Out, IsFramed ? T("the block frame") : T("not the block frame 00 FF .. FF 00"));
    Put(Out, ")\n");
    PutFactLabel(Out, T("Block"));
    PutHexBytes(Out, Image.block.bytes + 1, TuningBlockSize, false);
    Put(Out, "\n");
    // Bytes outside a frame are shown raw but not read as words, so no table or output follows.
    if (!IsFramed)
        return;

    // The words, each range's ends to the digits that tell them apart.
    RangeTexts Ranges[StepCount];
    uint32_t Column = 20;
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        // The entry in Ranges stays unset here; the row loop tests the same isEmpty before reading
        // it.
        if (Image.steps[Step].range.isEmpty)
            continue;
        Ranges[Step] = RangeText(Image.steps[Step].range, IsExact);
        Column = Widened(Column, Ranges[Step].low);
    }
    const uint32_t StepColumn = Widened(10, Said(T("Step")));
    // The longest signed 32-bit word, -2147483648, takes 11 columns, so 13 still leaves two
    // blanks.
    const uint32_t WordColumn = Widened(13, Said(T("Word")));
    const uint32_t HexColumn = Widened(10, Said(T("Hex")));
    Column = Widened(Column, Said(T("Crystal from (Hz)")));
    Put(Out, "\n");
    PutPadded(Out, Said(T("Step")), StepColumn);
    PutPadded(Out, Said(T("Word")), WordColumn);
    PutPadded(Out, Said(T("Hex")), HexColumn);
    PutPadded(Out, Said(T("Crystal from (Hz)")), Column);
    Say(Out, T("Crystal to (Hz)"));
    Put(Out, "\n");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        const StepReport& Each = Image.steps[Step];
        PutPadded(Out, StepNames[Step], StepColumn);
        char Number[IntegerTextSize];
        IntegerText(Each.word, Number);
        PutPadded(Out, Number, WordColumn);
        // The cast keeps the bit pattern, so a word of -1 shows as eight F digits.
        PutHex32(Out, static_cast<uint32_t>(Each.word));
        // Eight digits are already written and HexColumn is at least 10, so the unsigned
        // difference is 2 or more and cannot wrap.
        PutPadded(Out, "", HexColumn - 8);
        if (Each.range.isEmpty) {
            Say(Out, T("no crystal gives this word"));
        } else {
            PutPadded(Out, Ranges[Step].low, Column);
            Put(Out, Ranges[Step].high);
        }
        if (Each.isOutside) {
            Put(Out, "  (");
            Say(Out, T("outside"));
            Put(Out, ")");
        }
        Put(Out, "\n");
    }

    if (Image.basis == OutputBasis::None)
        return;
    ReadableText Crystal;
    FrequencyText(Image.outputCrystal, HzDecimals, IsExact, Crystal);
    Put(Out, "\n");
    Say(Out,
        Image.basis == OutputBasis::Agreed ? T("Output for a crystal of {crystal} Hz:")
                                           : T("Output for the middle of that range, {crystal} Hz:"),
        {Plain("crystal", Crystal)});
    Put(Out, "\n");
    StepOutput Outputs[StepCount];
    bool IsFinite[StepCount];
    // TextOutputs wants outputs and finite flags as two arrays indexed by step, while the report
    // keeps them inside each step's record.
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        Outputs[Step] = Image.steps[Step].output;
        IsFinite[Step] = Image.steps[Step].isOutputFinite;
    }
    TextOutputs(Outputs, IsFinite, IsExact);
}
