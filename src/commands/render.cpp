// What both commands show of an image: its size, offset, frame and block, the
// eight words with the crystals each allows, the crystal the block was made
// for and each step's real output, as JSON members or as text lines.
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

void PutFrameBytes(CommandOutput& Out, const TuningBlock& Block, bool Spaced)
{
    const uint8_t Frame[4] = {Block.bytes[1], Block.bytes[2], Block.bytes[35], Block.bytes[36]};
    if (!Spaced) {
        PutHexBytes(Out, Frame, 4, false);
        return;
    }
    PutHexBytes(Out, Frame, 2, true);
    Put(Out, " .. ");
    PutHexBytes(Out, Frame + 2, 2, true);
}

// The crystal the outputs are computed for: the middle of the shared range,
// or of the range most words agree on.
bool OutputCrystal(const BlockCrystals& Found, ExtendedReal& Xtal)
{
    const CrystalRange& Range = Found.shared.isEmpty ? Found.agreed : Found.shared;
    if (Range.isEmpty)
        return false;
    Xtal = RangeMiddle(Range);
    return true;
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

const char* ArithmeticName()
{
    return CurrentArithmeticMode == ArithmeticMode::Software ? "software" : "coprocessor";
}

const char* StepName(uint8_t Step) { return StepNames[Step]; }

// ---- JSON -------------------------------------------------------------------

void JsonKey(JsonObject& Object, const char* Key)
{
    Put(*Object.out, Object.hasMember ? ",\n  " : "{\n  ");
    Object.hasMember = true;
    PutJsonString(*Object.out, Key);
    Put(*Object.out, ": ");
}

void JsonDecimal(JsonObject& Object, const char* Key, ExtendedReal Value)
{
    JsonKey(Object, Key);
    PutDecimal(*Object.out, Value);
}

namespace {

// Key and its exact pattern beside it, in an object on one line.
void InlineRangeEnd(CommandOutput& Out, const char* Key, const CrystalRange& Range, bool IsHigh)
{
    Put(Out, ", \"");
    Put(Out, Key);
    Put(Out, "\": ");
    if (Range.isEmpty) {
        Put(Out, "null, \"");
        Put(Out, Key);
        Put(Out, "_x80\": null");
        return;
    }
    ExtendedReal End = IsHigh ? Range.high : Range.low;
    PutDecimal(Out, End);
    Put(Out, ", \"");
    Put(Out, Key);
    Put(Out, "_x80\": \"");
    char Hex[21];
    ExtendedToHex(End, Hex);
    Put(Out, Hex);
    Put(Out, "\"");
}

} // namespace

void JsonRangeEnd(JsonObject& Object, const char* Key, const CrystalRange& Range, bool IsHigh)
{
    JsonKey(Object, Key);
    if (Range.isEmpty) {
        Put(*Object.out, "null");
    } else {
        PutDecimal(*Object.out, IsHigh ? Range.high : Range.low);
    }
    // The pattern under the key with "_x80" appended.
    Put(*Object.out, ",\n  \"");
    Put(*Object.out, Key);
    Put(*Object.out, "_x80\": ");
    if (Range.isEmpty) {
        Put(*Object.out, "null");
        return;
    }
    char Hex[21];
    ExtendedToHex(IsHigh ? Range.high : Range.low, Hex);
    PutJsonString(*Object.out, Hex);
}

void JsonBlock(JsonObject& Object, const char* Key, const TuningBlock& Block)
{
    JsonKey(Object, Key);
    Put(*Object.out, "\"");
    PutHexBytes(*Object.out, Block.bytes + 1, TuningBlockSize, false);
    Put(*Object.out, "\"");
}

void JsonImageMembers(JsonObject& Object, const char* Name, const ImageBlock& Held, const BlockCrystals* Found)
{
    CommandOutput& Out = *Object.out;
    JsonKey(Object, "image");
    PutJsonString(Out, Name);
    JsonKey(Object, "size");
    PutInteger(Out, static_cast<int64_t>(Held.size));
    JsonKey(Object, "offset");
    if (Held.isShort)
        Put(Out, "null");
    else
        PutInteger(Out, Held.offset);
    JsonKey(Object, "frame_bytes");
    if (Held.isShort) {
        Put(Out, "null");
    } else {
        Put(Out, "\"");
        PutFrameBytes(Out, Held.block, false);
        Put(Out, "\"");
    }
    JsonKey(Object, "framed");
    Put(Out, Held.isFramed ? "true" : "false");
    if (Held.isFramed) {
        JsonBlock(Object, "block", Held.block);
    } else {
        JsonKey(Object, "block");
        Put(Out, "null");
    }
    JsonKey(Object, "arithmetic");
    PutJsonString(Out, ArithmeticName());

    const CrystalRange None{true, {}, {}};
    JsonKey(Object, "words");
    if (Found == nullptr) {
        Put(Out, "null");
        JsonRangeEnd(Object, "crystal_min", None, false);
        JsonRangeEnd(Object, "crystal_max", None, true);
        return;
    }
    BlockWords Words;
    DecodeWords(Held.block, Words);
    ExtendedReal Xtal{};
    bool HasCrystal = OutputCrystal(*Found, Xtal);
    Put(Out, "[");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        Put(Out, Step == 0 ? "\n    {\"step_hz\": " : ",\n    {\"step_hz\": ");
        PutInteger(Out, DecadeSteps[Step]);
        Put(Out, ", \"word\": ");
        PutInteger(Out, Words[Step]);
        Put(Out, ", \"hex\": \"");
        PutHexWord(Out, Words[Step]);
        Put(Out, "\"");
        InlineRangeEnd(Out, "crystal_min", Found->words[Step], false);
        InlineRangeEnd(Out, "crystal_max", Found->words[Step], true);
        Put(Out, ", \"outside\": ");
        Put(Out, Found->isOutside[Step] ? "true" : "false");
        Put(Out, ", \"output_hz\": ");
        if (HasCrystal) {
            StepOutput Output = OutputFrequency(Step, Words[Step], Xtal);
            PutDecimal(Out, Output.hz);
            Put(Out, ", \"error_ppm\": ");
            PutDecimal(Out, Output.errorPpm);
        } else {
            Put(Out, "null, \"error_ppm\": null");
        }
        Put(Out, "}");
    }
    Put(Out, "\n  ]");
    JsonRangeEnd(Object, "crystal_min", Found->shared, false);
    JsonRangeEnd(Object, "crystal_max", Found->shared, true);
    JsonKey(Object, "crystal_middle");
    if (Found->shared.isEmpty)
        Put(Out, "null");
    else
        PutDecimal(Out, Xtal);
    JsonRangeEnd(Object, "agreed_min", Found->agreed, false);
    JsonRangeEnd(Object, "agreed_max", Found->agreed, true);
    JsonKey(Object, "outside_steps_hz");
    Put(Out, "[");
    bool IsFirst = true;
    for (uint8_t Step = 0; Step < StepCount; ++Step)
        if (Found->isOutside[Step]) {
            Put(Out, IsFirst ? "" : ", ");
            PutInteger(Out, DecadeSteps[Step]);
            IsFirst = false;
        }
    Put(Out, "]");
}

