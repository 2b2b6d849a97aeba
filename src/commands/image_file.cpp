// The image's requests: open without waiting (a regular file only), lock,
// find the block at the end (or read an Intel HEX file whole), write each
// run of the patch in one request while the image still has the size it was
// read with, flush it to the medium, check the size again and read the runs
// back, close. Each refusal ends the process with a
// message naming the image, the host's reason and what became of the image.
#include "commands/face.h"

#include "core/intel_hex.h"

void StartAbout(const char* Doing, const char* Name)
{
    StartError();
    Put(StandardError, Doing);
    Put(StandardError, " '");
    PutNameText(StandardError, Name);
    Put(StandardError, "'");
}

bool FailureLine(const char* Doing, const char* Name, FailureCode Code, const char* After)
{
    StartAbout(Doing, Name);
    Put(StandardError, After);
    PutReason(Code);
    EndErrorLine();
    return false;
}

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

OsError ReadBackBytes(OsHandle Handle, const uint8_t* Bytes, uint32_t Count, uint8_t* Buffer, bool& Matches)
{
    uint32_t Got = 0;
    Matches = false;
    if (OsError Error = ReadFully(Handle, Buffer, Count, Got))
        return Error;
    Matches = Got == Count;
    for (uint32_t At = 0; At < Got; ++At)
        Matches = Matches && Buffer[At] == Bytes[At];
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

bool TrySeekTo(const char* Name, OsHandle Handle, uint64_t Offset)
{
    uint64_t Position = 0;
    if (OsError Error = Os.seek(Handle, static_cast<uint32_t>(Offset), SeekOrigin::Start, Position))
        return FailureLine("cannot read", Name, Error);
    return true;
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

// "cannot patch 'NAME': its content changed since it was read ...": the
// bytes an edit replaces are no longer those the scan saw.
[[noreturn]] void ContentChanged(const char* Name)
{
    StartAbout("cannot patch", Name);
    Put(StandardError, ": its content changed since it was read (another program wrote to it)");
    FailWith(ExitTrouble);
}

} // namespace

void SeekTo(const char* Name, OsHandle Handle, uint64_t Offset)
{
    if (!TrySeekTo(Name, Handle, Offset))
        EndCommands(ExitTrouble);
}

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
    // A file that starts as Intel HEX is read whole; one that turns out not
    // to be goes on as a binary, from the end.
    if (MayBeHex(Found.tail, Got)) {
        const HexRead Read = TryReadHexFile(Name, Handle, Found.tail, Got);
        Found.isHex = Read == HexRead::Hex;
        if (Read != HexRead::NotHex)
            return Read == HexRead::Hex;
    }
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
    if (Found.isHex)
        ReportHexFile(IsWithCrystals, Image);
    else if (IsWithCrystals)
        ReportImage(Found.size, Found.tail, Found.tailCount, Image);
    else
        ReportImageBlock(Found.size, Found.tail, Found.tailCount, Image);
    if (Image.state == ImageState::TooLarge)
        return FailureLine("cannot read", Name, Failure::FileTooLarge);
    return true;
}

void WriteImageEdits(const char* Name, OsHandle Handle, const ImageEdits& Edits)
{
    // A file-size limit below the last run's end would cut the write short
    // with part of it written: refused before anything is written.
    const ImageEdit& Last = Edits.edits[Edits.count - 1];
    uint64_t Limit = 0;
    if (OsError Error = Os.fileSizeLimit(Limit))
        FileFailure("cannot write", Name, Error);
    if (Last.offset + Last.length > Limit) {
        StartAbout("cannot patch", Name);
        Put(StandardError, ": the block would end beyond the file-size limit of ");
        PutInteger(StandardError, static_cast<int64_t>(Limit));
        Put(StandardError, " bytes");
        FailWith(ExitTrouble);
    }
    // The lock is advisory: a program that does not lock may have appended
    // to the image or cut it since it was read. Written only at the size it
    // was read with, so that a binary's block is its end and a file cut
    // short is never extended, and only over the bytes that were read.
    if (uint64_t Size = SizeNow(Name, Handle); Size != Edits.fileSize) {
        StartSizeChange(Name, Edits.fileSize, Size);
        Put(StandardError, "since it was read (another program wrote to it)");
        FailWith(ExitTrouble);
    }
    for (uint32_t At = 0; At < Edits.count; ++At) {
        const ImageEdit& Edit = Edits.edits[At];
        if (Edit.original == nullptr)
            continue;
        SeekTo(Name, Handle, Edit.offset);
        bool Matches = false;
        if (OsError Read = ReadBackBytes(Handle, Edit.original, Edit.length, Edits.scratch, Matches))
            FileFailure("cannot read", Name, Read);
        if (!Matches)
            ContentChanged(Name);
    }
    // Several runs are written whole or not at all by a signal.
    if (Edits.count > 1)
        Os.holdSignals();
    for (uint32_t At = 0; At < Edits.count; ++At) {
        const ImageEdit& Edit = Edits.edits[At];
        SeekTo(Name, Handle, Edit.offset);
        uint32_t Done = 0;
        OsError Error = Os.write(Handle, Edit.bytes, Edit.length, Done);
        if (Error == 0 || Done != 0)
            CommandImage = ImageFate::Written;
        if (Error == 0 && Done != Edit.length)
            Error = Failure::DiskFull;
        if (Error != 0)
            FileFailure("cannot write", Name, Error);
    }
    if (Edits.count > 1)
        Os.releaseSignals();
    if (OsError Flushed = Os.flushFile(Handle))
        FileFailure("cannot write", Name, Flushed);

    // Afterwards: the size it had, and each run written read back.
    if (uint64_t Size = SizeNow(Name, Handle); Size != Edits.fileSize) {
        StartSizeChange(Name, Edits.fileSize, Size);
        Put(StandardError, "while it was patched (another program wrote to it)");
        if (!Edits.isHex) {
            Put(StandardError, ": the new block is at offset ");
            PutInteger(StandardError, static_cast<int64_t>(Last.offset));
            Put(StandardError, Size > Edits.fileSize ? ", not at its end" : ", past its end");
        }
        FailWith(ExitTrouble);
    }
    for (uint32_t At = 0; At < Edits.count; ++At) {
        const ImageEdit& Edit = Edits.edits[At];
        SeekTo(Name, Handle, Edit.offset);
        bool Matches = false;
        if (OsError Read = ReadBackBytes(Handle, Edit.bytes, Edit.length, Edits.scratch, Matches))
            FileFailure("cannot read back", Name, Read);
        if (!Matches) {
            StartAbout("cannot write", Name);
            Put(StandardError, ": the block read back differs from the block written");
            FailWith(ExitTrouble);
        }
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
    // A binary's one run: the new block at its end.
    const ImageEdit Block{Held.offset, TuningBlockSize, Plan.newBlock.bytes + 1, nullptr};
    uint8_t Back[TuningBlockSize];
    const ImageEdits Edits = Held.form.format == ImageFormat::IntelHex
                                 ? EditsOfHexFile(Plan.newBlock)
                                 : ImageEdits{false, Held.form.fileSize, 1, &Block, Back};
    // The copy is what was asked for, even of an image that needs no change.
    if (Line.output != nullptr) {
        WriteImageCopy(Line.image, Handle, Edits, Line.output, Line.isReplacing);
        Done.isWritten = true;
        return;
    }
    if (Done.isUnchanged)
        return;
    if (Line.isBackup)
        Done.backup = KeepBackup(Line.image, Handle, Held.form.fileSize);
    WriteImageEdits(Line.image, Handle, Edits);
    Done.isWritten = true;
}
