// The command table: the commands and their options as rows, and the help
// made from them, so that the help shows what the parser takes.
#include "commands/face.h"

const CommandRow CommandRows[] = {
    {"inspect", CommandKind::Inspect, RunInspect,
     T("show what each image is for: the crystal its block was\n"
       "made for, its words, the crystals each word allows and\n"
       "each step's real output; never writes an image"),
     true},
    {"patch", CommandKind::Patch, RunPatch,
     T("show the old and the new block, then write the new\n"
       "one in place (locked, flushed and read back), or\n"
       "into a copy with --output"),
     false},
};
const uint32_t CommandRowCount = sizeof CommandRows / sizeof CommandRows[0];

const OptionRow OptionRows[] = {
    {"--crystal", "HZ", ForPatch, PatchSource::Crystal, &CommandLine::crystal, nullptr,
     T("the block for a crystal of HZ hertz (the dialogue's\n"
       "number syntax: 125000000, 1.25E8, 125e$6 ...)")},
    {"--at", "SET", ForPatch, PatchSource::Calibration, nullptr, nullptr,
     T("calibration: the generator set to SET hertz (a whole\n"
       "number, {setLowest} to {setHighest}) put out HZ on a counter; the\n"
       "block for the crystal this implies; a pair for each\n"
       "measurement, as many as were made"),
     SetList},
    {"--measured", "HZ", ForPatch, PatchSource::Calibration, nullptr, nullptr, NoText, MeasuredList},
    {"--block", "HEX", ForPatch, PatchSource::Block, &CommandLine::block, nullptr,
     T("exactly these 36 bytes (72 hexadecimal digits, blanks\n"
       "allowed), e.g. an old block a previous patch listed")},
    {"--dry-run", nullptr, ForPatch, PatchSource::None, nullptr, &CommandLine::isDryRun,
     T("show, but do not write (the image opened for reading)")},
    {"--output", "FILE", ForPatch, PatchSource::None, &CommandLine::output, nullptr,
     T("write the patched image to a new FILE, with the\n"
       "image's permission bits; the image itself stays as it\n"
       "is (opened for reading)")},
    {"--replace", nullptr, ForPatch, PatchSource::None, nullptr, &CommandLine::isReplacing,
     T("let --output replace a FILE that exists, in one step;\n"
       "a regular file only, never a link, folder or device")},
    {"--backup", nullptr, ForPatch, PatchSource::None, nullptr, &CommandLine::isBackup,
     T("before a patch in place, keep the whole image as\n"
       "IMAGE~ (or the first free IMAGE.~N~)")},
    {"--resolution", "HZ", ForPatch, PatchSource::None, &CommandLine::resolution, nullptr,
     T("the counter's resolution: after a reading's --at or\n"
       "--measured that reading's, before them every reading's\n"
       "(default: one unit of the last digit written in each\n"
       "measured value)"),
     -1, PatchSource::Calibration, &CommandLine::resolutions},
    {"--timebase", "PPM", ForPatch, PatchSource::None, &CommandLine::timebase, nullptr,
     T("the counter's timebase accuracy in ppm (0 to\n"
       "{timebaseLimit}): counted whole in the crystal's uncertainty,\n"
       "which more readings do not make smaller"),
     -1, PatchSource::Calibration},
    {"--force", nullptr, ForPatch, PatchSource::None, nullptr, &CommandLine::isForced,
     T("patch even when a calibration puts the crystal more\n"
       "than {ppmLimit} ppm from the image's crystal, its\n"
       "readings disagree, or a crystal is about a power of\n"
       "ten from the image's")},
    {"--json", nullptr, ForInspect | ForPatch, PatchSource::None, nullptr, &CommandLine::isJson,
     T("one JSON object instead of the text (inspect of\n"
       "several images: one object a line)")},
    {"--exact", nullptr, ForInspect | ForPatch, PatchSource::None, nullptr, &CommandLine::isExact,
     T("every frequency in the text to 21 significant digits,\n"
       "as the JSON gives them")},
};
const uint32_t OptionRowCount = sizeof OptionRows / sizeof OptionRows[0];

uint8_t CommandBit(CommandKind Kind)
{
    // Any other kind gets 0, which matches no row's mask.
    return Kind == CommandKind::Inspect ? ForInspect : Kind == CommandKind::Patch ? ForPatch : 0;
}

const char* OperandLabel(const CommandRow& Row) { return Row.takesSeveralImages ? " IMAGE..." : " IMAGE"; }

