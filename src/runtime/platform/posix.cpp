// The platform seam on POSIX systems: one system call per request, host
// errors mapped onto the runtime's failure codes in MapHostError, the break
// request (SIGINT) noted by its handler and taken at the next request, and
// SIGXFSZ kept blocked, so that a write past the file-size limit fails
// instead of killing the process.
#include "runtime/platform/environment_lookup.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/posix_raw.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

int RawOpen(const char* Name, int Flags) { return ::open(Name, Flags); }
int RawDuplicateAbove(int Fd, int Lowest) { return fcntl(Fd, F_DUPFD_CLOEXEC, Lowest); }
int RawStatusFlags(int Fd) { return fcntl(Fd, F_GETFL); }
int RawSetStatusFlags(int Fd, int Flags) { return fcntl(Fd, F_SETFL, Flags); }
int RawCreate(const char* Name, int Flags, mode_t Mode) { return ::open(Name, Flags, Mode); }
int RawGetLimit(int Resource, struct rlimit* Limit) { return ::getrlimit(static_cast<__rlimit_resource_t>(Resource), Limit); }
int RawLinkAt(const char* From, const char* To, int Flags) { return ::linkat(AT_FDCWD, From, AT_FDCWD, To, Flags); }
int RawRenameNoReplace(const char* From, const char* To) { return ::renameat2(AT_FDCWD, From, AT_FDCWD, To, RENAME_NOREPLACE); }

} // namespace

PosixRawCalls PosixRaw = {
    .open = RawOpen,
    .read = ::read,
    .write = ::write,
    .lseek = ::lseek,
    .close = ::close,
    .flock = ::flock,
    .fdatasync = ::fdatasync,
    .fstat = ::fstat,
    .stat = ::stat,
    .duplicateAbove = RawDuplicateAbove,
    .statusFlags = RawStatusFlags,
    .setStatusFlags = RawSetStatusFlags,
    .getrlimit = RawGetLimit,
    .isatty = ::isatty,
    .create = RawCreate,
    .fsync = ::fsync,
    .fchmod = ::fchmod,
    .rename = ::rename,
    .unlink = ::unlink,
    .lstat = ::lstat,
    .ftruncate = ::ftruncate,
    .linkAt = RawLinkAt,
    .renameNoReplace = RawRenameNoReplace,
};

