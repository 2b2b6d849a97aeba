// patch IMAGE: the new block from a crystal, from a calibration or as given;
// the operands checked before the image is touched, then, under an exclusive
// lock on the image, its block read and checked, the new one written,
// flushed and read back (unless --dry-run), and both shown.
#include "commands/face.h"

namespace {

// What a hint says of the number meant, in the words the page shows too.
void SayHint(TextSink& Out, FieldHint Hint, const HintTexts& Texts)
{
    const TextValue Suggested = Plain("suggested", Texts.suggested);
    const TextValue Alternative = Plain("alternative", Texts.alternative);
    switch (Hint) {
    case FieldHint::DecimalComma: Say(Out, T("write the decimal point as a point, not a comma ({suggested})"), {Suggested}); break;
    case FieldHint::Separators: Say(Out, T("write the digits without separators ({suggested})"), {Suggested}); break;
    case FieldHint::Unit:
        if (Texts.suggested[0] == '\0')
            Say(Out, T("give plain hertz, without a unit"));
        else if (Texts.alternative[0] != '\0')
            Say(Out, T("give plain hertz, without a unit ({suggested} or {alternative})"), {Suggested, Alternative});
        else
            Say(Out, T("give plain hertz, without a unit ({suggested})"), {Suggested});
        break;
    case FieldHint::Megahertz: Say(Out, T("looks like MHz: {suggested} Hz?"), {Suggested}); break;
    case FieldHint::Kilohertz: Say(Out, T("looks like kHz: {suggested} Hz?"), {Suggested}); break;
    case FieldHint::Crosswise:
    case FieldHint::None: break;
    }
}

// "OPTION: " and What (an entry with {text}), Value in it, as a usage error.
[[noreturn]] void BadOperand(const char* Option, const char* Value, Text What)
{
    StartError();
    Put(StandardError, Option);
    Put(StandardError, ": ");
    Say(StandardError, What, {AsTyped("text", Value)});
    FailUsage();
}

// A number field that was not read.
[[noreturn]] void BadNumber(const char* Option, const char* Value, FieldRead Read)
{
    switch (Read.status) {
    case FieldStatus::Empty: BadOperand(Option, Value, T("'{text}' is empty: a number of hertz is needed"));
    case FieldStatus::NotPositive: BadOperand(Option, Value, T("'{text}' is not above 0 Hz"));
    case FieldStatus::OutOfRange:
        StartError();
        Put(StandardError, Option);
        Put(StandardError, ": ");
        Say(StandardError, T("'{text}' is not a resolution from 1e-{power} to 1e{power} Hz"),
            {AsTyped("text", Value), Integer("power", ResolutionPowerLimit)});
        FailUsage();
    default: break;
    }
    if (Read.hint == FieldHint::None)
        BadOperand(Option, Value, T("'{text}' is not a number (digits, an optional point and exponent)"));
    StartError();
    Put(StandardError, Option);
    Put(StandardError, ": ");
    Say(StandardError, T("'{text}' is not a number"), {AsTyped("text", Value)});
    Put(StandardError, ": ");
    HintTexts Texts;
    HintSuggestions(TypedOf(Value), TypedText{}, Read.hint, Texts);
    SayHint(StandardError, Read.hint, Texts);
    FailUsage();
}

// A reading whose measured value does not fit its setting: typed in kHz or
// MHz, or paired with another reading's setting.
[[noreturn]] void BadPlace(const CommandLine& Line, const PatchRequest& Request)
{
    const FieldProblem& Problem = Request.problem;
    const char* Measured = Line.lists[MeasuredList][Problem.reading];
    StartError();
    Put(StandardError, "--measured: ");
    Say(StandardError, T("'{text}' is far from its setting --at {set}"),
        {AsTyped("text", Measured), AsTyped("set", Line.lists[SetList][Problem.reading])});
    Put(StandardError, "; ");
    if (Problem.read.hint == FieldHint::Crosswise) {
        const uint8_t Other = Request.fitsSetOf[Problem.reading];
        Say(StandardError, T("it fits --at {set} (reading {n}): are the pairs given crosswise? Give each --measured "
                             "after its own --at"),
            {AsTyped("set", Line.lists[SetList][Other]), Integer("n", Other + 1)});
    } else {
        HintTexts Texts;
        HintSuggestions(TypedOf(Measured), TypedText{}, Problem.read.hint, Texts);
        SayHint(StandardError, Problem.read.hint, Texts);
    }
    FailUsage();
}

// The first field the request reader could not read, as a usage error.
[[noreturn]] void BadField(const CommandLine& Line, const PatchRequest& Request)
{
    const FieldProblem& Problem = Request.problem;
    const char* Set = Line.lists[SetList][Problem.reading];
    const char* Measured = Line.lists[MeasuredList][Problem.reading];
    switch (Problem.field) {
    case RequestField::Readings:
        StartError();
        if (Problem.read.status == FieldStatus::TooMany) {
            Put(StandardError, Line.listCounts[SetList] > ReadingLimit ? "--at: " : "--measured: ");
            SayCount(StandardError, TN("given too often (at most {n} measurement)", "given too often (at most {n} measurements)"),
                     ReadingLimit);
        } else {
            Put(StandardError, "patch: ");
            Say(StandardError, T("--at and --measured come in pairs, one of each for every measurement"));
        }
        FailUsage();
    case RequestField::Resolution:
        if (Problem.read.status == FieldStatus::Unused) {
            StartError();
            Put(StandardError, "patch: ");
            Say(StandardError, T("--resolution is the counter's, for a calibration: give it with --at SET --measured HZ"));
            FailUsage();
        }
        BadNumber("--resolution", Line.resolution, Problem.read);
    case RequestField::Timebase:
        StartError();
        if (Problem.read.status == FieldStatus::Unused) {
            Put(StandardError, "patch: ");
            Say(StandardError, T("--timebase is the counter's, for a calibration: give it with --at SET --measured HZ"));
        } else {
            Put(StandardError, "--timebase: ");
            Say(StandardError, T("'{text}' is not a timebase accuracy from 0 to {limit} ppm"),
                {AsTyped("text", Line.timebase), Integer("limit", TimebaseLimitPpm)});
        }
        FailUsage();
    case RequestField::Set:
        StartError();
        Put(StandardError, "--at: ");
        Say(StandardError, T("'{text}' is not a whole number of hertz from {low} to {high}"),
            {AsTyped("text", Set), Integer("low", SetHzLowest), Integer("high", SetHzHighest)});
        FailUsage();
    case RequestField::Measured:
        if (Problem.read.status == FieldStatus::Misplaced)
            BadPlace(Line, Request);
        BadNumber("--measured", Measured, Problem.read);
    case RequestField::ReadingResolution:
        if (Problem.read.status != FieldStatus::NoLastDigit)
            BadNumber("--resolution", Line.resolutions[Problem.reading], Problem.read);
        BadOperand("--measured", Measured,
                   T("'{text}' has no last digit to take the counter's resolution from; give --resolution HZ"));
    case RequestField::Block: BadOperand("--block", Line.block, T("'{text}' is not 72 hexadecimal digits"));
    case RequestField::Crystal: BadNumber("--crystal", Line.crystal, Problem.read);
    case RequestField::None: break;
    }
    FailUsage();
}

// The command line's texts, read by the core; a field it could not read ends
// the run as a usage error.
void ReadRequest(const CommandLine& Line, PatchRequest& Request)
{
    PatchTexts Texts{};
    Texts.source = Line.source;
    Texts.crystal = TypedOf(Line.crystal);
    Texts.block = TypedOf(Line.block);
    Texts.setCount = Line.listCounts[SetList];
    Texts.measuredCount = Line.listCounts[MeasuredList];
    for (uint32_t At = 0; At < ReadingLimit && (Line.lists[SetList][At] || Line.lists[MeasuredList][At]); ++At) {
        Texts.sets[At] = TypedOf(Line.lists[SetList][At]);
        Texts.measured[At] = TypedOf(Line.lists[MeasuredList][At]);
        Texts.resolutions[At] = TypedOf(Line.resolutions[At]);
    }
    Texts.resolution = TypedOf(Line.resolution);
    Texts.timebase = TypedOf(Line.timebase);
    Texts.isForced = Line.isForced;
    ReadPatchTexts(Texts, Request);
    if (Request.problem.field != RequestField::None)
        BadField(Line, Request);
}

// "; usable crystals are from about A to B", in words, or with --exact
// "from A to B Hz", both ends to 21 digits.
void PutUsable(const CommandLine& Line, const PatchPlan& Plan)
{
    if (Plan.usable.isEmpty)
        return;
    Put(StandardError, "; ");
    if (Line.isExact) {
        Say(StandardError, T("usable crystals are from {low} to {high} Hz"),
            {Exact("low", Plan.usable.low), Exact("high", Plan.usable.high)});
        return;
    }
    ReadableText Low, High;
    RangeInWords(Plan.usable, Low, High);
    Say(StandardError, T("usable crystals are from about {low} to {high}"), {Plain("low", Low), Plain("high", High)});
}

// 10^Power as a factor: "10", "100", "1/10", "1/100".
const char* PowerOfTenFactor(int8_t Power)
{
    static constexpr const char* Factors[] = {"1/100", "1/10", "1", "10", "100"};
    return Factors[Power + 2];
}

// Declared ahead because Refuse renders the JSON before its error line, while the body stands
// below beside RenderText.
void RenderJson(const CommandLine& Line, const ImageReport& Image, const PatchPlan& Plan, const WriteOutcome* Done);

// Every refusal of the plan, as the one line it is; nothing was written. With
// --json and the image read, the plan with its refusal goes to standard
// output as well, so that a script reads the reason as it reads a result. A
// crystal refused that was typed in megahertz is said so last.
[[noreturn]] void Refuse(const CommandLine& Line, const PatchRequest& Request, const PatchPlan& Plan,
                         const ImageReport* Image = nullptr)
{
    if (Line.isJson && Image != nullptr)
        RenderJson(Line, *Image, Plan, nullptr);
    // The crystal as typed, or as the calibration found it.
    const TextValue Crystal = Plan.source == PatchSource::Crystal ? AsTyped("crystal", Line.crystal)
                                                                  : Exact("crystal", Plan.crystal);
    StartError();
    switch (Plan.refusal) {
    case PatchRefusal::CrystalNotPositive:
        Say(StandardError, T("the crystal {crystal} Hz is not positive"), {Crystal});
        PutUsable(Line, Plan);
        break;
    case PatchRefusal::CrystalGivesNoBlock:
        if (Plan.failure != 0) {
            Say(StandardError, T("the crystal {crystal} Hz gives no valid block"), {Crystal});
            PutReason(Plan.failure);
        } else {
            Say(StandardError, T("the crystal {crystal} Hz gives a block with a word of 0, which puts out nothing at "
                                 "that step"),
                {Crystal});
        }
        PutUsable(Line, Plan);
        break;
    case PatchRefusal::BlockUnframed:
        Put(StandardError, "--block: ");
        Say(StandardError, T("the block does not carry the frame 00 FF .. FF 00"));
        break;
    case PatchRefusal::ImageShort:
    case PatchRefusal::ImageUnframed:
    case PatchRefusal::ImageTooLarge: // said as the failure to read it (TryReportImage)
        Say(StandardError, T("cannot patch '{name}'"), {AsTyped("name", Line.image)});
        Put(StandardError, ": ");
        Say(StandardError, Plan.refusal == PatchRefusal::ImageUnframed
                               ? T("its last 36 bytes do not carry the frame 00 FF .. FF 00")
                               : T("it is shorter than 36 bytes and holds no block"));
        break;
    case PatchRefusal::NoCalibration:
        Say(StandardError, T("no crystal follows from the measurement: the increment for {set} Hz in the current "
                             "block is {increment}"),
            {Integer("set", Plan.setHz), Integer("increment", Plan.increment)});
        PutReason(Plan.failure);
        break;
    case PatchRefusal::CalibrationWithoutCrystal:
        Say(StandardError, T("no crystal follows from the measurement: the current block was made for no crystal (its "
                             "increment for {set} Hz is {increment}); give the crystal with --crystal HZ"),
            {Integer("set", Plan.setHz), Integer("increment", Plan.increment)});
        break;
    case PatchRefusal::CalibrationTooFar: {
        ReadableText Found, Deviation, Reference;
        FrequencyText(Plan.crystal, HzDecimals, Line.isExact, Found);
        PpmText(Plan.deviationPpm, Line.isExact, Deviation);
        FrequencyText(Plan.reference, HzDecimals, Line.isExact, Reference);
        Say(StandardError, T("the measurement puts the crystal at {crystal} Hz, {ppm} ppm from the image's crystal "
                             "{reference} Hz (more than {limit} ppm: a mistyped measurement?); give --force to patch "
                             "all the same"),
            {Plain("crystal", Found), Plain("ppm", Deviation), Plain("reference", Reference),
             Integer("limit", CalibrationLimitPpm)});
        break;
    }
    case PatchRefusal::ReadingsDisagree: {
        // The reading named, the crystal it alone implies, and the others'.
        const uint8_t Named = Plan.disagreeing;
        ReadableText Alone, Each;
        FrequencyText(Plan.fits[Named].aloneHz, HzDecimals, Line.isExact, Alone);
        ComposedText Others;
        TextSink& List = StartComposing(Others);
        for (uint8_t At = 0; At < Plan.measurementCount; ++At) {
            if (At == Named)
                continue;
            if (List.length > 0)
                Put(List, ", ");
            FrequencyText(Plan.fits[At].aloneHz, HzDecimals, Line.isExact, Each);
            Put(List, Each);
        }
        Say(StandardError, T("reading {n} (--at {set} --measured {measured}) disagrees with the others beyond their "
                             "resolutions: alone it puts the crystal at {alone} Hz, the others at {others} Hz; "
                             "measure again, or give --force to take the readings as they are"),
            {Integer("n", Named + 1), AsTyped("set", Line.lists[SetList][Named]),
             AsTyped("measured", Line.lists[MeasuredList][Named]), Plain("alone", Alone),
             Plain("others", FinishComposing(Others))});
        break;
    }
    case PatchRefusal::CrystalPowerOfTen: {
        ReadableText Reference;
        FrequencyText(Plan.reference, HzDecimals, Line.isExact, Reference);
        Say(StandardError, T("the crystal {crystal} Hz is about {factor} times the image's crystal {reference} Hz (a "
                             "zero too many or too few?); give --force to patch all the same"),
            {Crystal, Plain("factor", PowerOfTenFactor(Plan.powerOfTen)), Plain("reference", Reference)});
        break;
    }
    case PatchRefusal::NoSource:
        Say(StandardError, T("no block to write: give --crystal, --at/--measured or --block"));
        break;
    case PatchRefusal::None: break;
    }
    // After the open the line ends with what became of the image.
    if (CommandImage == ImageFate::NotOpened) {
        Put(StandardError, "; ");
        Say(StandardError, T("nothing written"));
    }
    if (Request.crystalField.hint == FieldHint::Megahertz) {
        HintTexts Texts;
        HintSuggestions(TypedOf(Line.crystal), TypedText{}, FieldHint::Megahertz, Texts);
        Put(StandardError, "; ");
        SayHint(StandardError, FieldHint::Megahertz, Texts);
    }
    FailWith(ExitRefused);
}

// A measurement's resolution as given, or as its last digit gave it: "1",
// "0.01", "100".
void PutResolution(TextSink& Out, const CommandLine& Line, uint8_t At, const Measurement& Each)
{
    if (!Each.isResolutionFromDigit) {
        PutNameText(Out, Line.resolutions[At] != nullptr ? Line.resolutions[At] : Line.resolution);
        return;
    }
    const int32_t Power = Each.resolutionPower;
    if (Power >= 0) {
        Put(Out, "1");
        for (int32_t Zero = 0; Zero < Power; ++Zero)
            Put(Out, "0");
        return;
    }
    Put(Out, "0.");
    for (int32_t Zero = 1; Zero < -Power; ++Zero)
        Put(Out, "0");
    Put(Out, "1");
}

// A reading of several: the crystal it alone implies, and how far it lies
// from the estimate, in hertz and in units of its own uncertainty.
void PutFit(CommandOutput& Out, const ReadingFit& Fit, bool IsExact)
{
    ReadableText Alone, Residual, Units;
    FrequencyText(Fit.aloneHz, HzDecimals, IsExact, Alone);
    FrequencyText(Fit.residualHz, HzDecimals, IsExact, Residual);
    PpmText(Fit.residualUnits, IsExact, Units);
    PutFactIndent(Out);
    Say(Out, T("alone {alone} Hz; off the estimate by {residual} Hz, {units} times its uncertainty"),
        {Plain("alone", Alone), Plain("residual", Residual), Plain("units", Units)});
    Put(Out, "\n");
}

// What the uncertainty covers: the resolution alone, or with the timebase.
void PutUncertaintyParts(CommandOutput& Out, const CommandLine& Line, const PatchPlan& Plan)
{
    const bool IsExact = Line.isExact;
    PutFactIndent(Out);
    if (!Plan.hasTimebase) {
        Say(Out, T("from the counter's resolution only; its timebase is not counted (--timebase PPM)"));
        Put(Out, "\n");
        return;
    }
    ReadableText Resolution, Timebase;
    FrequencyText(Plan.resolutionPartHz, HzDecimals, IsExact, Resolution);
    FrequencyText(Plan.timebasePartHz, HzDecimals, IsExact, Timebase);
    Say(Out, T("{resolution} Hz from the counter's resolution plus {timebase} Hz from its timebase ({ppm} ppm)"),
        {Plain("resolution", Resolution), Plain("timebase", Timebase), AsTyped("ppm", Line.timebase)});
    Put(Out, "\n");
}

void RenderText(const CommandLine& Line, const ImageReport& Image, const PatchPlan& Plan, const WriteOutcome& Done)
{
    CommandOutput& Out = StandardOut;
    const bool IsExact = Line.isExact;
    ReadableText Text;
    PutFactLabel(Out, T("Image"));
    SayCount(Out, TN("{name} ({n} byte, block at offset {offset})", "{name} ({n} bytes, block at offset {offset})"),
             static_cast<int64_t>(Image.size), {AsTyped("name", Line.image), Integer("offset", Image.offset)});
    Put(Out, "\n");
    PutImageForm(Out, Image);
    PutFactLabel(Out, T("Arithmetic"));
    Say(Out, ArithmeticWords());
    Put(Out, "\n");
    if (Plan.source == PatchSource::Calibration) {
        // Each measurement as typed (exactly, with --exact).
        for (uint8_t At = 0; At < Plan.measurementCount; ++At) {
            if (At == 0)
                PutFactLabel(Out, T("Calibration"));
            else
                PutFactIndent(Out);
            const Measurement& Each = Plan.measurements[At];
            ComposedText Resolution;
            PutResolution(StartComposing(Resolution), Line, At, Each);
            Say(Out, T("set to {set} Hz, measured {measured} Hz (resolution {resolution} Hz), increment {increment}"),
                {Integer("set", Each.setHz),
                 IsExact ? Exact("measured", Each.measured) : AsTyped("measured", Line.lists[MeasuredList][At]),
                 Plain("resolution", FinishComposing(Resolution)), Integer("increment", Plan.increments[At])});
            Put(Out, "\n");
            if (Plan.measurementCount > 1)
                PutFit(Out, Plan.fits[At], IsExact);
        }
        // What every reading was taken on: the image as it is now.
        if (Plan.hasDeviation) {
            FrequencyText(Plan.reference, HzDecimals, IsExact, Text);
            PutFactIndent(Out);
            Say(Out, T("readings of the generator running {name} as it is now, for {crystal} Hz"),
                {AsTyped("name", Line.image), Plain("crystal", Text)});
            Put(Out, "\n");
        }
    }
    if (Plan.hasCrystal) {
        PutFactLabel(Out, T("Crystal"));
        if (Plan.source == PatchSource::Crystal && !IsExact) {
            PutNameText(Out, Line.crystal); // as typed
        } else {
            FrequencyText(Plan.crystal, HzDecimals, IsExact, Text);
            Put(Out, Text);
        }
        Put(Out, " Hz");
        if (Plan.source == PatchSource::Calibration) {
            ReadableText Ppm;
            FrequencyText(Plan.uncertaintyHz, HzDecimals, IsExact, Text);
            PpmText(Plan.uncertaintyPpm, IsExact, Ppm);
            Put(Out, ", ");
            Say(Out, T("uncertain by {hz} Hz ({ppm} ppm)"), {Plain("hz", Text), Plain("ppm", Ppm)});
            Put(Out, "\n");
            PutUncertaintyParts(Out, Line, Plan);
        } else {
            Put(Out, "\n");
        }
    }
    if (Plan.hasDeviation) {
        ReadableText Ppm;
        PutFactLabel(Out, T("Deviation"));
        PpmText(Plan.deviationPpm, IsExact, Ppm);
        FrequencyText(Plan.reference, HzDecimals, IsExact, Text);
        Say(Out,
            Image.basis == OutputBasis::Shared ? T("{ppm} ppm from the crystal the current block was made for, {crystal} Hz")
                                               : T("{ppm} ppm from the crystal most of the current words agree on, "
                                                   "{crystal} Hz"),
            {Plain("ppm", Ppm), Plain("crystal", Text)});
        Put(Out, "\n");
        if (Plan.isWithinUncertainty) {
            PutFactIndent(Out);
            Say(Out, T("within the measurement's uncertainty: nothing worth changing"));
            Put(Out, "\n");
        }
        if (Plan.changedCount == 0) {
            PutFactIndent(Out);
            Say(Out, T("no word changes: the generator is as close as its words allow"));
            Put(Out, "\n");
        }
        if (Plan.isForced) {
            PutFactIndent(Out);
            if (Plan.powerOfTen != 0)
                Say(Out, T("about {factor} times the image's crystal, patched as --force asks"),
                    {Plain("factor", PowerOfTenFactor(Plan.powerOfTen))});
            else
                Say(Out, T("more than {limit} ppm, patched as --force asks"), {Integer("limit", CalibrationLimitPpm)});
            Put(Out, "\n");
        }
        if (Plan.isDisagreementForced) {
            PutFactIndent(Out);
            Say(Out, T("readings that disagree, patched as --force asks"));
            Put(Out, "\n");
        }
    }

    // The old and the new block side by side, each column as wide as its
    // heading needs in the language in use.
    const char* Frame = Said(T("frame"));
    uint32_t StepColumn = 10, BlockColumn = 14;
    for (const char* Label : {Said(T("Step")), Frame})
        StepColumn = TextColumns(Label) + 2 > StepColumn ? TextColumns(Label) + 2 : StepColumn;
    for (const char* Label : {Said(T("Old block")), Said(T("New block"))})
        BlockColumn = TextColumns(Label) + 2 > BlockColumn ? TextColumns(Label) + 2 : BlockColumn;
    Put(Out, "\n");
    PutPadded(Out, Said(T("Step")), StepColumn);
    PutPadded(Out, Said(T("Old block")), BlockColumn);
    PutPadded(Out, Said(T("New block")), BlockColumn);
    Say(Out, T("New word"));
    Put(Out, "\n");
    auto Row = [&](const char* Name, uint8_t First, uint32_t Count, const char* Word) {
        bool IsChanged = false;
        for (uint32_t At = First; At < First + Count; ++At)
            IsChanged = IsChanged || Plan.isChanged[At];
        // A block's bytes take 3 columns each, the last 2.
        const uint32_t Blanks = BlockColumn - (3 * Count - 1);
        PutPadded(Out, Name, StepColumn);
        PutHexBytes(Out, Image.block.bytes + First, Count, true);
        PutPadded(Out, "", Blanks);
        PutHexBytes(Out, Plan.newBlock.bytes + First, Count, true);
        if (Word[0] != '\0' || IsChanged) {
            PutPadded(Out, "", Blanks);
            PutPadded(Out, Word, IsChanged ? 12 : 0);
        }
        if (IsChanged)
            Say(Out, T("changed"));
        Put(Out, "\n");
    };
    Row(Frame, 1, 2, "");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        char Word[IntegerTextSize];
        IntegerText(Plan.newWords[Step], Word);
        Row(StepName(Step), static_cast<uint8_t>(3 + 4 * Step), 4, Word);
    }
    Row(Frame, 35, 2, "");

