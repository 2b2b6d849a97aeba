// patch IMAGE: the new block from a crystal, from a calibration or as given;
// the operands checked before the image is touched, then, under an exclusive
// lock on the image, its block read and checked, the new one written,
// flushed and read back (unless --dry-run), and both shown.
#include "commands/face.h"

namespace {

struct PatchPlan {
    bool hasCrystal;
    ExtendedReal crystal;  // typed, or found by the calibration
    ExtendedReal measured; // calibration only
    int32_t setHz;
    int64_t increment;
    bool hasDeviation;
    ExtendedReal reference; // the middle of the current block's range
    ExtendedReal deviationPpm;
    TuningBlock newBlock;
};

[[noreturn]] void BadOperand(const char* Option, const char* Value, const char* What)
{
    StartError();
    Put(StandardError, Option);
    Put(StandardError, ": '");
    PutNameText(StandardError, Value);
    Put(StandardError, "' ");
    Put(StandardError, What);
    FailUsage();
}

ExtendedReal NumberOperand(const char* Option, const char* Value)
{
    uint32_t Length = 0;
    while (Value[Length] != '\0')
        ++Length;
    ExtendedReal Number{};
    switch (ReadNumberOperand(reinterpret_cast<const uint8_t*>(Value), Length, Number)) {
    case NumberText::Number: break;
    case NumberText::Empty: BadOperand(Option, Value, "is empty: a number of hertz is needed");
    case NumberText::Malformed: BadOperand(Option, Value, "is not a number (digits, an optional point and exponent)");
    }
    return Number;
}

// The crystal gives no valid block: the failure and the crystals that do.
[[noreturn]] void RefuseCrystal(const char* Typed, ExtendedReal Xtal, FailureCode Code)
{
    StartError();
    Put(StandardError, "the crystal ");
    if (Typed != nullptr) {
        Put(StandardError, Typed);
    } else {
        PutDecimal(StandardError, Xtal);
    }
    Put(StandardError, " Hz gives no valid block");
    PutReason(Code);
    Put(StandardError, "; valid crystals are");
    CrystalRange Positive = ValidCrystals(false);
    CrystalRange Negative = ValidCrystals(true);
    if (!Positive.isEmpty) {
        Put(StandardError, " from ");
        PutDecimal(StandardError, Positive.low);
        Put(StandardError, " Hz up");
    }
    if (!Negative.isEmpty) {
        Put(StandardError, Positive.isEmpty ? " " : " or ");
        Put(StandardError, "from ");
        PutDecimal(StandardError, Negative.high);
        Put(StandardError, " Hz down");
    }
    FailWith(ExitRefused);
}

[[noreturn]] void RefuseImage(const char* Name, const char* Why)
{
    StartError();
    Put(StandardError, "cannot patch '");
    PutNameText(StandardError, Name);
    Put(StandardError, "': ");
    Put(StandardError, Why);
    FailWith(ExitRefused); // adds that the image is unchanged
}

void RenderText(const CommandLine& Line, const ImageBlock& Held, const PatchPlan& Plan)
{
    CommandOutput& Out = StandardOut;
    Put(Out, "Image:        ");
    Put(Out, Line.image);
    Put(Out, " (");
    PutInteger(Out, static_cast<int64_t>(Held.size));
    Put(Out, " bytes, block at offset ");
    PutInteger(Out, Held.offset);
    Put(Out, ")\nArithmetic:   ");
    Put(Out, ArithmeticName());
    Put(Out, "\n");
    if (Line.source == PatchSource::Calibration) {
        Put(Out, "Calibration:  set to ");
        PutInteger(Out, Plan.setHz);
        Put(Out, " Hz, measured ");
        PutDecimal(Out, Plan.measured);
        Put(Out, " Hz, increment ");
        PutInteger(Out, Plan.increment);
        Put(Out, "\n");
    }
    if (Plan.hasCrystal) {
        Put(Out, "Crystal:      ");
        PutDecimal(Out, Plan.crystal);
        Put(Out, " Hz\n");
    }
    if (Plan.hasDeviation) {
        Put(Out, "Deviation:    ");
        PutDecimal(Out, Plan.deviationPpm);
        Put(Out, " ppm from the middle of the current block's range, ");
        PutDecimal(Out, Plan.reference);
        Put(Out, " Hz\n");
    }

    BlockWords Old, New;
    DecodeWords(Held.block, Old);
    DecodeWords(Plan.newBlock, New);
    Put(Out, "\nStep      Old block     New block     New word\n");
    auto Row = [&](const char* Name, const uint8_t* OldBytes, const uint8_t* NewBytes, uint32_t Count,
                      const char* Word) {
        bool IsChanged = false;
        for (uint32_t At = 0; At < Count; ++At)
            IsChanged = IsChanged || OldBytes[At] != NewBytes[At];
        PutPadded(Out, Name, 10);
        PutHexBytes(Out, OldBytes, Count, true);
        Put(Out, Count == 2 ? "         " : "   ");
        PutHexBytes(Out, NewBytes, Count, true);
        if (Word[0] != '\0' || IsChanged) {
            Put(Out, Count == 2 ? "         " : "   ");
            PutPadded(Out, Word, IsChanged ? 12 : 0);
        }
        Put(Out, IsChanged ? "changed\n" : "\n");
    };
    Row("frame", Held.block.bytes + 1, Plan.newBlock.bytes + 1, 2, "");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        char Word[IntegerTextSize];
        IntegerText(New[Step], Word);
        Row(StepName(Step), Held.block.bytes + 3 + 4 * Step, Plan.newBlock.bytes + 3 + 4 * Step, 4, Word);
    }
    Row("frame", Held.block.bytes + 35, Plan.newBlock.bytes + 35, 2, "");

