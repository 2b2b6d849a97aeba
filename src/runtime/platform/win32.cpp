// The platform seam on Windows: standard handles and a small table of file
// handles behind the runtime's numbers, one Win32 call per request, host
// errors mapped in MapHostError, Ctrl-C and Ctrl-Break taken as the break
// request inside the next (or the current, cancelled) request of the run.
// Names go to the wide calls (win32_names.cpp), the commands' text to a
// console through the wide console call (win32_console.cpp).
#include <atomic>
#include <cstdlib>

#include "runtime/platform/environment_lookup.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/win32_host.h"

#ifndef QUARZSET_IMAGE_BASE
#define QUARZSET_IMAGE_BASE 0x400000
#endif

extern "C" IMAGE_DOS_HEADER __ImageBase; // the module's load base, set by the linker

namespace {

enum class RequestKind : uint8_t { Read, Write, Other };

// The one table from host errors to failure codes. The host's numbers below
// 100 are the classic ones and pass through; the device errors (write
// protected to general failure) become the device failure codes.
OsError MapHostError(DWORD Error, RequestKind Kind)
{
    if (Error >= ERROR_WRITE_PROTECT && Error <= ERROR_GEN_FAILURE)
        return static_cast<OsError>(Failure::DeviceFailure + (Error - ERROR_WRITE_PROTECT));
    switch (Error) {
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return Failure::DiskFull;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return Failure::BrokenPipe;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return Failure::PathNotFound;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE: return Failure::SeekError;
    case ERROR_FILE_TOO_LARGE: return Failure::FileTooLarge;
    case ERROR_ALREADY_EXISTS: return Failure::FileExists;
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_WORKING_SET_QUOTA: return Kind == RequestKind::Write ? Failure::DiskFull : Failure::Other;
    default: break;
    }
    if (Error >= 1 && Error <= 99)
        return static_cast<OsError>(Error);
    return Failure::Other;
}

// Runtime handle numbers: 0 to 2 the standard handles, 3 and 4 reserved (the
// classic auxiliary and printer handles, absent here), files from 5 on.
constexpr OsHandle FirstFileHandle = 5;
constexpr uint32_t FileSlotCount = 16;
HANDLE FileSlots[FileSlotCount]; // nullptr: free

HANDLE HostHandle(OsHandle Handle)
{
    switch (Handle) {
    case 0: return GetStdHandle(STD_INPUT_HANDLE);
    case 1: return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return GetStdHandle(STD_ERROR_HANDLE);
    default: break;
    }
    if (Handle >= FirstFileHandle && Handle < FirstFileHandle + static_cast<OsHandle>(FileSlotCount)) {
        HANDLE Host = FileSlots[Handle - FirstFileHandle];
        if (Host != nullptr)
            return Host;
    }
    return INVALID_HANDLE_VALUE;
}

// A free slot for a new file handle, FileSlotCount when none is left.
uint32_t FreeSlot()
{
    uint32_t Slot = 0;
    while (Slot < FileSlotCount && FileSlots[Slot] != nullptr)
        ++Slot;
    return Slot;
}

// The break request. The console calls OnConsoleControl on a thread of its
// own; it records the request, wakes a wait for console input and cancels
// the request the main thread is blocked in, until the main flow has seen it.
// The main flow takes it at the start of its next request (TakePendingBreak).
FaultHandlers Handlers;
bool SignalsTaken = false;
std::atomic<bool> BreakRequested{false};
std::atomic<bool> BreakIgnored{false}; // from the reinstatement on: swallowed
std::atomic<bool> BreaksHeld{false};   // from holdSignals to releaseSignals
bool CancellingStopped = false;        // guarded by CancelLock
SRWLOCK CancelLock = SRWLOCK_INIT;
HANDLE BreakEvent = nullptr; // manual reset, set while a break is pending
HANDLE UnheldEvent = nullptr; // manual reset, set while nothing is held
HANDLE MainThread = nullptr;
PVOID DivideFaultHandler = nullptr;
UINT PreviousErrorMode = 0;

// Wait for the next break after a request came back cancelled or aborted by
// the console: the handler thread may not have run yet.
constexpr DWORD BreakArrivalMs = 2000;
constexpr DWORD CancelRepeatMs = 20;
// How long a closing console, a logoff or a shutdown waits for a hold to end;
// the system itself ends the process after 5 seconds at the earliest.
constexpr DWORD HoldWaitMs = 4000;

void StopCancelling()
{
    AcquireSRWLockExclusive(&CancelLock);
    CancellingStopped = true;
    ReleaseSRWLockExclusive(&CancelLock);
}

BOOL WINAPI OnConsoleControl(DWORD Event)
{
    if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT) {
        // Closing the console, logoff, shutdown: the system's way, once the
        // writes that are held are done.
        if (UnheldEvent != nullptr)
            WaitForSingleObject(UnheldEvent, HoldWaitMs);
        return FALSE;
    }
    if (BreakIgnored.load())
        return TRUE;
    BreakRequested.store(true);
    if (BreakEvent != nullptr)
        SetEvent(BreakEvent);
    // While held, nothing is cancelled; the break is taken after the release.
    if (UnheldEvent != nullptr)
        WaitForSingleObject(UnheldEvent, INFINITE);
    // A synchronous request of the main thread (a read of redirected input, a
    // write to a full pipe) would not return by itself. A cancel that finds
    // no request pending does nothing, so it is repeated until the main flow
    // has taken the break; the end of the run ends this thread too.
    for (;;) {
        AcquireSRWLockShared(&CancelLock);
        bool Stopped = CancellingStopped;
        if (!Stopped && MainThread != nullptr)
            CancelSynchronousIo(MainThread);
        ReleaseSRWLockShared(&CancelLock);
        if (Stopped || MainThread == nullptr)
            return TRUE;
        Sleep(CancelRepeatMs);
    }
}

