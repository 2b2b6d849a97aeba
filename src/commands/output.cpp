// The commands' output: one buffer for each standard handle, handed over in
// as few writes as it takes; the error line, the exit, and the host's reasons
// for the failure codes in English.
#include "commands/face.h"

CommandOutput StandardOut;
CommandOutput StandardError;
ImageState CommandImage = ImageState::NotOpened;

namespace {

void HandOver(CommandOutput& Out)
{
    uint32_t Sent = 0;
    while (Sent < Out.length && Out.failure == 0) {
        uint32_t Done = 0;
        OsError Error = Os.write(Out.handle, Out.bytes + Sent, Out.length - Sent, Done);
        if (Error == 0 && Done == 0)
            Error = Failure::DiskFull;
        Out.failure = Error;
        Sent += Done;
    }
    Out.length = 0;
}

} // namespace

void PutBytes(CommandOutput& Out, const uint8_t* Bytes, uint32_t Length)
{
    for (uint32_t At = 0; At < Length; ++At) {
        if (Out.length == sizeof Out.bytes)
            HandOver(Out);
        Out.bytes[Out.length++] = Bytes[At];
    }
}

void Put(CommandOutput& Out, const char* Text)
{
    uint32_t Length = 0;
    while (Text[Length] != '\0')
        ++Length;
    PutBytes(Out, reinterpret_cast<const uint8_t*>(Text), Length);
}

void IntegerText(int64_t Value, char (&Text)[IntegerTextSize])
{
    char Reversed[IntegerTextSize];
    uint32_t Count = 0;
    uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    do {
        Reversed[Count++] = static_cast<char>('0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    uint32_t At = 0;
    if (Value < 0)
        Text[At++] = '-';
    while (Count > 0)
        Text[At++] = Reversed[--Count];
    Text[At] = '\0';
}

void PutInteger(CommandOutput& Out, int64_t Value)
{
    char Text[IntegerTextSize];
    IntegerText(Value, Text);
    Put(Out, Text);
}

void PutPadded(CommandOutput& Out, const char* Text, uint32_t Width)
{
    uint32_t Length = 0;
    while (Text[Length] != '\0')
        ++Length;
    Put(Out, Text);
    for (; Length < Width; ++Length)
        Put(Out, " ");
}

void PutDecimal(CommandOutput& Out, ExtendedReal Value)
{
    char Text[DecimalTextSize];
    ExtendedToDecimal(Value, Text);
    Put(Out, Text);
}

void PutHexBytes(CommandOutput& Out, const uint8_t* Bytes, uint32_t Count, bool Spaced)
{
    constexpr char HexDigits[] = "0123456789ABCDEF";
    for (uint32_t At = 0; At < Count; ++At) {
        char Pair[4] = {HexDigits[Bytes[At] >> 4], HexDigits[Bytes[At] & 0xF], '\0', '\0'};
        if (Spaced && At + 1 < Count)
            Pair[2] = ' ';
        Put(Out, Pair);
    }
}

void PutNameText(CommandOutput& Out, const char* Name)
{
    constexpr char HexDigits[] = "0123456789ABCDEF";
    auto Escape = [&](uint8_t Byte) {
        char Escaped[5] = {'\\', 'x', HexDigits[Byte >> 4], HexDigits[Byte & 0xF], '\0'};
        if (Byte == '\n' || Byte == '\r' || Byte == '\t') {
            Escaped[1] = Byte == '\n' ? 'n' : Byte == '\r' ? 'r' : 't';
            Escaped[2] = '\0';
        }
        Put(Out, Escaped);
    };
    for (const char* At = Name; *At != '\0'; ++At) {
        uint8_t Byte = static_cast<uint8_t>(*At);
        uint8_t Next = static_cast<uint8_t>(At[1]);
        if (Byte < 0x20 || Byte == 0x7F) {
            Escape(Byte);
        } else if (Byte == 0xC2 && Next >= 0x80 && Next <= 0x9F) {
            Escape(Byte);
            Escape(Next);
            ++At;
        } else {
            PutBytes(Out, &Byte, 1);
        }
    }
}

void PutJsonString(CommandOutput& Out, const char* Text)
{
    constexpr char HexDigits[] = "0123456789ABCDEF";
    Put(Out, "\"");
    for (const char* At = Text; *At != '\0'; ++At) {
        uint8_t Byte = static_cast<uint8_t>(*At);
        if (Byte == '"' || Byte == '\\') {
            char Escaped[3] = {'\\', static_cast<char>(Byte), '\0'};
            Put(Out, Escaped);
        } else if (Byte < 0x20) {
            char Escaped[7] = {'\\', 'u', '0', '0', HexDigits[Byte >> 4], HexDigits[Byte & 0xF], '\0'};
            Put(Out, Escaped);
        } else {
            PutBytes(Out, &Byte, 1);
        }
    }
    Put(Out, "\"");
}

namespace {

void PutImageState()
{
    if (CommandImage != ImageState::NotOpened)
        Put(StandardError, CommandImage == ImageState::Written ? "; the image was written" : "; the image is unchanged");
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
    Os.exit(Status);
    __builtin_unreachable();
}

void StartError() { Put(StandardError, "quarzset: "); }

void FailWith(uint8_t Status)
{
    PutImageState();
    Put(StandardError, "\n");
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