    uint32_t ChangedCount = 0;
    for (uint8_t At = 1; At <= TuningBlockSize; ++At)
        ChangedCount += Held.block.bytes[At] != Plan.newBlock.bytes[At];
    Put(Out, "\nOld block:    ");
    PutHexBytes(Out, Held.block.bytes + 1, TuningBlockSize, false);
    Put(Out, "\nNew block:    ");
    PutHexBytes(Out, Plan.newBlock.bytes + 1, TuningBlockSize, false);
    Put(Out, "\n");
    PutInteger(Out, ChangedCount);
    Put(Out, " of 36 bytes change.\n");
    if (Line.isDryRun)
        Put(Out, "Dry run: nothing written.\n");
    else
        Put(Out, "Written: the new block is in the image, flushed to the medium and read back.\n");
}

void RenderJson(const CommandLine& Line, const ImageBlock& Held, const BlockCrystals& Found, const PatchPlan& Plan)
{
    CommandOutput& Out = StandardOut;
    JsonObject Object{&Out, false};
    JsonImageMembers(Object, Line.image, Held, &Found);
    JsonBlock(Object, "old_block", Held.block);
    JsonBlock(Object, "new_block", Plan.newBlock);
    BlockWords New;
    DecodeWords(Plan.newBlock, New);
    JsonKey(Object, "new_words");
    Put(Out, "[");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        Put(Out, Step == 0 ? "" : ", ");
        PutInteger(Out, New[Step]);
    }
    Put(Out, "]");
    JsonKey(Object, "changed_offsets");
    Put(Out, "[");
    bool IsFirst = true;
    for (uint8_t At = 1; At <= TuningBlockSize; ++At)
        if (Held.block.bytes[At] != Plan.newBlock.bytes[At]) {
            Put(Out, IsFirst ? "" : ", ");
            PutInteger(Out, int64_t{Held.offset} + At - 1);
            IsFirst = false;
        }
    Put(Out, "]");
    JsonKey(Object, "crystal");
    if (Plan.hasCrystal) {
        PutDecimal(Out, Plan.crystal);
        JsonKey(Object, "crystal_x80");
        char Hex[21];
        ExtendedToHex(Plan.crystal, Hex);
        PutJsonString(Out, Hex);
    } else {
        Put(Out, "null");
        JsonKey(Object, "crystal_x80");
        Put(Out, "null");
    }
    if (Line.source == PatchSource::Calibration) {
        JsonKey(Object, "set_hz");
        PutInteger(Out, Plan.setHz);
        JsonDecimal(Object, "measured_hz", Plan.measured);
        JsonKey(Object, "increment");
        PutInteger(Out, Plan.increment);
        JsonKey(Object, "deviation_ppm");
        if (Plan.hasDeviation)
            PutDecimal(Out, Plan.deviationPpm);
        else
            Put(Out, "null");
    }
    JsonKey(Object, "dry_run");
    Put(Out, Line.isDryRun ? "true" : "false");
    JsonKey(Object, "written");
    Put(Out, Line.isDryRun ? "false" : "true");
    Put(Out, "\n}\n");
}

} // namespace