// A break recorded by the handler is taken here; the runtime's handler ends
// the run, or returns when the run is already ending.
void TakePendingBreak()
{
    if (!SignalsTaken || !BreakRequested.load() || BreaksHeld.load())
        return;
    StopCancelling();
    BreakRequested.store(false);
    if (BreakEvent != nullptr)
        ResetEvent(BreakEvent);
    Handlers.breakRequest();
}

// A request that came back aborted: a break (Ctrl-C at a console read, or the
// handler's cancel) is taken; true when the request is to be made again
// because the break was ignored. False for an abort without a break.
bool AbortedByBreak()
{
    if (!SignalsTaken)
        return false;
    if (!BreakRequested.load()) {
        if (BreakEvent == nullptr || WaitForSingleObject(BreakEvent, BreakArrivalMs) != WAIT_OBJECT_0)
            return false;
    }
    TakePendingBreak();
    return true;
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* Info)
{
    DWORD Code = Info->ExceptionRecord->ExceptionCode;
    if (Code == EXCEPTION_INT_DIVIDE_BY_ZERO || Code == EXCEPTION_INT_OVERFLOW)
        Handlers.divideFault(Info->ExceptionRecord->ExceptionAddress);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Standard input at a console: the console hands over one typed line per
// read, ending in CR LF, and Ctrl-Z as the byte 0x1A, so its bytes need no
// translation; only the wait for them must let a break through.
enum class InputKind : uint8_t { Unknown, Console, Other };
InputKind StandardInputKind = InputKind::Unknown;

bool IsConsoleInput(HANDLE Host)
{
    if (StandardInputKind == InputKind::Unknown) {
        DWORD Mode = 0;
        StandardInputKind = GetConsoleMode(Host, &Mode) ? InputKind::Console : InputKind::Other;
    }
    return StandardInputKind == InputKind::Console;
}

void WaitForConsoleInput(HANDLE Host)
{
    for (;;) {
        TakePendingBreak();
        if (BreakEvent == nullptr)
            return;
        HANDLE Waited[2] = {BreakEvent, Host};
        DWORD Woken = WaitForMultipleObjects(2, Waited, FALSE, INFINITE);
        if (Woken != WAIT_OBJECT_0)
            return; // input is there, or the wait failed: the read tells
    }
}

OsError Win32Read(OsHandle Handle, uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    HANDLE Host = HostHandle(Handle);
    for (;;) {
        Done = 0;
        bool Console = Handle == 0 && IsConsoleInput(Host);
        if (Console)
            WaitForConsoleInput(Host);
        else
            TakePendingBreak();
        DWORD Got = 0;
        SetLastError(ERROR_SUCCESS);
        BOOL Ok = ReadFile(Host, Buffer, Count, &Got, nullptr);
        DWORD Error = GetLastError();
        Done = Got;
        // Ctrl-C at a console read: success, no bytes, and the abort as the
        // last error; a cancelled read fails with the same error.
        if (Error == ERROR_OPERATION_ABORTED && Got == 0 && (!Ok || Console)) {
            if (AbortedByBreak())
                continue;
            return MapHostError(Error, RequestKind::Read);
        }
        if (Ok)
            return 0;
        // The writer of a pipe has gone, or a read at the end: end of input.
        if (Error == ERROR_BROKEN_PIPE || Error == ERROR_HANDLE_EOF)
            return 0;
        return MapHostError(Error, RequestKind::Read);
    }
}

OsError Win32Write(OsHandle Handle, const uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    HANDLE Host = HostHandle(Handle);
    for (;;) {
        Done = 0;
        TakePendingBreak();
        DWORD Put = 0;
        if (WriteFile(Host, Buffer, Count, &Put, nullptr)) {
            Done = Put;
            return 0;
        }
        DWORD Error = GetLastError();
        Done = Put;
        if (Error == ERROR_OPERATION_ABORTED && Put == 0 && AbortedByBreak())
            continue;
        return MapHostError(Error, RequestKind::Write);
    }
}

// The commands' text: characters at a console, the bytes themselves
// elsewhere. Slot 0 holds what standard output splits, 1 standard error's.
OsError Win32WriteText(OsHandle Handle, const uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    HANDLE Host = HostHandle(Handle);
    if ((Handle != 1 && Handle != 2) || !IsConsoleHandle(Host))
        return Win32Write(Handle, Buffer, Count, Done);
    Done = 0;
    TakePendingBreak();
    if (!WriteConsoleText(Host, static_cast<uint32_t>(Handle - 1), Buffer, Count))
        return MapHostError(GetLastError(), RequestKind::Write);
    Done = Count;
    return 0;
}

bool Win32IsCharDevice(OsHandle Handle) { return GetFileType(HostHandle(Handle)) == FILE_TYPE_CHAR; }

// A file opened or created by CreateFileW in a free slot of the table.
OsError OpenInSlot(const WideName& Name, DWORD Access, DWORD Sharing, DWORD Disposition, OsHandle& Handle)
{
    TakePendingBreak();
    uint32_t Slot = FreeSlot();
    if (Slot == FileSlotCount)
        return Failure::NoFreeHandle;
    HANDLE Host = CreateFileW(Name.units, Access, Sharing, nullptr, Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Host == INVALID_HANDLE_VALUE)
        return MapHostError(GetLastError(), RequestKind::Other);
    FileSlots[Slot] = Host;
    Handle = FirstFileHandle + static_cast<OsHandle>(Slot);
    return 0;
}

// Opens an existing file with the default sharing: others may read and write
// it meanwhile.
OsError OpenExisting(const WideName& Name, uint8_t AccessMode, OsHandle& Handle)
{
    DWORD Access = AccessMode == 0 ? GENERIC_READ : AccessMode == 1 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    return OpenInSlot(Name, Access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, Handle);
}

// The name as the console or the ANSI code page means its bytes.
OsError Win32Open(const char* Name, uint8_t AccessMode, OsHandle& Handle)
{
    if (!ToWideName(Name, TypedNameCodePage(), FirstWideName))
        return MapHostError(GetLastError(), RequestKind::Other);
    return OpenExisting(FirstWideName, AccessMode, Handle);
}

// A name of the commands: UTF-8.
bool FromUtf8(const char* Name, WideName& Wide) { return ToWideName(Name, CP_UTF8, Wide); }

OsError Win32Close(OsHandle Handle);

// A directory cannot be opened as a file (access denied): told apart by its
// attributes. A disk file is the only regular one; pipes and devices are
// closed again.
OsError Win32OpenImage(const char* Name, uint8_t AccessMode, OsHandle& Handle, FileKind& Kind)
{
    Kind = FileKind::Other;
    if (!FromUtf8(Name, FirstWideName))
        return MapHostError(GetLastError(), RequestKind::Other);
    if (OsError Error = OpenExisting(FirstWideName, AccessMode, Handle)) {
        DWORD Attributes = GetFileAttributesW(FirstWideName.units);
        if (Error == Failure::AccessDenied && Attributes != INVALID_FILE_ATTRIBUTES &&
            (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            Kind = FileKind::Directory;
            return 0;
        }
        return Error;
    }
    DWORD Type = GetFileType(HostHandle(Handle));
    Kind = Type == FILE_TYPE_DISK ? FileKind::Regular : Type == FILE_TYPE_PIPE ? FileKind::Fifo : FileKind::Other;
    if (Kind != FileKind::Regular)
        Win32Close(Handle);
    return 0;
}

OsError Win32Seek(OsHandle Handle, uint32_t Offset, SeekOrigin Origin, uint64_t& Position)
{
    TakePendingBreak();
    HANDLE Host = HostHandle(Handle);
    // A pipe has no position; the call would not say so.
    if (GetFileType(Host) == FILE_TYPE_PIPE)
        return Failure::SeekError;
    LARGE_INTEGER Move;
    Move.QuadPart = Origin == SeekOrigin::Start ? static_cast<LONGLONG>(Offset) : 0;
    DWORD Method = Origin == SeekOrigin::Start ? FILE_BEGIN : Origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER Moved;
    if (!SetFilePointerEx(Host, Move, &Moved, Method))
        return MapHostError(GetLastError(), RequestKind::Other);
    Position = static_cast<uint64_t>(Moved.QuadPart);
    return 0;
}

// Only files opened here are closed; the standard handles stay open.
OsError Win32Close(OsHandle Handle)
{
    TakePendingBreak();
    if (Handle < FirstFileHandle || Handle >= FirstFileHandle + static_cast<OsHandle>(FileSlotCount) ||
        FileSlots[Handle - FirstFileHandle] == nullptr)
        return Failure::InvalidHandle;
    HANDLE Host = FileSlots[Handle - FirstFileHandle];
    FileSlots[Handle - FirstFileHandle] = nullptr;
    if (!CloseHandle(Host))
        return MapHostError(GetLastError(), RequestKind::Other);
    return 0;
}

// The whole file, and beyond its end, so that a file that grows stays locked.
// A break cancels the wait (the handler's cancel aborts it).
OsError Win32LockFile(OsHandle Handle)
{
    for (;;) {
        TakePendingBreak();
        OVERLAPPED From{};
        if (LockFileEx(HostHandle(Handle), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &From))
            return 0;
        DWORD Error = GetLastError();
        if (Error == ERROR_OPERATION_ABORTED && AbortedByBreak())
            continue;
        return MapHostError(Error, RequestKind::Other);
    }
}

OsError Win32LockFileShared(OsHandle Handle)
{
    for (;;) {
        TakePendingBreak();
        OVERLAPPED From{};
        if (LockFileEx(HostHandle(Handle), 0, 0, MAXDWORD, MAXDWORD, &From))
            return 0;
        DWORD Error = GetLastError();
        if (Error == ERROR_OPERATION_ABORTED && AbortedByBreak())
            continue;
        return MapHostError(Error, RequestKind::Other);
    }
}

// A pending break is left for the next request: the data goes first.
OsError Win32FlushFile(OsHandle Handle)
{
    if (!FlushFileBuffers(HostHandle(Handle)))
        return MapHostError(GetLastError(), RequestKind::Write);
    return 0;
}

// A name's kind from its attributes (a directory, a reparse point such as a
// symbolic link), else from the type of what it opens: a disk file, a
// character device (NUL, CON, COM1 ...) or a pipe.
OsError Win32NameKind(const char* Name, NameKind& Kind)
{
    TakePendingBreak();
    Kind = NameKind::Missing;
    if (!FromUtf8(Name, FirstWideName))
        return MapHostError(GetLastError(), RequestKind::Other);
    DWORD Attributes = GetFileAttributesW(FirstWideName.units);
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        Kind = NameKind::SymbolicLink;
        return 0;
    }
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Kind = NameKind::Directory;
        return 0;
    }
    HANDLE Host = CreateFileW(FirstWideName.units, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (Host == INVALID_HANDLE_VALUE) {
        DWORD Error = GetLastError();
        return Error == ERROR_FILE_NOT_FOUND ? 0 : MapHostError(Error, RequestKind::Other);
    }
    DWORD Type = GetFileType(Host);
    CloseHandle(Host);
    Kind = Type == FILE_TYPE_DISK   ? NameKind::Regular
           : Type == FILE_TYPE_CHAR ? NameKind::CharacterDevice
           : Type == FILE_TYPE_PIPE ? NameKind::Fifo
                                    : NameKind::Other;
    return 0;
}

// Always the name Temporary: OPEN_ALWAYS takes over a file an ended run left
// (made writable again when it was left read-only) and empties it. Shared for
// reading and deleting only, so that another run's open is refused (a
// sharing violation, 32) while the name can still be moved with the handle
// open. The permission bits are set afterwards (setPermissionBits).
OsError Win32MakeFile(const char*, const char* Temporary, uint32_t, OsHandle& Handle, bool& IsNamed)
{
    IsNamed = true;
    if (!FromUtf8(Temporary, FirstWideName))
        return MapHostError(GetLastError(), RequestKind::Other);
    constexpr DWORD Sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
    OsError Error = OpenInSlot(FirstWideName, GENERIC_READ | GENERIC_WRITE, Sharing, OPEN_ALWAYS, Handle);
    if (Error == Failure::AccessDenied && SetFileAttributesW(FirstWideName.units, FILE_ATTRIBUTE_NORMAL))
        Error = OpenInSlot(FirstWideName, GENERIC_READ | GENERIC_WRITE, Sharing, OPEN_ALWAYS, Handle);
    if (Error != 0)
        return Error;
    if (!SetEndOfFile(HostHandle(Handle))) {
        Error = MapHostError(GetLastError(), RequestKind::Other);
        Win32Close(Handle);
        return Error;
    }
    return 0;
}

// MoveFileExW, replacing To only with IsReplacing (else ERROR_ALREADY_EXISTS);
// MOVEFILE_WRITE_THROUGH: it returns once the rename is on the medium.
OsError Win32PublishFile(OsHandle, const char* Temporary, bool, const char* To, bool IsReplacing)
{
    TakePendingBreak();
    if (!FromUtf8(Temporary, FirstWideName) || !FromUtf8(To, SecondWideName))
        return MapHostError(GetLastError(), RequestKind::Other);
    DWORD Flags = MOVEFILE_WRITE_THROUGH | (IsReplacing ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(FirstWideName.units, SecondWideName.units, Flags))
        return MapHostError(GetLastError(), RequestKind::Other);
    return 0;
}

// The same file: the same volume serial number and file index. The name is
// opened for its attributes only, sharing everything, so that an image open
// here or elsewhere does not refuse it; FILE_FLAG_BACKUP_SEMANTICS lets a
// directory be opened too (it is never the image).
OsError Win32IsSameFile(OsHandle Handle, const char* Name, bool& IsSame)
{
    TakePendingBreak();
    IsSame = false;
    BY_HANDLE_FILE_INFORMATION Open, Named;
    if (!GetFileInformationByHandle(HostHandle(Handle), &Open))
        return MapHostError(GetLastError(), RequestKind::Other);
    if (!FromUtf8(Name, FirstWideName))
        return MapHostError(GetLastError(), RequestKind::Other);
    HANDLE Host = CreateFileW(FirstWideName.units, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (Host == INVALID_HANDLE_VALUE) {
        DWORD Error = GetLastError();
        if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND)
            return 0;
        return MapHostError(Error, RequestKind::Other);
    }
    BOOL Known = GetFileInformationByHandle(Host, &Named);
    DWORD Error = GetLastError();
    CloseHandle(Host);
    if (!Known)
        return MapHostError(Error, RequestKind::Other);
    IsSame = Open.dwVolumeSerialNumber == Named.dwVolumeSerialNumber &&
             Open.nFileIndexHigh == Named.nFileIndexHigh && Open.nFileIndexLow == Named.nFileIndexLow;
    return 0;
}

// Windows has no permission bits: the read-only attribute stands for a file
// without any write bit.
OsError Win32PermissionBits(OsHandle Handle, uint32_t& Permissions)
{
    TakePendingBreak();
    BY_HANDLE_FILE_INFORMATION Info;
    if (!GetFileInformationByHandle(HostHandle(Handle), &Info))
        return MapHostError(GetLastError(), RequestKind::Other);
    Permissions = (Info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    return 0;
}

OsError Win32SetPermissionBits(OsHandle Handle, uint32_t Permissions)
{
    TakePendingBreak();
    HANDLE Host = HostHandle(Handle);
    BY_HANDLE_FILE_INFORMATION Info;
    if (!GetFileInformationByHandle(Host, &Info))
        return MapHostError(GetLastError(), RequestKind::Other);
    DWORD Attributes = Info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    if ((Permissions & 0222) == 0)
        Attributes |= FILE_ATTRIBUTE_READONLY;
    // Times of 0 are left as they are; attributes of 0 would be too.
    FILE_BASIC_INFO Basic{};
    Basic.FileAttributes = Attributes != 0 ? Attributes : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(Host, FileBasicInfo, &Basic, sizeof Basic))
        return MapHostError(GetLastError(), RequestKind::Other);
    return 0;
}

// Only the commands' own new files are removed, which may have been made
// read-only already: the attribute is cleared for a second attempt.
OsError Win32RemoveFile(const char* Name)
{
    TakePendingBreak();
    if (!FromUtf8(Name, FirstWideName))
        return MapHostError(GetLastError(), RequestKind::Other);
    const wchar_t* Wide = FirstWideName.units;
    if (DeleteFileW(Wide))
        return 0;
    DWORD Error = GetLastError();
    if (Error == ERROR_ACCESS_DENIED && SetFileAttributesW(Wide, FILE_ATTRIBUTE_NORMAL) && DeleteFileW(Wide))
        return 0;
    return MapHostError(Error, RequestKind::Other);
}

// A folder's entries cannot be flushed through a handle without the backup
// privilege; the renames are made with MOVEFILE_WRITE_THROUGH instead.
OsError Win32FlushFolder(const char*) { return 0; }

// Windows sets no limit on the size of a file a process writes.
OsError Win32FileSizeLimit(uint64_t& Limit)
{
    TakePendingBreak();
    Limit = UINT64_MAX;
    return 0;
}

// The break waits in the handler thread, which cancels nothing meanwhile; a
// closing console waits (up to HoldWaitMs) before the system ends the process.
void Win32HoldSignals()
{
    TakePendingBreak();
    if (BreaksHeld.load())
        return;
    BreaksHeld.store(true);
    if (UnheldEvent != nullptr)
        ResetEvent(UnheldEvent);
}

void Win32ReleaseSignals()
{
    if (!BreaksHeld.load())
        return;
    BreaksHeld.store(false);
    if (UnheldEvent != nullptr)
        SetEvent(UnheldEvent);
}

void Win32PutChar(uint8_t Byte)
{
    DWORD Put = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &Byte, 1, &Put, nullptr);
}

