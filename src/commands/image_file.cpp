// The image's requests: open without waiting (a regular file only), lock,
// find the block at the end (or read an Intel HEX file whole), write each
// run of the patch in one request while the image still has the size it was
// read with, flush it to the medium, check the size again and read the runs
// back, close. Each refusal ends the process with a
// message naming the image, the host's reason and what became of the image.
#include "commands/face.h"

#include "core/intel_hex.h"

void StartAbout(Text Doing, const char* Name)
{
    StartError();
    Say(StandardError, Doing, {AsTyped("name", Name)});
}

void StartAboutWhy(Text Doing, const char* Name, Text Why)
{
    StartAbout(Doing, Name);
    Put(StandardError, ": ");
    Say(StandardError, Why);
}

bool FailureLine(Text Doing, const char* Name, FailureCode Code)
{
    StartAbout(Doing, Name);
    PutReason(Code);
    EndErrorLine();
    return false;
}

void FileFailure(Text Doing, const char* Name, FailureCode Code)
{
    FailureLine(Doing, Name, Code);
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

// "cannot patch 'NAME': its size changed from A to B bytes ...", When saying
// since when.
void PutSizeChange(const char* Name, Text When, uint64_t Was, uint64_t Now, uint64_t Offset = 0)
{
    StartAbout(T("cannot patch '{name}'"), Name);
    Put(StandardError, ": ");
    Say(StandardError, When, {Integer("was", Was), Integer("now", Now), Integer("offset", Offset)});
}

bool TrySeekTo(const char* Name, OsHandle Handle, uint64_t Offset)
{
    uint64_t Position = 0;
    if (OsError Error = Os.seek(Handle, static_cast<uint32_t>(Offset), SeekOrigin::Start, Position))
        return FailureLine(T("cannot read '{name}'"), Name, Error);
    return true;
}

bool TrySizeNow(const char* Name, OsHandle Handle, uint64_t& Size)
{
    Size = 0;
    if (OsError Error = Os.seek(Handle, 0, SeekOrigin::End, Size))
        return FailureLine(T("cannot read '{name}'"), Name, Error);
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
    StartAboutWhy(T("cannot patch '{name}'"), Name, T("its content changed since it was read (another program wrote to it)"));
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
        return FailureLine(AccessMode == 0 ? T("cannot open '{name}'") : T("cannot open '{name}' for writing"), Name,
                           Error);
    if (Kind != FileKind::Regular) {
        StartAboutWhy(T("cannot open '{name}'"), Name,
                      Kind == FileKind::Directory ? T("it is a directory; an image is a regular file")
                      : Kind == FileKind::Fifo    ? T("it is a FIFO; an image is a regular file")
                                                  : T("it is not a regular file; an image is a regular file"));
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
        FileFailure(T("cannot lock '{name}'"), Name, Error);
}

bool TryLockImageShared(const char* Name, OsHandle Handle)
{
    if (OsError Error = Os.lockFileShared(Handle))
        return FailureLine(T("cannot lock '{name}'"), Name, Error);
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
        return FailureLine(T("cannot read '{name}'"), Name, Error);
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
            return FailureLine(T("cannot read '{name}'"), Name, Error);
    }
    if (Got < TuningBlockSize)
        return FailureLine(T("cannot read '{name}'"), Name, Failure::ReadPastEnd); // shrunk meanwhile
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
        return FailureLine(T("cannot read '{name}'"), Name, Failure::FileTooLarge);
    return true;
}

void WriteImageEdits(const char* Name, OsHandle Handle, const ImageEdits& Edits)
{
    // A file-size limit below the last run's end would cut the write short
    // with part of it written: refused before anything is written.
    const ImageEdit& Last = Edits.edits[Edits.count - 1];
    uint64_t Limit = 0;
    if (OsError Error = Os.fileSizeLimit(Limit))
        FileFailure(T("cannot write '{name}'"), Name, Error);
    if (Last.offset + Last.length > Limit) {
        StartAbout(T("cannot patch '{name}'"), Name);
        Put(StandardError, ": ");
        Say(StandardError, T("the block would end beyond the file-size limit of {limit} bytes"),
            {Integer("limit", Limit)});
        FailWith(ExitTrouble);
    }
    // The lock is advisory: a program that does not lock may have appended
    // to the image or cut it since it was read. Written only at the size it
    // was read with, so that a binary's block is its end and a file cut
    // short is never extended, and only over the bytes that were read.
    if (uint64_t Size = SizeNow(Name, Handle); Size != Edits.fileSize) {
        PutSizeChange(Name, T("its size changed from {was} to {now} bytes since it was read (another program wrote to it)"),
                      Edits.fileSize, Size);
        FailWith(ExitTrouble);
    }
    for (uint32_t At = 0; At < Edits.count; ++At) {
        const ImageEdit& Edit = Edits.edits[At];
        if (Edit.original == nullptr)
            continue;
        SeekTo(Name, Handle, Edit.offset);
        bool Matches = false;
        if (OsError Read = ReadBackBytes(Handle, Edit.original, Edit.length, Edits.scratch, Matches))
            FileFailure(T("cannot read '{name}'"), Name, Read);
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
            FileFailure(T("cannot write '{name}'"), Name, Error);
    }
    if (Edits.count > 1)
        Os.releaseSignals();
    if (OsError Flushed = Os.flushFile(Handle))
        FileFailure(T("cannot write '{name}'"), Name, Flushed);

    // Afterwards: the size it had, and each run written read back.
    if (uint64_t Size = SizeNow(Name, Handle); Size != Edits.fileSize) {
        PutSizeChange(Name,
                      Edits.isHex ? T("its size changed from {was} to {now} bytes while it was patched (another "
                                      "program wrote to it)")
                      : Size > Edits.fileSize
                          ? T("its size changed from {was} to {now} bytes while it was patched (another program "
                              "wrote to it): the new block is at offset {offset}, not at its end")
                          : T("its size changed from {was} to {now} bytes while it was patched (another program "
                              "wrote to it): the new block is at offset {offset}, past its end"),
                      Edits.fileSize, Size, Last.offset);
        FailWith(ExitTrouble);
    }
    for (uint32_t At = 0; At < Edits.count; ++At) {
        const ImageEdit& Edit = Edits.edits[At];
        SeekTo(Name, Handle, Edit.offset);
        bool Matches = false;
        if (OsError Read = ReadBackBytes(Handle, Edit.bytes, Edit.length, Edits.scratch, Matches))
            FileFailure(T("cannot read back '{name}'"), Name, Read);
        if (!Matches) {
            StartAboutWhy(T("cannot write '{name}'"), Name, T("the block read back differs from the block written"));
            FailWith(ExitTrouble);
        }
    }
}

bool TryCloseImage(const char* Name, OsHandle Handle)
{
    if (OsError Error = Os.close(Handle))
        return FailureLine(T("cannot close '{name}'"), Name, Error);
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