// Takes the argument as typed, with or without an attached value, and returns nullptr when no row
// has that name. Names must match in full; there are no abbreviations.
const OptionRow* FindOption(const char* Name)
{
    for (const OptionRow& Row : OptionRows) {
        const char* A = Row.name;
        const char* B = Name;
        while (*A != '\0' && *A == *B)
            ++A, ++B;
        // The row's name must be used up while the argument ends or goes on with "=": "--at" and
        // "--at=5" find --at, but "--a" and "--atx" find nothing.
        if (*A == '\0' && (*B == '\0' || *B == '='))
            return &Row;
    }
    return nullptr;
}

namespace {

// Width of the labels' column in the help.
constexpr uint32_t LabelWidth = 24;


void PutSingleLabel(CommandOutput& Out, const OptionRow& Row)
{
    Put(Out, Row.name);
    if (Row.valueName != nullptr) {
        Put(Out, " ");
        Put(Out, Row.valueName);
    }
}

// The help's text of a row: the label padded to the column, then its lines
// in the language in use, each further line indented to the column, each
// limit it states written where its name stands.
void PutHelpEntry(CommandOutput& Out, const char* Label, Text Help)
{
    ComposedText Lines;
    Say(StartComposing(Lines), Help,
        {Integer("setLowest", SetHzLowest), Integer("setHighest", SetHzHighest),
         Integer("ppmLimit", CalibrationLimitPpm), Integer("timebaseLimit", TimebaseLimitPpm)});
    Put(Out, "  ");
    PutPadded(Out, Label, LabelWidth);
    for (const char* At = FinishComposing(Lines); *At != '\0'; ++At) {
        PutBytes(Out, reinterpret_cast<const uint8_t*>(At), 1);
        if (*At == '\n')
            PutPadded(Out, "", LabelWidth + 2);
    }
    Put(Out, "\n");
}

// The options of Commands (exactly this set of commands), in table order,
// under Title; nothing when there are none.
void PutOptionEntries(CommandOutput& Out, Text Title, uint8_t Commands)
{
    bool HasTitle = false;
    for (uint32_t At = 0; At < OptionRowCount; ++At) {
        const OptionRow& Row = OptionRows[At];
        if (Row.commands != Commands || Row.help == NoText)
            continue;
        if (!HasTitle) {
            Say(Out, Title);
            Put(Out, "\n");
        }
        HasTitle = true;
        ComposedText Label;
        PutOptionLabel(StartComposing(Label), Row);
        PutHelpEntry(Out, FinishComposing(Label), Row.help);
    }
}

// A usage line being written: the column it has reached.
struct UsageLine {
    CommandOutput& out;
    uint32_t column;
};

// The widest a usage line gets before its next item goes to a line of its
// own, indented under the command's word.
constexpr uint32_t UsageWidth = 79;

// Where the usage lines' words start: past "Usage: quarzset " in the
// language in use.
uint32_t UsageIndent() { return TextColumns(Said(T("Usage:"))) + 1 + 9; }

// The blanks under "Usage: ", then "quarzset " and the line's words (the
// command, its image and the options of its source).
void StartUsageLine(UsageLine& Line, const TextSink& Words)
{
    PutPadded(Line.out, "", UsageIndent() - 9);
    Put(Line.out, "quarzset ");
    PutBytes(Line.out, Words.bytes, Words.length);
    Line.column = UsageIndent() + Words.length;
}

// " Item", or the item on a further line where it would pass UsageWidth.
void PutUsageItem(UsageLine& Line, const uint8_t* Item, uint32_t Length)
{
    if (Line.column + 1 + Length > UsageWidth) {
        Put(Line.out, "\n");
        PutPadded(Line.out, "", UsageIndent() - 1);
        Line.column = UsageIndent() - 1;
    }
    Put(Line.out, " ");
    PutBytes(Line.out, Item, Length);
    Line.column += 1 + Length;
}

// " [--name VALUE]" for Row.
void PutOptionalItem(UsageLine& Line, const OptionRow& Row)
{
    uint8_t ItemBytes[64];
    TextSink Item{ItemBytes, sizeof ItemBytes, 0, nullptr, 0, 0, false};
    Put(Item, "[");
    PutSingleLabel(Item, Row);
    Put(Item, "]");
    PutUsageItem(Line, ItemBytes, Item.length);
}

// The optional options of one usage line of the command (Bit) for Source
// (PatchSource::None: a line with no source): first those of Source alone,
// then every other option the line takes, in table order.
void PutOptionalItems(UsageLine& Line, uint8_t Bit, PatchSource Source)
{
    for (const OptionRow& Row : OptionRows)
        if ((Row.commands & Bit) != 0 && Row.only != PatchSource::None && Row.only == Source)
            PutOptionalItem(Line, Row);
    for (const OptionRow& Row : OptionRows)
        if ((Row.commands & Bit) != 0 && Row.source == PatchSource::None && Row.only == PatchSource::None)
            PutOptionalItem(Line, Row);
    Put(Line.out, "\n");
}

} // namespace

