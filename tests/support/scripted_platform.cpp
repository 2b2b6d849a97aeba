// The scripted platform: an in-memory host for one child process, whose
// outcome is sent back to the parent over a pipe when the child exits.
#include "support/scripted_platform.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <sys/wait.h>
#include <unistd.h>

#include "runtime/platform/environment_lookup.h"

// Runs a body in a forked child whose Os table points at functions that serve streams, files,
// signals and the environment from a script held in memory. A request that can be faulted is
// counted first, then logged, then acts on the shared state in Setup, Result and Handles. The exit
// entry writes Result and the files to a pipe as length-prefixed strings, and the parent reads
// them in the same order into an Outcome. HostOs keeps the table from before the swap, for the
// entry that still asks the host.
const PlatformTable HostOs = Os;
// Called in the child once the outcome is sent, just before _exit, which runs no exit handlers or
// static destructors. Null means no call.
void (*ScriptedChildExitHook)() = nullptr;

namespace {

// The position belongs to the handle, not to the file: two opens of one name share the bytes but
// move independently. A close sets index to -1 and keeps the slot, so handle numbers are not
// reused.
struct OpenFile {
    int index; // into Files
    uint64_t position;
};

// The child's copy of the script, and also its live file system: writes, renames and removals
// change Setup.files, which ScriptedExit sends as the final state.
Script Setup;
Outcome Result;
// Bytes of Setup.input already delivered; it cannot pass the end, because a read is cut to what is
// left.
size_t InputAt;
// The next entry of Setup.inputChunks; a read of standard input uses one up even when it delivers
// fewer bytes.
size_t ChunkAt;
std::vector<OpenFile> Handles; // handle h >= 5 is Handles[h - 5]
int ResultPipe = -1;
FaultHandlers Handlers;
bool SignalsTaken;
bool BreaksHeld;
bool BreakWaiting; // a break that arrived while held or inside a request that leaves it

// At the start of a request that takes breaks: a break that waited is taken
// now. The runtime's handler ends the run, or returns while it is ending.
void TakeWaitingBreak()
{
    if (!BreakWaiting || BreaksHeld)
        return;
    // Cleared before the handler runs, since requests made by the handler would otherwise take the
    // same break again. It is one flag, so several waiting breaks are delivered as one.
    BreakWaiting = false;
    if (Handlers.breakRequest != nullptr)
        Handlers.breakRequest();
}

void Log(std::string Line) { Result.requests.push_back(std::move(Line)); }

// A file handle (5 and above) that an open gave and no close has ended.
bool IsOpenHandle(OsHandle Handle)
{
    // The range is tested before the slot is touched. After two opens, handles 5 and 6 are slots 0
    // and 1, and 7 is refused; a closed slot fails on its index of -1.
    return Handle >= 5 && static_cast<size_t>(Handle - 5) < Handles.size() && Handles[size_t(Handle - 5)].index >= 0;
}

// Counts a request; true when this one is to fail as Setup.fault says.
bool Faulted()
{
    // Counting starts at 1, so faultAt 0 means no fault and faultAt 3 hits the third counted
    // request alone. Character output, signal take-over and reinstatement, environment lookups and
    // exit do not come through here and do not shift the count.
    ++Result.requestCount;
    if (Setup.faultAt != 0 && Result.requestCount == Setup.faultAt) {
        Result.faultFired = true;
        return true;
    }
    return false;
}

// Whether a request lets a break through at once or leaves it for a later request.
enum class Breaks : uint8_t { Taken, Left };

// Applies a Break or Error fault; ShortTransfer is left to the request. A
// request whose Breaks are Left does not take a break that waits, and one
// that arrives inside it waits.
bool TakeFault(OsError& Error, Breaks Kind = Breaks::Taken)
{
    if (Kind == Breaks::Taken)
        TakeWaitingBreak();
    if (!Faulted())
        return false;
    if (Setup.fault == FaultKind::Break) {
        // Logged before the handler is called, because the handler may not return. The interrupted
        // request logs itself after this function, so "break" stands ahead of it in the list.
        Log("break");
        if (Kind == Breaks::Left || BreaksHeld)
            BreakWaiting = true;
        else if (Handlers.breakRequest != nullptr)
            Handlers.breakRequest();
        // A break does not fail the request: if the handler returns, the request goes on as usual.
        return false;
    }
    if (Setup.fault == FaultKind::Error) {
        Error = Setup.faultCode;
        return true;
    }
    // True with Error still 0 asks for a short transfer. Only read and write look at this result;
    // the other requests test Error alone and carry on.
    return Setup.fault == FaultKind::ShortTransfer;
}

void PutString(std::string& Out, const std::string& Value)
{
    // The length goes in the host's byte order, which suits a pipe between two processes of one
    // program. Since the length is explicit, the bytes may include zeros.
    uint32_t Length = static_cast<uint32_t>(Value.size());
    Out.append(reinterpret_cast<const char*>(&Length), 4);
    Out += Value;
}

bool GetString(std::string_view& In, std::string& Value)
{
    uint32_t Length;
    // When the length or the bytes are cut off, the result is false and Value keeps its former
    // content.
    if (In.size() < 4)
        return false;
    std::memcpy(&Length, In.data(), 4);
    In.remove_prefix(4);
    if (In.size() < Length)
        return false;
    Value.assign(In.substr(0, Length));
    In.remove_prefix(Length);
    return true;
}

// Sends the fields in the fixed order in which RunScripted reads them: status, output, writes,
// requests, files, fault flag, request count, errors. A list is its count followed by its entries.
// A field added here must be read at the same place there.
[[noreturn]] void ScriptedExit(uint8_t Status)
{
    Result.status = Status;
    // Logged before anything is packed, so that the exit is the last request sent; RunScripted
    // relies on that.
    Log("exit " + std::to_string(Status));
    std::string Out;
    PutString(Out, std::to_string(Result.status));
    PutString(Out, Result.output);
    PutString(Out, std::to_string(Result.writes.size()));
    for (uint32_t Each : Result.writes)
        PutString(Out, std::to_string(Each));
    PutString(Out, std::to_string(Result.requests.size()));
    for (const std::string& Each : Result.requests)
        PutString(Out, Each);
    PutString(Out, std::to_string(Setup.files.size()));
    for (const ScriptedFile& Each : Setup.files) {
        PutString(Out, Each.name);
        PutString(Out, Each.bytes);
    }
    PutString(Out, Result.faultFired ? "1" : "0");
    PutString(Out, std::to_string(Result.requestCount));
    PutString(Out, Result.errors);
    size_t Sent = 0;
    // A pipe may accept only part of the data, so the rest is offered again. An interrupted write
    // is repeated; another failure gives up, and the parent gets what was sent.
    while (Sent < Out.size()) {
        ssize_t Put = ::write(ResultPipe, Out.data() + Sent, Out.size() - Sent);
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put <= 0)
            break;
        Sent += static_cast<size_t>(Put);
    }
    if (ScriptedChildExitHook != nullptr)
        ScriptedChildExitHook();
    // The child's own exit status is 0 whatever Status was; the scripted status travels through
    // the pipe. Plain exit would also run handlers and flush stream buffers copied from the
    // parent.
    _exit(0);
}