namespace {

enum class RequestKind : uint8_t { Read, Write, Other };

// The one table from host errors to failure codes. ENOENT at an open is
// split into a missing file and a missing directory by MissingFileOrPath.
OsError HostErrorCode(int Error, RequestKind Kind)
{
    switch (Error) {
    case ENOENT: return Failure::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Failure::PathNotFound;
    case EMFILE:
    case ENFILE: return Failure::NoFreeHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return Failure::AccessDenied;
    case EEXIST: return Failure::FileExists;
    case EBADF: return Failure::InvalidHandle;
    case EINVAL: return Failure::InvalidFunction;
    case ESPIPE: return Failure::SeekError;
    case EPIPE: return Failure::BrokenPipe;
    // A write refused with EFBIG would pass the file-size limit: the medium
    // takes no more for this file, as when it is full.
    case EFBIG: return Kind == RequestKind::Write ? Failure::DiskFull : Failure::FileTooLarge;
    case EOVERFLOW: return Failure::FileTooLarge;
    case EROFS: return Failure::WriteProtected;
    case ENOSPC:
    case EDQUOT: return Kind == RequestKind::Write ? Failure::DiskFull : Failure::Other;
    case EIO:
        return Kind == RequestKind::Write  ? Failure::WriteFault
               : Kind == RequestKind::Read ? Failure::ReadFault
                                           : Failure::GeneralFailure;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return Failure::DriveNotReady;
    default: return Failure::Other;
    }
}

// The last failed request: the host's error, its kind and the code it gave.
int LastHostError = 0;
RequestKind LastHostKind = RequestKind::Other;
OsError LastHostCode = 0;

OsError MapHostError(int Error, RequestKind Kind)
{
    LastHostError = Error;
    LastHostKind = Kind;
    LastHostCode = HostErrorCode(Error, Kind);
    return LastHostCode;
}

// A host error without a code of its own (99), in the tool's words; one
// this table does not know by its number ("system error 135").
const char* OtherHostReason(int Error)
{
    switch (Error) {
    case EBUSY: return HostText("busy: in use by the system or another program");
    case ENOTEMPTY: return HostText("the directory is not empty");
    case EXDEV: return HostText("not on the same file system");
    case EMLINK: return HostText("too many links to the file");
    case ENOLCK: return HostText("no lock available");
    case EAGAIN: return HostText("the resource is busy for now");
    case ENOMEM: return HostText("out of memory");
    case ETIMEDOUT: return HostText("timed out");
    case ESTALE: return HostText("the network file is gone (stale handle)");
    case ENOTCONN: return HostText("the file system is disconnected");
    case EOPNOTSUPP: return HostText("not supported by the file system");
    case ENOSYS: return HostText("not supported by the system");
    case EDEADLK: return HostText("the lock would deadlock");
    default: break;
    }
    static char Number[] = "system error 0000000000";
    char* End = Number + sizeof "system error " - 1;
    unsigned Rest = Error > 0 ? static_cast<unsigned>(Error) : 0;
    char Digits[10];
    int Count = 0;
    do
        Digits[Count++] = static_cast<char>('0' + Rest % 10);
    while ((Rest /= 10) != 0 && Count < 10);
    while (Count > 0)
        *End++ = Digits[--Count];
    *End = '\0';
    return Number;
}

// Where the host's error says more than the code it maps onto.
const char* PosixHostReason(OsError Code)
{
    if (Code == 0 || Code != LastHostCode)
        return nullptr;
    switch (LastHostError) {
    case ENAMETOOLONG: return HostText("name too long");
    case ELOOP: return HostText("too many levels of symbolic links");
    case ENOTDIR: return HostText("a part of the path is not a directory");
    case ENFILE: return HostText("too many open files in the system");
    case EPERM: return HostText("operation not permitted");
    case EISDIR: return HostText("is a directory");
    case ETXTBSY: return HostText("file busy");
    case EFBIG: return LastHostKind == RequestKind::Write ? HostText("the file-size limit") : nullptr;
    case EDQUOT: return HostText("disk quota exceeded");
    case EROFS: return HostText("read-only file system");
    case ENXIO: return HostText("no such device or address");
    case ENODEV: return HostText("no such device");
    case ENOSPC: return LastHostKind == RequestKind::Write ? nullptr : HostText("no space left on the device");
    default: break;
    }
    return Code == Failure::Other ? OtherHostReason(LastHostError) : nullptr;
}

FaultHandlers Handlers;
struct sigaction PreviousInt, PreviousPipe, PreviousFpe;
sigset_t PreviousMask;
sigset_t WaitMask; // the run's mask without SIGINT: the mask while waiting for input
sigset_t HeldMask; // the mask before holdSignals, while Held
bool Held = false;
volatile sig_atomic_t BreakSeen = 0;
bool SignalsTaken = false;

// Terminal input: a typed line arrives ending in LF and is handed on ending in
// CR LF; Ctrl-D (a read of no bytes) is handed on as the end mark 0x1A.
enum class InputKind : uint8_t { Unknown, Terminal, Other };
InputKind StandardInputKind = InputKind::Unknown;
bool CarriedLineFeed = false;

void OnBreak(int) { BreakSeen = 1; }

void OnFloatingFault(int Signal, siginfo_t* Info, void* Context)
{
    if (Info->si_code == FPE_INTDIV || Info->si_code == FPE_INTOVF)
        Handlers.divideFault(Info->si_addr);
    // Not an integer division fault: pass it on to the previous handler.
    if (PreviousFpe.sa_flags & SA_SIGINFO) {
        if (PreviousFpe.sa_sigaction != nullptr) {
            PreviousFpe.sa_sigaction(Signal, Info, Context);
            return;
        }
    } else if (PreviousFpe.sa_handler != SIG_DFL && PreviousFpe.sa_handler != SIG_IGN) {
        PreviousFpe.sa_handler(Signal);
        return;
    }
    sigaction(SIGFPE, &PreviousFpe, nullptr);
}

// A break request that arrived since the last request is taken here, at the
// start of a request (or when a blocking call was interrupted by it); the
// runtime's handler ends the run.
void TakePendingBreak()
{
    if (!SignalsTaken || BreakSeen == 0)
        return;
    BreakSeen = 0;
    Handlers.breakRequest();
}

// A file is moved to a descriptor of 5 or above, and its handle is that
// descriptor. Where no descriptor above 4 can be had (a descriptor limit of 4
// or 5), the file keeps the descriptor the open gave, and its handle is that
// descriptor plus KeptHandleBase: still above the standard handles, so that
// the runtime closes it like any other. Descriptors stay far below the base.
constexpr int FirstFileHandle = 5;
constexpr OsHandle KeptHandleBase = 0x40000000;

int Descriptor(OsHandle Handle)
{
    return static_cast<int>(Handle >= KeptHandleBase ? Handle - KeptHandleBase : Handle);
}

// Waits until standard input can be read. SIGINT is blocked from the check
// of the break flag until ppoll atomically lets it through, so that a break
// arriving just before the wait is not lost.
OsError WaitForInput(int Fd)
{
    if (!SignalsTaken)
        return 0;
    sigset_t Break, Old;
    sigemptyset(&Break);
    sigaddset(&Break, SIGINT);
    sigprocmask(SIG_BLOCK, &Break, &Old);
    OsError Result = 0;
    for (;;) {
        if (BreakSeen != 0) {
            sigprocmask(SIG_SETMASK, &Old, nullptr);
            TakePendingBreak(); // returns only while the run is already ending
            return 0;
        }
        pollfd Poll{Fd, POLLIN, 0};
        int Ready = ppoll(&Poll, 1, nullptr, &WaitMask);
        if (Ready > 0) {
            if (Poll.revents & POLLNVAL)
                Result = Failure::InvalidHandle;
            break;
        }
        if (Ready < 0 && errno != EINTR)
            break; // let the read itself report what is wrong
    }
    sigprocmask(SIG_SETMASK, &Old, nullptr);
    return Result;
}

OsError PosixRead(OsHandle Handle, uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    Done = 0;
    int Fd = Descriptor(Handle);
    if (Fd == 0) {
        if (StandardInputKind == InputKind::Unknown)
            StandardInputKind = PosixRaw.isatty(0) ? InputKind::Terminal : InputKind::Other;
        if (StandardInputKind == InputKind::Terminal && CarriedLineFeed && Count > 0) {
            CarriedLineFeed = false;
            Buffer[0] = '\n';
            Done = 1;
            return 0;
        }
        if (OsError Error = WaitForInput(Fd))
            return Error;
    } else {
        TakePendingBreak();
    }
    ssize_t Got;
    while ((Got = PosixRaw.read(Fd, Buffer, Count)) < 0 && errno == EINTR)
        TakePendingBreak();
    if (Got < 0)
        return MapHostError(errno, RequestKind::Read);
    Done = static_cast<uint32_t>(Got);
    if (Fd == 0 && StandardInputKind == InputKind::Terminal && Count > 0) {
        if (Done == 0) {
            Buffer[0] = 0x1A;
            Done = 1;
        } else if (Buffer[Done - 1] == '\n') {
            Buffer[Done - 1] = '\r';
            if (Done < Count)
                Buffer[Done++] = '\n';
            else
                CarriedLineFeed = true;
        }
    }
    return 0;
}

OsError PosixWrite(OsHandle Handle, const uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    Done = 0;
    TakePendingBreak();
    ssize_t Put;
    while ((Put = PosixRaw.write(Descriptor(Handle), Buffer, Count)) < 0 && errno == EINTR)
        TakePendingBreak();
    if (Put < 0)
        return MapHostError(errno, RequestKind::Write);
    Done = static_cast<uint32_t>(Put);
    return 0;
}

bool PosixIsCharDevice(OsHandle Handle)
{
    struct stat Info;
    return PosixRaw.fstat(Descriptor(Handle), &Info) == 0 && S_ISCHR(Info.st_mode);
}

// ENOENT names both a missing file and a missing directory on its path.
OsError MissingFileOrPath(const char* Name)
{
    LastHostError = ENOENT;
    LastHostKind = RequestKind::Other;
    const char* Slash = std::strrchr(Name, '/');
    if (Slash == nullptr || Slash == Name)
        return LastHostCode = Failure::FileNotFound;
    char Directory[512];
    size_t Length = static_cast<size_t>(Slash - Name);
    if (Length >= sizeof Directory)
        return LastHostCode = Failure::PathNotFound;
    std::memcpy(Directory, Name, Length);
    Directory[Length] = '\0';
    struct stat Info;
    LastHostError = ENOENT;
    LastHostKind = RequestKind::Other;
    if (PosixRaw.stat(Directory, &Info) != 0 || !S_ISDIR(Info.st_mode))
        return LastHostCode = Failure::PathNotFound;
    return LastHostCode = Failure::FileNotFound;
}

// Handles 0 to 4 are the standard handles, which the runtime never closes: a
// file opened on a lower descriptor moves above them, or keeps its descriptor
// under a handle above them when the limit leaves no room (EINVAL, EMFILE).
OsHandle FileHandle(int Fd)
{
    if (Fd >= FirstFileHandle)
        return Fd;
    int Moved = PosixRaw.duplicateAbove(Fd, FirstFileHandle);
    if (Moved < 0)
        return KeptHandleBase + Fd;
    PosixRaw.close(Fd);
    return Moved;
}

OsError PosixOpen(const char* Name, uint8_t AccessMode, OsHandle& Handle)
{
    TakePendingBreak();
    int Flags = AccessMode == 0 ? O_RDONLY : AccessMode == 1 ? O_WRONLY : O_RDWR;
    int Fd;
    do
        Fd = PosixRaw.open(Name, Flags | O_NOCTTY | O_CLOEXEC);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0)
        return errno == ENOENT ? MissingFileOrPath(Name) : MapHostError(errno, RequestKind::Other);
    Handle = FileHandle(Fd);
    return 0;
}