void RunPatch(const CommandLine& Line)
{
    // The operands first: a usage error never touches the image.
    PatchPlan Plan{};
    if (Line.source == PatchSource::Crystal) {
        Plan.crystal = NumberOperand("--crystal", Line.crystal);
        Plan.hasCrystal = true;
        if (FailureCode Code = BlockForCrystal(Plan.crystal, Plan.newBlock))
            RefuseCrystal(Line.crystal, Plan.crystal, Code);
    } else if (Line.source == PatchSource::Calibration) {
        uint32_t Length = 0;
        while (Line.setHz[Length] != '\0')
            ++Length;
        if (!ReadSetFrequency(reinterpret_cast<const uint8_t*>(Line.setHz), Length, Plan.setHz))
            BadOperand("--at", Line.setHz, "is not a whole number of hertz from 1 to 99999999");
        Plan.measured = NumberOperand("--measured", Line.measured);
    } else {
        uint32_t Length = 0;
        while (Line.block[Length] != '\0')
            ++Length;
        if (!ReadBlockHex(reinterpret_cast<const uint8_t*>(Line.block), Length, Plan.newBlock))
            BadOperand("--block", Line.block, "is not 72 hexadecimal digits");
        if (!HasBlockFrame(Plan.newBlock)) {
            StartError();
            Put(StandardError, "--block: the block does not carry the frame 00 FF .. FF 00; nothing written");
            FailWith(ExitRefused);
        }
    }

    // Under the lock from the first read to the last: a dry run only reads,
    // under a shared one.
    OsHandle Handle = OpenImage(Line.image, Line.isDryRun ? 0 : 2);
    if (Line.isDryRun)
        LockImageShared(Line.image, Handle);
    else
        LockImage(Line.image, Handle);
    ImageBlock Held;
    ReadImageBlock(Line.image, Handle, Held);
    if (Held.isShort)
        RefuseImage(Line.image, "it is shorter than 36 bytes and holds no block");
    if (!Held.isFramed)
        RefuseImage(Line.image, "its last 36 bytes do not carry the frame 00 FF .. FF 00");

    BlockWords Words;
    DecodeWords(Held.block, Words);
    BlockCrystals Found;
    FindBlockCrystals(Words, Found);
    if (Line.source == PatchSource::Calibration) {
        Plan.increment = CalibrationIncrement(Words, Plan.setHz);
        if (FailureCode Code = CalibratedCrystal(Words, Plan.setHz, Plan.measured, Plan.crystal)) {
            StartError();
            Put(StandardError, "no crystal follows from the measurement: the increment for ");
            PutInteger(StandardError, Plan.setHz);
            Put(StandardError, " Hz in the current block is ");
            PutInteger(StandardError, Plan.increment);
            PutReason(Code);
            FailWith(ExitRefused);
        }
        Plan.hasCrystal = true;
        if (!Found.shared.isEmpty) {
            Plan.hasDeviation = true;
            Plan.reference = RangeMiddle(Found.shared);
            Plan.deviationPpm = DeviationPpm(Plan.crystal, Plan.reference);
        }
        if (FailureCode Code = BlockForCrystal(Plan.crystal, Plan.newBlock))
            RefuseCrystal(nullptr, Plan.crystal, Code);
    }

    if (!Line.isDryRun)
        WriteImageBlock(Line.image, Handle, Held, Plan.newBlock);
    CloseImage(Line.image, Handle);

    if (Line.isJson)
        RenderJson(Line, Held, Found, Plan);
    else
        RenderText(Line, Held, Plan);
}
