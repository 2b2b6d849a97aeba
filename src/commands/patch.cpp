// patch IMAGE: the new block from a crystal, from a calibration or as given;
// the operands checked before the image is touched, then, under an exclusive
// lock on the image, its block read and checked, the new one written,
// flushed and read back (unless --dry-run), and both shown.
#include "commands/face.h"

namespace {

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

// "; usable crystals are from A to B Hz", both ends exact.
void PutUsable(const PatchPlan& Plan)
{
    if (Plan.usable.isEmpty)
        return;
    Put(StandardError, "; usable crystals are from ");
    PutDecimal(StandardError, Plan.usable.low);
    Put(StandardError, " to ");
    PutDecimal(StandardError, Plan.usable.high);
    Put(StandardError, " Hz");
}

// The crystal as typed, or as the calibration found it.
void PutCrystal(const char* Typed, const PatchPlan& Plan)
{
    Put(StandardError, "the crystal ");
    if (Typed != nullptr)
        PutNameText(StandardError, Typed);
    else
        PutDecimal(StandardError, Plan.crystal);
    Put(StandardError, " Hz");
}

void RenderJson(const CommandLine& Line, const ImageReport& Image, const PatchPlan& Plan, const WriteOutcome* Done);

// Every refusal of the plan, as the one line it is; nothing was written. With
// --json and the image read, the plan with its refusal goes to standard
// output as well, so that a script reads the reason as it reads a result.
[[noreturn]] void Refuse(const CommandLine& Line, const PatchPlan& Plan, const ImageReport* Image = nullptr)
{
    if (Line.isJson && Image != nullptr)
        RenderJson(Line, *Image, Plan, nullptr);
    const char* Typed = Plan.source == PatchSource::Crystal ? Line.crystal : nullptr;
    StartError();
    switch (Plan.refusal) {
    case PatchRefusal::CrystalNotPositive:
        PutCrystal(Typed, Plan);
        Put(StandardError, " is not positive");
        PutUsable(Plan);
        break;
    case PatchRefusal::CrystalGivesNoBlock:
        PutCrystal(Typed, Plan);
        if (Plan.failure != 0) {
            Put(StandardError, " gives no valid block");
            PutReason(Plan.failure);
        } else {
            Put(StandardError, " gives a block with a word of 0, which puts out nothing at that step");
        }
        PutUsable(Plan);
        break;
    case PatchRefusal::BlockUnframed:
        Put(StandardError, "--block: the block does not carry the frame 00 FF .. FF 00");
        break;
    case PatchRefusal::ImageShort:
    case PatchRefusal::ImageUnframed:
        Put(StandardError, "cannot patch '");
        PutNameText(StandardError, Line.image);
        Put(StandardError, Plan.refusal == PatchRefusal::ImageShort
                               ? "': it is shorter than 36 bytes and holds no block"
                               : "': its last 36 bytes do not carry the frame 00 FF .. FF 00");
        break;
    case PatchRefusal::NoCalibration:
        Put(StandardError, "no crystal follows from the measurement: the increment for ");
        PutInteger(StandardError, Plan.setHz);
        Put(StandardError, " Hz in the current block is ");
        PutInteger(StandardError, Plan.increment);
        PutReason(Plan.failure);
        break;
    case PatchRefusal::CalibrationWithoutCrystal:
        Put(StandardError, "no crystal follows from the measurement: the current block was made for no crystal "
                           "(its increment for ");
        PutInteger(StandardError, Plan.setHz);
        Put(StandardError, " Hz is ");
        PutInteger(StandardError, Plan.increment);
        Put(StandardError, "); give the crystal with --crystal HZ");
        break;
    case PatchRefusal::CalibrationTooFar:
        Put(StandardError, "the measurement puts the crystal at ");
        PutDecimal(StandardError, Plan.crystal);
        Put(StandardError, " Hz, ");
        PutDecimal(StandardError, Plan.deviationPpm);
        Put(StandardError, " ppm from the image's crystal ");
        PutDecimal(StandardError, Plan.reference);
        Put(StandardError, " Hz (more than 1000 ppm: a mistyped measurement?); give --force to patch all the same");
        break;
    case PatchRefusal::NoSource: Put(StandardError, "no block to write: give --crystal, --at/--measured or --block"); break;
    case PatchRefusal::None: break;
    }
    // After the open the line ends with what became of the image.
    if (CommandImage == ImageFate::NotOpened)
        Put(StandardError, "; nothing written");
    FailWith(ExitRefused);
}

void RenderText(const CommandLine& Line, const ImageReport& Image, const PatchPlan& Plan, const WriteOutcome& Done)
{
    CommandOutput& Out = StandardOut;
    Put(Out, "Image:        ");
    PutNameText(Out, Line.image);
    Put(Out, " (");
    PutInteger(Out, static_cast<int64_t>(Image.size));
    Put(Out, " bytes, block at offset ");
    PutInteger(Out, static_cast<int64_t>(Image.offset));
    Put(Out, ")\nArithmetic:   ");
    Put(Out, ArithmeticWords());
    Put(Out, "\n");
    if (Plan.source == PatchSource::Calibration) {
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
        Put(Out, Image.basis == OutputBasis::Shared ? " ppm from the middle of the current block's range, "
                                                    : " ppm from the crystal most of the current words agree on, ");
        PutDecimal(Out, Plan.reference);
        Put(Out, " Hz\n");
    }

    Put(Out, "\nStep      Old block     New block     New word\n");
    auto Row = [&](const char* Name, uint8_t First, uint32_t Count, const char* Word) {
        bool IsChanged = false;
        for (uint32_t At = First; At < First + Count; ++At)
            IsChanged = IsChanged || Plan.isChanged[At];
        PutPadded(Out, Name, 10);
        PutHexBytes(Out, Image.block.bytes + First, Count, true);
        Put(Out, Count == 2 ? "         " : "   ");
        PutHexBytes(Out, Plan.newBlock.bytes + First, Count, true);
        if (Word[0] != '\0' || IsChanged) {
            Put(Out, Count == 2 ? "         " : "   ");
            PutPadded(Out, Word, IsChanged ? 12 : 0);
        }
        Put(Out, IsChanged ? "changed\n" : "\n");
    };
    Row("frame", 1, 2, "");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        char Word[IntegerTextSize];
        IntegerText(Plan.newWords[Step], Word);
        Row(StepName(Step), static_cast<uint8_t>(3 + 4 * Step), 4, Word);
    }
    Row("frame", 35, 2, "");

