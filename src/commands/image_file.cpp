// The image's requests: open without waiting (a regular file only), lock,
// find the block at the end, write it in one request while the image still
// has the size it was read with, flush it to the medium, check the size again
// and read the block back, close. Each refusal ends the process with a
// message naming the image, the host's reason and what became of the image.
#include "commands/face.h"

void StartAbout(const char* Doing, const char* Name)
{
    StartError();
    Put(StandardError, Doing);
    Put(StandardError, " '");
    PutNameText(StandardError, Name);
    Put(StandardError, "'");
}

namespace {

// The failure's line, whole; the caller goes on or ends the run.
bool FailureLine(const char* Doing, const char* Name, FailureCode Code, const char* After = "")
{
    StartAbout(Doing, Name);
    Put(StandardError, After);
    PutReason(Code);
    EndErrorLine();
    return false;
}

} // namespace

void FileFailure(const char* Doing, const char* Name, FailureCode Code, const char* After)
{
    FailureLine(Doing, Name, Code, After);
    EndCommands(ExitTrouble);
}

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

OsError ReadBackBlock(OsHandle Handle, const TuningBlock& Block, bool& Matches)
{
    uint8_t Back[TuningBlockSize];
    uint32_t Got = 0;
    Matches = false;
    if (OsError Error = ReadFully(Handle, Back, TuningBlockSize, Got))
        return Error;
    Matches = Got == TuningBlockSize;
    for (uint32_t At = 0; At < Got; ++At)
        Matches = Matches && Back[At] == Block.bytes[At + 1];
    return 0;
}

namespace {

// "cannot patch 'NAME': its size changed from A to B bytes ..."
void StartSizeChange(const char* Name, uint64_t Was, uint64_t Now)
{
    StartAbout("cannot patch", Name);
    Put(StandardError, ": its size changed from ");
    PutInteger(StandardError, static_cast<int64_t>(Was));
    Put(StandardError, " to ");
    PutInteger(StandardError, static_cast<int64_t>(Now));
    Put(StandardError, " bytes ");
}

bool TrySeekTo(const char* Name, OsHandle Handle, uint32_t Offset)
{
    uint64_t Position = 0;
    if (OsError Error = Os.seek(Handle, Offset, SeekOrigin::Start, Position))
        return FailureLine("cannot read", Name, Error);
    return true;
}

void SeekTo(const char* Name, OsHandle Handle, uint32_t Offset)
{
    if (!TrySeekTo(Name, Handle, Offset))
        EndCommands(ExitTrouble);
}

bool TrySizeNow(const char* Name, OsHandle Handle, uint64_t& Size)
{
    Size = 0;
    if (OsError Error = Os.seek(Handle, 0, SeekOrigin::End, Size))
        return FailureLine("cannot read", Name, Error);
    return true;
}

uint64_t SizeNow(const char* Name, OsHandle Handle)
{
    uint64_t Size = 0;
    if (!TrySizeNow(Name, Handle, Size))
        EndCommands(ExitTrouble);
    return Size;
}

} // namespace

bool TryOpenImage(const char* Name, uint8_t AccessMode, OsHandle& Handle)
{
    Handle = 0;
    CommandImage = ImageFate::NotOpened;
    FileKind Kind = FileKind::Other;
    if (OsError Error = Os.openImage(Name, AccessMode, Handle, Kind))
        return FailureLine("cannot open", Name, Error, AccessMode == 0 ? "" : " for writing");
    if (Kind != FileKind::Regular) {
        StartAbout("cannot open", Name);
        Put(StandardError, Kind == FileKind::Directory ? ": it is a directory"
                           : Kind == FileKind::Fifo    ? ": it is a FIFO"
                                                       : ": it is not a regular file");
        Put(StandardError, "; an image is a regular file");
        EndErrorLine();
        return false;
    }
    CommandImage = ImageFate::Unchanged;
    return true;
}

OsHandle OpenImage(const char* Name, uint8_t AccessMode)
{
    OsHandle Handle = 0;
    if (!TryOpenImage(Name, AccessMode, Handle))
        EndCommands(ExitTrouble);
    return Handle;
}

void LockImage(const char* Name, OsHandle Handle)
{
    if (OsError Error = Os.lockFile(Handle))
        FileFailure("cannot lock", Name, Error);
}

bool TryLockImageShared(const char* Name, OsHandle Handle)
{
    if (OsError Error = Os.lockFileShared(Handle))
        return FailureLine("cannot lock", Name, Error);
    return true;
}

void LockImageShared(const char* Name, OsHandle Handle)
{
    if (!TryLockImageShared(Name, Handle))
        EndCommands(ExitTrouble);
}

