// The tool at a console, as Windows users meet it, in pseudo consoles that
// the test types into and reads (the helper in_console holds the console as
// a shell or the desktop would): the dialogue at a Polish console (code page
// 852) opening the name typed there; the pause in a console of the tool's
// own, after the dialogue and after a file dropped on the tool, and none in a
// shared console or with output redirected; names and Polish messages shown
// at the console as the characters they are, whatever its code page.
#define NTDDI_VERSION 0x0A000006 // the pseudo console's calls
#include "support/win32/processes.h"
#include "support/dialogue_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The programs beside this one: the tool and the helper.
std::wstring BesideThisProgram(const char* Relative)
{
    wchar_t Own[MAX_PATH];
    DWORD Length = GetModuleFileNameW(nullptr, Own, MAX_PATH);
    std::wstring Folder(Own, Length);
    Folder.resize(Folder.find_last_of(L"\\/") + 1);
    std::wstring Joined = Folder + Utf16(Relative);
    wchar_t Full[MAX_PATH];
    DWORD FullLength = GetFullPathNameW(Joined.c_str(), MAX_PATH, Full, nullptr);
    return std::wstring(Full, FullLength);
}

const std::wstring Tool = BesideThisProgram(QUARZSET_TOOL_FROM_TESTS);
const std::wstring Helper = BesideThisProgram(QUARZSET_IN_CONSOLE_FROM_TESTS);

