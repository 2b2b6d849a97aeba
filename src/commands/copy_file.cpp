// The copies a patch makes beside an image: --output writes the patched image
// into a new file that is then renamed over FILE, --backup keeps the whole
// image under a name nothing holds before the block is written in place.
// A new file is always created exclusively, filled, given the image's
// permission bits and flushed before it is relied on; any failure removes it
// again, so that no partial file is left behind. The termination signals are
// held while a file is being made, so that none ends the run in between.
#include "commands/face.h"

namespace {

// The longest name of a file made here, suffix included.
constexpr uint32_t NameCapacity = 4096;
// How many taken names are stepped over before giving up.
constexpr uint32_t MaxNameTries = 100000;

struct NameBuffer {
    char text[NameCapacity];
    uint32_t length;
    bool isTooLong;
};

void Append(NameBuffer& Name, const char* Text, uint32_t Count)
{
    for (uint32_t At = 0; At < Count; ++At) {
        if (Name.length + 1 >= NameCapacity) {
            Name.isTooLong = true;
            break;
        }
        Name.text[Name.length++] = Text[At];
    }
    Name.text[Name.length] = '\0';
}

uint32_t LengthOf(const char* Text)
{
    uint32_t Length = 0;
    while (Text[Length] != '\0')
        ++Length;
    return Length;
}

void Append(NameBuffer& Name, const char* Text) { Append(Name, Text, LengthOf(Text)); }

void AppendNumber(NameBuffer& Name, uint32_t Number)
{
    char Digits[IntegerTextSize];
    IntegerText(Number, Digits);
    Append(Name, Digits);
}

bool IsSeparator(char Letter)
{
#if defined(_WIN32)
    return Letter == '/' || Letter == '\\' || Letter == ':';
#else
    return Letter == '/';
#endif
}

// Where the folder part of Name ends: the length of "dir/" in "dir/file", 0
// for a name without a folder.
uint32_t FolderLength(const char* Name)
{
    uint32_t Length = 0;
    for (uint32_t At = 0; Name[At] != '\0'; ++At)
        if (IsSeparator(Name[At]))
            Length = At + 1;
    return Length;
}

// The folder that holds Name, as a name of its own: "." for none, the root
// as "/".
void FolderOf(const char* Name, NameBuffer& Folder)
{
    Folder.length = 0;
    Folder.isTooLong = false;
    uint32_t Length = FolderLength(Name);
    if (Length == 0)
        Append(Folder, ".");
    else
        Append(Folder, Name, Length > 1 ? Length - 1 : Length);
}

// The copies' state: the file being made (its name, and its handle while it
// is open), removed again when the run fails before it is done; the buffer
// the image is copied through; the name a backup was kept as.
struct CopyState {
    NameBuffer madeName;
    OsHandle madeHandle;
    bool isMadeOpen;
    bool isMade;
    uint8_t chunk[4096];
    NameBuffer backupName;
};
CopyState Copy = {{}, -1, false, false, {}, {}};

void DropMade()
{
    if (Copy.isMadeOpen)
        Os.close(Copy.madeHandle);
    Copy.isMadeOpen = false;
    if (Copy.isMade)
        Os.removeFile(Copy.madeName.text);
    Copy.isMade = false;
}

[[noreturn]] void MadeFailure(const char* Doing, const char* Name, FailureCode Code)
{
    DropMade();
    FileFailure(Doing, Name, Code);
}

[[noreturn]] void NameTooLong(const char* Doing, const char* Name)
{
    StartAbout(Doing, Name);
    Put(StandardError, ": the name is too long to make a file beside it");
    FailWith(ExitTrouble);
}

// Creates Copy.madeName as a new file; false when the name is taken.
bool TryMake(const char* Doing, const char* Name, uint32_t Permissions)
{
    if (Copy.madeName.isTooLong)
        NameTooLong(Doing, Name);
    OsError Error = Os.createFile(Copy.madeName.text, Permissions, Copy.madeHandle);
    if (Error == Failure::FileExists)
        return false;
    if (Error != 0)
        FileFailure(Doing, Name, Error);
    Copy.isMade = Copy.isMadeOpen = true;
    return true;
}

void WriteMade(const char* Target, const uint8_t* Bytes, uint32_t Count)
{
    uint32_t Sent = 0;
    while (Sent < Count) {
        uint32_t Done = 0;
        OsError Error = Os.write(Copy.madeHandle, Bytes + Sent, Count - Sent, Done);
        if (Error == 0 && Done == 0)
            Error = Failure::DiskFull;
        if (Error != 0)
            MadeFailure("cannot write", Target, Error);
        Sent += Done;
    }
}

// Bytes 0 .. Count of the image into the file being made, and then the image
// checked to have the size it was read with: a program that does not lock
// may have written to it meanwhile.
void CopyImageBytes(const char* Image, OsHandle Handle, const ImageReport& Held, uint32_t Count, const char* Target)
{
    uint64_t Position = 0;
    if (OsError Error = Os.seek(Handle, 0, SeekOrigin::Start, Position))
        MadeFailure("cannot read", Image, Error);
    for (uint32_t Copied = 0; Copied < Count;) {
        uint32_t Want = Count - Copied < sizeof Copy.chunk ? Count - Copied : uint32_t{sizeof Copy.chunk};
        uint32_t Got = 0;
        if (OsError Error = ReadFully(Handle, Copy.chunk, Want, Got))
            MadeFailure("cannot read", Image, Error);
        if (Got < Want)
            MadeFailure("cannot read", Image, Failure::ReadPastEnd);
        WriteMade(Target, Copy.chunk, Got);
        Copied += Got;
    }
    uint64_t Size = 0;
    if (OsError Error = Os.seek(Handle, 0, SeekOrigin::End, Size))
        MadeFailure("cannot read", Image, Error);
    if (Size != Held.size) {
        DropMade();
        StartAbout("cannot copy", Image);
        Put(StandardError, ": its size changed since it was read (another program wrote to it)");
        FailWith(ExitTrouble);
    }
}

// The image's permission bits; the file made gets them exactly, whatever the
// creation mask.
uint32_t ImagePermissions(const char* Image, OsHandle Handle)
{
    uint32_t Permissions = 0;
    if (OsError Error = Os.permissionBits(Handle, Permissions))
        FileFailure("cannot read", Image, Error);
    return Permissions;
}

// The permission bits set, the data handed to the medium, the file closed.
void FinishMade(const char* Target, uint32_t Permissions)
{
    if (OsError Error = Os.setPermissionBits(Copy.madeHandle, Permissions))
        MadeFailure("cannot write", Target, Error);
    if (OsError Error = Os.flushFile(Copy.madeHandle))
        MadeFailure("cannot write", Target, Error);
    Copy.isMadeOpen = false;
    if (OsError Error = Os.close(Copy.madeHandle))
        MadeFailure("cannot write", Target, Error);
}

void FlushFolderOf(const char* Name)
{
    NameBuffer Folder;
    FolderOf(Name, Folder);
    if (Folder.isTooLong)
        NameTooLong("cannot flush the folder of", Name);
    if (OsError Error = Os.flushFolder(Folder.text))
        FileFailure("cannot flush the folder of", Name, Error);
}

// The block read back from the file being made, at Offset.
void CheckMadeBlock(const char* Target, uint32_t Offset, const TuningBlock& Block)
{
    uint64_t Position = 0;
    if (OsError Error = Os.seek(Copy.madeHandle, Offset, SeekOrigin::Start, Position))
        MadeFailure("cannot read back", Target, Error);
    bool Matches = false;
    if (OsError Error = ReadBackBlock(Copy.madeHandle, Block, Matches))
        MadeFailure("cannot read back", Target, Error);
    if (!Matches) {
        DropMade();
        StartAbout("cannot write", Target);
        Put(StandardError, ": the block read back differs from the block written");
        FailWith(ExitTrouble);
    }
}

// ".NAME.N.tmp" in FILE's folder, N from 1: the rename stays within one file
// system.
void SpellTemporary(NameBuffer& Made, const char* File, uint32_t Try)
{
    const uint32_t Folder = FolderLength(File);
    Append(Made, File, Folder);
    Append(Made, ".");
    Append(Made, File + Folder);
    Append(Made, ".");
    AppendNumber(Made, Try + 1);
    Append(Made, ".tmp");
}

// "IMAGE~" first, then "IMAGE.~1~", "IMAGE.~2~" ...
void SpellBackup(NameBuffer& Made, const char* Image, uint32_t Try)
{
    Append(Made, Image);
    if (Try == 0) {
        Append(Made, "~");
        return;
    }
    Append(Made, ".~");
    AppendNumber(Made, Try);
    Append(Made, "~");
}

// Creates the first of the names Spell gives for Name (Try 0, 1, ...) that
// nothing holds, as Copy.madeName.
void MakeFirstFree(const char* Doing, const char* Name, uint32_t Permissions,
                   void (*Spell)(NameBuffer& Made, const char* Name, uint32_t Try))
{
    for (uint32_t Try = 0;; ++Try) {
        if (Try == MaxNameTries)
            FileFailure(Doing, Name, Failure::FileExists);
        Copy.madeName.length = 0;
        Copy.madeName.isTooLong = false;
        Spell(Copy.madeName, Name, Try);
        if (TryMake(Doing, Name, Permissions))
            return;
    }
}

} // namespace