bool TryReadImageBlock(const char* Name, OsHandle Handle, ImageRead& Found)
{
    Found = {};
    uint32_t Got = 0;
    // A first read at the start: a file that cannot be read fails here.
    if (OsError Error = ReadFully(Handle, Found.tail, TuningBlockSize, Got))
        return FailureLine("cannot read", Name, Error);
    uint64_t Size = 0;
    if (!TrySizeNow(Name, Handle, Size))
        return false;
    Found.size = Size;
    // The bytes the report reads: none of a short or a too large image.
    Found.tailCount = ImageTailCount(Size);
    if (Found.tailCount < TuningBlockSize)
        return true;
    const uint32_t Offset = static_cast<uint32_t>(Size - TuningBlockSize);
    if (Offset != 0) {
        if (!TrySeekTo(Name, Handle, Offset))
            return false;
        if (OsError Error = ReadFully(Handle, Found.tail, TuningBlockSize, Got))
            return FailureLine("cannot read", Name, Error);
    }
    if (Got < TuningBlockSize)
        return FailureLine("cannot read", Name, Failure::ReadPastEnd); // shrunk meanwhile
    return true;
}

void ReadImageBlock(const char* Name, OsHandle Handle, ImageRead& Found)
{
    if (!TryReadImageBlock(Name, Handle, Found))
        EndCommands(ExitTrouble);
}

bool TryReportImage(const char* Name, const ImageRead& Found, bool IsWithCrystals, ImageReport& Image)
{
    if (IsWithCrystals)
        ReportImage(Found.size, Found.tail, Found.tailCount, Image);
    else
        ReportImageBlock(Found.size, Found.tail, Found.tailCount, Image);
    if (Image.state == ImageState::TooLarge)
        return FailureLine("cannot read", Name, Failure::FileTooLarge);
    return true;
}

void WriteImageBlock(const char* Name, OsHandle Handle, const ImageReport& Found, const TuningBlock& Block)
{
    // A file-size limit below the block's end would cut the write short with
    // part of the block written: refused before anything is written.
    uint64_t Limit = 0;
    if (OsError Error = Os.fileSizeLimit(Limit))
        FileFailure("cannot write", Name, Error);
    if (uint64_t{Found.offset} + TuningBlockSize > Limit) {
        StartAbout("cannot patch", Name);
        Put(StandardError, ": the block would end beyond the file-size limit of ");
        PutInteger(StandardError, static_cast<int64_t>(Limit));
        Put(StandardError, " bytes");
        FailWith(ExitTrouble);
    }
    // The lock is advisory: a program that does not lock may have appended
    // to the image or cut it since it was read. Written only at the size it
    // was read with, so that the block is its end and a file cut short is
    // never extended.
    if (uint64_t Size = SizeNow(Name, Handle); Size != Found.size) {
        StartSizeChange(Name, Found.size, Size);
        Put(StandardError, "since it was read (another program wrote to it)");
        FailWith(ExitTrouble);
    }
    SeekTo(Name, Handle, static_cast<uint32_t>(Found.offset));
    uint32_t Done = 0;
    OsError Error = Os.write(Handle, Block.bytes + 1, TuningBlockSize, Done);
    if (Error == 0 || Done != 0)
        CommandImage = ImageFate::Written;
    if (Error == 0 && Done != TuningBlockSize)
        Error = Failure::DiskFull;
    if (Error != 0)
        FileFailure("cannot write", Name, Error);
    if (OsError Flushed = Os.flushFile(Handle))
        FileFailure("cannot write", Name, Flushed);

    // Afterwards: the size it had, and the block written read back from its end.
    if (uint64_t Size = SizeNow(Name, Handle); Size != Found.size) {
        StartSizeChange(Name, Found.size, Size);
        Put(StandardError, "while it was patched (another program wrote to it): the new block is at offset ");
        PutInteger(StandardError, static_cast<int64_t>(Found.offset));
        Put(StandardError, Size > Found.size ? ", not at its end" : ", past its end");
        FailWith(ExitTrouble);
    }
    SeekTo(Name, Handle, static_cast<uint32_t>(Found.offset));
    bool Matches = false;
    if (OsError Read = ReadBackBlock(Handle, Block, Matches))
        FileFailure("cannot read back", Name, Read);
    if (!Matches) {
        StartAbout("cannot write", Name);
        Put(StandardError, ": the block read back differs from the block written");
        FailWith(ExitTrouble);
    }
}

bool TryCloseImage(const char* Name, OsHandle Handle)
{
    if (OsError Error = Os.close(Handle))
        return FailureLine("cannot close", Name, Error);
    return true;
}

void CloseImage(const char* Name, OsHandle Handle)
{
    if (!TryCloseImage(Name, Handle))
        EndCommands(ExitTrouble);
}

void WritePatch(const CommandLine& Line, OsHandle Handle, const ImageReport& Held, const PatchPlan& Plan,
                WriteOutcome& Done)
{
    Done = {};
    Done.isUnchanged = Plan.changedCount == 0;
    // The copy is what was asked for, even of an image that needs no change.
    if (Line.output != nullptr) {
        WriteImageCopy(Line.image, Handle, Held, Plan.newBlock, Line.output, Line.isReplacing);
        Done.isWritten = true;
        return;
    }
    if (Done.isUnchanged)
        return;
    if (Line.isBackup)
        Done.backup = KeepBackup(Line.image, Handle, Held);
    WriteImageBlock(Line.image, Handle, Held, Plan.newBlock);
    Done.isWritten = true;
}
