// The in-process platform: every request served from the setup's arrays, the
// exit a longjmp back into RunInProcess. The runtime's code between the two
// keeps no object that needs destroying, so jumping over its frames is safe.
#include "inprocess_platform.h"

#include <csetjmp>
#include <cstring>

#include "runtime/platform/environment_lookup.h"

namespace {

// Must differ from 0 and 1, which the read and write functions take as the input and the output.
constexpr OsHandle ImageHandle = 5;

// The state of the current run is at file scope because the platform's functions take no context
// argument. Hence only one run can be active at a time, and it cannot be nested.
const InProcessSetup* Setup;
InProcessResult* Result;
// Never exceeds inputLength, because a read advances it only by what it delivered; the subtraction
// there cannot wrap.
uint32_t InputAt;
// The image's single file position. A seek may set it beyond the end.
uint64_t ImageAt;
bool ImageOpen;
std::jmp_buf Back;

// Keeps what fits and drops the rest, so outputLength never exceeds InProcessOutputSize and Room
// cannot wrap.
void Append(const uint8_t* Bytes, uint32_t Count)
{
    uint32_t Room = InProcessOutputSize - Result->outputLength;
    uint32_t Put = Count < Room ? Count : Room;
    std::memcpy(Result->output + Result->outputLength, Bytes, Put);
    Result->outputLength += Put;
}

OsError InProcessRead(OsHandle Handle, uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    ++Result->requestCount;
    Done = 0;
    // At the end of the input this succeeds with Done = 0. With 19 bytes of answers, a request for
    // 128 gets 19 and the next one gets 0.
    if (Handle == 0) {
        uint32_t Left = Setup->inputLength - InputAt;
        Done = Count < Left ? Count : Left;
        std::memcpy(Buffer, Setup->input + InputAt, Done);
        InputAt += Done;
        return 0;
    }
    if (Handle != ImageHandle || !ImageOpen)
        return Failure::InvalidHandle;
    // A position beyond the end must give 0 here, since the unsigned difference would wrap to a
    // huge count. At position 28 of 64, a request for 128 bytes gets 36.
    uint64_t Left = ImageAt < Setup->imageSize ? Setup->imageSize - ImageAt : 0;
    Done = static_cast<uint32_t>(Count < Left ? Count : Left);
    std::memcpy(Buffer, Setup->image + ImageAt, Done);
    ImageAt += Done;
    return 0;
}

OsError InProcessWrite(OsHandle Handle, const uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    ++Result->requestCount;
    Done = 0;
    if (Handle == 1) {
        Append(Buffer, Count);
        // The full count is reported even when Append dropped bytes, so the caller sees no short
        // write.
        Done = Count;
        return 0;
    }
    if (Handle != ImageHandle || !ImageOpen)
        return Failure::InvalidHandle;
    // The image never grows: a write past its end is short.
    uint64_t Left = ImageAt < Setup->imageSize ? Setup->imageSize - ImageAt : 0;
    // A short write is still a success: 8 bytes at position 60 of 64 store 4 and return 0, and
    // only Done tells the caller.
    Done = static_cast<uint32_t>(Count < Left ? Count : Left);
    std::memcpy(Setup->image + ImageAt, Buffer, Done);
    ImageAt += Done;
    return 0;
}

// No handle is a character device, so input and output both look redirected.
bool InProcessIsCharDevice(OsHandle)
{
    ++Result->requestCount;
    return false;
}

// The name must match exactly, including case. Opening again rewinds to the start and keeps the
// contents; on failure Handle is left untouched.
OsError InProcessOpen(const char* Name, uint8_t, OsHandle& Handle)
{
    ++Result->requestCount;
    if (std::strcmp(Name, Setup->imageName) != 0)
        return Failure::FileNotFound;
    ImageOpen = true;
    ImageAt = 0;
    Handle = ImageHandle;
    return 0;
}

// Offset counts only from the start. An origin other than Start and End leaves the position alone
// and just reports it.
OsError InProcessSeek(OsHandle Handle, uint32_t Offset, SeekOrigin Origin, uint64_t& Position)
{
    ++Result->requestCount;
    if (Handle != ImageHandle || !ImageOpen)
        return Failure::InvalidHandle;
    if (Origin == SeekOrigin::Start)
        ImageAt = Offset;
    else if (Origin == SeekOrigin::End)
        ImageAt = Setup->imageSize;
    Position = ImageAt;
    return 0;
}

OsError InProcessClose(OsHandle Handle)
{
    ++Result->requestCount;
    if (Handle != ImageHandle || !ImageOpen)
        return Failure::InvalidHandle;
    // The data stays in the caller's array; only further requests on the handle are refused until
    // the next open.
    ImageOpen = false;
    return 0;
}

// Serves both the exclusive and the shared lock; there is no other holder, so an open image is
// always granted.
OsError InProcessLockFile(OsHandle Handle)
{
    ++Result->requestCount;
    return Handle == ImageHandle && ImageOpen ? 0 : Failure::InvalidHandle;
}

// Nothing to do beyond the handle check, as writes go straight into the array.
OsError InProcessFlushFile(OsHandle Handle)
{
    ++Result->requestCount;
    return Handle == ImageHandle && ImageOpen ? 0 : Failure::InvalidHandle;
}

OsError InProcessFileSizeLimit(uint64_t& Limit)
{
    ++Result->requestCount;
    Limit = UINT64_MAX;
    return 0;
}

// Holding and releasing signals have no effect here but still count as requests.
void InProcessHoldSignals() { ++Result->requestCount; }

void InProcessReleaseSignals() { ++Result->requestCount; }

// Goes to the same buffer as handle 1, but is not counted as a request.
void InProcessPutChar(uint8_t Byte) { Append(&Byte, 1); }

void InProcessTakeOverSignals(const FaultHandlers&) {}

void InProcessReinstateSignals() {}

// Looks only in the setup's environment, so the variables of the real process cannot change a run.
const char* InProcessEnvironmentValue(const char* Name) { return EnvironmentValue(Setup->environment, Name); }
void InProcessEnvironmentValues(const char* const* Names, uint32_t Count, const char** Values)
{
    EnvironmentValues(Setup->environment, Names, Count, Values);
}

const char* InProcessUserLanguage() { return nullptr; }

uint32_t InProcessCodeAddress(const void* Address)
{
    // Keeps the low 32 bits: 0x7F0012345678 becomes 0x12345678.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Address));
}

// Never returns to its caller. The jump is valid only while RunInProcess, which set Back, is still
// active.
[[noreturn]] void InProcessExit(uint8_t Status)
{
    Result->status = Status;
    std::longjmp(Back, 1);
}

OsError InProcessOpenImage(const char* Name, uint8_t AccessMode, OsHandle& Handle, FileKind& Kind)
{
    Kind = FileKind::Regular;
    // Counted once, inside InProcessOpen. Kind is set even when the open fails.
    return InProcessOpen(Name, AccessMode, Handle);
}

// The one image is all the host holds: the copies' requests are counted and
// refused (the dialogue never makes them).
OsError InProcessNameKind(const char*, NameKind& Kind)
{
    ++Result->requestCount;
    Kind = NameKind::Missing;
    return 0;
}

OsError InProcessMakeFile(const char*, const char*, uint32_t, OsHandle& Handle, bool& IsNamed)
{
    ++Result->requestCount;
    // The outputs get defined values although the request is refused.
    Handle = -1;
    IsNamed = false;
    return Failure::AccessDenied;
}

OsError InProcessPublishFile(OsHandle, const char*, bool, const char*, bool)
{
    ++Result->requestCount;
    return Failure::AccessDenied;
}

OsError InProcessIsSameFile(OsHandle, const char*, bool& IsSame)
{
    ++Result->requestCount;
    IsSame = false;
    return Failure::InvalidFunction;
}

OsError InProcessPermissionBits(OsHandle, uint32_t& Permissions)
{
    ++Result->requestCount;
    Permissions = 0;
    return Failure::InvalidFunction;
}

OsError InProcessSetPermissionBits(OsHandle, uint32_t)
{
    ++Result->requestCount;
    return Failure::InvalidFunction;
}

// Stands in for both removing a file and flushing a folder.
OsError InProcessNameRequest(const char*)
{
    ++Result->requestCount;
    return Failure::AccessDenied;
}

void InProcessQuietOutputSignals() {}
// Leaves the caller's arguments as they are.
void InProcessCommandLine(int&, char**&) {}
bool InProcessIsConsoleOfItsOwn() { return false; }
const char* InProcessHostReason(OsError) { return nullptr; }

} // namespace

