// patch IMAGE: the new block from a crystal, from a calibration or as given;
// the operands checked before the image is touched, then, under an exclusive
// lock on the image, its block read and checked, the new one written,
// flushed and read back (unless --dry-run), and both shown.
#include "commands/face.h"

namespace {

// The text of an option's value as bytes.
uint32_t LengthOf(const char* Text)
{
    uint32_t Length = 0;
    while (Text[Length] != '\0')
        ++Length;
    return Length;
}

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

// "1e-30 to 1e30 Hz": the resolutions taken.
void PutResolutionRange()
{
    Put(StandardError, "1e-");
    PutInteger(StandardError, ResolutionPowerLimit);
    Put(StandardError, " to 1e");
    PutInteger(StandardError, ResolutionPowerLimit);
    Put(StandardError, " Hz");
}

// A number field that was not read.
[[noreturn]] void BadNumber(const char* Option, const char* Value, FieldRead Read)
{
    switch (Read.status) {
    case FieldStatus::Empty: BadOperand(Option, Value, "is empty: a number of hertz is needed");
    case FieldStatus::NotPositive: BadOperand(Option, Value, "is not above 0 Hz");
    case FieldStatus::OutOfRange:
        StartError();
        Put(StandardError, Option);
        Put(StandardError, ": '");
        PutNameText(StandardError, Value);
        Put(StandardError, "' is not a resolution from ");
        PutResolutionRange();
        FailUsage();
    default: break;
    }
    switch (Read.hint) {
    case FieldHint::DecimalComma:
        BadOperand(Option, Value, "is not a number: write the decimal point as a point, not a comma (125.5)");
    case FieldHint::Unit:
        BadOperand(Option, Value, "is not a number: give plain hertz, without a unit (125 MHz is 125000000)");
    case FieldHint::Separators:
    case FieldHint::Megahertz:
    case FieldHint::None: break;
    }
    BadOperand(Option, Value, "is not a number (digits, an optional point and exponent)");
}

// The first field the request reader could not read, as a usage error.
[[noreturn]] void BadField(const CommandLine& Line, const FieldProblem& Problem)
{
    const char* Set = Line.lists[SetList][Problem.reading];
    const char* Measured = Line.lists[MeasuredList][Problem.reading];
    switch (Problem.field) {
    case RequestField::Readings:
        StartError();
        if (Problem.read.status == FieldStatus::TooMany) {
            Put(StandardError, Line.listCounts[SetList] > ReadingLimit ? "--at" : "--measured");
            Put(StandardError, ": given too often (at most ");
            PutInteger(StandardError, ReadingLimit);
            Put(StandardError, " measurements)");
        } else {
            Put(StandardError, "patch: --at and --measured come in pairs, one of each for every measurement");
        }
        FailUsage();
    case RequestField::Resolution:
        if (Problem.read.status == FieldStatus::Unused) {
            StartError();
            Put(StandardError, "patch: --resolution is the counter's, for a calibration: give it with --at SET --measured HZ");
            FailUsage();
        }
        BadNumber("--resolution", Line.resolution, Problem.read);
    case RequestField::Set:
        StartError();
        Put(StandardError, "--at: '");
        PutNameText(StandardError, Set);
        Put(StandardError, "' is not a whole number of hertz from ");
        PutInteger(StandardError, SetHzLowest);
        Put(StandardError, " to ");
        PutInteger(StandardError, SetHzHighest);
        FailUsage();
    case RequestField::Measured: BadNumber("--measured", Measured, Problem.read);
    case RequestField::ReadingResolution:
        BadOperand("--measured", Measured,
                   "has no last digit to take the counter's resolution from; give --resolution HZ");
    case RequestField::Block: BadOperand("--block", Line.block, "is not 72 hexadecimal digits");
    case RequestField::Crystal: BadNumber("--crystal", Line.crystal, Problem.read);
    case RequestField::None: break;
    }
    FailUsage();
}

TypedText Typed(const char* Text)
{
    if (Text == nullptr)
        return TypedText{};
    return TypedText{reinterpret_cast<const uint8_t*>(Text), LengthOf(Text), false};
}

// The command line's texts, read by the core; a field it could not read ends
// the run as a usage error.
void ReadRequest(const CommandLine& Line, PatchRequest& Request)
{
    PatchTexts Texts{};
    Texts.source = Line.source;
    Texts.crystal = Typed(Line.crystal);
    Texts.block = Typed(Line.block);
    Texts.setCount = Line.listCounts[SetList];
    Texts.measuredCount = Line.listCounts[MeasuredList];
    for (uint32_t At = 0; At < ReadingLimit && (Line.lists[SetList][At] || Line.lists[MeasuredList][At]); ++At) {
        Texts.sets[At] = Typed(Line.lists[SetList][At]);
        Texts.measured[At] = Typed(Line.lists[MeasuredList][At]);
    }
    Texts.resolution = Typed(Line.resolution); // for every reading, until each may have its own
    Texts.isForced = Line.isForced;
    ReadPatchTexts(Texts, Request);
    if (Request.problem.field != RequestField::None)
        BadField(Line, Request.problem);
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
    case PatchRefusal::ImageTooLarge: // said as the failure to read it (TryReportImage)
        Put(StandardError, "cannot patch '");
        PutNameText(StandardError, Line.image);
        Put(StandardError, Plan.refusal == PatchRefusal::ImageUnframed
                               ? "': its last 36 bytes do not carry the frame 00 FF .. FF 00"
                               : "': it is shorter than 36 bytes and holds no block");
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
    case PatchRefusal::CalibrationTooFar: {
        ReadableText Crystal, Deviation, Reference;
        FrequencyText(Plan.crystal, HzDecimals, Line.isExact, Crystal);
        PpmText(Plan.deviationPpm, Line.isExact, Deviation);
        FrequencyText(Plan.reference, HzDecimals, Line.isExact, Reference);
        Put(StandardError, "the measurement puts the crystal at ");
        Put(StandardError, Crystal);
        Put(StandardError, " Hz, ");
        Put(StandardError, Deviation);
        Put(StandardError, " ppm from the image's crystal ");
        Put(StandardError, Reference);
        Put(StandardError, " Hz (more than ");
        PutInteger(StandardError, CalibrationLimitPpm);
        Put(StandardError, " ppm: a mistyped measurement?); give --force to patch all the same");
        break;
    }
    case PatchRefusal::NoSource: Put(StandardError, "no block to write: give --crystal, --at/--measured or --block"); break;
    case PatchRefusal::None: break;
    }
    // After the open the line ends with what became of the image.
    if (CommandImage == ImageFate::NotOpened)
        Put(StandardError, "; nothing written");
    FailWith(ExitRefused);
}