OsError ScriptedRead(OsHandle Handle, uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    Done = 0;
    OsError Error = 0;
    bool Short = TakeFault(Error);
    // Logged before the error is returned, so a failed request appears in the list too.
    Log("read " + std::to_string(Handle) + " " + std::to_string(Count));
    if (Error != 0)
        return Error;
    if (Handle == 0) {
        size_t Want = Count;
        // Scripted chunk sizes come first and limit one read each. With chunks {3} and Count 128,
        // the first read gives at most 3 bytes and the next is free of the limit.
        if (ChunkAt < Setup.inputChunks.size())
            Want = std::min<size_t>(Want, Setup.inputChunks[ChunkAt++]);
        else if (Setup.inputIsConsoleLines) {
            // A console read stops after its line. For "ab\r\ncd" from the start, LineEnd is 2,
            // moves to 3 for the line feed, and Want is at most 4; the next read finds no carriage
            // return and may take "cd". A smaller Count leaves the rest of the line for later.
            size_t LineEnd = Setup.input.find('\r', InputAt);
            if (LineEnd != std::string::npos) {
                if (LineEnd + 1 < Setup.input.size() && Setup.input[LineEnd + 1] == '\n')
                    ++LineEnd;
                Want = std::min(Want, LineEnd + 1 - InputAt);
            }
        }
        // At the end of the input this gives 0, so the read succeeds with Done 0, which is the end
        // of file.
        Want = std::min(Want, Setup.input.size() - InputAt);
        // A short transfer here delivers nothing and leaves InputAt alone, so the next read still
        // gets these bytes.
        if (Short)
            Want = 0;
        std::memcpy(Buffer, Setup.input.data() + InputAt, Want);
        InputAt += Want;
        Done = static_cast<uint32_t>(Want);
        return 0;
    }
    if (Handle == 2 && Setup.keepErrors) {
        Result.errors.append(reinterpret_cast<const char*>(Buffer), Count);
        Done = Count;
        return 0;
    }
    if (!IsOpenHandle(Handle))
        return Failure::InvalidHandle;
    OpenFile& File = Handles[size_t(Handle - 5)];
    std::string& Bytes = Setup.files[size_t(File.index)].bytes;
    // A seek may leave the position beyond the end; the test keeps the unsigned difference from
    // wrapping to a huge count.
    uint64_t Available = File.position < Bytes.size() ? Bytes.size() - File.position : 0;
    uint32_t Got = static_cast<uint32_t>(std::min<uint64_t>(Count, Available));
    if (Short && Got > 0)
        --Got;
    std::memcpy(Buffer, Bytes.data() + File.position, Got);
    File.position += Got;
    Done = Got;
    return 0;
}

