// The POSIX platform with its system calls failing one at a time, below the
// seam: the table of raw calls (posix_raw.h) counts every call of a run, and
// the Nth fails with a host error. So each host error reaches the platform's
// loops and its one table of host errors, as the real condition would: an
// interrupted call is repeated and changes nothing, a descriptor that cannot
// be moved above the standard ones is kept, a missing file is told from a
// missing directory, a terminal's line ends are translated, and every other
// failure of the commands ends with the host's reason and the truth about
// the image. Each run is a forked child on a real file of a fresh directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/commands.h"
#include "dialogue/dialogue.h"
#include "runtime/platform/posix_raw.h"
#include "support/binary_harness.h"
#include "support/command_words.h"
#include "support/patch_fixture.h"

namespace {


enum class Call {
    Open,
    Read,
    Write,
    Lseek,
    Close,
    Flock,
    Fdatasync,
    Fstat,
    Stat,
    Duplicate,
    Flags,
    SetFlags,
    Limit,
    Truncate,
    Link,
};

const char* CallName(Call Kind)
{
    static const char* const Names[] = {"open",  "read", "write",     "lseek", "close",    "flock", "fdatasync", "fstat",
                                        "stat",  "duplicate", "flags", "setflags", "limit", "truncate", "link"};
    return Names[static_cast<int>(Kind)];
}

// Shared with the forked child: the countdown and what it hit.
struct Countdown {
    int calls;
    int faultAt; // 0: none
    int error;
    Call faulted;
    int faultedFd;
    bool terminalInput; // isatty(0) answers 1
    bool isWithoutUnnamedFiles; // an open with O_TMPFILE fails as on a file system without them
};
Countdown* Shared = nullptr;
const PosixRawCalls Real = PosixRaw;

bool Fails(Call Kind, int Fd = -1)
{
    if (++Shared->calls != Shared->faultAt)
        return false;
    Shared->faulted = Kind;
    Shared->faultedFd = Fd;
    errno = Shared->error;
    return true;
}

const PosixRawCalls Faulting = {
    .open = [](const char* Name, int Flags) { return Fails(Call::Open) ? -1 : Real.open(Name, Flags); },
    .read = [](int Fd, void* Buffer, size_t Count) -> ssize_t {
        if (Fails(Call::Read, Fd))
            return -1;
        if (Fd != 0 || !Shared->terminalInput)
            return Real.read(Fd, Buffer, Count);
        // A terminal hands over one typed line a read.
        auto* Bytes = static_cast<char*>(Buffer);
        size_t Got = 0;
        while (Got < Count && Real.read(Fd, Bytes + Got, 1) == 1)
            if (Bytes[Got++] == '\n')
                break;
        return static_cast<ssize_t>(Got);
    },
    .write = [](int Fd, const void* Buffer, size_t Count) -> ssize_t {
        return Fails(Call::Write, Fd) ? -1 : Real.write(Fd, Buffer, Count);
    },
    .lseek = [](int Fd, off_t Offset, int Whence) -> off_t {
        return Fails(Call::Lseek, Fd) ? -1 : Real.lseek(Fd, Offset, Whence);
    },
    .close = [](int Fd) { return Fails(Call::Close, Fd) ? -1 : Real.close(Fd); },
    .flock = [](int Fd, int Operation) { return Fails(Call::Flock, Fd) ? -1 : Real.flock(Fd, Operation); },
    .fdatasync = [](int Fd) { return Fails(Call::Fdatasync, Fd) ? -1 : Real.fdatasync(Fd); },
    .fstat = [](int Fd, struct stat* Info) { return Fails(Call::Fstat, Fd) ? -1 : Real.fstat(Fd, Info); },
    .stat = [](const char* Name, struct stat* Info) { return Fails(Call::Stat) ? -1 : Real.stat(Name, Info); },
    .duplicateAbove = [](int Fd, int Lowest) {
        return Fails(Call::Duplicate, Fd) ? -1 : Real.duplicateAbove(Fd, Lowest);
    },
    .statusFlags = [](int Fd) { return Fails(Call::Flags, Fd) ? -1 : Real.statusFlags(Fd); },
    .setStatusFlags = [](int Fd, int Flags) { return Fails(Call::SetFlags, Fd) ? -1 : Real.setStatusFlags(Fd, Flags); },
    .getrlimit = [](int Resource, struct rlimit* Limit) {
        return Fails(Call::Limit) ? -1 : Real.getrlimit(Resource, Limit);
    },
    .isatty = [](int Fd) { return Fd == 0 && Shared->terminalInput ? 1 : Real.isatty(Fd); },
    .create = [](const char* Name, int Flags, mode_t Mode) {
        if (Fails(Call::Open))
            return -1;
        if (Shared->isWithoutUnnamedFiles && (Flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return Real.create(Name, Flags, Mode);
    },
    .fsync = [](int Fd) { return Fails(Call::Fdatasync, Fd) ? -1 : Real.fsync(Fd); },
    .fchmod = [](int Fd, mode_t Mode) { return Fails(Call::Fstat, Fd) ? -1 : Real.fchmod(Fd, Mode); },
    .rename = [](const char* From, const char* To) { return Fails(Call::Open) ? -1 : Real.rename(From, To); },
    .unlink = [](const char* Name) { return Fails(Call::Open) ? -1 : Real.unlink(Name); },
    .lstat = [](const char* Name, struct stat* Info) { return Fails(Call::Stat) ? -1 : Real.lstat(Name, Info); },
    .ftruncate = [](int Fd, off_t Length) { return Fails(Call::Truncate, Fd) ? -1 : Real.ftruncate(Fd, Length); },
    .linkAt = [](const char* From, const char* To, int Flags) {
        return Fails(Call::Link) ? -1 : Real.linkAt(From, To, Flags);
    },
    .renameNoReplace = [](const char* From, const char* To) {
        return Fails(Call::Link) ? -1 : Real.renameNoReplace(From, To);
    },
};

struct Outcome {
    int status = -1;
    std::string output, errors, image;
    Countdown countdown{};
};

std::string ReadAll(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream All;
    All << In.rdbuf();
    return All.str();
}

// Runs Body in a child in Dir (standard input from "in", output to "out" and
// "err"), the image "fw.bin" holding Image, with the Nth raw call failing.
Outcome RunFaulted(const TempDir& Dir, const std::string& Image, const std::string& Input, int FaultAt, int Error,
                   const std::function<void()>& Body, bool TerminalInput = false, bool IsWithoutUnnamedFiles = false)
{
    Dir.write("fw.bin", Image);
    Dir.write("in", Input);
    *Shared = Countdown{0, FaultAt, Error, Call::Open, -1, TerminalInput, IsWithoutUnnamedFiles};
    pid_t Child = fork();
    if (Child == 0) {
        if (chdir(Dir.path().c_str()) != 0)
            _exit(125);
        int In = open("in", O_RDONLY), Out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0666),
            Err = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(In, 0), dup2(Out, 1), dup2(Err, 2);
        for (int Fd = 3; Fd < 64; ++Fd)
            close(Fd);
        PosixRaw = Faulting;
        Body();
        _exit(126);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    Outcome Done;
    Done.status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -WTERMSIG(Status);
    Done.output = ReadAll(Dir.file("out"));
    Done.errors = ReadAll(Dir.file("err"));
    Done.image = Dir.read("fw.bin");
    Done.countdown = *Shared;
    return Done;
}

void Commands(std::vector<std::string> Words) { RunCommandWords(std::move(Words)); }

class PosixRawCallsTest : public testing::Test {
protected:
    void SetUp() override
    {
        void* Page = mmap(nullptr, sizeof(Countdown), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(Page, MAP_FAILED);
        Shared = static_cast<Countdown*>(Page);
    }
    void TearDown() override { munmap(Shared, sizeof(Countdown)); }
};

// The calls a loop repeats when a signal interrupts them.
bool IsRepeated(Call Kind)
{
    return Kind == Call::Open || Kind == Call::Read || Kind == Call::Write || Kind == Call::Flock ||
           Kind == Call::Fdatasync || Kind == Call::Close;
}

const std::string& Image = PatchFixture::OldImage;
const std::string& Patched = PatchFixture::NewImage;
const std::string Answers = PatchFixture::Answers;

// Every call of the run interrupted once, or (where the platform moves a
// descriptor above the standard ones) refused: the same run as without.
TEST_F(PosixRawCallsTest, AnInterruptedCallOrAnUnmovableDescriptorChangesNothing)
{
    struct Scenario {
        const char* name;
        std::function<void()> body;
    };
    const Scenario Scenarios[] = {
        {"the dialogue", [] { RunDialogue(); }},
        {"patch", [] { Commands({"patch", "fw.bin", "--crystal", "125000000"}); }},
        {"inspect", [] { Commands({"inspect", "fw.bin", "--json"}); }},
    };
    for (const Scenario& Each : Scenarios) {
        SCOPED_TRACE(Each.name);
        TempDir Dir;
        const Outcome Clean = RunFaulted(Dir, Image, Answers, 0, 0, Each.body);
        ASSERT_EQ(Clean.status, 0) << Clean.errors;
        ASSERT_GT(Clean.countdown.calls, 5);
        int Interrupted = 0, Kept = 0;
        for (int At = 1; At <= Clean.countdown.calls; ++At)
            for (int Error : {EINTR, EMFILE, EINVAL}) {
                const Outcome Run = RunFaulted(Dir, Image, Answers, At, Error, Each.body);
                const Call Hit = Run.countdown.faulted;
                if (!(Error == EINTR ? IsRepeated(Hit) : Hit == Call::Duplicate))
                    continue;
                SCOPED_TRACE(std::string(CallName(Hit)) + " call " + std::to_string(At) + " errno " +
                             std::to_string(Error));
                EXPECT_EQ(Run.status, Clean.status);
                EXPECT_EQ(Run.output, Clean.output);
                EXPECT_EQ(Run.errors, Clean.errors);
                EXPECT_EQ(Run.image, Clean.image);
                ++(Error == EINTR ? Interrupted : Kept);
            }
        EXPECT_GT(Interrupted, 5);
        EXPECT_GT(Kept, 0); // the image's descriptor 3 could not be moved to 5
    }
}

// The reason the message must give for a host error, by the kind of call.
std::string ReasonFor(int Error, Call Kind)
{
    const bool IsWrite = Kind == Call::Write || Kind == Call::Fdatasync;
    switch (Error) {
    case EIO: return IsWrite ? "(write fault, code 160)" : Kind == Call::Read ? "(read fault, code 161)"
                                                                              : "(input/output error, code 162)";
    case ENOSPC: return IsWrite ? "(disk full, code 101)" : "(no space left on the device, code 99)";
    case EFBIG: return IsWrite ? "(the file-size limit, code 101)" : "(file too large, code 98)";
    case EACCES: return "(access denied, code 5)";
    case ENOENT: return "(no such file, code 2)";
    case ENAMETOOLONG: return "(name too long, code 3)";
    case ELOOP: return "(too many levels of symbolic links, code 3)";
    case EBADF: return "(invalid handle, code 6)";
    case EROFS: return "(read-only file system, code 150)";
    // Errors without a code of their own: the tool's words, never the host's capitals.
    case EBUSY: return "(busy: in use by the system or another program, code 99)";
    case ENOTEMPTY: return "(the directory is not empty, code 99)";
    case EHWPOISON: return "(system error " + std::to_string(EHWPOISON) + ", code 99)";
    default: return "?";
    }
}

// A failed run's one line: the host's reason, and after the open what
// became of the image, which must be so.
void ExpectTheReasonAndTheImagesFate(const Outcome& Run, int Error, Call Hit)
{
    EXPECT_EQ(Run.errors.rfind("quarzset: ", 0), 0u) << Run.errors;
    EXPECT_EQ(Run.errors.find('\n'), Run.errors.size() - 1) << Run.errors;
    EXPECT_NE(Run.errors.find(ReasonFor(Error, Hit)), std::string::npos) << Run.errors;
    // Every failure after the open tells what became of the image.
    if (Run.errors.find("the image was written") != std::string::npos)
        EXPECT_EQ(Run.image, Patched);
    else if (Run.errors.find("the image is unchanged") != std::string::npos)
        EXPECT_EQ(Run.image, Image);
    else
        EXPECT_NE(Run.errors.find("cannot open"), std::string::npos) << Run.errors;
}

// Every call of a patch and of a dry run failing with each host error: the
// status is 0, 1 or 2; the image is the old or the new one, whole, and the
// message says which with the host's reason; standard output holds the
// results only at status 0.
TEST_F(PosixRawCallsTest, EveryFailingCallOfTheCommandsGivesTheHostsReasonAndTheTruthAboutTheImage)
{
    for (const std::vector<std::string>& Words :
         {std::vector<std::string>{"patch", "fw.bin", "--crystal", "125000000"},
          std::vector<std::string>{"patch", "fw.bin", "--crystal", "125000000", "--dry-run"},
          std::vector<std::string>{"inspect", "fw.bin"}}) {
        SCOPED_TRACE(Words[0] + (Words.size() > 4 ? " --dry-run" : ""));
        auto Body = [&Words] { Commands(Words); };
        TempDir Dir;
        const Outcome Clean = RunFaulted(Dir, Image, "", 0, 0, Body);
        ASSERT_EQ(Clean.status, 0) << Clean.errors;
        const bool Writes = Clean.image == Patched;
        int Failed = 0;
        for (int At = 1; At <= Clean.countdown.calls; ++At)
            for (int Error : {EIO, ENOSPC, EFBIG, EACCES, ENOENT, ENAMETOOLONG, ELOOP, EBADF, EROFS, EBUSY, ENOTEMPTY,
                              EHWPOISON}) {
                const Outcome Run = RunFaulted(Dir, Image, "", At, Error, Body);
                const Call Hit = Run.countdown.faulted;
                SCOPED_TRACE(std::string(CallName(Hit)) + " call " + std::to_string(At) + " errno " +
                             std::to_string(Error));
                ASSERT_GE(Run.status, 0) << "killed by a signal";
                EXPECT_LE(Run.status, 2);
                EXPECT_TRUE(Run.image == Image || (Writes && Run.image == Patched));
                if (Run.status == 0) {
                    EXPECT_EQ(Run.output, Clean.output);
                    EXPECT_EQ(Run.image, Clean.image);
                    continue;
                }
                if (Hit == Call::Write && Run.countdown.faultedFd == 2)
                    continue; // the message itself was lost
                ++Failed;
                ExpectTheReasonAndTheImagesFate(Run, Error, Hit);
            }
        EXPECT_GT(Failed, 50);
    }
}

// Every call of a patch into a copy and of a patch with a backup failing
// with each host error: the image is the old one or the new one, the copy and
// the backup each absent (FILE as it was) or whole, no temporary file is left
// in the folder, and the message tells what became of the image.
TEST_F(PosixRawCallsTest, EveryFailingCallOfACopyLeavesNoPartialFileBehind)
{
    const std::string OldCopy = "the copy that was there before";
    struct Scenario {
        const char* name;
        std::vector<std::string> words;
        std::string made;    // the file the run makes
        std::string whole;   // what it holds when it is made
        std::string before;  // what it holds when the run did not get that far
        bool isWithoutUnnamedFiles; // the copy made under its temporary name
    };
    const std::vector<std::string> Output = {"patch", "fw.bin", "--crystal", "125000000", "--output", "copy.bin"};
    const std::vector<std::string> Replace = {"patch",    "fw.bin",   "--crystal", "125000000",
                                              "--output", "copy.bin", "--replace"};
    const std::vector<std::string> Backup = {"patch", "fw.bin", "--crystal", "125000000", "--backup"};
    const Scenario Scenarios[] = {
        {"--output", Output, "copy.bin", Patched, "", false},
        {"--output --replace", Replace, "copy.bin", Patched, OldCopy, false},
        {"--backup", Backup, "fw.bin~", Image, "", false},
        {"--output without unnamed files", Output, "copy.bin", Patched, "", true},
        {"--output --replace without unnamed files", Replace, "copy.bin", Patched, OldCopy, true},
        {"--backup without unnamed files", Backup, "fw.bin~", Image, "", true},
    };
    for (const Scenario& Each : Scenarios) {
        SCOPED_TRACE(Each.name);
        auto Body = [&Each] { Commands(Each.words); };
        auto Prepare = [&Each](const TempDir& Dir) {
            if (!Each.before.empty())
                Dir.write(Each.made, Each.before);
        };
        TempDir CleanDir;
        Prepare(CleanDir);
        const Outcome Clean = RunFaulted(CleanDir, Image, "", 0, 0, Body, false, Each.isWithoutUnnamedFiles);
        ASSERT_EQ(Clean.status, 0) << Clean.errors;
        ASSERT_EQ(CleanDir.read(Each.made), Each.whole);
        int Failed = 0;
        for (int At = 1; At <= Clean.countdown.calls; ++At)
            for (int Error : {EIO, ENOSPC, EFBIG, EACCES, ENOENT, EROFS}) {
                TempDir Dir;
                Prepare(Dir);
                const Outcome Run = RunFaulted(Dir, Image, "", At, Error, Body, false, Each.isWithoutUnnamedFiles);
                const Call Hit = Run.countdown.faulted;
                SCOPED_TRACE(std::string(CallName(Hit)) + " call " + std::to_string(At) + " errno " +
                             std::to_string(Error));
                ASSERT_GE(Run.status, 0) << "killed by a signal";
                std::vector<std::string> Names;
                for (const auto& Entry : std::filesystem::directory_iterator(Dir.path()))
                    Names.push_back(Entry.path().filename().string());
                std::sort(Names.begin(), Names.end());
                const bool IsMade = std::find(Names.begin(), Names.end(), Each.made) != Names.end();
                std::vector<std::string> Expected = {"err", "fw.bin", "in", "out"};
                if (IsMade)
                    Expected.push_back(Each.made);
                std::sort(Expected.begin(), Expected.end());
                EXPECT_EQ(Names, Expected);
                if (IsMade) {
                    const std::string Made = Dir.read(Each.made);
                    EXPECT_TRUE(Made == Each.whole || Made == Each.before) << Made;
                }
                // The image is written in place only after its backup is whole.
                EXPECT_TRUE(Run.image == Image || (Each.made == "fw.bin~" && Run.image == Patched));
                if (Run.image == Patched) {
                    EXPECT_EQ(Dir.read(Each.made), Image);
                }
                if (Run.status == 0) {
                    EXPECT_EQ(Run.output, Clean.output);
                    continue;
                }
                if (Hit == Call::Write && Run.countdown.faultedFd == 2)
                    continue; // the message itself was lost
                ++Failed;
                EXPECT_EQ(Run.status, 2);
                ExpectTheReasonAndTheImagesFate(Run, Error, Hit);
                // A copy that has its name is said to have been written, and only then.
                const bool IsNew = IsMade && Dir.read(Each.made) == Each.whole;
                const std::string Said = Each.made == "fw.bin~" ? "; the original is kept as 'fw.bin~'"
                                                                : "; the patched copy was written to 'copy.bin'";
                EXPECT_EQ(Run.errors.find(Said) != std::string::npos, IsNew) << Run.errors;
            }
        EXPECT_GT(Failed, 30);
    }
}

// Without unnamed files a copy is made under its one temporary name, in its
// FILE's folder. Runs killed at random moments (fixed seed, spread over a
// whole run's length), one after the other in the same folder, leave that
// one name at most, never a second; FILE and every backup are whole or as
// they were; and the next run that is not killed takes the name over and
// leaves nothing behind. An 8 MB image, so that kills land in the copy.
TEST_F(PosixRawCallsTest, WithoutUnnamedFilesKillsLeaveAtMostTheOneTemporaryNameWhichTheNextRunTakesOver)
{
    const std::string Big = std::string(8 * 1024 * 1024 - 36, 'c') + PatchFixture::OldBytes;
    const std::string BigPatched = Big.substr(0, Big.size() - 36) + PatchFixture::NewBytes;
    struct Scenario {
        const char* name;
        std::vector<std::string> words;
        std::string temporary;
    };
    const Scenario Scenarios[] = {
        {"--output --replace", {"patch", "fw.bin", "--crystal", "125000000", "--output", "copy.bin", "--replace"},
         ".copy.bin.quarzset.tmp"},
        {"--backup", {"patch", "fw.bin", "--crystal", "125000000", "--backup"}, ".fw.bin~.quarzset.tmp"},
    };
    std::mt19937 Random(31);
    for (const Scenario& Each : Scenarios) {
        SCOPED_TRACE(Each.name);
        TempDir Dir;
        auto Start = [&] {
            Dir.write("fw.bin", Big);
            *Shared = Countdown{0, 0, 0, Call::Open, -1, false, true};
            pid_t Child = fork();
            if (Child == 0) {
                if (chdir(Dir.path().c_str()) != 0)
                    _exit(125);
                int Null = open("/dev/null", O_RDWR);
                dup2(Null, 0), dup2(Null, 1), dup2(Null, 2);
                PosixRaw = Faulting;
                Commands(Each.words);
                _exit(126);
            }
            return Child;
        };
        auto Wait = [](pid_t Child) {
            int Status = 0;
            waitpid(Child, &Status, 0);
            return Status;
        };
        // Every name but the image's is a whole copy or the one temporary name.
        auto ExpectOnlyWholeFiles = [&](bool IsTemporaryAllowed) {
            for (const auto& Entry : std::filesystem::directory_iterator(Dir.path())) {
                const std::string Name = Entry.path().filename().string();
                if (Name == "fw.bin")
                    continue;
                SCOPED_TRACE(Name);
                if (Name == Each.temporary) {
                    EXPECT_TRUE(IsTemporaryAllowed);
                    continue;
                }
                EXPECT_EQ(Dir.read(Name), Name == "copy.bin" ? BigPatched : Big) << "a copy of part of the image";
            }
        };
        const auto Began = std::chrono::steady_clock::now();
        const int Whole = Wait(Start());
        const auto Span = std::chrono::steady_clock::now() - Began;
        ASSERT_TRUE(WIFEXITED(Whole) && WEXITSTATUS(Whole) == 0);
        ExpectOnlyWholeFiles(false);
        const uint32_t SpanUs =
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Span).count()) + 1000;
        int Left = 0;
        constexpr int KillCount = 15;
        for (int Kill = 0; Kill < KillCount; ++Kill) {
            pid_t Child = Start();
            std::this_thread::sleep_for(std::chrono::microseconds(Random() % SpanUs));
            kill(Child, SIGKILL);
            Wait(Child);
            ExpectOnlyWholeFiles(true);
            Left += std::filesystem::exists(Dir.file(Each.temporary));
        }
        std::cout << "[ kills    ] " << Each.name << " without unnamed files: " << KillCount
                  << " kills in one folder, the temporary name left after " << Left << "\n";
        const int Last = Wait(Start());
        EXPECT_TRUE(WIFEXITED(Last) && WEXITSTATUS(Last) == 0);
        ExpectOnlyWholeFiles(false);
        EXPECT_FALSE(std::filesystem::exists(Dir.file(Each.temporary)));
    }
}

// A temporary name that a killed run left read-only (its bits already the
// image's) is removed and made again by a run that could not open it for
// writing; one that another program made a link or a FIFO is refused.
TEST_F(PosixRawCallsTest, WithoutUnnamedFilesALeftOverTemporaryNameIsTakenOver)
{
    struct Case {
        const char* behaviour;
        std::function<void(const TempDir& Dir)> leave;
        int status;
        std::string errors;
    };
    const std::string Temporary = ".copy.bin.quarzset.tmp";
    const Case Cases[] = {
        {"left read-only", [&](const TempDir& Dir) {
             Dir.write(Temporary, "part of an older copy");
             ASSERT_EQ(chmod(Dir.file(Temporary).c_str(), 0444), 0);
         }, 0, ""},
        {"left writable, longer than the copy", [&](const TempDir& Dir) { Dir.write(Temporary, std::string(900, 'x')); },
         0, ""},
        {"a symbolic link", [&](const TempDir& Dir) { ASSERT_EQ(symlink("elsewhere", Dir.file(Temporary).c_str()), 0); },
         2, "quarzset: cannot write 'copy.bin' (too many levels of symbolic links, code 3); the image is unchanged\n"},
        {"a FIFO", [&](const TempDir& Dir) {
             ASSERT_EQ(mkfifo(Dir.file(Temporary).c_str(), 0666), 0);
             ASSERT_EQ(chmod(Dir.file(Temporary).c_str(), 0666), 0);
         }, 2,
         "quarzset: cannot write 'copy.bin' (file exists, code 80); the image is unchanged\n"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.behaviour);
        TempDir Dir;
        ASSERT_EQ(chmod(Dir.path().c_str(), 0777), 0);
        Each.leave(Dir);
        const Outcome Run = RunFaulted(Dir, Image, "", 0, 0, [] {
            // Root opens a read-only file for writing all the same.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(124);
            Commands({"patch", "fw.bin", "--crystal", "125000000", "--output", "copy.bin"});
        }, false, true);
        ASSERT_NE(Run.status, 124) << "cannot run as an unprivileged user";
        EXPECT_EQ(Run.status, Each.status);
        EXPECT_EQ(Run.errors, Each.errors);
        EXPECT_EQ(Run.image, Image);
        if (Each.status == 0) {
            EXPECT_EQ(Dir.read("copy.bin"), Patched);
            EXPECT_FALSE(std::filesystem::exists(Dir.file(Temporary)));
        } else {
            EXPECT_FALSE(std::filesystem::exists(Dir.file("copy.bin")));
            EXPECT_TRUE(std::filesystem::is_symlink(Dir.file(Temporary)) ||
                        std::filesystem::is_fifo(Dir.file(Temporary)));
        }
    }
}

// A missing file and a missing directory on the way to it: the open's ENOENT
// is told apart by a look at the directory.
TEST_F(PosixRawCallsTest, AMissingFileIsToldFromAMissingDirectory)
{
    TempDir Dir;
    ASSERT_EQ(mkdir(Dir.file("sub").c_str(), 0777), 0);
    const Outcome InDirectory = RunFaulted(Dir, Image, "", 0, 0, [] { Commands({"inspect", "sub/none.bin"}); });
    EXPECT_EQ(InDirectory.status, 2);
    EXPECT_EQ(InDirectory.errors, "quarzset: cannot open 'sub/none.bin' (no such file, code 2)\n");
    const Outcome NoDirectory = RunFaulted(Dir, Image, "", 0, 0, [] { Commands({"inspect", "none/fw.bin"}); });
    EXPECT_EQ(NoDirectory.errors, "quarzset: cannot open 'none/fw.bin' (no such directory, code 3)\n");
    // The look at the directory failing: the directory counts as missing.
    const Outcome LookFails = RunFaulted(Dir, Image, "", 0, 0, [] { Commands({"inspect", "sub/none.bin"}); });
    // The last look of the run: the streams were looked at before the open.
    int StatAt = 0;
    for (int At = 1; At <= LookFails.countdown.calls; ++At)
        if (RunFaulted(Dir, Image, "", At, EACCES, [] { Commands({"inspect", "sub/none.bin"}); }).countdown.faulted ==
            Call::Stat)
            StatAt = At;
    ASSERT_NE(StatAt, 0);
    const Outcome Faulted = RunFaulted(Dir, Image, "", StatAt, EACCES, [] { Commands({"inspect", "sub/none.bin"}); });
    EXPECT_EQ(Faulted.errors, "quarzset: cannot open 'sub/none.bin' (no such directory, code 3)\n");
}

// Standard input that is a terminal: a typed line ends in LF and reaches the
// dialogue as CR LF, so the run is the one of the redirected CR LF answers.
TEST_F(PosixRawCallsTest, ATerminalsLineEndsReachTheDialogueAsCarriageReturnLineFeed)
{
    TempDir Dir;
    const Outcome Redirected = RunFaulted(Dir, Image, Answers, 0, 0, [] { RunDialogue(); });
    ASSERT_EQ(Redirected.status, 0);
    const Outcome Typed = RunFaulted(Dir, Image, "125000000\nfw.bin\n", 0, 0, [] { RunDialogue(); }, true);
    EXPECT_EQ(Typed.status, 0);
    EXPECT_EQ(Typed.output, Redirected.output);
    EXPECT_EQ(Typed.image, Patched);
    // Without the translation the bare LF would not end the answer.
    const Outcome Untranslated = RunFaulted(Dir, Image, "125000000\nfw.bin\n", 0, 0, [] { RunDialogue(); });
    EXPECT_NE(Untranslated.output, Redirected.output);
}

} // namespace
