// The Win32 platform table on real files, pipes and devices: the failure
// codes of opens, the handle table, moves and transfers at and past the end,
// end of input on a pipe and a broken pipe on writing, the device query, the
// requests of the commands' copies, and names outside the ANSI code page.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"

namespace {

// A fresh directory under the user's temporary directory, removed with its files.
class Scratch {
public:
    Scratch()
    {
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        Path = std::string(Temp) + "quarzset-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(Path.c_str(), nullptr);
    }
    ~Scratch()
    {
        for (const std::string& Name : Made)
            DeleteFileA(file(Name).c_str());
        RemoveDirectoryA(file("sub").c_str());
        RemoveDirectoryA(Path.c_str());
    }
    std::string file(const std::string& Name) const { return Path + "\\" + Name; }
    std::string make(const std::string& Name, const std::string& Bytes)
    {
        HANDLE Host = CreateFileA(file(Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD Put = 0;
        WriteFile(Host, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Put, nullptr);
        CloseHandle(Host);
        Made.push_back(Name);
        return file(Name);
    }
    bool exists(const std::string& Name) const { return GetFileAttributesA(file(Name).c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::string Path;
    std::vector<std::string> Made;
};

// Whether a file of that name (UTF-8) is there, asked through the wide call.
bool ExistsByWideName(const std::string& Utf8)
{
    wchar_t Wide[MAX_PATH];
    if (MultiByteToWideChar(CP_UTF8, 0, Utf8.c_str(), -1, Wide, MAX_PATH) == 0)
        return false;
    return GetFileAttributesW(Wide) != INVALID_FILE_ATTRIBUTES;
}

struct OpenFailure {
    const char* what;
    std::string name; // below the scratch directory
    OsError code;
};

TEST(Win32Open, FailuresKeepTheirClassicNumbersAndCreateNothing)
{
    Scratch Dir;
    CreateDirectoryA(Dir.file("sub").c_str(), nullptr);
    const OpenFailure Cases[] = {
        {"missing file", "nosuch.bin", Failure::FileNotFound},
        {"missing directory", "nodir\\fw.bin", Failure::PathNotFound},
        {"missing directory, forward slash", "nodir/fw.bin", Failure::PathNotFound},
        {"a directory", "sub", Failure::AccessDenied},
    };
    for (const OpenFailure& Case : Cases) {
        OsHandle Handle = -1;
        EXPECT_EQ(Os.open(Dir.file(Case.name).c_str(), 2, Handle), Case.code) << Case.what;
        EXPECT_EQ(Handle, -1) << Case.what;
    }
    EXPECT_FALSE(Dir.exists("nosuch.bin"));
}

TEST(Win32Open, ReadOnlyFileRefusesWritingButOpensForReading)
{
    Scratch Dir;
    std::string Name = Dir.make("ro.bin", "abc");
    SetFileAttributesA(Name.c_str(), FILE_ATTRIBUTE_READONLY);
    OsHandle Handle = -1;
    OsError Writing = Os.open(Name.c_str(), 2, Handle);
    if (Writing == 0) {
        // Wine run by root lets root's file permissions win over the attribute.
        Os.close(Handle);
        SetFileAttributesA(Name.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this host lets the user write a read-only file";
    }
    EXPECT_EQ(Writing, Failure::AccessDenied);
    ASSERT_EQ(Os.open(Name.c_str(), 0, Handle), 0);
    EXPECT_EQ(Os.close(Handle), 0);
    SetFileAttributesA(Name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Files, HandlesStartAtFiveAndRunOutAfterSixteen)
{
    Scratch Dir;
    std::string Name = Dir.make("fw.bin", "0123456789");
    OsHandle Handles[16];
    for (OsHandle& Handle : Handles) {
        ASSERT_EQ(Os.open(Name.c_str(), 2, Handle), 0);
        EXPECT_GE(Handle, 5);
    }
    OsHandle Extra = -1;
    EXPECT_EQ(Os.open(Name.c_str(), 2, Extra), Failure::NoFreeHandle);
    EXPECT_EQ(Os.close(Handles[3]), 0);
    EXPECT_EQ(Os.close(Handles[3]), Failure::InvalidHandle); // closed twice
    ASSERT_EQ(Os.open(Name.c_str(), 2, Extra), 0);           // the freed slot
    EXPECT_EQ(Extra, Handles[3]);
    Handles[3] = Extra;
    for (OsHandle Handle : Handles)
        EXPECT_EQ(Os.close(Handle), 0);
    EXPECT_EQ(Os.close(0), Failure::InvalidHandle); // standard handles are never closed here
    EXPECT_EQ(Os.close(4), Failure::InvalidHandle);
}

TEST(Win32Files, MovesTransfersAndTheEnd)
{
    Scratch Dir;
    std::string Name = Dir.make("fw.bin", std::string("0123456789ABCDEF"));
    OsHandle Handle = -1;
    ASSERT_EQ(Os.open(Name.c_str(), 2, Handle), 0);
    uint64_t Position = 99;
    // The three moves of the size: current, end, back.
    EXPECT_EQ(Os.seek(Handle, 0, SeekOrigin::Current, Position), 0);
    EXPECT_EQ(Position, 0u);
    EXPECT_EQ(Os.seek(Handle, 0, SeekOrigin::End, Position), 0);
    EXPECT_EQ(Position, 16u);
    EXPECT_EQ(Os.seek(Handle, 10, SeekOrigin::Start, Position), 0);
    EXPECT_EQ(Position, 10u);
    uint8_t Byte = 0;
    uint32_t Done = 0;
    EXPECT_EQ(Os.read(Handle, &Byte, 1, Done), 0);
    EXPECT_EQ(Done, 1u);
    EXPECT_EQ(Byte, 'A');
    // Record -20 of a 16-byte file: far past the end, a move that succeeds
    // and a read that transfers nothing.
    EXPECT_EQ(Os.seek(Handle, 4294967276u, SeekOrigin::Start, Position), 0);
    EXPECT_EQ(Position, 4294967276u);
    EXPECT_EQ(Os.read(Handle, &Byte, 1, Done), 0);
    EXPECT_EQ(Done, 0u);
    // A write in place, one byte, read back through a second handle.
    EXPECT_EQ(Os.seek(Handle, 15, SeekOrigin::Start, Position), 0);
    uint8_t New = 'Z';
    EXPECT_EQ(Os.write(Handle, &New, 1, Done), 0);
    EXPECT_EQ(Done, 1u);
    OsHandle Other = -1;
    ASSERT_EQ(Os.open(Name.c_str(), 0, Other), 0); // reading and writing is shared
    EXPECT_EQ(Os.seek(Other, 15, SeekOrigin::Start, Position), 0);
    EXPECT_EQ(Os.read(Other, &Byte, 1, Done), 0);
    EXPECT_EQ(Byte, 'Z');
    EXPECT_EQ(Os.close(Other), 0);
    EXPECT_EQ(Os.seek(Handle, 0, SeekOrigin::End, Position), 0);
    EXPECT_EQ(Position, 16u); // never extended
    EXPECT_EQ(Os.close(Handle), 0);
    EXPECT_FALSE(Os.isCharDevice(Handle)); // closed: no handle behind the number
}

// Standard handles swapped for the ends of a pipe for one test.
class StandardPipe {
public:
    explicit StandardPipe(DWORD Standard) : Which(Standard), Saved(GetStdHandle(Standard))
    {
        CreatePipe(&ReadEnd, &WriteEnd, nullptr, 0);
        SetStdHandle(Which, Which == STD_INPUT_HANDLE ? ReadEnd : WriteEnd);
    }
    ~StandardPipe()
    {
        SetStdHandle(Which, Saved);
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (ReadEnd != nullptr)
            CloseHandle(ReadEnd);
        ReadEnd = nullptr;
    }
    void closeWrite()
    {
        if (WriteEnd != nullptr)
            CloseHandle(WriteEnd);
        WriteEnd = nullptr;
    }
    HANDLE writeEnd() const { return WriteEnd; }
    // What the pipe holds, up to 4096 bytes, once something was written.
    std::string written()
    {
        char Bytes[4096];
        DWORD Got = 0;
        ReadFile(ReadEnd, Bytes, sizeof Bytes, &Got, nullptr);
        return std::string(Bytes, Got);
    }

private:
    DWORD Which;
    HANDLE Saved;
    HANDLE ReadEnd = nullptr, WriteEnd = nullptr;
};

// The lock covers the whole file and beyond its end: a second handle of the
// same file cannot take a lock while the first holds it, and takes it once
// the first handle is closed.
TEST(Win32Files, LockIsExclusiveOverTheWholeFileUntilTheClose)
{
    Scratch Dir;
    std::string Image = Dir.make("fw.bin", "0123456789");
    OsHandle Handle = 0;
    ASSERT_EQ(Os.open(Image.c_str(), 2, Handle), 0);
    ASSERT_EQ(Os.lockFile(Handle), 0);
    HANDLE Other = CreateFileA(Image.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(Other, INVALID_HANDLE_VALUE);
    for (DWORD From : {DWORD{0}, DWORD{9}, DWORD{1000}}) {
        SCOPED_TRACE(From);
        OVERLAPPED At{};
        At.Offset = From;
        EXPECT_FALSE(LockFileEx(Other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &At));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_LOCK_VIOLATION});
    }
    // The locking handle itself reads and writes.
    uint8_t Mine = 0;
    uint32_t Done = 0;
    EXPECT_EQ(Os.read(Handle, &Mine, 1, Done), 0);
    EXPECT_EQ(Done, 1u);
    EXPECT_EQ(Os.close(Handle), 0);
    OVERLAPPED Start{};
    EXPECT_TRUE(LockFileEx(Other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &Start));
    CloseHandle(Other);
}

// The flush succeeds on a file written through the handle, and fails with
// the host's classic number on a handle that may not write and on one that
// is not open; the file-size limit is none.
TEST(Win32Files, FlushHandsTheDataOnOrFailsWithItsNumber)
{
    Scratch Dir;
    std::string Image = Dir.make("fw.bin", "0123456789");
    OsHandle Handle = 0;
    ASSERT_EQ(Os.open(Image.c_str(), 2, Handle), 0);
    const uint8_t Byte = 'X';
    uint32_t Done = 0;
    EXPECT_EQ(Os.write(Handle, &Byte, 1, Done), 0);
    EXPECT_EQ(Os.flushFile(Handle), 0);
    EXPECT_EQ(Os.close(Handle), 0);
    EXPECT_EQ(Os.flushFile(Handle), Failure::InvalidHandle);
    ASSERT_EQ(Os.open(Image.c_str(), 0, Handle), 0);
    EXPECT_EQ(Os.flushFile(Handle), Failure::AccessDenied);
    EXPECT_EQ(Os.close(Handle), 0);
    uint64_t Limit = 0;
    EXPECT_EQ(Os.fileSizeLimit(Limit), 0);
    EXPECT_EQ(Limit, UINT64_MAX);
    // Holding and releasing without a break pending changes nothing.
    Os.holdSignals();
    Os.releaseSignals();
    Os.releaseSignals();
}

// The copies' requests: what a name is, a file made under its temporary name
// (one left behind taken over and emptied, even read-only; a second run's
// open of it refused while it is held), named without replacing anything or
// replacing a file, the same-file test, the read-only attribute as the
// permission bits, and the removal of a read-only file.
TEST(Win32Copies, MakeTakesOverPublishReplacesOnlyWhenAskedAndTheSameFileIsKnownByItsIndex)
{
    Scratch Dir;
    const std::string Image = Dir.make("fw.bin", "image bytes");
    const std::string Old = Dir.make("out.bin", "an older copy");
    const std::string Temporary = Dir.make(".out.bin.quarzset.tmp", "left by a run that ended, longer than a copy");
    SetFileAttributesA(Temporary.c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA(Dir.file("sub").c_str(), nullptr);

    NameKind Kind = NameKind::Other;
    EXPECT_EQ(Os.nameKind(Old.c_str(), Kind), 0);
    EXPECT_EQ(Kind, NameKind::Regular);
    EXPECT_EQ(Os.nameKind(Dir.file("sub").c_str(), Kind), 0);
    EXPECT_EQ(Kind, NameKind::Directory);
    EXPECT_EQ(Os.nameKind(Dir.file("nosuch.bin").c_str(), Kind), 0);
    EXPECT_EQ(Kind, NameKind::Missing);
    EXPECT_EQ(Os.nameKind("NUL", Kind), 0);
    EXPECT_EQ(Kind, NameKind::CharacterDevice);
    EXPECT_EQ(Os.nameKind(Dir.file("nosuch\\out.bin").c_str(), Kind), Failure::PathNotFound);

    OsHandle Made = -1;
    bool IsNamed = false;
    ASSERT_EQ(Os.makeFile(Dir.file("").c_str(), Temporary.c_str(), 0644, Made, IsNamed), 0);
    EXPECT_GE(Made, 5);
    EXPECT_TRUE(IsNamed);
    uint64_t Size = 1;
    EXPECT_EQ(Os.seek(Made, 0, SeekOrigin::End, Size), 0);
    EXPECT_EQ(Size, 0u) << "the file left behind is emptied";
    EXPECT_EQ(Os.seek(Made, 0, SeekOrigin::Start, Size), 0);
    OsHandle Again = -1;
    EXPECT_EQ(Os.makeFile(Dir.file("").c_str(), Temporary.c_str(), 0644, Again, IsNamed), 32)
        << "another run's make is refused while the name is held";
    uint32_t Done = 0;
    ASSERT_EQ(Os.write(Made, reinterpret_cast<const uint8_t*>("new"), 3, Done), 0);

    OsHandle Held = -1;
    ASSERT_EQ(Os.open(Image.c_str(), 0, Held), 0);
    bool IsSame = false;
    EXPECT_EQ(Os.isSameFile(Held, Image.c_str(), IsSame), 0);
    EXPECT_TRUE(IsSame);
    EXPECT_EQ(Os.isSameFile(Held, (Dir.file("sub") + "\\..\\fw.bin").c_str(), IsSame), 0);
    EXPECT_TRUE(IsSame) << "the same file by another path";
    EXPECT_EQ(Os.isSameFile(Held, Old.c_str(), IsSame), 0);
    EXPECT_FALSE(IsSame);
    EXPECT_EQ(Os.isSameFile(Held, Dir.file("nosuch.bin").c_str(), IsSame), 0);
    EXPECT_FALSE(IsSame);
    EXPECT_EQ(Os.close(Held), 0);

    // The bits are set exactly, whatever the file left behind had.
    uint32_t Permissions = 0;
    EXPECT_EQ(Os.setPermissionBits(Made, 0644), 0);
    EXPECT_EQ(Os.permissionBits(Made, Permissions), 0);
    EXPECT_EQ(Permissions, 0666u);
    EXPECT_EQ(Os.setPermissionBits(Made, 0444), 0);
    EXPECT_EQ(Os.permissionBits(Made, Permissions), 0);
    EXPECT_EQ(Permissions, 0444u);
    EXPECT_EQ(Os.flushFile(Made), 0);

    // Named with the handle still open: never over a name that exists unasked.
    EXPECT_EQ(Os.publishFile(Made, Temporary.c_str(), IsNamed, Old.c_str(), false), Failure::FileExists);
    EXPECT_TRUE(Dir.exists(".out.bin.quarzset.tmp"));
    EXPECT_EQ(Os.publishFile(Made, Temporary.c_str(), IsNamed, Old.c_str(), true), 0);
    EXPECT_EQ(Os.close(Made), 0);
    EXPECT_FALSE(Dir.exists(".out.bin.quarzset.tmp"));
    EXPECT_NE(GetFileAttributesA(Old.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    HANDLE Host = CreateFileA(Old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char Bytes[16] = {};
    DWORD Got = 0;
    ReadFile(Host, Bytes, sizeof Bytes, &Got, nullptr);
    CloseHandle(Host);
    EXPECT_EQ(std::string(Bytes, Got), "new");
    EXPECT_EQ(Os.flushFolder(Dir.file("").c_str()), 0);

    // A read-only file made here is removed all the same.
    EXPECT_EQ(Os.removeFile(Old.c_str()), 0);
    EXPECT_FALSE(Dir.exists("out.bin"));
    EXPECT_EQ(Os.removeFile(Old.c_str()), Failure::FileNotFound);
}

TEST(Win32StandardHandles, PipedInputEndsWhenTheWriterHasGone)
{
    StandardPipe Input(STD_INPUT_HANDLE);
    DWORD Put = 0;
    WriteFile(Input.writeEnd(), "12\r\n", 4, &Put, nullptr);
    Input.closeWrite();
    uint8_t Buffer[128];
    uint32_t Done = 0;
    EXPECT_EQ(Os.read(0, Buffer, sizeof Buffer, Done), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer), Done), "12\r\n"); // no translation
    EXPECT_EQ(Os.read(0, Buffer, sizeof Buffer, Done), 0);
    EXPECT_EQ(Done, 0u); // end of input, not a failure
    EXPECT_FALSE(Os.isCharDevice(0));
    uint64_t Position = 0;
    EXPECT_EQ(Os.seek(0, 0, SeekOrigin::Current, Position), Failure::SeekError);
}

TEST(Win32StandardHandles, WritingToAPipeWithoutReaderIsABrokenPipe)
{
    StandardPipe Output(STD_OUTPUT_HANDLE);
    Output.closeRead();
    uint32_t Done = 7;
    const uint8_t Bytes[] = {'x', '\r', '\n'};
    EXPECT_EQ(Os.write(1, Bytes, sizeof Bytes, Done), Failure::BrokenPipe);
    EXPECT_EQ(Done, 0u);
    Os.putChar('x'); // ignored
}

// Text to a pipe is its bytes: UTF-8 as it is, a character split between two
// writes whole again; no console, so no pause either.
TEST(Win32StandardHandles, TextToAPipeIsItsUtf8Bytes)
{
    StandardPipe Output(STD_OUTPUT_HANDLE);
    const std::string Text = "Image:        \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.bin \xF0\x9F\x98\x80\n";
    const size_t Split = 15; // inside the first character after the blanks
    uint32_t Done = 0;
    EXPECT_EQ(Os.writeText(1, reinterpret_cast<const uint8_t*>(Text.data()), Split, Done), 0);
    EXPECT_EQ(Done, Split);
    EXPECT_EQ(Os.writeText(1, reinterpret_cast<const uint8_t*>(Text.data()) + Split,
                           static_cast<uint32_t>(Text.size() - Split), Done),
              0);
    EXPECT_EQ(Done, Text.size() - Split);
    EXPECT_EQ(Output.written(), Text);
    EXPECT_FALSE(Os.isConsoleOfItsOwn());
}

// The commands' names are UTF-8 in every request that takes one: the file
// of that name is made, named, told regular, opened, locked, known as itself
// and removed, whatever the ANSI code page holds (Polish, Cyrillic, a
// character beyond 16 bits, blanks).
TEST(Win32Names, TheCommandsNamesAreUtf8InEveryRequest)
{
    Scratch Dir;
    const char* Names[] = {"za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85.bin",
                           "\xD0\xBF\xD1\x80\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB2\xD0\xBA\xD0\xB0.bin",
                           "\xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC.bin"};
    for (const char* Name : Names) {
        SCOPED_TRACE(Name);
        const std::string Made = Dir.file(std::string(Name) + ".tmp"), Final = Dir.file(Name);
        OsHandle Handle = -1;
        bool IsNamed = false;
        ASSERT_EQ(Os.makeFile(Dir.file("").c_str(), Made.c_str(), 0644, Handle, IsNamed), 0);
        uint32_t Done = 0;
        EXPECT_EQ(Os.write(Handle, reinterpret_cast<const uint8_t*>("abc"), 3, Done), 0);
        EXPECT_EQ(Os.flushFile(Handle), 0);
        EXPECT_TRUE(ExistsByWideName(Made));
        EXPECT_EQ(Os.publishFile(Handle, Made.c_str(), IsNamed, Final.c_str(), false), 0);
        EXPECT_EQ(Os.close(Handle), 0);
        EXPECT_FALSE(ExistsByWideName(Made));
        EXPECT_TRUE(ExistsByWideName(Final));
        NameKind Named = NameKind::Missing;
        EXPECT_EQ(Os.nameKind(Final.c_str(), Named), 0);
        EXPECT_EQ(Named, NameKind::Regular);
        FileKind Kind = FileKind::Other;
        ASSERT_EQ(Os.openImage(Final.c_str(), 2, Handle, Kind), 0);
        EXPECT_EQ(Kind, FileKind::Regular);
        EXPECT_EQ(Os.lockFile(Handle), 0);
        bool IsSame = false;
        EXPECT_EQ(Os.isSameFile(Handle, Final.c_str(), IsSame), 0);
        EXPECT_TRUE(IsSame);
        uint8_t Bytes[4] = {};
        EXPECT_EQ(Os.read(Handle, Bytes, sizeof Bytes, Done), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes), Done), "abc");
        EXPECT_EQ(Os.close(Handle), 0);
        EXPECT_EQ(Os.removeFile(Final.c_str()), 0);
        EXPECT_FALSE(ExistsByWideName(Final));
        EXPECT_EQ(Os.openImage(Final.c_str(), 0, Handle, Kind), Failure::FileNotFound);
    }
}

// The dialogue's typed name with standard input redirected is read in the
// ANSI code page, as before: its bytes there open the file, its UTF-8 bytes
// do not.
TEST(Win32Names, ATypedNameIsReadInTheAnsiCodePageWhenInputIsRedirected)
{
    StandardPipe Input(STD_INPUT_HANDLE);
    Scratch Dir;
    const wchar_t* Wide = L"caf\u00E9.bin";
    char InAnsi[32] = {};
    BOOL IsDefaulted = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide, -1, InAnsi, sizeof InAnsi, nullptr, &IsDefaulted);
    if (IsDefaulted)
        GTEST_SKIP() << "the ANSI code page has no e with an acute accent";
    const std::string Folder = Dir.file(""); // ASCII
    std::wstring Path = std::wstring(Folder.begin(), Folder.end()) + Wide;
    HANDLE Host = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(Host, INVALID_HANDLE_VALUE);
    CloseHandle(Host);
    OsHandle Handle = -1;
    EXPECT_EQ(Os.open(Dir.file(InAnsi).c_str(), 2, Handle), 0);
    EXPECT_EQ(Os.close(Handle), 0);
    EXPECT_EQ(Os.open(Dir.file("caf\xC3\xA9.bin").c_str(), 2, Handle), Failure::FileNotFound);
    DeleteFileW(Path.c_str());
}

TEST(Win32Devices, TheNullDeviceIsACharacterDeviceAndAFileIsNot)
{
    Scratch Dir;
    std::string Name = Dir.make("fw.bin", "x");
    OsHandle Null = -1, File = -1;
    ASSERT_EQ(Os.open("NUL", 2, Null), 0);
    ASSERT_EQ(Os.open(Name.c_str(), 2, File), 0);
    EXPECT_TRUE(Os.isCharDevice(Null));
    EXPECT_FALSE(Os.isCharDevice(File));
    EXPECT_EQ(Os.close(Null), 0);
    EXPECT_EQ(Os.close(File), 0);
}

TEST(Win32Process, EnvironmentAndCodeAddresses)
{
    // The lookup reads the C runtime's copy of the environment, which
    // _putenv changes and SetEnvironmentVariableA does not.
    SetEnvironmentVariableA("QUARZSET_PROBE_OS", "1");
    EXPECT_EQ(Os.environmentValue("QUARZSET_PROBE_OS"), nullptr);
    ASSERT_EQ(_putenv("QUARZSET_PROBE=yes"), 0);
    const char* Value = Os.environmentValue("QUARZSET_PROBE");
    ASSERT_NE(Value, nullptr);
    EXPECT_STREQ(Value, "yes");
    EXPECT_EQ(Os.environmentValue("QUARZSET_PROB"), nullptr);
    EXPECT_EQ(Os.environmentValue("QUARZSET_PROBE_"), nullptr);
    // A code address is its offset in the image plus the linked-for base.
    uintptr_t Base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    const void* Inside = reinterpret_cast<const void*>(Base + 0x1234);
    EXPECT_EQ(Os.codeAddress(Inside), 0x400000u + 0x1234u);
}

// The user's language as the system keeps it: a locale name ("en-US").
TEST(Win32Process, TheUserLanguageIsALocaleName)
{
    const char* Language = Os.userLanguage();
    ASSERT_NE(Language, nullptr);
    const std::string Name = Language;
    ASSERT_GE(Name.size(), 2u);
    for (char Each : Name)
        EXPECT_TRUE((Each >= 'a' && Each <= 'z') || (Each >= 'A' && Each <= 'Z') || (Each >= '0' && Each <= '9') ||
                    Each == '-')
            << Name;
}

} // namespace
