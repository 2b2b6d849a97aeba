// The image's requests: open, lock, find the block at the end, write it in
// one request, flush it to the medium and read it back, close. Each refusal
// ends the process with a message naming the image and the host's reason.
#include "commands/face.h"

namespace {

[[noreturn]] void FileFailure(const char* Doing, const char* Name, FailureCode Code, const char* After = "")
{
    StartError();
    Put(StandardError, Doing);
    Put(StandardError, " '");
    Put(StandardError, Name);
    Put(StandardError, "'");
    Put(StandardError, After);
    PutReason(Code);
    FailWith(ExitTrouble);
}

// Reads up to Count bytes at the position, as many requests as it takes;
// fewer only at the end of the file.
OsError ReadFully(OsHandle Handle, uint8_t* Bytes, uint32_t Count, uint32_t& Got)
{
    Got = 0;
    while (Got < Count) {
        uint32_t Done = 0;
        if (OsError Error = Os.read(Handle, Bytes + Got, Count - Got, Done))
            return Error;
        if (Done == 0)
            break;
        Got += Done;
    }
    return 0;
}

void SeekTo(const char* Name, OsHandle Handle, uint32_t Offset)
{
    uint64_t Position = 0;
    if (OsError Error = Os.seek(Handle, Offset, SeekOrigin::Start, Position))
        FileFailure("cannot read", Name, Error);
}

} // namespace

OsHandle OpenImage(const char* Name, uint8_t AccessMode)
{
    OsHandle Handle = 0;
    if (OsError Error = Os.open(Name, AccessMode, Handle))
        FileFailure("cannot open", Name, Error, AccessMode == 0 ? "" : " for writing");
    return Handle;
}

void LockImage(const char* Name, OsHandle Handle)
{
    if (OsError Error = Os.lockFile(Handle))
        FileFailure("cannot lock", Name, Error);
}

void ReadImageBlock(const char* Name, OsHandle Handle, ImageBlock& Found)
{
    Found = {};
    uint8_t Bytes[TuningBlockSize];
    uint32_t Got = 0;
    // A first read at the start: a name that cannot be read as a file (a
    // directory, where the open itself may succeed) fails here.
    if (OsError Error = ReadFully(Handle, Bytes, TuningBlockSize, Got))
        FileFailure("cannot read", Name, Error);
    uint64_t Size = 0;
    if (OsError Error = Os.seek(Handle, 0, SeekOrigin::End, Size))
        FileFailure("cannot read", Name, Error);
    Found.size = Size;
    if (Size > UINT32_MAX)
        FileFailure("cannot read", Name, Failure::FileTooLarge);
    if (Size < TuningBlockSize) {
        Found.isShort = true;
        return;
    }
    Found.offset = static_cast<uint32_t>(Size - TuningBlockSize);
    if (Found.offset != 0) {
        SeekTo(Name, Handle, Found.offset);
        if (OsError Error = ReadFully(Handle, Bytes, TuningBlockSize, Got))
            FileFailure("cannot read", Name, Error);
    }
    if (Got < TuningBlockSize)
        FileFailure("cannot read", Name, Failure::ReadPastEnd); // shrunk meanwhile
    BlockFromBytes(Bytes, Found.block);
    Found.isFramed = HasBlockFrame(Found.block);
}

void WriteImageBlock(const char* Name, OsHandle Handle, const ImageBlock& Found, const TuningBlock& Block)
{
    // A file-size limit below the block's end would cut the write short (or
    // end the process by signal) with part of the block written: refused
    // before anything is written.
    uint64_t Limit = 0;
    if (OsError Error = Os.fileSizeLimit(Limit))
        FileFailure("cannot write", Name, Error);
    if (uint64_t{Found.offset} + TuningBlockSize > Limit)
        FileFailure("cannot write", Name, Failure::DiskFull, ": the block ends beyond the file-size limit");
    SeekTo(Name, Handle, Found.offset);
    uint32_t Done = 0;
    OsError Error = Os.write(Handle, Block.bytes + 1, TuningBlockSize, Done);
    if (Error == 0 && Done != TuningBlockSize)
        Error = Failure::DiskFull;
    if (Error != 0)
        FileFailure("cannot write", Name, Error);
    if (OsError Flushed = Os.flushFile(Handle))
        FileFailure("cannot write", Name, Flushed);

    // Read back: what is on the medium must be the block written.
    SeekTo(Name, Handle, Found.offset);
    uint8_t Back[TuningBlockSize];
    uint32_t Got = 0;
    if (OsError Read = ReadFully(Handle, Back, TuningBlockSize, Got))
        FileFailure("cannot read back", Name, Read);
    for (uint32_t At = 0; At < TuningBlockSize; ++At)
        if (At >= Got || Back[At] != Block.bytes[At + 1]) {
            StartError();
            Put(StandardError, "cannot write '");
            Put(StandardError, Name);
            Put(StandardError, "': the block read back differs from the block written");
            FailWith(ExitTrouble);
        }
}

void CloseImage(const char* Name, OsHandle Handle)
{
    if (OsError Error = Os.close(Handle))
        FileFailure("cannot close", Name, Error);
}
