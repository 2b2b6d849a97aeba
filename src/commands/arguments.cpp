// The command line, read by the command table: a command word (or --help /
// --version), the image, and the command's options in any order around
// them, each value as the next argument or after "="; "--" ends the options.
// A file's name alone is inspect of that file.
#include "commands/face.h"

namespace {

bool Same(const char* A, const char* B)
{
    while (*A != '\0' && *A == *B)
        ++A, ++B;
    return *A == *B;
}

// An option: "-" and more; "-" alone is an operand (a name).
bool IsOption(const char* Argument) { return Argument[0] == '-' && Argument[1] != '\0'; }

bool IsHelp(const char* Argument) { return Same(Argument, "--help") || Same(Argument, "-h"); }

// The value after "=" in "--name=value", or nullptr.
const char* AttachedValue(const char* Argument)
{
    for (const char* At = Argument; *At != '\0'; ++At)
        if (*At == '=')
            return At + 1;
    return nullptr;
}

// "COMMAND: " and What, an entry with {argument} ("unknown option
// '{argument}'"); no command when Command is nullptr.
[[noreturn]] void Unknown(Text What, const char* Argument, const char* Command = nullptr)
{
    StartError();
    if (Command != nullptr) {
        Put(StandardError, Command);
        Put(StandardError, ": ");
    }
    Say(StandardError, What, {AsTyped("argument", Argument)});
    FailUsage();
}

[[noreturn]] void Problem(const char* Command, Text What)
{
    StartError();
    Put(StandardError, Command);
    Put(StandardError, ": ");
    Say(StandardError, What);
    FailUsage();
}

// An option whose value is a number of hertz.
bool IsHertzOption(const OptionRow& Row)
{
    const char* Name = Row.valueName;
    return Name != nullptr && ((Name[0] == 'H' && Name[1] == 'Z' && Name[2] == '\0') ||
                               (Name[0] == 'S' && Name[1] == 'E' && Name[2] == 'T' && Name[3] == '\0'));
}

// A number of hertz typed with its unit as a word of its own, as a shell
// splits --crystal 125 MHz: the option, its value and the unit after it.
struct UnitApart {
    const OptionRow* row;
    const char* number;
    const char* unit;
};

// "--crystal: 125 was read as hertz; write 125000000 or 125e6".
[[noreturn]] void UnitAsOperand(const UnitApart& Apart)
{
    HintTexts Texts;
    HintSuggestions(TypedOf(Apart.number), TypedOf(Apart.unit), FieldHint::Unit, Texts);
    StartError();
    Put(StandardError, Apart.row->name);
    Put(StandardError, ": ");
    Say(StandardError, T("{number} was read as hertz; write {suggested} or {alternative}"),
        {AsTyped("number", Apart.number), Plain("suggested", Texts.suggested), Plain("alternative", Texts.alternative)});
    FailUsage();
}

// An option whose value is the next argument (not attached after "=").
bool TakesNextArgument(const char* Argument)
{
    const OptionRow* Row = FindOption(Argument);
    return Row != nullptr && Row->valueName != nullptr && AttachedValue(Argument) == nullptr;
}

enum class ArgumentRole : uint8_t { Word, EndOfOptions, Operand, Option };

// What the argument at At is, past the command's options: the first "--"
// ends the options, and everything after it is an operand.
ArgumentRole RoleAt(char** Arguments, int At, int WordAt, bool& IsEndOfOptions)
{
    if (At == WordAt)
        return ArgumentRole::Word;
    if (!IsEndOfOptions && Same(Arguments[At], "--")) {
        IsEndOfOptions = true;
        return ArgumentRole::EndOfOptions;
    }
    return IsEndOfOptions || !IsOption(Arguments[At]) ? ArgumentRole::Operand : ArgumentRole::Option;
}

const CommandRow* FindCommand(const char* Word)
{
    for (uint32_t At = 0; At < CommandRowCount; ++At)
        if (Same(CommandRows[At].word, Word))
            return &CommandRows[At];
    return nullptr;
}

// Whether Name is there and no directory, opened without waiting and closed
// again: the image dropped on the program (the inspect that follows says
// what else is wrong with it, if anything).
bool NamesFile(const char* Name)
{
    OsHandle Handle = -1;
    FileKind Kind = FileKind::Other;
    OsError Error = Os.openImage(Name, 0, Handle, Kind);
    if (Error != 0)
        return Error != Failure::FileNotFound && Error != Failure::PathNotFound;
    if (Kind == FileKind::Regular)
        Os.close(Handle);
    return Kind != FileKind::Directory;
}

// The first row of each source of the block, and how many sources there are.
bool IsFirstOfSource(const OptionRow& Row)
{
    return Row.source != PatchSource::None && (&Row == OptionRows || (&Row - 1)->source != Row.source);
}

// "--crystal HZ, --at SET --measured HZ or --block HEX" (Labels) or
// "--crystal, --at/--measured and --block" (names), into Out.
void PutSources(TextSink& Out, bool Labels)
{
    uint32_t Count = 0, Total = 0;
    for (uint32_t At = 0; At < OptionRowCount; ++At)
        Total += IsFirstOfSource(OptionRows[At]);
    for (uint32_t At = 0; At < OptionRowCount; ++At) {
        const OptionRow& Row = OptionRows[At];
        if (!IsFirstOfSource(Row))
            continue;
        ++Count;
        if (Count > 1 && Count < Total)
            Put(Out, ", ");
        if (Count > 1 && Count == Total) {
            Put(Out, " ");
            Say(Out, Labels ? T("or") : T("and"));
            Put(Out, " ");
        }
        if (Labels) {
            PutOptionLabel(Out, Row);
            continue;
        }
        Put(Out, Row.name);
        for (const OptionRow* Next = &Row + 1; Next < OptionRows + OptionRowCount && Next->source == Row.source;
             ++Next) {
            Put(Out, "/");
            Put(Out, Next->name);
        }
    }
}

// Where an option belongs that the command does not take.
[[noreturn]] void NotAnOptionOf(const char* Command, const OptionRow& Row)
{
    ComposedText Commands;
    TextSink& List = StartComposing(Commands);
    bool IsFirst = true;
    for (uint32_t At = 0; At < CommandRowCount; ++At)
        if ((Row.commands & CommandBit(CommandRows[At].kind)) != 0) {
            if (!IsFirst) {
                Put(List, " ");
                Say(List, T("and"));
                Put(List, " ");
            }
            Put(List, CommandRows[At].word);
            IsFirst = false;
        }
    StartError();
    Put(StandardError, Command);
    Put(StandardError, ": ");
    Say(StandardError, T("{option} is an option of {commands}"),
        {Plain("option", Row.name), Plain("commands", FinishComposing(Commands))});
    FailUsage();
}

// The block's source from the value options given: exactly one source, and
// every row of it.
void CheckSource(const char* Command, CommandLine& Line)
{
    uint32_t Sources = 0;
    for (uint32_t At = 0; At < OptionRowCount; ++At) {
        const OptionRow& Row = OptionRows[At];
        if (Row.source == PatchSource::None || !IsGiven(Line, Row))
            continue;
        if (Line.source != Row.source)
            ++Sources;
        Line.source = Row.source;
    }
    if (Sources == 0 || Sources > 1) {
        ComposedText Names;
        PutSources(StartComposing(Names), Sources == 0);
        StartError();
        Put(StandardError, Command);
        Put(StandardError, ": ");
        Say(StandardError, Sources == 0 ? T("missing {sources}") : T("{sources} exclude each other"),
            {Plain("sources", FinishComposing(Names))});
        FailUsage();
    }
    // "--measured needs --at SET": each row of the source given.
    for (uint32_t At = 0; At < OptionRowCount; ++At) {
        const OptionRow& Given = OptionRows[At];
        if (Given.source != Line.source || !IsGiven(Line, Given))
            continue;
        for (uint32_t Other = 0; Other < OptionRowCount; ++Other) {
            const OptionRow& Needed = OptionRows[Other];
            if (Needed.source != Line.source || IsGiven(Line, Needed))
                continue;
            ComposedText Label;
            TextSink& Needs = StartComposing(Label);
            Put(Needs, Needed.name);
            Put(Needs, " ");
            Put(Needs, Needed.valueName);
            StartError();
            Put(StandardError, Command);
            Put(StandardError, ": ");
            Say(StandardError, T("{option} needs {needed}"),
                {Plain("option", Given.name), Plain("needed", FinishComposing(Label))});
            FailUsage();
        }
    }
}

} // namespace

