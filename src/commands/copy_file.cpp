// The copies a patch makes beside an image: --output writes the patched image
// into a new file that is then named FILE, --backup keeps the whole image
// under a name nothing holds before the block is written in place. A new file
// is made unnamed where the host can (else under a temporary name of the
// tool's own, which a later run takes over), filled, given the image's
// permission bits and flushed before it gets its name, in one step that
// replaces nothing (or, for --output --replace, only a regular FILE): so a
// name only ever holds a whole copy, and a failure leaves nothing behind.
#include "commands/face.h"

namespace {

// The longest name of a file made here, suffix included.
constexpr uint32_t NameCapacity = 4096;
// How many taken names are stepped over before giving up.
constexpr uint32_t MaxNameTries = 100000;

// The length first, so that a short name is written on one page.
struct NameBuffer {
    uint32_t length;
    bool isTooLong;
    char text[NameCapacity];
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

// The copies' state: the file being made (its handle while it is open, and
// its temporary name where it has one), removed again when the run fails
// before it has its name; the buffer the image is copied through; the name a
// backup was kept as. Zeroed, so that its 12 KiB take no page of the file and
// a run writes only the pages it uses (the handle counts only while
// isMadeOpen).
struct CopyState {
    OsHandle madeHandle;
    bool isMadeOpen;
    bool isNamed;    // made under the temporary name
    bool isUnnamed;  // not yet published: removed on a failure
    NameBuffer temporary;
    uint8_t chunk[4096];
    NameBuffer backupName;
};
CopyState Copy;

void DropMade()
{
    if (Copy.isMadeOpen && Copy.isUnnamed && Copy.isNamed)
        Os.removeFile(Copy.temporary.text); // while still held
    if (Copy.isMadeOpen)
        Os.close(Copy.madeHandle);
    Copy.isMadeOpen = Copy.isUnnamed = false;
}

[[noreturn]] void MadeFailure(Text Doing, const char* Name, FailureCode Code)
{
    DropMade();
    FileFailure(Doing, Name, Code);
}

// A refusal about a file while one is being made: the file removed, then
// "cannot DOING 'NAME'", ": " and Why.
[[noreturn]] void MadeRefused(Text Doing, const char* Name, Text Why)
{
    DropMade();
    StartAboutWhy(Doing, Name, Why);
    FailWith(ExitTrouble);
}

// Whether Handle holds Bytes at its position (read into Scratch); a failing
// read is Doing's failure about Name.
bool HoldsBytes(OsHandle Handle, const uint8_t* Bytes, uint32_t Length, uint8_t* Scratch, Text Doing,
                const char* Name)
{
    bool Matches = false;
    if (OsError Error = ReadBackBytes(Handle, Bytes, Length, Scratch, Matches))
        MadeFailure(Doing, Name, Error);
    return Matches;
}

[[noreturn]] void NameTooLong(Text Doing, const char* Name)
{
    StartAboutWhy(Doing, Name, T("the name is too long to make a file beside it"));
    FailWith(ExitTrouble);
}

// ".NAME.quarzset.tmp" beside Name: the temporary name of a file made for
// Name where the host has no unnamed files; always the same, so that one an
// ended run left behind is taken over by the next.
void SpellTemporary(NameBuffer& Made, const char* Name, const char* Suffix)
{
    Made.length = 0;
    Made.isTooLong = false;
    const uint32_t Folder = FolderLength(Name);
    Append(Made, Name, Folder);
    Append(Made, ".");
    Append(Made, Name + Folder);
    Append(Made, Suffix);
    Append(Made, ".quarzset.tmp");
}

// A new file for Name (Suffix added to its temporary name) in Name's
// folder, open as Copy.madeHandle.
void MakeFor(Text Doing, const char* Name, const char* Suffix, uint32_t Permissions)
{
    NameBuffer Folder;
    FolderOf(Name, Folder);
    SpellTemporary(Copy.temporary, Name, Suffix);
    if (Folder.isTooLong || Copy.temporary.isTooLong)
        NameTooLong(Doing, Name);
    if (OsError Error = Os.makeFile(Folder.text, Copy.temporary.text, Permissions, Copy.madeHandle, Copy.isNamed))
        FileFailure(Doing, Name, Error);
    Copy.isMadeOpen = Copy.isUnnamed = true;
}

void WriteMade(Text Doing, const char* Target, const uint8_t* Bytes, uint32_t Count)
{
    uint32_t Sent = 0;
    while (Sent < Count) {
        uint32_t Done = 0;
        OsError Error = Os.write(Copy.madeHandle, Bytes + Sent, Count - Sent, Done);
        if (Error == 0 && Done == 0)
            Error = Failure::DiskFull;
        if (Error != 0)
            MadeFailure(Doing, Target, Error);
        Sent += Done;
    }
}

// The image's next Count bytes into the file being made.
void CopyRun(const char* Image, OsHandle Handle, uint64_t Count, Text Doing, const char* Target)
{
    for (uint64_t Copied = 0; Copied < Count;) {
        uint32_t Want = Count - Copied < sizeof Copy.chunk ? static_cast<uint32_t>(Count - Copied)
                                                           : uint32_t{sizeof Copy.chunk};
        uint32_t Got = 0;
        if (OsError Error = ReadFully(Handle, Copy.chunk, Want, Got))
            MadeFailure(T("cannot read '{name}'"), Image, Error);
        if (Got < Want)
            MadeFailure(T("cannot read '{name}'"), Image, Failure::ReadPastEnd);
        WriteMade(Doing, Target, Copy.chunk, Got);
        Copied += Got;
    }
}

// The image checked to have the size it was read with, once all of it that
// goes into the copy was read: a program that does not lock may have written
// to it meanwhile.
void CheckCopiedSize(const char* Image, OsHandle Handle, uint64_t FileSize)
{
    uint64_t Size = 0;
    if (OsError Error = Os.seek(Handle, 0, SeekOrigin::End, Size))
        MadeFailure(T("cannot read '{name}'"), Image, Error);
    if (Size != FileSize)
        MadeRefused(T("cannot copy '{name}'"), Image, T("its size changed since it was read (another program wrote to it)"));
}

// The image's bytes from its start into the file being made, each edit's
// run in place of the bytes it replaces (which must still be its original):
// for a binary bytes 0 .. offset and the block, for a backup (no edit) the
// whole file.
void CopyWithEdits(const char* Image, OsHandle Handle, const ImageEdits& Edits, Text Doing,
                   const char* Target)
{
    uint64_t Position = 0;
    if (OsError Error = Os.seek(Handle, 0, SeekOrigin::Start, Position))
        MadeFailure(T("cannot read '{name}'"), Image, Error);
    for (uint32_t At = 0; At < Edits.count; ++At) {
        const ImageEdit& Edit = Edits.edits[At];
        CopyRun(Image, Handle, Edit.offset - Position, Doing, Target);
        Position = Edit.offset + Edit.length;
        if (Edit.original != nullptr &&
            !HoldsBytes(Handle, Edit.original, Edit.length, Edits.scratch, T("cannot read '{name}'"), Image))
            MadeRefused(T("cannot copy '{name}'"), Image,
                        T("its content changed since it was read (another program wrote to it)"));
        if (Position == Edits.fileSize)
            CheckCopiedSize(Image, Handle, Edits.fileSize);
        WriteMade(Doing, Target, Edit.bytes, Edit.length);
        // The bytes of an edit without an original were not read: stepped
        // over (a binary's block is the file's end, so nothing follows it).
        if (Edit.original == nullptr && Position < Edits.fileSize) {
            uint64_t Moved = 0;
            if (OsError Error = Os.seek(Handle, static_cast<uint32_t>(Position), SeekOrigin::Start, Moved))
                MadeFailure(T("cannot read '{name}'"), Image, Error);
        }
    }
    if (Position < Edits.fileSize) {
        CopyRun(Image, Handle, Edits.fileSize - Position, Doing, Target);
        CheckCopiedSize(Image, Handle, Edits.fileSize);
    }
}

// The image's permission bits; the file made gets them exactly, whatever the
// creation mask.
uint32_t ImagePermissions(const char* Image, OsHandle Handle)
{
    uint32_t Permissions = 0;
    if (OsError Error = Os.permissionBits(Handle, Permissions))
        FileFailure(T("cannot read '{name}'"), Image, Error);
    return Permissions;
}

// The permission bits set and the data handed to the medium, before the
// file gets its name.
void FinishMade(Text Doing, const char* Target, uint32_t Permissions)
{
    if (OsError Error = Os.setPermissionBits(Copy.madeHandle, Permissions))
        MadeFailure(Doing, Target, Error);
    if (OsError Error = Os.flushFile(Copy.madeHandle))
        MadeFailure(Doing, Target, Error);
}

// The file made has its name: it is no longer removed on a failure, and is
// closed (a failure of the close is said with what was made).
void CloseNamed(const char* Target)
{
    Copy.isUnnamed = false;
    Copy.isMadeOpen = false;
    if (OsError Error = Os.close(Copy.madeHandle))
        FileFailure(T("cannot close '{name}'"), Target, Error);
}

// The folder's entries handed to the medium, so that the new name survives a
// power cut. A folder that cannot be flushed (one that may not be read, say)
// is said as such: the file has its name, which may not yet be on the medium.
void FlushFolderOf(const char* Name)
{
    NameBuffer Folder;
    FolderOf(Name, Folder);
    if (Folder.isTooLong)
        NameTooLong(T("cannot flush the folder of '{name}'"), Name);
    if (OsError Error = Os.flushFolder(Folder.text)) {
        StartAbout(T("cannot flush the folder of '{name}'"), Name);
        PutReason(Error);
        Put(StandardError, ": ");
        Say(StandardError, T("its new name may not yet survive a power cut"));
        FailWith(ExitTrouble);
    }
}

// Each edit read back from the file being made.
void CheckMadeEdits(const char* Target, const ImageEdits& Edits)
{
    for (uint32_t At = 0; At < Edits.count; ++At) {
        const ImageEdit& Edit = Edits.edits[At];
        uint64_t Position = 0;
        if (OsError Error = Os.seek(Copy.madeHandle, static_cast<uint32_t>(Edit.offset), SeekOrigin::Start, Position))
            MadeFailure(T("cannot read back '{name}'"), Target, Error);
        if (!HoldsBytes(Copy.madeHandle, Edit.bytes, Edit.length, Edits.scratch, T("cannot read back '{name}'"), Target))
            MadeRefused(T("cannot write '{name}'"), Target, T("the block read back differs from the block written"));
    }
}

// "IMAGE~" first, then "IMAGE.~1~", "IMAGE.~2~" ...
void SpellBackup(NameBuffer& Made, const char* Image, uint32_t Try)
{
    Made.length = 0;
    Made.isTooLong = false;
    Append(Made, Image);
    if (Try == 0) {
        Append(Made, "~");
        return;
    }
    Append(Made, ".~");
    AppendNumber(Made, Try);
    Append(Made, "~");
}

// "--output: 'FILE' exists; give --replace ...", What (an entry with
// {name}) saying what an existing FILE is.
[[noreturn]] void OutputRefused(const char* File, Text What)
{
    StartError();
    Put(StandardError, "--output: ");
    Say(StandardError, What, {AsTyped("name", File)});
    FailWith(ExitTrouble);
}

// What an existing FILE that is never replaced is, and why.
Text KindWords(NameKind Kind)
{
    switch (Kind) {
    case NameKind::SymbolicLink: return T("'{name}' is a symbolic link: one is neither followed nor replaced; name the file itself");
    case NameKind::Directory: return T("'{name}' is a directory: only a regular file is replaced");
    case NameKind::Fifo: return T("'{name}' is a FIFO: only a regular file is replaced");
    case NameKind::Socket: return T("'{name}' is a socket: only a regular file is replaced");
    case NameKind::CharacterDevice: return T("'{name}' is a character device: only a regular file is replaced");
    case NameKind::BlockDevice: return T("'{name}' is a block device: only a regular file is replaced");
    case NameKind::Other:
    case NameKind::Missing:
    case NameKind::Regular: break;
    }
    return T("'{name}' is not a regular file: only a regular file is replaced");
}

} // namespace

void CheckCopyOptions(const CommandLine& Line)
{
    if (Line.output != nullptr && Line.output[0] == '\0') {
        StartError();
        Put(StandardError, "--output: ");
        Say(StandardError, T("the name of the file is empty"));
        FailUsage();
    }
    if (Line.isBackup && Line.output != nullptr) {
        StartError();
        Put(StandardError, "patch: ");
        Say(StandardError, T("--backup keeps the image before a patch in place; with --output the image stays as it is"));
        FailUsage();
    }
    if (Line.isReplacing && Line.output == nullptr) {
        StartError();
        Put(StandardError, "patch: ");
        Say(StandardError, T("--replace lets --output replace an existing FILE; give --output FILE"));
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
            FileFailure(T("cannot look at '{name}'"), Line.output, Error);
        if (IsSame) {
            StartError();
            Put(StandardError, "--output: ");
            Say(StandardError, T("'{name}' is the image itself; give the name of another file"),
                {AsTyped("name", Line.output)});
            Put(StandardError, "; ");
            Say(StandardError, T("the image is unchanged"));
            FailUsage();
        }
        // Only a regular file is ever replaced, and only when asked.
        NameKind Kind = NameKind::Missing;
        if (OsError Error = Os.nameKind(Line.output, Kind))
            FileFailure(T("cannot write '{name}'"), Line.output, Error);
        if (Kind == NameKind::Regular && !Line.isReplacing)
            OutputRefused(Line.output, T("'{name}' exists; give --replace to replace it"));
        if (Kind != NameKind::Regular && Kind != NameKind::Missing)
            OutputRefused(Line.output, KindWords(Kind));
    }
    return Handle;
}

void WriteImageCopy(const char* Image, OsHandle Handle, const ImageEdits& Edits, const char* File, bool IsReplacing)
{
    constexpr Text Doing = T("cannot write '{name}'");
    const uint32_t Permissions = ImagePermissions(Image, Handle);
    MakeFor(Doing, File, "", Permissions);
    Os.holdSignals();
    CopyWithEdits(Image, Handle, Edits, Doing, File);
    CheckMadeEdits(File, Edits);
    FinishMade(Doing, File, Permissions);
    if (OsError Error = Os.publishFile(Copy.madeHandle, Copy.temporary.text, Copy.isNamed, File, IsReplacing)) {
        if (Error == Failure::FileExists && !IsReplacing) {
            DropMade(); // made meanwhile by another program
            OutputRefused(File, T("'{name}' exists; give --replace to replace it"));
        }
        MadeFailure(T("cannot write '{name}'"), File, Error);
    }
    CommandCopies.copy = File;
    CloseNamed(File);
    Os.releaseSignals();
    FlushFolderOf(File);
}

const char* KeepBackup(const char* Image, OsHandle Handle, uint64_t FileSize)
{
    constexpr Text Doing = T("cannot keep a backup of '{name}'");
    const uint32_t Permissions = ImagePermissions(Image, Handle);
    MakeFor(Doing, Image, "~", Permissions);
    Os.holdSignals();
    CopyWithEdits(Image, Handle, ImageEdits{false, FileSize, 0, nullptr, nullptr}, Doing, Image);
    FinishMade(Doing, Image, Permissions);
    // The first of the names that nothing holds, each taken in the one step
    // that would refuse it.
    for (uint32_t Try = 0;; ++Try) {
        if (Try == MaxNameTries)
            MadeFailure(Doing, Image, Failure::FileExists);
        SpellBackup(Copy.backupName, Image, Try);
        if (Copy.backupName.isTooLong) {
            DropMade();
            NameTooLong(Doing, Image);
        }
        OsError Error = Os.publishFile(Copy.madeHandle, Copy.temporary.text, Copy.isNamed, Copy.backupName.text, false);
        if (Error == 0)
            break;
        if (Error != Failure::FileExists)
            MadeFailure(Doing, Image, Error);
    }
    CommandCopies.backup = Copy.backupName.text;
    CloseNamed(Copy.backupName.text);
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
    if (Line.isDryRun)
        Say(Out, T("Dry run: nothing written."));
    else if (Line.output != nullptr)
        Say(Out,
            Done.isUnchanged ? T("Written: the copy '{name}' (the image already holds this block), flushed to the "
                                 "medium; the image is unchanged.")
                             : T("Written: the patched copy '{name}', flushed to the medium and read back; the image "
                                 "is unchanged."),
            {AsTyped("name", Line.output)});
    else if (Done.isUnchanged)
        Say(Out, T("Nothing written: the image already holds this block."));
    else if (Done.backup != nullptr)
        Say(Out, T("Written: the new block is in the image, flushed to the medium and read back; the original is "
                   "kept as '{name}'."),
            {AsTyped("name", Done.backup)});
    else
        Say(Out, T("Written: the new block is in the image, flushed to the medium and read back."));
    Put(Out, "\n");
}