OsError ScriptedWrite(OsHandle Handle, const uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    Done = 0;
    OsError Error = 0;
    bool Short = TakeFault(Error);
    Log("write " + std::to_string(Handle) + " " + std::to_string(Count));
    if (Error != 0)
        return Error;
    if (Handle == 1) {
        // Records the size asked for, before capacity or a fault cuts it, so the sum of writes can
        // exceed the length of output.
        Result.writes.push_back(Count);
        // A full output shows as a short count, not as an error. With capacity 10, 8 bytes held
        // and Count 5, Room is 2, so Done is 2 and the result 0. The inner minimum keeps the
        // subtraction from going below zero.
        uint64_t Room = Setup.outputCapacity - std::min<uint64_t>(Setup.outputCapacity, Result.output.size());
        uint32_t Put = static_cast<uint32_t>(std::min<uint64_t>(Count, Room));
        if (Short && Put > 0)
            --Put;
        Result.output.append(reinterpret_cast<const char*>(Buffer), Put);
        Done = Put;
        return 0;
    }
    // Without keepErrors a write to handle 2 falls through to the handle test and is refused
    // there.
    if (Handle == 2 && Setup.keepErrors) {
        Result.errors.append(reinterpret_cast<const char*>(Buffer), Count);
        Done = Count;
        return 0;
    }
    if (!IsOpenHandle(Handle))
        return Failure::InvalidHandle;
    OpenFile& File = Handles[size_t(Handle - 5)];
    std::string& Bytes = Setup.files[size_t(File.index)].bytes;
    uint32_t Put = Short && Count > 0 ? Count - 1 : Count;
    // Writing past the end fills the gap with zeros: 3 bytes, position 5 and Put 2 give a size of
    // 7 with bytes 3 and 4 zero. The file grows up to the position even when Put is 0, and is
    // never shortened here.
    if (Bytes.size() < File.position + Put)
        Bytes.resize(File.position + Put, '\0');
    std::memcpy(Bytes.data() + File.position, Buffer, Put);
    File.position += Put;
    Done = Put;
    return 0;
}

bool ScriptedIsCharDevice(OsHandle Handle)
{
    OsError Ignored = 0;
    // The result has no room for an error, so an Error fault is counted and logged but does not
    // change the answer.
    TakeFault(Ignored);
    Log("isdevice " + std::to_string(Handle));
    return Handle == 1 ? Setup.outputIsDevice : false;
}