void Win32TakeOverSignals(const FaultHandlers& Installed)
{
    Handlers = Installed;
    // Device failures fail the request at once instead of asking the user.
    PreviousErrorMode = GetErrorMode();
    SetErrorMode(PreviousErrorMode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (BreakEvent == nullptr)
        BreakEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (UnheldEvent == nullptr)
        UnheldEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    BreaksHeld.store(false);
    if (UnheldEvent != nullptr)
        SetEvent(UnheldEvent);
    if (MainThread == nullptr)
        MainThread = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, GetCurrentThreadId());
    BreakRequested.store(false);
    BreakIgnored.store(false);
    AcquireSRWLockExclusive(&CancelLock);
    CancellingStopped = false;
    ReleaseSRWLockExclusive(&CancelLock);
    if (BreakEvent != nullptr)
        ResetEvent(BreakEvent);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    DivideFaultHandler = AddVectoredExceptionHandler(1, OnException);
    SignalsTaken = true;
}

// The console control handler stays registered but swallows every break from
// here to the exit, and the error mode keeps failing device errors at once:
// the failure report must be neither interrupted nor held up by a question.
void Win32ReinstateSignals()
{
    if (!SignalsTaken)
        return;
    BreakIgnored.store(true);
    StopCancelling();
    if (DivideFaultHandler != nullptr)
        RemoveVectoredExceptionHandler(DivideFaultHandler);
    DivideFaultHandler = nullptr;
    SignalsTaken = false;
}