// Closes Fd keeping errno, and maps the error that made the open give up.
OsError GiveUpOpen(int Fd, int Error)
{
    PosixRaw.close(Fd);
    return MapHostError(Error, RequestKind::Other);
}

OsError PosixOpenImage(const char* Name, uint8_t AccessMode, OsHandle& Handle, FileKind& Kind)
{
    TakePendingBreak();
    Kind = FileKind::Other;
    int Flags = AccessMode == 0 ? O_RDONLY : AccessMode == 1 ? O_WRONLY : O_RDWR;
    int Fd;
    do
        Fd = PosixRaw.open(Name, Flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        if (errno == EISDIR) {
            Kind = FileKind::Directory;
            return 0;
        }
        return errno == ENOENT ? MissingFileOrPath(Name) : MapHostError(errno, RequestKind::Other);
    }
    struct stat Info;
    if (PosixRaw.fstat(Fd, &Info) != 0)
        return GiveUpOpen(Fd, errno);
    Kind = S_ISREG(Info.st_mode)    ? FileKind::Regular
           : S_ISDIR(Info.st_mode)  ? FileKind::Directory
           : S_ISFIFO(Info.st_mode) ? FileKind::Fifo
                                    : FileKind::Other;
    if (Kind != FileKind::Regular) {
        PosixRaw.close(Fd);
        return 0;
    }
    int Status = PosixRaw.statusFlags(Fd);
    if (Status < 0 || PosixRaw.setStatusFlags(Fd, Status & ~O_NONBLOCK) != 0)
        return GiveUpOpen(Fd, errno);
    // Never a standard descriptor: a closed standard error would otherwise
    // be the image, and a message written to it would land in the image.
    // Above 4 as every file; else 3 or 4 under a kept handle; else refused.
    if (Fd >= FirstFileHandle) {
        Handle = Fd;
        return 0;
    }
    int Moved = PosixRaw.duplicateAbove(Fd, FirstFileHandle);
    if (Moved < 0 && Fd > 2) {
        Handle = KeptHandleBase + Fd;
        return 0;
    }
    if (Moved < 0)
        Moved = PosixRaw.duplicateAbove(Fd, 3);
    if (Moved < 0)
        return GiveUpOpen(Fd, EMFILE);
    PosixRaw.close(Fd);
    Handle = Moved >= FirstFileHandle ? Moved : KeptHandleBase + Moved;
    return 0;
}