OsError ScriptedOpen(const char* Name, uint8_t AccessMode, OsHandle& Handle)
{
    OsError Error = 0;
    TakeFault(Error);
    Log("open " + std::string(Name) + " " + std::to_string(AccessMode));
    if (Error != 0)
        return Error;
    std::string_view Wanted(Name);
    for (size_t Each = 0; Each < Setup.files.size(); ++Each) {
        const ScriptedFile& File = Setup.files[Each];
        if (File.name != Wanted)
            continue;
        // A directory is refused in any mode; a read-only file opens with AccessMode 0 alone.
        if (File.directory || (File.readOnly && AccessMode != 0))
            return Failure::AccessDenied;
        // The slot holds an index because Setup.files can grow and move its elements. Entries are
        // never erased, so the index stays good.
        Handles.push_back({static_cast<int>(Each), 0});
        // Taken after the push: the first open gives 1 + 4 = 5, which is slot 0.
        Handle = static_cast<OsHandle>(Handles.size() + 4);
        return 0;
    }
    // Tells a missing file from a missing folder. With directory "d" in the script, "d/x" gives
    // FileNotFound and "e/x" PathNotFound; a name without a slash gives FileNotFound.
    for (const ScriptedFile& File : Setup.files)
        if (File.directory && Wanted.substr(0, File.name.size() + 1) == File.name + "/")
            return Failure::FileNotFound;
    return Wanted.find('/') != std::string_view::npos ? Failure::PathNotFound : Failure::FileNotFound;
}

// The commands' open: logged as an open; a directory is told as one.
OsError ScriptedOpenImage(const char* Name, uint8_t AccessMode, OsHandle& Handle, FileKind& Kind)
{
    Kind = FileKind::Regular;
    for (const ScriptedFile& File : Setup.files)
        if (File.directory && File.name == Name) {
            // A directory gives success with Kind set and Handle untouched. Other names go on to
            // ScriptedOpen, which does its own counting and logging, so an open is counted once on
            // either path.
            OsError Error = 0;
            TakeFault(Error);
            Log("open " + std::string(Name) + " " + std::to_string(AccessMode));
            Kind = FileKind::Directory;
            return Error;
        }
    return ScriptedOpen(Name, AccessMode, Handle);
}

OsError ScriptedSeek(OsHandle Handle, uint32_t Offset, SeekOrigin Origin, uint64_t& Position)
{
    OsError Error = 0;
    TakeFault(Error);
    const char* Name = Origin == SeekOrigin::Start ? "start" : Origin == SeekOrigin::Current ? "current" : "end";
    Log("seek " + std::to_string(Handle) + " " + std::to_string(Offset) + " " + Name);
    if (Error != 0)
        return Error;
    if (!IsOpenHandle(Handle))
        return Failure::InvalidHandle;
    OpenFile& File = Handles[size_t(Handle - 5)];
    // Offset matters for Start alone: End goes to the exact end, and Current reports the position
    // without moving it.
    if (Origin == SeekOrigin::Start)
        File.position = Offset;
    else if (Origin == SeekOrigin::End)
        File.position = Setup.files[size_t(File.index)].bytes.size();
    Position = File.position;
    return 0;
}

OsError ScriptedClose(OsHandle Handle)
{
    OsError Error = 0;
    TakeFault(Error);
    Log("close " + std::to_string(Handle));
    // A faulted close leaves the handle open, so it can be closed again.
    if (Error != 0)
        return Error;
    if (!IsOpenHandle(Handle))
        return Failure::InvalidHandle;
    Handles[size_t(Handle - 5)].index = -1;
    return 0;
}

// A request on an open file that changes nothing the script shows.
OsError FileOnlyRequest(const char* Name, OsHandle Handle, Breaks Kind)
{
    OsError Error = 0;
    TakeFault(Error, Kind);
    Log(Name + (" " + std::to_string(Handle)));
    if (Error != 0)
        return Error;
    return IsOpenHandle(Handle) ? 0 : Failure::InvalidHandle;
}

OsError ScriptedLockFile(OsHandle Handle) { return FileOnlyRequest("lock", Handle, Breaks::Taken); }

OsError ScriptedLockFileShared(OsHandle Handle) { return FileOnlyRequest("lockshared", Handle, Breaks::Taken); }

OsError ScriptedFlushFile(OsHandle Handle) { return FileOnlyRequest("flush", Handle, Breaks::Left); }

