// The platform seam in the browser page: the page has no console, no files
// and no environment. The core runs there only through the calls that take
// and return plain values; every request it could still make is answered as
// the request of a machine without the device, and the end of the run is a
// trap that the page's script catches.
#include "runtime/platform/platform.h"

namespace {

// No console and no files: nothing can be read, written or opened.
OsError WebRead(OsHandle, uint8_t*, uint32_t, uint32_t& Done)
{
    Done = 0;
    return Failure::InvalidHandle;
}

OsError WebWrite(OsHandle, const uint8_t*, uint32_t, uint32_t& Done)
{
    Done = 0;
    return Failure::InvalidHandle;
}

bool WebIsCharDevice(OsHandle) { return false; }

OsError WebOpen(const char*, uint8_t, OsHandle& Handle)
{
    Handle = -1;
    return Failure::FileNotFound;
}

OsError WebOpenImage(const char*, uint8_t, OsHandle& Handle, FileKind& Kind)
{
    Handle = -1;
    Kind = FileKind::Other;
    return Failure::FileNotFound;
}

OsError WebSeek(OsHandle, uint32_t, SeekOrigin, uint64_t& Position)
{
    Position = 0;
    return Failure::InvalidHandle;
}

OsError WebNoHandle(OsHandle) { return Failure::InvalidHandle; }

// No file is ever written, so there is no limit on its size.
OsError WebFileSizeLimit(uint64_t& Limit)
{
    Limit = UINT64_MAX;
    return 0;
}

// The page writes no file: every request about one is refused as for a
// machine without the device.
OsError WebNameKind(const char*, NameKind& Kind)
{
    Kind = NameKind::Missing;
    return Failure::FileNotFound;
}

OsError WebMakeFile(const char*, const char*, uint32_t, OsHandle& Handle, bool& IsNamed)
{
    Handle = -1;
    IsNamed = false;
    return Failure::AccessDenied;
}

OsError WebPublishFile(OsHandle, const char*, bool, const char*, bool) { return Failure::FileNotFound; }

OsError WebIsSameFile(OsHandle, const char*, bool& IsSame)
{
    IsSame = false;
    return Failure::InvalidHandle;
}

OsError WebPermissionBits(OsHandle, uint32_t& Permissions)
{
    Permissions = 0;
    return Failure::InvalidHandle;
}

OsError WebSetPermissionBits(OsHandle, uint32_t) { return Failure::InvalidHandle; }
OsError WebNoName(const char*) { return Failure::FileNotFound; }

void WebPutChar(uint8_t) {}

// Neither a break request nor a processor fault reaches code in the page.
void WebTakeOverSignals(const FaultHandlers&) {}
void WebReinstateSignals() {}
void WebHoldSignals() {}
void WebReleaseSignals() {}
void WebQuietOutputSignals() {}
const char* WebHostReason(OsError) { return nullptr; }

// An empty environment: the variable "87" is never set, so the arithmetic
// is that of the coprocessor, carried out by the exact software unit.
const char* WebEnvironmentValue(const char*) { return nullptr; }
void WebEnvironmentValues(const char* const*, uint32_t Count, const char** Values)
{
    for (uint32_t Each = 0; Each < Count; ++Each)
        Values[Each] = nullptr;
}
// The page chooses its language itself, from the browser's.
const char* WebUserLanguage() { return nullptr; }

// The page has no command line and no console.
void WebCommandLine(int&, char**&) {}
bool WebIsConsoleOfItsOwn() { return false; }

// A function's address in WebAssembly is its index in the function table.
uint32_t WebCodeAddress(const void* Address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Address)); }

// The run cannot end the page: the module traps, and the call into it fails.
void WebExit(uint8_t) { __builtin_trap(); }

} // namespace

PlatformTable Os = {
    .read = WebRead,
    .write = WebWrite,
    .writeText = WebWrite,
    .isCharDevice = WebIsCharDevice,
    .open = WebOpen,
    .openImage = WebOpenImage,
    .seek = WebSeek,
    .close = WebNoHandle,
    .lockFile = WebNoHandle,
    .lockFileShared = WebNoHandle,
    .flushFile = WebNoHandle,
    .fileSizeLimit = WebFileSizeLimit,
    .nameKind = WebNameKind,
    .makeFile = WebMakeFile,
    .publishFile = WebPublishFile,
    .isSameFile = WebIsSameFile,
    .permissionBits = WebPermissionBits,
    .setPermissionBits = WebSetPermissionBits,
    .removeFile = WebNoName,
    .flushFolder = WebNoName,
    .holdSignals = WebHoldSignals,
    .releaseSignals = WebReleaseSignals,
    .quietOutputSignals = WebQuietOutputSignals,
    .hostReason = WebHostReason,
    .putChar = WebPutChar,
    .takeOverSignals = WebTakeOverSignals,
    .reinstateSignals = WebReinstateSignals,
    .environmentValue = WebEnvironmentValue,
    .environmentValues = WebEnvironmentValues,
    .userLanguage = WebUserLanguage,
    .commandLine = WebCommandLine,
    .isConsoleOfItsOwn = WebIsConsoleOfItsOwn,
    .codeAddress = WebCodeAddress,
    .exit = WebExit,
};
