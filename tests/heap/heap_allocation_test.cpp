// A run allocates nothing on the heap: the real dialogue and the commands'
// copies over the real POSIX platform in a forked child, standard input and
// output redirected to files, with every malloc and operator new counted from
// the entry of the run to its exit. The counter is armed after the child has
// set up its files and environment, so that everything it counts is the
// tool's own doing; the exit hands the counts to the parent with one write,
// before the process ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/commands.h"
#include "heap/counting_allocator.h"
#include "dialogue/dialogue.h"
#include "support/binary_harness.h"
#include "support/scripted_platform.h"

namespace {

int ReportPipe = -1;

[[noreturn]] void ExitReportingCounts(uint8_t Status)
{
    AllocationCounts Counted = CountedAllocations();
    DisarmAllocationCounter();
    [[maybe_unused]] ssize_t Put = ::write(ReportPipe, &Counted, sizeof Counted);
    HostOs.exit(Status);
    _exit(Status); // the host's exit does not return
}

struct ChildRun {
    int status = -1;
    bool isReported = false;
    AllocationCounts counts{};
};

// Runs Body in a forked child in Dir, standard input from the file "answers",
// standard output to the file "out", "87" set to Mode (or not set when
// empty). Body ends through Os.exit, which reports the counts.
ChildRun RunCounted(const TempDir& Dir, const std::string& Mode, const std::function<void()>& Body)
{
    ChildRun Run;
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return Run;
    pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        ReportPipe = Pipe[1];
        int In = open(Dir.file("answers").c_str(), O_RDONLY);
        int Out = open(Dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (In < 0 || Out < 0 || dup2(In, 0) < 0 || dup2(Out, 1) < 0 || chdir(Dir.path().c_str()) != 0)
            _exit(120);
        unsetenv("87");
        if (!Mode.empty())
            setenv("87", Mode.c_str(), 1);
        Os.exit = ExitReportingCounts;
        ArmAllocationCounter();
        Body();
        _exit(121);
    }
    close(Pipe[1]);
    ssize_t Got = read(Pipe[0], &Run.counts, sizeof Run.counts);
    close(Pipe[0]);
    Run.isReported = Got == static_cast<ssize_t>(sizeof Run.counts);
    int WaitStatus = 0;
    waitpid(Child, &WaitStatus, 0);
    Run.status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1;
    return Run;
}

const std::string Firmware("\x02\x00\x30\xff\x0d\x0a\x1a\x00\x75\x81\x5f\x12\x00\x40\xe4\xf5", 16);
// The block for a 50 MHz crystal, and the one for 125 MHz.
const std::string OldBlock("\x00\xff\x33\x33\x33\x33\x05\x1e\xb8\x52\x00\x83\x12\x6f\x00\x0d\x1b\x71"
                           "\x00\x01\x4f\x8b\x00\x00\x21\x8e\x00\x00\x03\x5b\x00\x00\x00\x56\xff\x00",
                           36);
const std::string NewBlock("\x00\xff\x14\x7a\xe1\x48\x02\x0c\x49\xba\x00\x34\x6d\xc6\x00\x05\x3e\x2d"
                           "\x00\x00\x86\x38\x00\x00\x0d\x6c\x00\x00\x01\x58\x00\x00\x00\x22\xff\x00",
                           36);

TEST(HeapAllocation, WholeRunsAllocateNothing)
{
    if (!IsCountingAllocations)
        GTEST_SKIP() << "allocations are counted with the GNU C library only";
    struct Case {
        const char* name;
        const char* answers;
        std::string image;
        const char* mode; // "87", empty when not set
        int status;
        std::string imageAfter;
        const char* outputEnd;
    };
    const std::string Refused = Firmware + std::string(1, '\x01') + OldBlock.substr(1);
    const Case Cases[] = {
        // A typical accepted patch, in both arithmetic modes.
        {"accepted", "125000000\r\nfw.bin\r\n", Firmware + OldBlock, "", 0, Firmware + NewBlock, "# 2ZFR\r\n"},
        {"accepted, 87=N", "125000000\r\nfw.bin\r\n", Firmware + OldBlock, "N", 0, Firmware + NewBlock, "# 2ZFR\r\n"},
        // The other ends of a run: an older layout refused, no name, a
        // missing image reported, an arithmetic failure, a malformed number.
        {"refused", "125000000\r\nfw.bin\r\n", Refused, "", 0, Refused, "# 2ZFR\r\n"},
        {"empty name", "125000000\r\n\r\n", Firmware + OldBlock, "", 0, Firmware + OldBlock, "GENZFR.BIN "},
        {"missing image", "125000000\r\nnone.bin\r\n", Firmware + OldBlock, "", 2, Firmware + OldBlock, ".\r\n"},
        {"zero crystal", "0\r\nfw.bin\r\n", Firmware + OldBlock, "", 200, Firmware + OldBlock, ".\r\n"},
        {"zero crystal, 87=N", "0\r\nfw.bin\r\n", Firmware + OldBlock, "N", 200, Firmware + OldBlock, ".\r\n"},
        {"not a number", "12,5\r\nfw.bin\r\n", Firmware + OldBlock, "", 106, Firmware + OldBlock, ".\r\n"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.name);
        TempDir Dir;
        Dir.write("answers", Each.answers);
        Dir.write("fw.bin", Each.image);
        ChildRun Run = RunCounted(Dir, Each.mode, [] { RunDialogue(); });
        EXPECT_EQ(Run.status, Each.status);
        ASSERT_TRUE(Run.isReported) << "the run did not end through Os.exit";
        EXPECT_EQ(Run.counts.mallocCount, 0u);
        EXPECT_EQ(Run.counts.newCount, 0u);
        EXPECT_EQ(Dir.read("fw.bin"), Each.imageAfter);
        std::string Output = Dir.read("out");
        std::string End = Each.outputEnd;
        ASSERT_GE(Output.size(), End.size());
        EXPECT_EQ(Output.substr(Output.size() - End.size()), End);
    }
}

// The commands' copies, from the exclusive create to the folder's flush:
// a patch into a new copy, over an existing one, and one with a backup.
TEST(HeapAllocation, PatchesIntoACopyAndWithABackupAllocateNothing)
{
    if (!IsCountingAllocations)
        GTEST_SKIP() << "allocations are counted with the GNU C library only";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* made;
        std::string madeBytes;
    };
    const Case Cases[] = {
        {"--output", {"quarzset", "patch", "fw.bin", "--crystal", "125000000", "--output", "copy.bin"}, "copy.bin",
         Firmware + NewBlock},
        {"--output over a file",
         {"quarzset", "patch", "fw.bin", "--crystal", "125000000", "--output", "answers", "--replace"}, "answers",
         Firmware + NewBlock},
        {"--backup", {"quarzset", "patch", "fw.bin", "--crystal", "125000000", "--backup"}, "fw.bin~",
         Firmware + OldBlock},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.name);
        TempDir Dir;
        Dir.write("answers", "");
        Dir.write("fw.bin", Firmware + OldBlock);
        // The argument vector is made before the counter is armed.
        std::vector<std::string> Words = Each.arguments;
        std::vector<char*> Arguments;
        for (std::string& Word : Words)
            Arguments.push_back(Word.data());
        Arguments.push_back(nullptr);
        char** Vector = Arguments.data();
        const int Count = static_cast<int>(Words.size());
        ChildRun Run = RunCounted(Dir, "", [Vector, Count] { RunCommands(Count, Vector); });
        EXPECT_EQ(Run.status, 0);
        ASSERT_TRUE(Run.isReported) << "the run did not end through Os.exit";
        EXPECT_EQ(Run.counts.mallocCount, 0u);
        EXPECT_EQ(Run.counts.newCount, 0u);
        EXPECT_EQ(Dir.read(Each.made), Each.madeBytes);
    }
}