OsError ScriptedFileSizeLimit(uint64_t& Limit)
{
    OsError Error = 0;
    TakeFault(Error);
    Log("limit");
    if (Error != 0)
        return Error;
    Limit = Setup.fileSizeLimit;
    return 0;
}

// The copies' requests, on the script's files by name.
int FileNamed(std::string_view Name)
{
    // Removed and replaced files stay in the list with their names cleared, so they are no longer
    // found under the old name while open handles still reach their bytes.
    for (size_t Each = 0; Each < Setup.files.size(); ++Each)
        if (Setup.files[Each].name == Name)
            return static_cast<int>(Each);
    return -1;
}

// A request counted, faulted as the script says and logged as Line.
OsError LoggedRequest(const std::string& Line, Breaks Kind = Breaks::Taken)
{
    OsError Error = 0;
    TakeFault(Error, Kind);
    Log(Line);
    return Error;
}

OsError ScriptedNameKind(const char* Name, NameKind& Kind)
{
    Kind = NameKind::Missing;
    if (OsError Error = LoggedRequest("namekind " + std::string(Name)))
        return Error;
    // A missing name is a success with Kind left at Missing, not an error.
    if (int File = FileNamed(Name); File >= 0)
        Kind = Setup.files[size_t(File)].directory ? NameKind::Directory : NameKind::Regular;
    return 0;
}

// Always the name Temporary: a file of that name is taken over and emptied.
OsError ScriptedMakeFile(const char* Folder, const char* Temporary, uint32_t Permissions, OsHandle& Handle,
                         bool& IsNamed)
{
    IsNamed = true;
    if (OsError Error = LoggedRequest("make " + std::string(Folder) + " " + Temporary + " " +
                                      std::to_string(Permissions)))
        return Error;
    int File = FileNamed(Temporary);
    if (File >= 0 && Setup.files[size_t(File)].directory)
        return Failure::FileExists;
    if (File < 0) {
        Setup.files.push_back({Temporary, "", false, false});
        File = static_cast<int>(Setup.files.size() - 1);
    }
    // Handles already open on this file see it emptied as well, since the bytes are shared, but
    // keep their positions.
    Setup.files[size_t(File)].bytes.clear();
    Handles.push_back({File, 0});
    Handle = static_cast<OsHandle>(Handles.size() + 4);
    return 0;
}

OsError ScriptedPublishFile(OsHandle, const char* Temporary, bool, const char* To, bool IsReplacing)
{
    if (OsError Error = LoggedRequest(std::string(IsReplacing ? "publish " : "publish-new ") + Temporary + " " + To))
        return Error;
    int Source = FileNamed(Temporary);
    if (Source < 0)
        return Failure::FileNotFound;
    if (int Target = FileNamed(To); Target >= 0) {
        if (!IsReplacing || Setup.files[size_t(Target)].directory)
            return Failure::FileExists;
        // The replaced file loses its name, not its entry, so indices held by open handles remain
        // right. If Temporary and To are the same name, it is cleared here and set again below.
        Setup.files[size_t(Target)].name.clear();
    }
    Setup.files[size_t(Source)].name = To;
    return 0;
}

OsError ScriptedIsSameFile(OsHandle Handle, const char* Name, bool& IsSame)
{
    IsSame = false;
    if (OsError Error = LoggedRequest("samefile " + std::to_string(Handle) + " " + Name))
        return Error;
    if (!IsOpenHandle(Handle))
        return Failure::InvalidHandle;
    // FileNamed gives -1 for a missing name, which cannot match, because an open handle's index is
    // at least 0.
    IsSame = FileNamed(Name) == Handles[size_t(Handle - 5)].index;
    return 0;
}

OsError ScriptedPermissionBits(OsHandle Handle, uint32_t& Permissions)
{
    Permissions = 0;
    if (OsError Error = FileOnlyRequest("mode", Handle, Breaks::Taken))
        return Error;
    Permissions = Setup.files[size_t(Handles[size_t(Handle - 5)].index)].readOnly ? 0444 : 0644;
    return 0;
}

OsError ScriptedSetPermissionBits(OsHandle Handle, uint32_t) { return FileOnlyRequest("chmod", Handle, Breaks::Taken); }