    Put(Out, "\nOld block:    ");
    PutHexBytes(Out, Image.block.bytes + 1, TuningBlockSize, false);
    Put(Out, "\nNew block:    ");
    PutHexBytes(Out, Plan.newBlock.bytes + 1, TuningBlockSize, false);
    Put(Out, "\n");
    PutInteger(Out, Plan.changedCount);
    Put(Out, " of 36 bytes change.\n");
    PutWhatWasWritten(Out, Line, Done);
}

void RenderJson(const CommandLine& Line, const ImageReport& Image, const PatchPlan& Plan, const WriteOutcome* Done)
{
    JsonObject Object{&StandardOut, false};
    JsonText(Object, "image", Line.image);
    JsonImageMembers(Object, Image);
    JsonPatchMembers(Object, Image, Plan);
    JsonBoolean(Object, "dry_run", Line.isDryRun);
    JsonBoolean(Object, "written", Done != nullptr && Done->isWritten);
    JsonCopyMembers(Object, Line, Done);
    JsonEnd(Object);
}

// The text of an option's value as bytes.
uint32_t LengthOf(const char* Text)
{
    uint32_t Length = 0;
    while (Text[Length] != '\0')
        ++Length;
    return Length;
}

} // namespace

void RunPatch(const CommandLine& Line)
{
    // The operands first: a usage error, or a request that cannot succeed,
    // never touches the image.
    CheckCopyOptions(Line);
    PatchRequest Request{};
    Request.source = Line.source;
    Request.isForced = Line.isForced;
    if (Line.source == PatchSource::Crystal) {
        Request.crystal = NumberOperand("--crystal", Line.crystal);
    } else if (Line.source == PatchSource::Calibration) {
        if (!ReadSetFrequency(reinterpret_cast<const uint8_t*>(Line.setHz), LengthOf(Line.setHz), Request.setHz))
            BadOperand("--at", Line.setHz, "is not a whole number of hertz from 1 to 99999999");
        Request.measured = NumberOperand("--measured", Line.measured);
    } else {
        if (!ReadBlockHex(reinterpret_cast<const uint8_t*>(Line.block), LengthOf(Line.block), Request.block))
            BadOperand("--block", Line.block, "is not 72 hexadecimal digits");
    }
    PatchPlan Plan;
    if (CheckRequest(Request, Plan) != PatchRefusal::None)
        Refuse(Line, Plan);

    // Under the lock from the first read to the last: a dry run and a patch
    // into a copy only read, under a shared one.
    OsHandle Handle = OpenPatchImage(Line);
    ImageBlock Held;
    ReadImageBlock(Line.image, Handle, Held);
    ImageReport Image;
    ReportHeldImage(Held, Image);
    PlanPatch(Image, Request, Plan);
    if (Plan.refusal != PatchRefusal::None)
        Refuse(Line, Plan, &Image);

    WriteOutcome Done{};
    if (!Line.isDryRun)
        WritePatch(Line, Handle, Held, Plan, Done);
    CloseImage(Line.image, Handle);

    if (Line.isJson)
        RenderJson(Line, Image, Plan, &Done);
    else
        RenderText(Line, Image, Plan, Done);
}