// A measurement's resolution as given, or as its last digit gave it: "1",
// "0.01", "100".
void PutResolution(const CommandLine& Line, const Measurement& Each)
{
    if (!Each.isResolutionFromDigit) {
        PutNameText(StandardOut, Line.resolution);
        return;
    }
    const int32_t Power = Each.resolutionPower;
    if (Power >= 0) {
        Put(StandardOut, "1");
        for (int32_t Zero = 0; Zero < Power; ++Zero)
            Put(StandardOut, "0");
        return;
    }
    Put(StandardOut, "0.");
    for (int32_t Zero = 1; Zero < -Power; ++Zero)
        Put(StandardOut, "0");
    Put(StandardOut, "1");
}

void RenderText(const CommandLine& Line, const ImageReport& Image, const PatchPlan& Plan, const WriteOutcome& Done)
{
    CommandOutput& Out = StandardOut;
    const bool IsExact = Line.isExact;
    ReadableText Text;
    Put(Out, "Image:        ");
    PutNameText(Out, Line.image);
    Put(Out, " (");
    PutInteger(Out, static_cast<int64_t>(Image.size));
    Put(Out, " bytes, block at offset ");
    PutInteger(Out, static_cast<int64_t>(Image.offset));
    Put(Out, ")\n");
    PutImageForm(Out, Image);
    Put(Out, "Arithmetic:   ");
    Put(Out, ArithmeticWords());
    Put(Out, "\n");
    if (Plan.source == PatchSource::Calibration) {
        // Each measurement as typed (exactly, with --exact).
        for (uint8_t At = 0; At < Plan.measurementCount; ++At) {
            Put(Out, At == 0 ? "Calibration:  set to " : "              set to ");
            PutInteger(Out, Plan.measurements[At].setHz);
            Put(Out, " Hz, measured ");
            if (IsExact)
                PutDecimal(Out, Plan.measurements[At].measured);
            else
                PutNameText(Out, Line.lists[MeasuredList][At]);
            Put(Out, " Hz (resolution ");
            PutResolution(Line, Plan.measurements[At]);
            Put(Out, " Hz), increment ");
            PutInteger(Out, Plan.increments[At]);
            Put(Out, "\n");
        }
    }
    if (Plan.hasCrystal) {
        Put(Out, "Crystal:      ");
        if (Plan.source == PatchSource::Crystal && !IsExact) {
            PutNameText(Out, Line.crystal); // as typed
        } else {
            FrequencyText(Plan.crystal, HzDecimals, IsExact, Text);
            Put(Out, Text);
        }
        Put(Out, " Hz");
        if (Plan.source == PatchSource::Calibration) {
            Put(Out, ", uncertain by ");
            FrequencyText(Plan.uncertaintyHz, HzDecimals, IsExact, Text);
            Put(Out, Text);
            Put(Out, " Hz (");
            PpmText(Plan.uncertaintyPpm, IsExact, Text);
            Put(Out, Text);
            Put(Out, " ppm)");
        }
        Put(Out, "\n");
    }
    if (Plan.hasDeviation) {
        Put(Out, "Deviation:    ");
        PpmText(Plan.deviationPpm, IsExact, Text);
        Put(Out, Text);
        Put(Out, Image.basis == OutputBasis::Shared ? " ppm from the crystal the current block was made for, "
                                                    : " ppm from the crystal most of the current words agree on, ");
        FrequencyText(Plan.reference, HzDecimals, IsExact, Text);
        Put(Out, Text);
        Put(Out, " Hz\n");
        if (Plan.isWithinUncertainty)
            Put(Out, "              within the measurement's uncertainty: nothing worth changing\n");
        if (Plan.isForced) {
            Put(Out, "              more than ");
            PutInteger(Out, CalibrationLimitPpm);
            Put(Out, " ppm, patched as --force asks\n");
        }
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
    if (Plan.hasOutputs) {
        // What the new block puts out, before it is flashed.
        FrequencyText(Plan.outputsCrystal, HzDecimals, IsExact, Text);
        Put(Out, "\nThe new block's output for a crystal of ");
        if (Plan.source == PatchSource::Crystal && !IsExact)
            PutNameText(Out, Line.crystal); // as typed
        else
            Put(Out, Text);
        Put(Out, " Hz:\n");
        TextOutputs(Plan.outputs, Plan.isOutputFinite, IsExact);
    }
    Put(Out, "\n");
    PutWhatWasWritten(Out, Line, Done);
}

void RenderJson(const CommandLine& Line, const ImageReport& Image, const PatchPlan& Plan, const WriteOutcome* Done)
{
    JsonObject Object{&StandardOut, false, false};
    JsonName(Object, "image", Line.image);
    JsonImageForm(Object, Image);
    JsonImageMembers(Object, Image);
    JsonPatchMembers(Object, Image, Plan);
    JsonBoolean(Object, "dry_run", Line.isDryRun);
    JsonBoolean(Object, "written", Done != nullptr && Done->isWritten);
    JsonCopyMembers(Object, Line, Done);
    JsonEnd(Object);
}

} // namespace