void CheckCopyOptions(const CommandLine& Line)
{
    if (Line.output != nullptr && Line.output[0] == '\0') {
        StartError();
        Put(StandardError, "--output: the name of the file is empty");
        FailUsage();
    }
    if (Line.isBackup && Line.output != nullptr) {
        StartError();
        Put(StandardError, "patch: --backup keeps the image before a patch in place; with --output the image stays "
                           "as it is");
        FailUsage();
    }
}

OsHandle OpenPatchImage(const CommandLine& Line)
{
    const bool IsReadOnly = Line.isDryRun || Line.output != nullptr;
    OsHandle Handle = OpenImage(Line.image, IsReadOnly ? 0 : 2);
    if (IsReadOnly)
        LockImageShared(Line.image, Handle);
    else
        LockImage(Line.image, Handle);
    if (Line.output != nullptr) {
        bool IsSame = false;
        if (OsError Error = Os.isSameFile(Handle, Line.output, IsSame))
            FileFailure("cannot look at", Line.output, Error);
        if (IsSame) {
            StartError();
            Put(StandardError, "--output: '");
            PutNameText(StandardError, Line.output);
            Put(StandardError, "' is the image itself; give the name of another file; the image is unchanged");
            FailUsage();
        }
    }
    return Handle;
}

void WriteImageCopy(const char* Image, OsHandle Handle, const ImageReport& Held, const TuningBlock& Block,
                    const char* File)
{
    const uint32_t Permissions = ImagePermissions(Image, Handle);
    Os.holdSignals();
    MakeFirstFree("cannot write", File, Permissions, SpellTemporary);
    CopyImageBytes(Image, Handle, Held, static_cast<uint32_t>(Held.offset), File);
    WriteMade(File, Block.bytes + 1, TuningBlockSize);
    CheckMadeBlock(File, static_cast<uint32_t>(Held.offset), Block);
    FinishMade(File, Permissions);
    if (OsError Error = Os.renameFile(Copy.madeName.text, File))
        MadeFailure("cannot write", File, Error);
    Copy.isMade = false;
    Os.releaseSignals();
    FlushFolderOf(File);
}

