// The commands' output: one buffer for each standard handle, handed over in
// as few writes as it takes; the error line, the exit, and the host's reasons
// for the failure codes in English.
#include "commands/face.h"

#include "runtime/closing_pause.h"

ImageFate CommandImage = ImageFate::NotOpened;
CopyFate CommandCopies = {nullptr, nullptr};

namespace {

// The command line the standard streams are checked against.
struct StreamGuard {
    int argumentCount;
    char** arguments;
    bool isChecked; // by CheckStreams, or standard error against every argument
};
StreamGuard Guard = {0, nullptr, false};

// Whether the standard handle Stream is the file Name. A stream that is
// closed, a terminal or a pipe is no file; a name that cannot be looked at
// is no stream either (its open fails later, and says why).
bool IsStreamFile(OsHandle Stream, const char* Name)
{
    bool IsSame = false;
    return Os.isSameFile(Stream, Name, IsSame) == 0 && IsSame;
}

// Nothing more reaches standard error: what it holds and what comes is dropped.
void MuteStandardError()
{
    StandardError.length = 0;
    StandardError.failure = Failure::AccessDenied;
}

void HandOver(TextSink& Out);

// A message before the streams were checked (a usage error): against every
// argument, since which of them are files is not yet known.
void GuardErrorStream()
{
    Guard.isChecked = true;
    for (int At = 1; At < Guard.argumentCount; ++At)
        if (IsStreamFile(2, Guard.arguments[At])) {
            MuteStandardError();
            return;
        }
}

// Hands the sink's bytes to its handle in as many writes as it takes; after a
// failure the rest is dropped.
void HandOver(TextSink& Out)
{
    if (&Out == &StandardError && !Guard.isChecked && Out.length > 0)
        GuardErrorStream();
    uint32_t Sent = 0;
    while (Sent < Out.length && Out.failure == 0) {
        uint32_t Done = 0;
        OsError Error = Os.writeText(Out.handle, Out.bytes + Sent, Out.length - Sent, Done);
        if (Error == 0 && Done == 0)
            Error = Failure::DiskFull;
        Out.failure = Error;
        Sent += Done;
    }
    Out.length = 0;
}

uint8_t StandardOutBytes[8192];
uint8_t StandardErrorBytes[8192];

} // namespace

CommandOutput StandardOut{StandardOutBytes, sizeof StandardOutBytes, 0, HandOver, 1, 0, false};
CommandOutput StandardError{StandardErrorBytes, sizeof StandardErrorBytes, 0, HandOver, 2, 0, false};

namespace {

void PutQuotedName(const char* Before, const char* Name)
{
    Put(StandardError, Before);
    PutNameText(StandardError, Name);
    Put(StandardError, "'");
}

void PutImageState()
{
    if (CommandCopies.copy != nullptr)
        PutQuotedName("; the patched copy was written to '", CommandCopies.copy);
    if (CommandImage != ImageFate::NotOpened)
        Put(StandardError, CommandImage == ImageFate::Written ? "; the image was written" : "; the image is unchanged");
    if (CommandCopies.backup != nullptr)
        PutQuotedName("; the original is kept as '", CommandCopies.backup);
}

} // namespace

void EndCommands(uint8_t Status)
{
    HandOver(StandardOut);
    if (StandardOut.failure != 0) {
        // The results did not reach standard output: that is no success,
        // whatever else was said, and the line says what became of the image.
        if (Status == ExitDone)
            StandardError.length = 0;
        Put(StandardError, "quarzset: cannot write the results to standard output");
        PutReason(StandardOut.failure);
        PutImageState();
        Put(StandardError, "\n");
        Status = ExitTrouble;
    }
    HandOver(StandardError);
    PauseInConsoleOfItsOwn(2, "Press Enter to close this window.\n");
    Os.exit(Status);
    __builtin_unreachable();
}

void StartError() { Put(StandardError, "quarzset: "); }

void EndErrorLine()
{
    PutImageState();
    Put(StandardError, "\n");
}

void FailWith(uint8_t Status)
{
    EndErrorLine();
    EndCommands(Status);
}

void FailUsage()
{
    Put(StandardError, "\nTry 'quarzset --help'.\n");
    EndCommands(ExitTrouble);
}

const char* FailureReason(FailureCode Code)
{
    switch (Code) {
    case Failure::InvalidFunction: return "invalid request";
    case Failure::FileNotFound: return "no such file";
    case Failure::PathNotFound: return "no such directory";
    case Failure::NoFreeHandle: return "too many open files";
    case Failure::AccessDenied: return "access denied";
    case Failure::InvalidHandle: return "invalid handle";
    case Failure::SeekError: return "cannot seek";
    case Failure::BrokenPipe: return "broken pipe";
    case Failure::FileExists: return "file exists";
    case Failure::FileTooLarge: return "file too large";
    case Failure::ReadPastEnd: return "read past the end";
    case Failure::DiskFull: return "disk full";
    case Failure::WriteProtected: return "medium is write-protected";
    case Failure::DriveNotReady: return "drive not ready";
    case Failure::WriteFault: return "write fault";
    case Failure::ReadFault: return "read fault";
    case Failure::GeneralFailure: return "input/output error";
    case Failure::DivisionByZero: return "division by zero";
    case Failure::ArithmeticOverflow: return "overflow";
    case Failure::ArithmeticUnderflow: return "underflow";
    case Failure::InvalidOperation: return "a word does not fit 32 bits";
    default: break;
    }
    if (Code >= Failure::DeviceFailure && Code < Failure::DeviceFailure + 32)
        return "device failure";
    return "operating-system error";
}

void PutReason(FailureCode Code)
{
    const char* Host = Os.hostReason(Code);
    Put(StandardError, " (");
    Put(StandardError, Host != nullptr ? Host : FailureReason(Code));
    Put(StandardError, ", code ");
    PutInteger(StandardError, Code);
    Put(StandardError, ")");
}

void GuardStreams(int Count, char** Arguments)
{
    Guard = {Count, Arguments, false};
}

void CheckStreams(const CommandLine& Line)
{
    Guard.isChecked = true;
    const char* OutputIn = nullptr; // the file standard output is
    bool IsErrorInOne = false;
    auto Check = [&](const char* Name) {
        IsErrorInOne = IsErrorInOne || IsStreamFile(2, Name);
        if (OutputIn == nullptr && IsStreamFile(1, Name))
            OutputIn = Name;
    };
    OperandCursor Cursor{};
    while (const char* Name = NextImage(Line, Cursor))
        Check(Name);
    if (Line.output != nullptr)
        Check(Line.output);
    if (IsErrorInOne)
        MuteStandardError();
    if (OutputIn != nullptr) {
        StartError();
        PutQuotedName("standard output is '", OutputIn);
        Put(StandardError, OutputIn == Line.output             ? ", the file of --output"
                           : Line.kind == CommandKind::Patch ? ", the image"
                                                             : ", an image");
        Put(StandardError, ": the results would land in it; give them another place; nothing written");
        EndErrorLine();
    }
    if (OutputIn != nullptr || IsErrorInOne)
        EndCommands(ExitTrouble);
}