OsError ScriptedRemoveFile(const char* Name)
{
    if (OsError Error = LoggedRequest("remove " + std::string(Name)))
        return Error;
    int File = FileNamed(Name);
    if (File < 0)
        return Failure::FileNotFound;
    // The bytes stay, so a handle still open on the file goes on working after the removal.
    Setup.files[size_t(File)].name.clear();
    return 0;
}

OsError ScriptedFlushFolder(const char* Name) { return LoggedRequest("flushfolder " + std::string(Name), Breaks::Left); }

// Cannot fail; a break inside the hold is taken before anything is held.
void ScriptedHoldSignals()
{
    OsError Ignored = 0;
    TakeFault(Ignored);
    Log("hold");
    BreaksHeld = true;
}

void ScriptedReleaseSignals()
{
    OsError Ignored = 0;
    // A break that arrives in the release waits, and lifting the hold does not deliver it: the
    // next request that takes breaks does.
    TakeFault(Ignored, Breaks::Left);
    Log("release");
    BreaksHeld = false;
}

void ScriptedPutChar(uint8_t Byte)
{
    // A run of characters is logged once: "AB" gives one "putchar" entry and two bytes of output.
    // Beyond the capacity a byte is dropped without a sign, as there is no result to carry one.
    if (Result.requests.empty() || Result.requests.back() != "putchar")
        Log("putchar");
    if (Result.output.size() < Setup.outputCapacity)
        Result.output.push_back(static_cast<char>(Byte));
}

void ScriptedTakeOverSignals(const FaultHandlers& Installed)
{
    Handlers = Installed;
    SignalsTaken = true;
    // A new take-over starts without a hold and forgets a break that was still waiting.
    BreaksHeld = BreakWaiting = false;
    Log("takeover");
}

void ScriptedReinstateSignals()
{
    SignalsTaken = false;
    // With no handlers left, a break fault is still logged but calls nothing.
    Handlers = {};
    Log("reinstate");
}

// The script's entries through the real platforms' lookup, so that a script
// finds the entry the process would.
const char* ScriptedEnvironmentValue(const char* Name)
{
    std::vector<const char*> Entries;
    for (const std::string& Each : Setup.environment)
        Entries.push_back(Each.c_str());
    // The list ends with a null pointer, like a process environment. Its entries point into the
    // strings of Setup.environment, not into copies.
    Entries.push_back(nullptr);
    return EnvironmentValue(Entries.data(), Name);
}

void ScriptedEnvironmentValues(const char* const* Names, uint32_t Count, const char** Values)
{
    for (uint32_t Each = 0; Each < Count; ++Each)
        Values[Each] = ScriptedEnvironmentValue(Names[Each]);
}

// Must go through HostOs: in the child, Os.codeAddress is this very function, and calling it would
// never end.
uint32_t ScriptedCodeAddress(const void* Address) { return HostOs.codeAddress(Address); }

// The arguments are as given; the console is the script's.
void ScriptedCommandLine(int&, char**&) {}
bool ScriptedIsConsoleOfItsOwn() { return Setup.consoleOfItsOwn; }
// The locale is the scripted environment's alone.
const char* ScriptedUserLanguage() { return nullptr; }

// Nothing to quiet: the scripted streams raise no signal.
void ScriptedQuietOutputSignals() {}
const char* ScriptedHostReason(OsError) { return nullptr; }

uint32_t ToNumber(const std::string& Value) { return static_cast<uint32_t>(std::stoul(Value)); }

} // namespace