void ParseCommandLine(int Count, char** Arguments, CommandLine& Line)
{
    Line = {};
    Line.source = PatchSource::None;
    // A lone argument that names a file and no command: a file dropped on the
    // program, inspected.
    if (Count == 2 && !IsOption(Arguments[1]) && FindCommand(Arguments[1]) == nullptr && NamesFile(Arguments[1])) {
        Line.kind = CommandKind::Inspect;
        Line.image = Arguments[1];
        Line.imageCount = 1;
        Line.argumentCount = Count;
        Line.arguments = Arguments; // no command word: the one argument is the image
        return;
    }
    // First the help and the command word: options and their values are
    // stepped over, so that a value is never taken for either.
    int WordAt = 0;
    int FirstOptionAt = 0;
    for (int At = 1; At < Count; ++At) {
        const char* Argument = Arguments[At];
        if (Same(Argument, "--")) {
            if (WordAt == 0 && At + 1 < Count)
                WordAt = At + 1;
            break;
        }
        if (!IsOption(Argument)) {
            if (WordAt == 0)
                WordAt = At;
            continue;
        }
        if (IsHelp(Argument)) {
            Line.kind = CommandKind::Help;
            return;
        }
        if (FirstOptionAt == 0)
            FirstOptionAt = At;
        if (TakesNextArgument(Argument))
            ++At;
    }
    if (Same(Arguments[1], "--version")) {
        if (Count > 2)
            Unknown(T("extra operand '{argument}'"), Arguments[2]);
        Line.kind = CommandKind::Version;
        return;
    }
    if (WordAt == 0) {
        const char* First = Arguments[FirstOptionAt == 0 ? 1 : FirstOptionAt];
        if (FindOption(First) == nullptr)
            Unknown(T("unknown option '{argument}'"), First);
        Unknown(T("missing command (inspect or patch) for '{argument}'"), First);
    }
    const CommandRow* Command = FindCommand(Arguments[WordAt]);
    if (Command == nullptr)
        Unknown(IsOption(Arguments[WordAt]) ? T("unknown option '{argument}'") : T("unknown command '{argument}'"),
                Arguments[WordAt]);
    Line.kind = Command->kind;
    Line.argumentCount = Count;
    Line.arguments = Arguments;
    Line.wordAt = WordAt;
    const char* Word = Command->word;
    const uint8_t Bit = CommandBit(Command->kind);

    bool IsEndOfOptions = false;
    // The value of a number of hertz last taken, and where it stood: an
    // operand right after it that names a unit was typed with it.
    const OptionRow* HertzRow = nullptr;
    const char* HertzValue = nullptr;
    int HertzAt = 0;
    UnitApart Apart{nullptr, nullptr, nullptr};
    for (int At = 1; At < Count; ++At) {
        const char* Argument = Arguments[At];
        const ArgumentRole Role = RoleAt(Arguments, At, WordAt, IsEndOfOptions);
        if (Role == ArgumentRole::Word || Role == ArgumentRole::EndOfOptions)
            continue;
        if (Role == ArgumentRole::Operand) {
            if (HertzRow != nullptr && At == HertzAt + 1 && Apart.row == nullptr &&
                HintForUnitApart(TypedOf(HertzValue), TypedOf(Argument)) == FieldHint::Unit)
                Apart = UnitApart{HertzRow, HertzValue, Argument};
            // inspect takes any number of images (NextImage walks them), patch one.
            if (Line.image != nullptr && !Command->takesSeveralImages && Apart.row != nullptr)
                UnitAsOperand(Apart);
            if (Line.image != nullptr && !Command->takesSeveralImages)
                Unknown(T("extra operand '{argument}'"), Argument, Word);
            if (Line.image == nullptr)
                Line.image = Argument;
            ++Line.imageCount;
            continue;
        }
        const OptionRow* Row = FindOption(Argument);
        if (Row == nullptr)
            Unknown(T("unknown option '{argument}'"), Argument, Word);
        if ((Row->commands & Bit) == 0)
            NotAnOptionOf(Word, *Row);
        const char* Value = AttachedValue(Argument);
        if (Row->flag != nullptr) {
            if (Value != nullptr)
                Problem(Row->name, T("takes no value"));
            Line.*Row->flag = true;
            continue;
        }
        if (Value == nullptr) {
            if (At + 1 == Count)
                Problem(Row->name, T("missing value"));
            Value = Arguments[++At];
        }
        if (IsHertzOption(*Row)) {
            // The value ends the argument At, attached after "=" or not.
            HertzRow = Row;
            HertzValue = Value;
            HertzAt = At;
        }
        if (Row->list >= 0) {
            // A repeated option: each value in its list, counted beyond what
            // the list holds.
            uint32_t& ListCount = Line.listCounts[Row->list];
            if (ListCount < ReadingLimit)
                Line.lists[Row->list][ListCount] = Value;
            ++ListCount;
            continue;
        }
        // A reading's own, once a reading has begun.
        const uint32_t Begun = Line.listCounts[SetList] > Line.listCounts[MeasuredList] ? Line.listCounts[SetList]
                                                                                         : Line.listCounts[MeasuredList];
        const char** Slot = &(Line.*Row->value);
        if (Row->perReading != nullptr && Begun > 0)
            Slot = Begun <= ReadingLimit ? &(Line.*Row->perReading)[Begun - 1] : nullptr;
        if (Slot == nullptr)
            continue; // a reading beyond those held: the reader refuses their number
        if (*Slot != nullptr)
            Problem(Row->name, T("given twice"));
        *Slot = Value;
    }

    if (Line.image == nullptr)
        Problem(Word, T("missing image operand"));
    if (Command->kind != CommandKind::Patch)
        return;
    CheckSource(Word, Line);
}

const char* NextImage(const CommandLine& Line, OperandCursor& Cursor)
{
    while (++Cursor.at < Line.argumentCount) {
        const char* Argument = Line.arguments[Cursor.at];
        switch (RoleAt(Line.arguments, Cursor.at, Line.wordAt, Cursor.isEndOfOptions)) {
        case ArgumentRole::Operand: return Argument;
        case ArgumentRole::Option:
            if (TakesNextArgument(Argument))
                ++Cursor.at; // its value
            break;
        case ArgumentRole::Word:
        case ArgumentRole::EndOfOptions: break;
        }
    }
    return nullptr;
}