const char* KeepBackup(const char* Image, OsHandle Handle, const ImageReport& Held)
{
    const uint32_t Permissions = ImagePermissions(Image, Handle);
    Os.holdSignals();
    MakeFirstFree("cannot keep a backup of", Image, Permissions, SpellBackup);
    Copy.backupName = Copy.madeName;
    CopyImageBytes(Image, Handle, Held, static_cast<uint32_t>(Held.size), Copy.backupName.text);
    FinishMade(Copy.backupName.text, Permissions);
    Copy.isMade = false;
    Os.releaseSignals();
    FlushFolderOf(Copy.backupName.text);
    return Copy.backupName.text;
}

void JsonCopyMembers(JsonObject& Object, const CommandLine& Line, const WriteOutcome* Done)
{
    JsonName(Object, "output", Line.output);
    JsonName(Object, "backup", Done != nullptr ? Done->backup : nullptr);
}

void PutWhatWasWritten(CommandOutput& Out, const CommandLine& Line, const WriteOutcome& Done)
{
    if (Line.isDryRun) {
        Put(Out, "Dry run: nothing written.\n");
    } else if (Line.output != nullptr) {
        Put(Out, Done.isUnchanged ? "Written: the copy '" : "Written: the patched copy '");
        PutNameText(Out, Line.output);
        Put(Out, Done.isUnchanged ? "' (the image already holds this block), flushed to the medium; "
                                    "the image is unchanged.\n"
                                  : "', flushed to the medium and read back; the image is unchanged.\n");
    } else if (Done.isUnchanged) {
        Put(Out, "Nothing written: the image already holds this block.\n");
    } else {
        Put(Out, "Written: the new block is in the image, flushed to the medium and read back");
        if (Done.backup != nullptr) {
            Put(Out, "; the original is kept as '");
            PutNameText(Out, Done.backup);
            Put(Out, "'");
        }
        Put(Out, ".\n");
    }
}
