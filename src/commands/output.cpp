// The commands' output: one buffer for each standard handle, handed over in
// as few writes as it takes; the error line, the exit, and the host's reasons
// for the failure codes in the catalog's words.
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

void PutImageState()
{
    if (CommandCopies.copy != nullptr) {
        Put(StandardError, "; ");
        Say(StandardError, T("the patched copy was written to '{name}'"), {AsTyped("name", CommandCopies.copy)});
    }
    if (CommandImage != ImageFate::NotOpened) {
        Put(StandardError, "; ");
        Say(StandardError, CommandImage == ImageFate::Written ? T("the image was written") : T("the image is unchanged"));
    }
    if (CommandCopies.backup != nullptr) {
        Put(StandardError, "; ");
        Say(StandardError, T("the original is kept as '{name}'"), {AsTyped("name", CommandCopies.backup)});
    }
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
        StartError();
        Say(StandardError, T("cannot write the results to standard output"));
        PutReason(StandardOut.failure);
        PutImageState();
        Put(StandardError, "\n");
        Status = ExitTrouble;
    }
    HandOver(StandardError);
    ComposedText Line;
    Say(StartComposing(Line), T("Press Enter to close this window."));
    Put(Line.sink, "\n");
    PauseInConsoleOfItsOwn(2, FinishComposing(Line), true);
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
    Put(StandardError, "\n");
    Say(StandardError, T("Try 'quarzset --help'."));
    Put(StandardError, "\n");
    EndCommands(ExitTrouble);
}

Text FailureReason(FailureCode Code)
{
    switch (Code) {
    case Failure::InvalidFunction: return T("invalid request");
    case Failure::FileNotFound: return T("no such file");
    case Failure::PathNotFound: return T("no such directory");
    case Failure::NoFreeHandle: return T("too many open files");
    case Failure::AccessDenied: return T("access denied");
    case Failure::InvalidHandle: return T("invalid handle");
    case Failure::SeekError: return T("cannot seek");
    case Failure::BrokenPipe: return T("broken pipe");
    case Failure::FileExists: return T("file exists");
    case Failure::FileTooLarge: return T("file too large");
    case Failure::ReadPastEnd: return T("read past the end");
    case Failure::DiskFull: return T("disk full");
    case Failure::WriteProtected: return T("medium is write-protected");
    case Failure::DriveNotReady: return T("drive not ready");
    case Failure::WriteFault: return T("write fault");
    case Failure::ReadFault: return T("read fault");
    case Failure::GeneralFailure: return T("input/output error");
    case Failure::DivisionByZero: return T("division by zero");
    case Failure::ArithmeticOverflow: return T("overflow");
    case Failure::ArithmeticUnderflow: return T("underflow");
    case Failure::InvalidOperation: return T("a word does not fit 32 bits");
    default: break;
    }
    if (Code >= Failure::DeviceFailure && Code < Failure::DeviceFailure + 32)
        return T("device failure");
    return T("operating-system error");
}

void PutReason(FailureCode Code)
{
    // The host's own words are English texts of the catalog (HostText).
    const char* Host = Os.hostReason(Code);
    Put(StandardError, " ");
    Say(StandardError, T("({reason}, code {code})"),
        {Plain("reason", Host != nullptr ? SaidForEnglish(Host) : Said(FailureReason(Code))), Integer("code", Code)});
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
        const Text What = OutputIn == Line.output             ? T("the file of --output")
                          : Line.kind == CommandKind::Patch ? T("the image")
                                                            : T("an image");
        Say(StandardError,
            T("standard output is '{name}', {what}: the results would land in it; give them another place; nothing "
              "written"),
            {AsTyped("name", OutputIn), Plain("what", Said(What))});
        EndErrorLine();
    }
    if (OutputIn != nullptr || IsErrorInOne)
        EndCommands(ExitTrouble);
}