// Where the allocations go, so that the compiler cannot drop a pair of an
// allocation and its release.
void* volatile Kept;

// The counter sees what the tool could do: the C forms, operator new, and the
// C library's and the C++ library's own allocations behind other calls.
TEST(HeapAllocation, CounterSeesEveryWayToTheHeap)
{
    if (!IsCountingAllocations)
        GTEST_SKIP() << "allocations are counted with the GNU C library only";
    struct Case {
        const char* name;
        std::function<void()> allocate;
        bool isMalloc; // counted as malloc, otherwise as operator new
    };
    const Case Cases[] = {
        {"malloc", [] { Kept = std::malloc(16); }, true},
        {"calloc", [] { Kept = std::calloc(4, 4); }, true},
        {"realloc", [] { Kept = std::realloc(nullptr, 16); }, true},
        {"aligned_alloc", [] { Kept = std::aligned_alloc(64, 64); }, true},
        {"strdup", [] { Kept = strdup("image"); }, true},
        {"fopen", [] { Kept = std::fopen("answers", "r"); }, true},
        {"new", [] { Kept = new int(7); }, false},
        {"new[]", [] { Kept = new char[32]; }, false},
        {"std::string", [] { Kept = new (std::nothrow) std::string(100, 'x'); }, false},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.name);
        TempDir Dir;
        Dir.write("answers", "1\r\n");
        ChildRun Run = RunCounted(Dir, "", [&] {
            Each.allocate();
            Os.exit(0);
        });
        EXPECT_EQ(Run.status, 0);
        ASSERT_TRUE(Run.isReported);
        EXPECT_GE(Each.isMalloc ? Run.counts.mallocCount : Run.counts.newCount, 1u);
    }
}

} // namespace