OsError PosixSeek(OsHandle Handle, uint32_t Offset, SeekOrigin Origin, uint64_t& Position)
{
    TakePendingBreak();
    int Whence = Origin == SeekOrigin::Start ? SEEK_SET : Origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t Moved = PosixRaw.lseek(Descriptor(Handle), Origin == SeekOrigin::Start ? static_cast<off_t>(Offset) : 0, Whence);
    if (Moved < 0)
        return MapHostError(errno, RequestKind::Other);
    Position = static_cast<uint64_t>(Moved);
    return 0;
}

OsError PosixClose(OsHandle Handle)
{
    TakePendingBreak();
    if (PosixRaw.close(Descriptor(Handle)) != 0 && errno != EINTR)
        return MapHostError(errno, RequestKind::Other);
    return 0;
}

OsError PosixLockFile(OsHandle Handle)
{
    TakePendingBreak();
    int Locked;
    while ((Locked = PosixRaw.flock(Descriptor(Handle), LOCK_EX)) != 0 && errno == EINTR)
        TakePendingBreak();
    return Locked == 0 ? 0 : MapHostError(errno, RequestKind::Other);
}

OsError PosixLockFileShared(OsHandle Handle)
{
    TakePendingBreak();
    int Locked;
    while ((Locked = PosixRaw.flock(Descriptor(Handle), LOCK_SH)) != 0 && errno == EINTR)
        TakePendingBreak();
    return Locked == 0 ? 0 : MapHostError(errno, RequestKind::Other);
}