void RunPatch(const CommandLine& Line)
{
    // The operands first: a usage error, or a request that cannot succeed,
    // never touches the image.
    CheckStreams(Line);
    CheckCopyOptions(Line);
    PatchRequest Request;
    ReadRequest(Line, Request);
    PatchPlan Plan;
    if (CheckRequest(Request, Plan) != PatchRefusal::None)
        Refuse(Line, Plan);

    // Under the lock from the first read to the last: a dry run and a patch
    // into a copy only read, under a shared one.
    OsHandle Handle = OpenPatchImage(Line);
    ImageRead Held;
    ReadImageBlock(Line.image, Handle, Held);
    // The words' crystals only where they are shown (the JSON) or the plan
    // measures from them; the text shows the blocks alone.
    ImageReport Image;
    if (!TryReportImage(Line.image, Held, Line.isJson || PlanReadsImageCrystals(Request), Image))
        EndCommands(ExitTrouble);
    PlanPatch(Image, Request, Plan);
    if (Plan.refusal != PatchRefusal::None)
        Refuse(Line, Plan, &Image);

    WriteOutcome Done{};
    if (!Line.isDryRun)
        WritePatch(Line, Handle, Image, Plan, Done);
    CloseImage(Line.image, Handle);

    if (Line.isJson)
        RenderJson(Line, Image, Plan, &Done);
    else
        RenderText(Line, Image, Plan, Done);
}