    Put(Out, "\n");
    PutFactLabel(Out, T("Old block"));
    PutHexBytes(Out, Image.block.bytes + 1, TuningBlockSize, false);
    Put(Out, "\n");
    PutFactLabel(Out, T("New block"));
    PutHexBytes(Out, Plan.newBlock.bytes + 1, TuningBlockSize, false);
    Put(Out, "\n");
    Say(Out, T("{changed} of 36 bytes change."), {Integer("changed", Plan.changedCount)});
    Put(Out, "\n");
    if (Plan.hasOutputs) {
        // What the new block puts out, before it is flashed.
        FrequencyText(Plan.outputsCrystal, HzDecimals, IsExact, Text);
        Put(Out, "\n");
        const bool IsAsTyped = Plan.source == PatchSource::Crystal && !IsExact;
        Say(Out, T("The new block's output for a crystal of {crystal} Hz:"),
            {IsAsTyped ? AsTyped("crystal", Line.crystal) : Plain("crystal", Text)});
        Put(Out, "\n");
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
        Refuse(Line, Request, Plan);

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
        Refuse(Line, Request, Plan, &Image);

    WriteOutcome Done{};
    if (!Line.isDryRun)
        WritePatch(Line, Handle, Image, Plan, Done);
    CloseImage(Line.image, Handle);

    if (Line.isJson)
        RenderJson(Line, Image, Plan, &Done);
    else
        RenderText(Line, Image, Plan, Done);
}
