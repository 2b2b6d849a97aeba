// The command line: a command word (or --help / --version), the image, and
// the options in any order, each value as the next argument or after "=".
#include "commands/face.h"

namespace {

bool Same(const char* A, const char* B)
{
    while (*A != '\0' && *A == *B)
        ++A, ++B;
    return *A == *B;
}

// "--name=value": the value when Argument starts with Name and "=".
const char* AttachedValue(const char* Argument, const char* Name)
{
    while (*Name != '\0' && *Argument == *Name)
        ++Argument, ++Name;
    return *Name == '\0' && *Argument == '=' ? Argument + 1 : nullptr;
}

[[noreturn]] void Unknown(const char* What, const char* Argument)
{
    StartError();
    Put(StandardError, What);
    Put(StandardError, " '");
    Put(StandardError, Argument);
    Put(StandardError, "'");
    FailUsage();
}

[[noreturn]] void Problem(const char* Command, const char* Text)
{
    StartError();
    Put(StandardError, Command);
    Put(StandardError, ": ");
    Put(StandardError, Text);
    FailUsage();
}

} // namespace

void ParseCommandLine(int Count, char** Arguments, CommandLine& Line)
{
    Line = {};
    for (int At = 1; At < Count; ++At)
        if (Same(Arguments[At], "--help") || Same(Arguments[At], "-h")) {
            Line.kind = CommandKind::Help;
            return;
        }
    const char* Word = Arguments[1];
    if (Same(Word, "--version")) {
        if (Count > 2)
            Unknown("extra operand", Arguments[2]);
        Line.kind = CommandKind::Version;
        return;
    }
    if (Same(Word, "inspect"))
        Line.kind = CommandKind::Inspect;
    else if (Same(Word, "patch"))
        Line.kind = CommandKind::Patch;
    else if (Word[0] == '-')
        Unknown("unknown option", Word);
    else
        Unknown("unknown command", Word);
    const bool IsPatch = Line.kind == CommandKind::Patch;

    struct ValueOption {
        const char* name;
        const char** target;
    };
    const ValueOption Values[] = {
        {"--crystal", &Line.crystal}, {"--at", &Line.setHz}, {"--measured", &Line.measured}, {"--block", &Line.block}};

    for (int At = 2; At < Count; ++At) {
        const char* Argument = Arguments[At];
        if (Same(Argument, "--json")) {
            Line.isJson = true;
            continue;
        }
        if (IsPatch && Same(Argument, "--dry-run")) {
            Line.isDryRun = true;
            continue;
        }
        if (IsPatch && Same(Argument, "--force")) {
            Line.isForced = true;
            continue;
        }
        bool IsValueOption = false;
        for (const ValueOption& Option : Values) {
            const char* Value = AttachedValue(Argument, Option.name);
            if (Value == nullptr && Same(Argument, Option.name)) {
                if (At + 1 == Count)
                    Problem(Option.name, "missing value");
                Value = Arguments[++At];
            }
            if (Value == nullptr)
                continue;
            if (!IsPatch)
                Unknown("inspect: unknown option", Option.name);
            if (*Option.target != nullptr)
                Problem(Option.name, "given twice");
            *Option.target = Value;
            IsValueOption = true;
            break;
        }
        if (IsValueOption)
            continue;
        if (Argument[0] == '-' && Argument[1] != '\0')
            Unknown(IsPatch ? "patch: unknown option" : "inspect: unknown option", Argument);
        if (Line.image != nullptr)
            Unknown(IsPatch ? "patch: extra operand" : "inspect: extra operand", Argument);
        Line.image = Argument;
    }

    const char* Command = IsPatch ? "patch" : "inspect";
    if (Line.image == nullptr)
        Problem(Command, "missing image operand");
    if (!IsPatch)
        return;
    int SourceCount = (Line.crystal != nullptr) + (Line.setHz != nullptr || Line.measured != nullptr) +
                      (Line.block != nullptr);
    if (SourceCount == 0)
        Problem(Command, "missing --crystal HZ, --at SET --measured HZ or --block HEX");
    if (SourceCount > 1)
        Problem(Command, "--crystal, --at/--measured and --block exclude each other");
    if (Line.crystal != nullptr)
        Line.source = PatchSource::Crystal;
    if (Line.block != nullptr)
        Line.source = PatchSource::Block;
    if (Line.setHz != nullptr || Line.measured != nullptr) {
        if (Line.setHz == nullptr)
            Problem(Command, "--measured needs --at SET");
        if (Line.measured == nullptr)
            Problem(Command, "--at needs --measured HZ");
        Line.source = PatchSource::Calibration;
    }
}