// A fresh folder of the user's temporary folder, for files of any name.
class Folder {
public:
    Folder()
    {
        wchar_t Temp[MAX_PATH];
        GetTempPathW(MAX_PATH, Temp);
        Path = std::wstring(Temp) + L"quarzset-console-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(++Made);
        CreateDirectoryW(Path.c_str(), nullptr);
    }
    ~Folder()
    {
        WIN32_FIND_DATAW Found;
        HANDLE Search = FindFirstFileW((Path + L"\\*").c_str(), &Found);
        while (Search != INVALID_HANDLE_VALUE) {
            DeleteFileW((Path + L"\\" + Found.cFileName).c_str());
            if (!FindNextFileW(Search, &Found))
                break;
        }
        FindClose(Search);
        RemoveDirectoryW(Path.c_str());
    }
    const std::wstring& path() const { return Path; }
    std::wstring file(const std::string& Name) const { return Path + L"\\" + Utf16(Name); }
    void write(const std::string& Name, const std::string& Bytes) const
    {
        HANDLE Host = CreateFileW(file(Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD Put = 0;
        WriteFile(Host, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Put, nullptr);
        CloseHandle(Host);
    }
    std::string read(const std::string& Name) const
    {
        HANDLE Host = CreateFileW(file(Name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        std::string Bytes;
        char Chunk[4096];
        DWORD Got = 0;
        while (Host != INVALID_HANDLE_VALUE && ReadFile(Host, Chunk, sizeof Chunk, &Got, nullptr) && Got > 0)
            Bytes.append(Chunk, Got);
        CloseHandle(Host);
        return Bytes;
    }

private:
    static inline int Made = 0;
    std::wstring Path;
};

// What a console shows, as plain text: the pseudo console's output without
// its control sequences, a cursor move to the right as the blanks it skips,
// every run of blanks as one.
std::string ShownText(const std::string& Raw)
{
    std::string Text;
    for (size_t At = 0; At < Raw.size();) {
        char Each = Raw[At];
        if (Each == '\x1b' && At + 1 < Raw.size() && Raw[At + 1] == '[') {
            size_t End = At + 2;
            while (End < Raw.size() && (Raw[End] < 0x40 || Raw[End] > 0x7E))
                ++End;
            if (End < Raw.size() && Raw[End] == 'C')
                Text += ' ';
            At = End + 1;
            continue;
        }
        if (Each == '\x1b' && At + 1 < Raw.size() && Raw[At + 1] == ']') {
            size_t End = Raw.find('\x07', At);
            At = End == std::string::npos ? Raw.size() : End + 1;
            continue;
        }
        if (Each == '\r' || Each == '\n' || Each == ' ') {
            char Kind = Each == ' ' ? ' ' : '\n';
            if (Text.empty() || (Text.back() != Kind && Text.back() != '\n'))
                Text += Kind;
            else if (Kind == '\n')
                Text.back() = '\n';
        } else {
            Text += Each;
        }
        ++At;
    }
    return Text;
}

// One pseudo console with in_console running in it: what is typed goes to
// its input, what it shows is collected by a thread of its own.
class PseudoConsole {
public:
    PseudoConsole(const std::vector<std::wstring>& HelperArguments, const Folder& WorkIn)
    {
        HANDLE InputRead = nullptr, OutputWrite = nullptr;
        CreatePipe(&InputRead, &InputWrite, nullptr, 0);
        CreatePipe(&OutputRead, &OutputWrite, nullptr, 0);
        IsMade = CreatePseudoConsole(COORD{200, 100}, InputRead, OutputWrite, 0, &Console) == S_OK;
        CloseHandle(InputRead);
        CloseHandle(OutputWrite);
        Reader = std::thread([this] { collect(); });
        if (!IsMade)
            return;
        SIZE_T Size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &Size);
        Attributes.resize(Size);
        auto* List = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(Attributes.data());
        InitializeProcThreadAttributeList(List, 1, 0, &Size);
        UpdateProcThreadAttribute(List, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, Console, sizeof Console, nullptr,
                                  nullptr);
        STARTUPINFOEXW Startup{};
        Startup.StartupInfo.cb = sizeof Startup;
        // No standard handles of this process: the helper opens the console's.
        Startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        Startup.lpAttributeList = List;
        std::vector<std::wstring> Words = {Helper};
        Words.insert(Words.end(), HelperArguments.begin(), HelperArguments.end());
        std::wstring Line = JoinedCommandLine(Words);
        IsStarted = CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT,
                                   nullptr, WorkIn.path().c_str(), &Startup.StartupInfo, &Process) != 0;
    }
    ~PseudoConsole()
    {
        if (IsStarted && WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(Process.hProcess, 99);
        if (IsMade)
            ClosePseudoConsole(Console);
        CloseHandle(InputWrite);
        Reader.join();
        CloseHandle(OutputRead);
        if (IsStarted) {
            CloseHandle(Process.hThread);
            CloseHandle(Process.hProcess);
        }
    }
    bool isStarted() const { return IsStarted; }
    void type(const std::string& Utf8)
    {
        DWORD Put = 0;
        WriteFile(InputWrite, Utf8.data(), static_cast<DWORD>(Utf8.size()), &Put, nullptr);
    }
    // Whether the console shows Text (blanks as one) within Seconds.
    bool shows(const std::string& Text, int Seconds = 30)
    {
        auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
        while (shown().find(Text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    std::string shown()
    {
        std::lock_guard<std::mutex> Hold(Lock);
        return ShownText(Raw);
    }
    // The helper's status (the tool's) once it ended within Seconds; -1
    // while it still runs.
    int status(int Seconds)
    {
        if (WaitForSingleObject(Process.hProcess, static_cast<DWORD>(Seconds) * 1000) != WAIT_OBJECT_0)
            return -1;
        DWORD Status = 0;
        GetExitCodeProcess(Process.hProcess, &Status);
        return static_cast<int>(Status);
    }
    // Whether the helper still runs Milliseconds from now.
    bool waits(DWORD Milliseconds) { return WaitForSingleObject(Process.hProcess, Milliseconds) == WAIT_TIMEOUT; }

private:
    void collect()
    {
        char Chunk[4096];
        DWORD Got = 0;
        while (ReadFile(OutputRead, Chunk, sizeof Chunk, &Got, nullptr) && Got > 0) {
            std::lock_guard<std::mutex> Hold(Lock);
            Raw.append(Chunk, Got);
        }
    }

    HPCON Console{};
    bool IsMade = false;
    bool IsStarted = false;
    HANDLE InputWrite = nullptr, OutputRead = nullptr;
    std::vector<unsigned char> Attributes;
    PROCESS_INFORMATION Process{};
    std::thread Reader;
    std::mutex Lock;
    std::string Raw;
};

// ---- Names and the pause lines ------------------------------------------------

using PatchFixture::AcceptedFor;
using PatchFixture::Banner;
using PatchFixture::Head;
using PatchFixture::NewBytes;
using PatchFixture::OldBytes;

const std::string PolishName = "zażółć gęślą.bin";
// The same name in code page 852, as the Polish console hands it over.
const std::string PolishNameIn852 = "za\xBE\xA2\x88\x86 g\xA9\x98l\xA5.bin";
const std::string CyrillicName = "прошивка.bin";

const std::string DialoguePause = "Nacisnij Enter, aby zamknac okno.";
const std::string CommandsPause = "Press Enter to close this window.";

// ---- The tests -----------------------------------------------------------------

// Typed at a console in code page 852, the name's bytes are 852's: the image
// of that name is opened and patched, and the listing repeats the bytes as
// typed. Output redirected: no pause, every byte as in any other run.
TEST(Win32Console, TheDialogueOpensTheNameTypedAtAPolishConsole)
{
    Folder Work;
    Work.write(PolishName, Head + OldBytes);
    PseudoConsole Console({L"--alone", L"--code-page", L"852", L"--output", Work.file("out.txt"), L"--", Tool},
                          Work);
    ASSERT_TRUE(Console.isStarted());
    Console.type("125000000\r" + PolishName + "\r");
    EXPECT_EQ(Console.status(30), 0) << Console.shown();
    EXPECT_EQ(Work.read("out.txt"), Banner + AcceptedFor(PolishNameIn852));
    EXPECT_EQ(Work.read(PolishName), Head + NewBytes);
}

struct OwnConsoleCase {
    const char* name;
    bool isCommands; // the image dropped on the tool, else the dialogue
    std::string typed;
    std::string pause;
    std::string shownFirst; // shown before the pause line
};

void PrintTo(const OwnConsoleCase& Case, std::ostream* Out) { *Out << Case.name; }

class OwnConsole : public testing::TestWithParam<OwnConsoleCase> {};

// Alone in its console, with every handle at it: the line, then the wait
// until Enter, then the run's own status.
TEST_P(OwnConsole, ShowsOneLineAndWaitsForEnter)
{
    const OwnConsoleCase& Case = GetParam();
    Folder Work;
    Work.write(CyrillicName, Head + NewBytes);
    std::vector<std::wstring> Arguments = {L"--alone", L"--", Tool};
    if (Case.isCommands)
        Arguments.push_back(Work.file(CyrillicName)); // the full path, as Explorer passes it
    PseudoConsole Console(Arguments, Work);
    ASSERT_TRUE(Console.isStarted());
    Console.type(Case.typed);
    ASSERT_TRUE(Console.shows(Case.pause)) << Console.shown();
    EXPECT_NE(Console.shown().find(Case.shownFirst), std::string::npos) << Console.shown();
    EXPECT_TRUE(Console.waits(500)) << "ended without waiting for Enter";
    Console.type("\r");
    EXPECT_EQ(Console.status(30), 0);
    EXPECT_EQ(Work.read(CyrillicName), Head + NewBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OwnConsole,
    testing::Values(OwnConsoleCase{"Dialogue", false, "125000000\r\r", DialoguePause, "Podaj nazwe pliku binarnego"},
                    // The name at the console as its characters, through the
                    // wide console call, whatever the console's code page.
                    OwnConsoleCase{"DroppedImage", true, "", CommandsPause, "\\" + CyrillicName + "\n"}),
    [](const testing::TestParamInfo<OwnConsoleCase>& Info) { return std::string(Info.param.name); });

// In a console shared with the helper (a shell's), or alone but with standard
// output redirected, the run ends by itself: no line, no wait.
TEST(Win32Console, ASharedConsoleOrARedirectedOutputEndsWithoutWaiting)
{
    Folder Work;
    Work.write(CyrillicName, Head + NewBytes);
    {
        PseudoConsole Shared({L"--", Tool}, Work);
        ASSERT_TRUE(Shared.isStarted());
        Shared.type("125000000\r\r");
        EXPECT_EQ(Shared.status(30), 0) << Shared.shown();
        EXPECT_NE(Shared.shown().find("Podaj nazwe pliku binarnego"), std::string::npos) << Shared.shown();
        EXPECT_EQ(Shared.shown().find(DialoguePause), std::string::npos);
    }
    {
        PseudoConsole Shared({L"--", Tool, L"inspect", Utf16(CyrillicName)}, Work);
        ASSERT_TRUE(Shared.isStarted());
        EXPECT_EQ(Shared.status(30), 0) << Shared.shown();
        EXPECT_NE(Shared.shown().find("Image: " + CyrillicName), std::string::npos) << Shared.shown();
        EXPECT_EQ(Shared.shown().find(CommandsPause), std::string::npos);
    }
    {
        PseudoConsole Redirected({L"--alone", L"--output", Work.file("out.txt"), L"--", Tool}, Work);
        ASSERT_TRUE(Redirected.isStarted());
        Redirected.type("125000000\r\r");
        EXPECT_EQ(Redirected.status(30), 0) << Redirected.shown();
        EXPECT_EQ(Work.read("out.txt"), Banner);
    }
    {
        PseudoConsole Redirected({L"--alone", L"--output", Work.file("out.txt"), L"--", Tool, Work.file(CyrillicName)},
                                 Work);
        ASSERT_TRUE(Redirected.isStarted());
        EXPECT_EQ(Redirected.status(30), 0) << Redirected.shown();
        std::string Output = Work.read("out.txt");
        EXPECT_NE(Output.find("\nImage:        " + Utf8(Work.file(CyrillicName)) + "\n"), std::string::npos) << Output;
        EXPECT_EQ(Redirected.shown().find(CommandsPause), std::string::npos);
    }
}

// A command's messages in Polish, at a console of code page 852 shared with
// the helper: its letters shown as the characters they are, through the wide
// console call, whatever the console's code page.
TEST(Win32Console, APolishMessageShowsItsLettersAtTheConsole)
{
    Folder Work;
    // The locale the tool reads, in the environment it inherits.
    wchar_t Before[256] = L"";
    const bool WasSet = GetEnvironmentVariableW(L"LC_ALL", Before, 256) > 0;
    SetEnvironmentVariableW(L"LC_ALL", L"pl_PL.UTF-8");
    {
        PseudoConsole Shared({L"--code-page", L"852", L"--", Tool, L"patch", L"brak.bin", L"--crystal", L"1e8"}, Work);
        ASSERT_TRUE(Shared.isStarted());
        EXPECT_EQ(Shared.status(30), 2) << Shared.shown();
        EXPECT_NE(Shared.shown().find("nie można otworzyć 'brak.bin' do zapisu (nie ma takiego pliku, kod 2)"),
                  std::string::npos)
            << Shared.shown();
    }
    SetEnvironmentVariableW(L"LC_ALL", WasSet ? Before : nullptr);
}

} // namespace