// A pending break is left for the next request: the data goes first.
OsError PosixFlushFile(OsHandle Handle)
{
    int Flushed;
    while ((Flushed = PosixRaw.fdatasync(Descriptor(Handle))) != 0 && errno == EINTR) {
    }
    return Flushed == 0 ? 0 : MapHostError(errno, RequestKind::Write);
}

OsError PosixFileSizeLimit(uint64_t& Limit)
{
    TakePendingBreak();
    rlimit Size{};
    if (PosixRaw.getrlimit(RLIMIT_FSIZE, &Size) != 0)
        return MapHostError(errno, RequestKind::Other);
    Limit = Size.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<uint64_t>(Size.rlim_cur);
    return 0;
}

OsError PosixNameKind(const char* Name, NameKind& Kind)
{
    TakePendingBreak();
    Kind = NameKind::Missing;
    struct stat Info;
    if (PosixRaw.lstat(Name, &Info) != 0) {
        if (errno != ENOENT)
            return MapHostError(errno, RequestKind::Other);
        // A missing folder on the path is no missing file.
        return MissingFileOrPath(Name) == Failure::FileNotFound ? 0 : Failure::PathNotFound;
    }
    Kind = S_ISREG(Info.st_mode)    ? NameKind::Regular
           : S_ISDIR(Info.st_mode)  ? NameKind::Directory
           : S_ISLNK(Info.st_mode)  ? NameKind::SymbolicLink
           : S_ISFIFO(Info.st_mode) ? NameKind::Fifo
           : S_ISSOCK(Info.st_mode) ? NameKind::Socket
           : S_ISCHR(Info.st_mode)  ? NameKind::CharacterDevice
           : S_ISBLK(Info.st_mode)  ? NameKind::BlockDevice
                                    : NameKind::Other;
    return 0;
}

// An unnamed file is named through its descriptor's entry in /proc.
struct DescriptorPath {
    char text[32];
};
DescriptorPath PathOfDescriptor(int Fd)
{
    DescriptorPath Path{"/proc/self/fd/"};
    char Digits[12];
    int Count = 0;
    unsigned Rest = static_cast<unsigned>(Fd);
    do
        Digits[Count++] = static_cast<char>('0' + Rest % 10);
    while ((Rest /= 10) != 0);
    char* End = Path.text + sizeof "/proc/self/fd/" - 1;
    while (Count > 0)
        *End++ = Digits[--Count];
    *End = '\0';
    return Path;
}