// Installs the in-process table, runs Body until it exits or returns, and puts the previous table
// back. Given and Into are used by reference and must outlive the call.
void RunInProcess(const InProcessSetup& Given, void (*Body)(), InProcessResult& Into)
{
    // Set before setjmp and not changed afterwards, so its value is still defined after the
    // longjmp.
    const PlatformTable Saved = Os;
    Setup = &Given;
    Result = &Into;
    // An exit status is 0 to 255, so -1 remains only if Body returned without exiting.
    Result->status = -1;
    Result->requestCount = 0;
    Result->outputLength = 0;
    InputAt = 0;
    ImageAt = 0;
    ImageOpen = false;
    // Designated initialisers must follow the order in which PlatformTable declares its members.
    Os = PlatformTable{.read = InProcessRead,
                       .write = InProcessWrite,
                       .writeText = InProcessWrite,
                       .isCharDevice = InProcessIsCharDevice,
                       .open = InProcessOpen,
                       .openImage = InProcessOpenImage,
                       .seek = InProcessSeek,
                       .close = InProcessClose,
                       .lockFile = InProcessLockFile,
                       .lockFileShared = InProcessLockFile,
                       .flushFile = InProcessFlushFile,
                       .fileSizeLimit = InProcessFileSizeLimit,
                       .nameKind = InProcessNameKind,
                       .makeFile = InProcessMakeFile,
                       .publishFile = InProcessPublishFile,
                       .isSameFile = InProcessIsSameFile,
                       .permissionBits = InProcessPermissionBits,
                       .setPermissionBits = InProcessSetPermissionBits,
                       .removeFile = InProcessNameRequest,
                       .flushFolder = InProcessNameRequest,
                       .holdSignals = InProcessHoldSignals,
                       .releaseSignals = InProcessReleaseSignals,
                       .quietOutputSignals = InProcessQuietOutputSignals,
                       .hostReason = InProcessHostReason,
                       .putChar = InProcessPutChar,
                       .takeOverSignals = InProcessTakeOverSignals,
                       .reinstateSignals = InProcessReinstateSignals,
                       .environmentValue = InProcessEnvironmentValue,
                       .environmentValues = InProcessEnvironmentValues,
                       .userLanguage = InProcessUserLanguage,
                       .commandLine = InProcessCommandLine,
                       .isConsoleOfItsOwn = InProcessIsConsoleOfItsOwn,
                       .codeAddress = InProcessCodeAddress,
                       .exit = InProcessExit};
    // The first pass gets 0 and runs Body. An exit comes back here with 1, skips Body and goes on
    // to the restore, as a normal return does.
    if (setjmp(Back) == 0)
        Body();
    Os = Saved;
}