// The C runtime's copy of the environment, made before the program starts.
const char* Win32EnvironmentValue(const char* Name) { return EnvironmentValue(_environ, Name); }
void Win32EnvironmentValues(const char* const* Names, uint32_t Count, const char** Values)
{
    EnvironmentValues(_environ, Names, Count, Values);
}

// The address the image's own link map gives: the offset from the load base
// plus the base the image is linked for, so addr2line on the .exe finds it.
uint32_t Win32CodeAddress(const void* Address)
{
    uintptr_t Base = reinterpret_cast<uintptr_t>(&__ImageBase);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Address) - Base + uintptr_t{QUARZSET_IMAGE_BASE});
}

// A broken pipe already fails the write, and there is no file-size limit.
void Win32QuietOutputSignals() {}

// The failure codes are Windows' own error numbers: nothing more to say.
const char* Win32HostReason(OsError) { return nullptr; }

[[noreturn]] void Win32Exit(uint8_t Status)
{
    ExitProcess(Status);
}

} // namespace

PlatformTable Os = {
    .read = Win32Read,
    .write = Win32Write,
    .writeText = Win32WriteText,
    .isCharDevice = Win32IsCharDevice,
    .open = Win32Open,
    .openImage = Win32OpenImage,
    .seek = Win32Seek,
    .close = Win32Close,
    .lockFile = Win32LockFile,
    .lockFileShared = Win32LockFileShared,
    .flushFile = Win32FlushFile,
    .fileSizeLimit = Win32FileSizeLimit,
    .nameKind = Win32NameKind,
    .makeFile = Win32MakeFile,
    .publishFile = Win32PublishFile,
    .isSameFile = Win32IsSameFile,
    .permissionBits = Win32PermissionBits,
    .setPermissionBits = Win32SetPermissionBits,
    .removeFile = Win32RemoveFile,
    .flushFolder = Win32FlushFolder,
    .holdSignals = Win32HoldSignals,
    .releaseSignals = Win32ReleaseSignals,
    .quietOutputSignals = Win32QuietOutputSignals,
    .hostReason = Win32HostReason,
    .putChar = Win32PutChar,
    .takeOverSignals = Win32TakeOverSignals,
    .reinstateSignals = Win32ReinstateSignals,
    .environmentValue = Win32EnvironmentValue,
    .environmentValues = Win32EnvironmentValues,
    .userLanguage = Win32UserLanguage,
    .commandLine = Win32CommandLine,
    .isConsoleOfItsOwn = Win32IsConsoleOfItsOwn,
    .codeAddress = Win32CodeAddress,
    .exit = Win32Exit,
};