bool IsSameInode(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Waits for the exclusive lock on Fd; a break ends the wait.
int LockExclusive(int Fd)
{
    int Locked;
    while ((Locked = PosixRaw.flock(Fd, LOCK_EX)) != 0 && errno == EINTR)
        TakePendingBreak();
    return Locked;
}

// How many times a name that changed under the lock is tried again.
constexpr int NameTries = 100;

// Opens Name, never through a symbolic link, never waiting on a FIFO.
int OpenTemporaryName(const char* Name, int Flags, mode_t Mode)
{
    int Fd;
    do
        Fd = PosixRaw.create(Name, Flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, Mode);
    while (Fd < 0 && errno == EINTR);
    return Fd;
}

// The file Name under its exclusive lock, as the name has it at the moment
// the lock is held: 1 with Fd open and locked, 0 when the name changed
// meanwhile (try again), -1 with errno on a failure. Only such a holder ever
// empties, renames or removes a temporary name, so that no run touches one
// that another fills. For writing, a name nothing has is made (and removed
// again on a failure); else it is opened for the lock alone.
int HoldName(const char* Name, bool IsForWriting, mode_t Mode, int& Fd)
{
    bool IsMade = false;
    Fd = -1;
    if (IsForWriting) {
        Fd = OpenTemporaryName(Name, O_RDWR | O_CREAT | O_EXCL, Mode);
        IsMade = Fd >= 0;
        if (Fd < 0 && errno != EEXIST)
            return -1;
    }
    if (Fd < 0 && (Fd = OpenTemporaryName(Name, IsForWriting ? O_RDWR : O_RDONLY, 0)) < 0)
        return errno == ENOENT && IsForWriting ? 0 : -1; // gone meanwhile: made again
    struct stat Open, Named;
    int Error = 0;
    if (PosixRaw.fstat(Fd, &Open) != 0)
        Error = errno;
    else if (!S_ISREG(Open.st_mode))
        Error = EEXIST; // something else has the tool's name
    else if (LockExclusive(Fd) != 0)
        Error = errno;
    else if (PosixRaw.lstat(Name, &Named) != 0 || !IsSameInode(Open, Named)) {
        PosixRaw.close(Fd);
        return 0;
    }
    if (Error == 0)
        return 1;
    if (IsMade)
        PosixRaw.unlink(Name);
    PosixRaw.close(Fd);
    errno = Error;
    return -1;
}

// Removes a file Name that an ended run left behind (held first, so that
// one another run holds is waited for instead): 1 when it was removed, 0
// when nothing has the name, -1 with errno on a failure.
int RemoveLeftOver(const char* Name)
{
    for (int Try = 0; Try < NameTries; ++Try) {
        int Fd = -1;
        int Holding = HoldName(Name, false, 0, Fd);
        if (Holding < 0)
            return errno == ENOENT ? 0 : -1;
        if (Holding == 0)
            continue;
        int Removed = PosixRaw.unlink(Name);
        int Error = errno;
        PosixRaw.close(Fd);
        errno = Error;
        return Removed == 0 ? 1 : -1;
    }
    errno = EBUSY;
    return -1;
}

// Opened for reading and writing: unnamed with O_TMPFILE where the file
// system has it and /proc can name it later; else the name Temporary, held
// under its lock and emptied.
OsError PosixMakeFile(const char* Folder, const char* Temporary, uint32_t Permissions, OsHandle& Handle, bool& IsNamed)
{
    TakePendingBreak();
    const mode_t Mode = static_cast<mode_t>(Permissions & 07777);
    IsNamed = false;
    int Fd;
    do
        Fd = PosixRaw.create(Folder, O_TMPFILE | O_RDWR | O_NOCTTY | O_CLOEXEC, Mode);
    while (Fd < 0 && errno == EINTR);
    if (Fd >= 0) {
        struct stat Info;
        if (PosixRaw.stat(PathOfDescriptor(Fd).text, &Info) == 0) {
            Handle = FileHandle(Fd);
            return 0;
        }
        PosixRaw.close(Fd);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // The folder itself fails: missing, not writable, full ...
        return errno == ENOENT ? MissingFileOrPath(Temporary) : MapHostError(errno, RequestKind::Other);
    }
    IsNamed = true;
    for (int Try = 0; Try < NameTries; ++Try) {
        int Holding = HoldName(Temporary, true, Mode, Fd);
        if (Holding < 0 && errno == EACCES) {
            // One left read-only is removed and made again; with nothing
            // there, the folder itself refused.
            if (RemoveLeftOver(Temporary) > 0)
                continue;
            errno = EACCES;
        }
        if (Holding < 0)
            return errno == ENOENT ? MissingFileOrPath(Temporary) : MapHostError(errno, RequestKind::Other);
        if (Holding == 0)
            continue;
        if (PosixRaw.ftruncate(Fd, 0) != 0) {
            const int Error = errno;
            PosixRaw.unlink(Temporary); // held: the name is this run's
            return GiveUpOpen(Fd, Error);
        }
        Handle = FileHandle(Fd);
        return 0;
    }
    return MapHostError(EBUSY, RequestKind::Other);
}

// A link to the unnamed file of Fd: linkat through its /proc entry, which
// refuses a name that exists.
int LinkUnnamed(int Fd, const char* To) { return PosixRaw.linkAt(PathOfDescriptor(Fd).text, To, AT_SYMLINK_FOLLOW); }

// The named file Temporary becomes To without replacing anything: renameat2
// with RENAME_NOREPLACE, or where the file system lacks it a link (which
// refuses a name that exists) and the temporary name removed.
int RenameNoReplace(const char* Temporary, const char* To)
{
    if (PosixRaw.renameNoReplace(Temporary, To) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (PosixRaw.linkAt(Temporary, To, 0) != 0)
        return -1;
    PosixRaw.unlink(Temporary); // a name left over is taken over by the next run
    return 0;
}

OsError PublishFailure(const char* To)
{
    return errno == ENOENT ? MissingFileOrPath(To) : MapHostError(errno, RequestKind::Other);
}

OsError PosixPublishFile(OsHandle Handle, const char* Temporary, bool IsNamed, const char* To, bool IsReplacing)
{
    TakePendingBreak();
    const int Fd = Descriptor(Handle);
    if (!IsNamed && !IsReplacing)
        return LinkUnnamed(Fd, To) == 0 ? 0 : PublishFailure(To);
    if (!IsNamed) {
        // A name to rename from: Temporary, held under the lock as makeFile
        // holds it, any file an ended run left there removed first.
        if (LockExclusive(Fd) != 0)
            return MapHostError(errno, RequestKind::Other);
        int Linked = -1;
        for (int Try = 0; Try < NameTries && Linked != 0; ++Try)
            if ((Linked = LinkUnnamed(Fd, Temporary)) != 0 && (errno != EEXIST || RemoveLeftOver(Temporary) < 0))
                return PublishFailure(Temporary);
        if (Linked != 0)
            return MapHostError(EBUSY, RequestKind::Other);
    }
    if (!IsReplacing)
        return RenameNoReplace(Temporary, To) == 0 ? 0 : PublishFailure(To);
    if (PosixRaw.rename(Temporary, To) == 0)
        return 0;
    OsError Error = PublishFailure(To);
    if (!IsNamed)
        PosixRaw.unlink(Temporary);
    return Error;
}

OsError PosixIsSameFile(OsHandle Handle, const char* Name, bool& IsSame)
{
    TakePendingBreak();
    IsSame = false;
    struct stat Open, Named;
    if (PosixRaw.fstat(Descriptor(Handle), &Open) != 0)
        return MapHostError(errno, RequestKind::Other);
    if (PosixRaw.stat(Name, &Named) != 0)
        return errno == ENOENT ? 0 : MapHostError(errno, RequestKind::Other);
    IsSame = Open.st_dev == Named.st_dev && Open.st_ino == Named.st_ino;
    return 0;
}

OsError PosixPermissionBits(OsHandle Handle, uint32_t& Permissions)
{
    TakePendingBreak();
    struct stat Info;
    if (PosixRaw.fstat(Descriptor(Handle), &Info) != 0)
        return MapHostError(errno, RequestKind::Other);
    Permissions = static_cast<uint32_t>(Info.st_mode) & 07777;
    return 0;
}

OsError PosixSetPermissionBits(OsHandle Handle, uint32_t Permissions)
{
    TakePendingBreak();
    if (PosixRaw.fchmod(Descriptor(Handle), static_cast<mode_t>(Permissions & 07777)) != 0)
        return MapHostError(errno, RequestKind::Other);
    return 0;
}

OsError PosixRemoveFile(const char* Name)
{
    TakePendingBreak();
    if (PosixRaw.unlink(Name) != 0)
        return MapHostError(errno, RequestKind::Other);
    return 0;
}

// A folder's entries reach the medium by an fsync of the folder itself. A
// pending break is left for the next request, as for a file's flush.
OsError PosixFlushFolder(const char* Name)
{
    int Fd;
    do
        Fd = PosixRaw.open(Name, O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0)
        return errno == ENOENT ? MissingFileOrPath(Name) : MapHostError(errno, RequestKind::Other);
    int Flushed;
    while ((Flushed = PosixRaw.fsync(Fd)) != 0 && errno == EINTR) {
    }
    int Error = errno;
    PosixRaw.close(Fd);
    return Flushed == 0 ? 0 : MapHostError(Error, RequestKind::Write);
}

// The break request and the signals whose default action ends the process.
// Blocked, they stay pending until the release; SIGKILL cannot be held.
void PosixHoldSignals()
{
    TakePendingBreak();
    if (Held)
        return;
    sigset_t Hold;
    sigemptyset(&Hold);
    for (int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&Hold, Signal);
    sigprocmask(SIG_BLOCK, &Hold, &HeldMask);
    Held = true;
}

// Signals that arrived meanwhile act on the way out of this call: a
// termination signal ends the process, a break is noted for the next request.
void PosixReleaseSignals()
{
    if (!Held)
        return;
    Held = false;
    sigprocmask(SIG_SETMASK, &HeldMask, nullptr);
}

// Ignored, both signals turn into a failing write: EPIPE and EFBIG.
void PosixQuietOutputSignals()
{
    struct sigaction Ignore{};
    sigemptyset(&Ignore.sa_mask);
    Ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &Ignore, nullptr);
    sigaction(SIGXFSZ, &Ignore, nullptr);
}

void PosixPutChar(uint8_t Byte)
{
    while (PosixRaw.write(1, &Byte, 1) < 0 && errno == EINTR) {
    }
}

uint32_t PosixCodeAddress(const void* Address);

void PosixTakeOverSignals(const FaultHandlers& Installed)
{
    Handlers = Installed;
    sigset_t Break;
    sigemptyset(&Break);
    sigaddset(&Break, SIGINT);

    // The break handler only notes the request; it is taken at the start of
    // the next request to the OS, or inside a wait it interrupted (no
    // SA_RESTART, so a blocking call returns EINTR). A break request that was
    // ignored when the process started stays ignored.
    struct sigaction Action{};
    sigemptyset(&Action.sa_mask);
    Action.sa_handler = OnBreak;
    sigaction(SIGINT, &Action, &PreviousInt);
    if (!(PreviousInt.sa_flags & SA_SIGINFO) && PreviousInt.sa_handler == SIG_IGN)
        sigaction(SIGINT, &PreviousInt, nullptr);
    Action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &Action, &PreviousPipe);
    Action.sa_flags = SA_SIGINFO | SA_NODEFER;
    Action.sa_sigaction = OnFloatingFault;
    sigaction(SIGFPE, &Action, &PreviousFpe);
    BreakSeen = 0;
    SignalsTaken = true;
    Held = false;
    // SIGXFSZ is blocked for the whole run (it is never let through again):
    // a write past the file-size limit then fails with EFBIG. A break request
    // blocked by the parent is let through, at the cost of a second call.
    sigset_t FileSize;
    sigemptyset(&FileSize);
    sigaddset(&FileSize, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &FileSize, &PreviousMask);
    if (sigismember(&PreviousMask, SIGINT))
        sigprocmask(SIG_UNBLOCK, &Break, nullptr);
    WaitMask = PreviousMask;
    sigaddset(&WaitMask, SIGXFSZ);
    sigdelset(&WaitMask, SIGINT);
    PosixCodeAddress(nullptr); // learn the load bias now, not inside a fault handler
}

