// The commands' output: one buffer for each standard handle, handed over in
// as few writes as it takes; the error line, the exit, and the host's reasons
// for the failure codes in English.
#include "commands/face.h"

#include "runtime/closing_pause.h"

ImageFate CommandImage = ImageFate::NotOpened;

namespace {

// Hands the sink's bytes to its handle in as many writes as it takes; after a
// failure the rest is dropped.
void HandOver(TextSink& Out)
{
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
    if (CommandImage != ImageFate::NotOpened)
        Put(StandardError, CommandImage == ImageFate::Written ? "; the image was written" : "; the image is unchanged");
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