// Runs Body in a child on Given and returns what the child sent; a default Outcome when no pipe
// can be made. Body may change globals freely, since the parent's memory is apart from the
// child's.
Outcome RunScripted(const Script& Given, const std::function<void()>& Body)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return {};
    pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        ResultPipe = Pipe[1];
        Setup = Given;
        Result = {};
        InputAt = ChunkAt = 0;
        Handles.clear();
        // Replaced after the fork, so the parent's Os keeps its own entries.
        Os = PlatformTable{.read = ScriptedRead,
                           .write = ScriptedWrite,
                           .writeText = ScriptedWrite,
                           .isCharDevice = ScriptedIsCharDevice,
                           .open = ScriptedOpen,
                           .openImage = ScriptedOpenImage,
                           .seek = ScriptedSeek,
                           .close = ScriptedClose,
                           .lockFile = ScriptedLockFile,
                           .lockFileShared = ScriptedLockFileShared,
                           .flushFile = ScriptedFlushFile,
                           .fileSizeLimit = ScriptedFileSizeLimit,
                           .nameKind = ScriptedNameKind,
                           .makeFile = ScriptedMakeFile,
                           .publishFile = ScriptedPublishFile,
                           .isSameFile = ScriptedIsSameFile,
                           .permissionBits = ScriptedPermissionBits,
                           .setPermissionBits = ScriptedSetPermissionBits,
                           .removeFile = ScriptedRemoveFile,
                           .flushFolder = ScriptedFlushFolder,
                           .holdSignals = ScriptedHoldSignals,
                           .releaseSignals = ScriptedReleaseSignals,
                           .quietOutputSignals = ScriptedQuietOutputSignals,
                           .hostReason = ScriptedHostReason,
                           .putChar = ScriptedPutChar,
                           .takeOverSignals = ScriptedTakeOverSignals,
                           .reinstateSignals = ScriptedReinstateSignals,
                           .environmentValue = ScriptedEnvironmentValue,
                           .environmentValues = ScriptedEnvironmentValues,
                           .userLanguage = ScriptedUserLanguage,
                           .commandLine = ScriptedCommandLine,
                           .isConsoleOfItsOwn = ScriptedIsConsoleOfItsOwn,
                           .codeAddress = ScriptedCodeAddress,
                           .exit = ScriptedExit};
        Body();
        Result.status = -1;
        // This entry followed by "exit 255" marks a body that returned, as opposed to one that
        // itself exited with 255.
        Log("returned");
        ScriptedExit(0xFF); // status field is overwritten below by the parent
    }
    // The parent must give up its own write end, or the read below would never see the end of the
    // pipe.
    close(Pipe[1]);
    std::string Raw;
    char Chunk[4096];
    for (;;) {
        // A signal to this process (a fuzzer's timer, say) must not end the
        // wait early: the child would die writing into the closed pipe.
        ssize_t Got = ::read(Pipe[0], Chunk, sizeof Chunk);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        Raw.append(Chunk, static_cast<size_t>(Got));
    }
    // All is read before the wait: an outcome larger than the pipe holds blocks the child until it
    // is read, and waiting first would leave both processes stuck.
    close(Pipe[0]);
    int WaitStatus = 0;
    while (waitpid(Child, &WaitStatus, 0) < 0 && errno == EINTR) {
    }

    Outcome Out;
    if (WIFSIGNALED(WaitStatus))
        Out.signal = WTERMSIG(WaitStatus);
    std::string_view In(Raw);
    std::string Field;
    // A child that died before sending leaves the pipe empty; the result then holds the signal, if
    // there was one, and defaults.
    if (!GetString(In, Field))
        return Out;
    Out.status = std::stoi(Field);
    GetString(In, Out.output);
    GetString(In, Field);
    for (uint32_t Count = ToNumber(Field); Count > 0; --Count) {
        GetString(In, Field);
        Out.writes.push_back(ToNumber(Field));
    }
    GetString(In, Field);
    for (uint32_t Count = ToNumber(Field); Count > 0; --Count) {
        GetString(In, Field);
        Out.requests.push_back(Field);
    }
    GetString(In, Field);
    for (uint32_t Count = ToNumber(Field); Count > 0; --Count) {
        // Only name and bytes are sent, so the directory and read-only flags keep their defaults
        // here.
        ScriptedFile File;
        GetString(In, File.name);
        GetString(In, File.bytes);
        Out.files.push_back(File);
    }
    GetString(In, Field);
    Out.faultFired = Field == "1";
    GetString(In, Field);
    Out.requestCount = ToNumber(Field);
    GetString(In, Out.errors);
    // Both last entries are compared, because the status that arrived is 255 in either case; a
    // body that returned is reported as -1.
    if (!Out.requests.empty() && Out.requests.back() == "exit 255" && Out.requests.size() >= 2 &&
        Out.requests[Out.requests.size() - 2] == "returned")
        Out.status = -1;
    return Out;
}