void PosixReinstateSignals()
{
    if (!SignalsTaken)
        return;
    sigset_t Quiet;
    sigemptyset(&Quiet);
    sigaddset(&Quiet, SIGINT);
    sigaddset(&Quiet, SIGPIPE);
    sigprocmask(SIG_BLOCK, &Quiet, nullptr);
    sigaction(SIGINT, &PreviousInt, nullptr);
    sigaction(SIGPIPE, &PreviousPipe, nullptr);
    sigaction(SIGFPE, &PreviousFpe, nullptr);
    SignalsTaken = false;
}

const char* PosixEnvironmentValue(const char* Name) { return EnvironmentValue(environ, Name); }
void PosixEnvironmentValues(const char* const* Names, uint32_t Count, const char** Values)
{
    EnvironmentValues(environ, Names, Count, Values);
}

// The locale is the environment's (LC_ALL, LC_MESSAGES, LANG): nothing beside it.
const char* PosixUserLanguage() { return nullptr; }

// The arguments are the bytes the system gave: nothing to convert.
void PosixCommandLine(int&, char**&) {}

// A terminal is never made for one process and closed with it.
bool PosixIsConsoleOfItsOwn() { return false; }

uintptr_t LoadBias = 0;
bool LoadBiasKnown = false;

int FirstObject(dl_phdr_info* Info, size_t, void*)
{
    LoadBias = Info->dlpi_addr;
    return 1;
}