// ---- Text -------------------------------------------------------------------

void TextImageReport(const char* Name, const ImageBlock& Held, const BlockCrystals* Found)
{
    CommandOutput& Out = StandardOut;
    Put(Out, "Image:        ");
    Put(Out, Name);
    Put(Out, "\nSize:         ");
    PutInteger(Out, static_cast<int64_t>(Held.size));
    Put(Out, Held.size == 1 ? " byte\n" : " bytes\n");
    if (Held.isShort) {
        Put(Out, "Block:        none (the image is shorter than 36 bytes)\n");
        return;
    }
    Put(Out, "Block offset: ");
    PutInteger(Out, Held.offset);
    Put(Out, "\nFrame bytes:  ");
    PutFrameBytes(Out, Held.block, true);
    Put(Out, Held.isFramed ? " (the block frame)\n" : " (not the block frame 00 FF .. FF 00)\n");
    Put(Out, "Block:        ");
    PutHexBytes(Out, Held.block.bytes + 1, TuningBlockSize, false);
    Put(Out, "\n");
    if (Found == nullptr)
        return;

    BlockWords Words;
    DecodeWords(Held.block, Words);
    ExtendedReal Xtal{};
    bool HasCrystal = OutputCrystal(*Found, Xtal);
    Put(Out, "\nStep      Word         Hex       Crystal from (Hz)        Crystal to (Hz)\n");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        PutPadded(Out, StepNames[Step], 10);
        char Number[IntegerTextSize];
        IntegerText(Words[Step], Number);
        PutPadded(Out, Number, 13);
        PutHexWord(Out, Words[Step]);
        Put(Out, "  ");
        if (Found->words[Step].isEmpty) {
            Put(Out, "no crystal gives this word");
        } else {
            PutDecimalPadded(Found->words[Step].low, 25);
            PutDecimal(Out, Found->words[Step].high);
        }
        Put(Out, Found->isOutside[Step] ? "  (outside)\n" : "\n");
    }

    Put(Out, "\n");
    if (!Found->shared.isEmpty) {
        Put(Out, "Made for a crystal of ");
        PutRange(Found->shared);
        Put(Out, "\n");
    } else {
        Put(Out, "The words agree on no crystal: the block was not computed this way.\n");
        if (!Found->agreed.isEmpty) {
            Put(Out, "Outside the range the others share (");
            PutRange(Found->agreed);
            Put(Out, "):");
            bool IsFirst = true;
            for (uint8_t Step = 0; Step < StepCount; ++Step)
                if (Found->isOutside[Step]) {
                    Put(Out, IsFirst ? " " : ", ");
                    Put(Out, StepNames[Step]);
                    IsFirst = false;
                }
            Put(Out, "\n");
        }
    }
    if (!HasCrystal)
        return;
    Put(Out, Found->shared.isEmpty ? "\nOutput for a crystal of " : "\nOutput for the middle of that range, ");
    PutDecimal(Out, Xtal);
    Put(Out, " Hz:\nStep      Output (Hz)              Error (ppm)\n");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        StepOutput Output = OutputFrequency(Step, Words[Step], Xtal);
        PutPadded(Out, StepNames[Step], 10);
        PutDecimalPadded(Output.hz, 25);
        PutDecimal(Out, Output.errorPpm);
        Put(Out, "\n");
    }
}