void PutOptionLabel(CommandOutput& Out, const OptionRow& Row)
{
    PutSingleLabel(Out, Row);
    for (const OptionRow* Next = &Row + 1; Next < OptionRows + OptionRowCount && Next->help == NoText; ++Next) {
        Put(Out, " ");
        PutSingleLabel(Out, *Next);
    }
}

void PutHelp(CommandOutput& Out)
{
    ComposedText Usage;
    TextSink& First = StartComposing(Usage);
    Say(First, T("Usage:"));
    Put(First, " quarzset");
    PutPadded(Out, FinishComposing(Usage), 32);
    Say(Out, T("the dialogue: asks for the crystal and the image"));
    Put(Out, "\n");
    for (const CommandRow& Command : CommandRows) {
        const uint8_t Bit = CommandBit(Command.kind);
        bool HasSource = false;
        UsageLine Line{Out, 0};
        uint8_t WordBytes[64];
        // One line for each source of the block, or one without.
        for (const OptionRow& Row : OptionRows) {
            if ((Row.commands & Bit) == 0 || Row.source == PatchSource::None || Row.help == NoText)
                continue;
            HasSource = true;
            TextSink Words{WordBytes, sizeof WordBytes, 0, nullptr, 0, 0, false};
            Put(Words, Command.word);
            Put(Words, OperandLabel(Command));
            Put(Words, " ");
            PutOptionLabel(Words, Row);
            StartUsageLine(Line, Words);
            PutOptionalItems(Line, Bit, Row.source);
        }
        if (!HasSource) {
            TextSink Words{WordBytes, sizeof WordBytes, 0, nullptr, 0, 0, false};
            Put(Words, Command.word);
            Put(Words, OperandLabel(Command));
            StartUsageLine(Line, Words);
            PutOptionalItems(Line, Bit, PatchSource::None);
        }
    }
    PutPadded(Out, "", UsageIndent() - 9);
    Put(Out, "quarzset --help | --version\n\n");
    Say(Out, T("Re-targets the firmware image of a DDS signal generator to another crystal.\n"
               "The last 36 bytes of the image hold the block: 00 FF, eight 32-bit tuning\n"
               "words (10 MHz step down to 1 Hz), FF 00. An image is a binary file or an\n"
               "Intel HEX file (told by its content), and stays what it is: in Intel HEX the\n"
               "image is the records' data from the lowest address to the highest, and a\n"
               "patch rewrites the block's digits and checksums in their own lines."));
    Put(Out, "\n\n");
    Say(Out, T("Commands:"));
    Put(Out, "\n");
    for (const CommandRow& Command : CommandRows) {
        ComposedText Label;
        TextSink& Words = StartComposing(Label);
        Put(Words, Command.word);
        Put(Words, OperandLabel(Command));
        PutHelpEntry(Out, FinishComposing(Label), Command.help);
    }
    Put(Out, "\n");
    PutOptionEntries(Out, T("Options of patch (one of --crystal, --at with --measured, --block):"), ForPatch);
    PutOptionEntries(Out, T("Options of inspect:"), ForInspect);
    PutOptionEntries(Out, T("Options of both:"), ForInspect | ForPatch);
    PutHelpEntry(Out, "--", T("the end of the options: what follows is the image"));
    PutHelpEntry(Out, "-h, --help", T("show this help and exit"));
    PutHelpEntry(Out, "--version", T("print the version and exit"));
    Say(Out, T("Options stand before or after the command and its image; a value is the next\n"
               "argument or follows \"=\" (--crystal=HZ), and is never read as an option.\n"
               "\n"
               "Exit status: 0 done; 1 refused, nothing written (no block frame, image shorter\n"
               "than 36 bytes, a crystal no generator can use, a calibration far from the\n"
               "image's crystal or of readings that disagree); 2 usage error, or the image\n"
               "cannot be opened, read or written (the message says whether it was). inspect\n"
               "of several images: the worst status.\n"
               "Environment: 87=N makes patch compute with the software arithmetic; LC_ALL,\n"
               "LC_MESSAGES, LANG and LANGUAGE choose the language of the messages, as\n"
               "gettext does (English, or Polish for pl).\n"
               "\n"
               "The manual: man quarzset. The JSON is described in the schema installed\n"
               "beside the documentation (quarzset.schema.json)."));
    Put(Out, "\n");
    // Where the build was told to send reports; a build told nowhere names none.
    if (QUARZSET_REPORT_ADDRESS[0] != '\0') {
        Say(Out, T("Report a problem: {address}"), {Plain("address", QUARZSET_REPORT_ADDRESS)});
        Put(Out, "\n");
    }
}