uint32_t PosixCodeAddress(const void* Address)
{
    if (!LoadBiasKnown) {
        dl_iterate_phdr(FirstObject, nullptr);
        LoadBiasKnown = true;
    }
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Address) - LoadBias);
}

[[noreturn]] void PosixExit(uint8_t Status) { _exit(Status); }

} // namespace

PlatformTable Os = {
    .read = PosixRead,
    .write = PosixWrite,
    .writeText = PosixWrite,
    .isCharDevice = PosixIsCharDevice,
    .open = PosixOpen,
    .openImage = PosixOpenImage,
    .seek = PosixSeek,
    .close = PosixClose,
    .lockFile = PosixLockFile,
    .lockFileShared = PosixLockFileShared,
    .flushFile = PosixFlushFile,
    .fileSizeLimit = PosixFileSizeLimit,
    .nameKind = PosixNameKind,
    .makeFile = PosixMakeFile,
    .publishFile = PosixPublishFile,
    .isSameFile = PosixIsSameFile,
    .permissionBits = PosixPermissionBits,
    .setPermissionBits = PosixSetPermissionBits,
    .removeFile = PosixRemoveFile,
    .flushFolder = PosixFlushFolder,
    .holdSignals = PosixHoldSignals,
    .releaseSignals = PosixReleaseSignals,
    .quietOutputSignals = PosixQuietOutputSignals,
    .hostReason = PosixHostReason,
    .putChar = PosixPutChar,
    .takeOverSignals = PosixTakeOverSignals,
    .reinstateSignals = PosixReinstateSignals,
    .environmentValue = PosixEnvironmentValue,
    .environmentValues = PosixEnvironmentValues,
    .userLanguage = PosixUserLanguage,
    .commandLine = PosixCommandLine,
    .isConsoleOfItsOwn = PosixIsConsoleOfItsOwn,
    .codeAddress = PosixCodeAddress,
    .exit = PosixExit,
};
