// The patch under the faults a host really has, through the built binary: two
// runs on one image at once, a file-size limit, signals in the middle of the
// 36 writes, a descriptor limit of 3 to 5, names the system cannot be given,
// and a break request ignored from the start. Every run is checked for its
// status, its output and every byte of the image afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "support/binary_harness.h"
#include "support/faulted_process.h"
#include "support/patch_fixture.h"

namespace {

using PatchFixture::Accepted;
using PatchFixture::Answers;
using PatchFixture::Banner;
using PatchFixture::Head;
using PatchFixture::NewBytes;
using PatchFixture::OldBytes;

const std::string& Image = PatchFixture::OldImage;
const std::string& Patched = PatchFixture::NewImage;

void SetLimit(int Resource, rlim_t Value)
{
    rlimit Limit{Value, Value};
    if (setrlimit(Resource, &Limit) != 0)
        _exit(124);
}

SpawnResult RunWith(const TempDir& Dir, const std::string& Input, std::function<void()> InChild,
                    std::function<int(int)> AtImageWrite = {})
{
    SpawnOptions Options;
    Options.workDir = Dir.path();
    Options.input = Input;
    Options.outputFile = Dir.file(".stdout");
    Options.inChild = std::move(InChild);
    Options.atImageWrite = std::move(AtImageWrite);
    Spawned Run(Options);
    return Run.finish();
}

// "Runtime error NNN at " at the end of the output, after Before.
void ExpectReport(const SpawnResult& Run, const std::string& Before, const std::string& Code)
{
    ASSERT_EQ(Run.output.size(), Before.size() + 33) << Run.output;
    EXPECT_EQ(Run.output.substr(0, Before.size()), Before);
    EXPECT_EQ(Run.output.substr(Before.size(), 21), "Runtime error " + Code + " at ");
    EXPECT_EQ(Run.output.substr(Before.size() + 30), ".\r\n");
}

#define SKIP_THROUGH_LAUNCHER()                                                                                        \
    if (RunsThroughLauncher())                                                                                         \
    GTEST_SKIP() << "the condition would act on the launcher"

// --- Two runs at once.

TEST(ImagePatchFaults, TwoRunsOnOneImageTakeTurnsAndEachRewritesTheWholeBlock)
{
    SKIP_THROUGH_LAUNCHER();
    TempDir Dir;
    // The block for 100 MHz, from a run of its own on another image.
    Dir.write("other.bin", Image);
    ASSERT_EQ(RunBinary("100000000\r\nother.bin\r\n", Dir.path()).status, 0);
    const std::string Other = Dir.read("other.bin").substr(Head.size());
    ASSERT_NE(Other, NewBytes);

    // This test holds the image locked, so both runs wait at their lock with
    // everything read before the image already done; then it lets go.
    Dir.write("fw.bin", Image);
    int Held = ::open(Dir.file("fw.bin").c_str(), O_RDWR);
    ASSERT_GE(Held, 0);
    ASSERT_EQ(flock(Held, LOCK_EX), 0);
    SpawnOptions First, Second;
    First.workDir = Second.workDir = Dir.path();
    First.input = Answers;
    Second.input = "100000000\r\nfw.bin\r\n";
    First.outputFile = Dir.file("first.out");
    Second.outputFile = Dir.file("second.out");
    Spawned A(First), B(Second);
    EXPECT_TRUE(Eventually([&] { return WaitsForLock(A.pid()) && WaitsForLock(B.pid()); }));
    EXPECT_EQ(Dir.read("fw.bin"), Image); // nobody wrote while the lock was held
    ::close(Held);
    SpawnResult RanA = A.finish(), RanB = B.finish();
    ASSERT_EQ(RanA.status, 0);
    ASSERT_EQ(RanB.status, 0);

    // One run found the original block, the other the block the first one
    // wrote, whole; the image holds the last one's block, whole.
    const std::string Block = Dir.read("fw.bin").substr(Head.size());
    ASSERT_TRUE(Block == NewBytes || Block == Other);
    const bool AFirst = Block == Other;
    const std::string& Earlier = AFirst ? RanA.output : RanB.output;
    const std::string& Later = AFirst ? RanB.output : RanA.output;
    EXPECT_NE(Earlier.find(PatchFixture::OldListing), std::string::npos);
    EXPECT_EQ(Later.find(PatchFixture::OldListing), std::string::npos);
    if (AFirst)
        EXPECT_NE(Later.find("zapisu: \r\n" + PatchFixture::NewListing + "  na nastepuj"), std::string::npos);
    else
        EXPECT_EQ(Later, Banner + Accepted.substr(0, 38) + Later.substr(Banner.size() + 38));
    EXPECT_EQ(Dir.read("fw.bin").size(), Image.size());
}

// --- A file-size limit.

struct LimitCase {
    const char* behaviour;
    int64_t belowEnd; // the limit: the image's size minus this
    int status;
};

TEST(ImagePatchFaults, FileSizeLimitBelowTheBlocksEndEndsWith101BeforeAnyWrite)
{
    SKIP_THROUGH_LAUNCHER();
    // Larger than the whole output, so that only the image meets the limit.
    const std::string Big = std::string(4000, 'c') + OldBytes;
    const LimitCase Cases[] = {
        {"the limit at the block's start", 36, 101},
        {"the limit in the middle of the block", 18, 101},
        {"the limit one byte before the end", 1, 101},
        {"the limit at the end: every write fits", 0, 0},
    };
    for (const LimitCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        TempDir Dir;
        Dir.write("fw.bin", Big);
        const rlim_t Limit = static_cast<rlim_t>(static_cast<int64_t>(Big.size()) - Case.belowEnd);
        SpawnResult Run = RunWith(Dir, Answers, [Limit] { SetLimit(RLIMIT_FSIZE, Limit); });
        EXPECT_EQ(Run.signal, 0);
        EXPECT_EQ(Run.status, Case.status);
        if (Case.status == 0) {
            EXPECT_EQ(Run.output, Banner + Accepted);
            EXPECT_EQ(Dir.read("fw.bin"), std::string(4000, 'c') + NewBytes);
        } else {
            ExpectReport(Run, Banner, "101");
            EXPECT_EQ(Dir.read("fw.bin"), Big);
        }
    }
}

TEST(ImagePatchFaults, FileSizeLimitOnTheOutputFileIsAWriteErrorNotADeath)
{
    SKIP_THROUGH_LAUNCHER();
    TempDir Dir;
    Dir.write("fw.bin", Image);
    // The first 128 bytes of output meet a limit of 100: 100 are stored, the
    // rest and the report are refused (SIGXFSZ would kill an unprepared run).
    SpawnResult Run = RunWith(Dir, Answers, [] { SetLimit(RLIMIT_FSIZE, 100); });
    EXPECT_EQ(Run.signal, 0);
    EXPECT_EQ(Run.status, 101);
    EXPECT_EQ(Run.output, Banner.substr(0, 100));
    EXPECT_EQ(Dir.read("fw.bin"), Image);
}

TEST(ImagePatchFaults, CommandPatchRefusesAFileSizeLimitBelowTheBlocksEndBeforeWriting)
{
    SKIP_THROUGH_LAUNCHER();
    const std::string Big = std::string(4000, 'c') + OldBytes;
    const LimitCase Cases[] = {
        {"the limit at the block's start", 36, 2},
        {"the limit in the middle of the block", 18, 2},
        {"the limit one byte before the end", 1, 2},
        {"the limit at the end: the write fits", 0, 0},
    };
    for (const LimitCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        TempDir Dir;
        Dir.write("fw.bin", Big);
        const rlim_t Limit = static_cast<rlim_t>(static_cast<int64_t>(Big.size()) - Case.belowEnd);
        SpawnOptions Options;
        Options.workDir = Dir.path();
        Options.outputFile = Dir.file(".stdout");
        Options.arguments = {"patch", "fw.bin", "--crystal", "125000000"};
        Options.inChild = [Limit] { SetLimit(RLIMIT_FSIZE, Limit); };
        Spawned Patch(Options);
        SpawnResult Run = Patch.finish();
        EXPECT_EQ(Run.signal, 0);
        EXPECT_EQ(Run.status, Case.status);
        EXPECT_EQ(Dir.read("fw.bin"), Case.status == 0 ? std::string(4000, 'c') + NewBytes : Big);
    }
}

// --- Signals in the middle of the writes.

struct SignalCase {
    const char* behaviour;
    int signal;
    int atWrite; // the image write at whose start the signal arrives
};

TEST(ImagePatchFaults, SignalsDuringTheWritesWaitUntilTheBlockIsWhole)
{
    SKIP_THROUGH_LAUNCHER();
    const SignalCase Cases[] = {
        {"terminate at the first write", SIGTERM, 1},
        {"terminate at the second write", SIGTERM, 2},
        {"terminate at the last write", SIGTERM, 36},
        {"hang-up at the 18th write", SIGHUP, 18},
        {"quit at the 10th write", SIGQUIT, 10},
        {"break request at the second write", SIGINT, 2},
        {"break request at the last write", SIGINT, 36},
    };
    for (const SignalCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        int Writes = 0;
        SpawnResult Run = RunWith(
            Dir, Answers, [] { SetLimit(RLIMIT_CORE, 0); },
            [&](int Write) {
                Writes = Write;
                return Write == Case.atWrite ? Case.signal : 0;
            });
        // All 36 bytes are written; then the signal acts as it always does.
        EXPECT_EQ(Writes, 36);
        EXPECT_EQ(Dir.read("fw.bin"), Patched);
        if (Case.signal == SIGINT) {
            // Taken at the next request to the console: the hand-over of the
            // buffer that the listing fills, whose bytes are lost with it.
            EXPECT_EQ(Run.status, 255);
            EXPECT_EQ(Run.output, Banner.substr(0, 128));
        } else {
            EXPECT_EQ(Run.signal, Case.signal);
        }
    }
}

// --- Descriptor limits.

struct DescriptorCase {
    const char* behaviour;
    rlim_t limit;
    int status;
};

TEST(ImagePatchFaults, DescriptorLimitsOf4And5KeepTheImageOnTheDescriptorItGot)
{
    SKIP_THROUGH_LAUNCHER();
    const DescriptorCase Cases[] = {
        {"no descriptor left for the image", 3, 4},
        {"only descriptor 3 left", 4, 0},
        {"descriptors 3 and 4 left", 5, 0},
        {"room above the standard handles", 6, 0},
    };
    for (const DescriptorCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        if (Case.limit < 4 && BinaryNeedsLoader())
            continue;
        TempDir Dir;
        Dir.write("fw.bin", Image);
        const rlim_t Limit = Case.limit;
        SpawnResult Run = RunWith(Dir, Answers, [Limit] { SetLimit(RLIMIT_NOFILE, Limit); });
        EXPECT_EQ(Run.status, Case.status);
        if (Case.status == 0) {
            EXPECT_EQ(Run.output, Banner + Accepted);
            EXPECT_EQ(Dir.read("fw.bin"), Patched);
        } else {
            ExpectReport(Run, Banner, "004");
            EXPECT_EQ(Dir.read("fw.bin"), Image);
        }
    }
}

// --- Names the system cannot be given.

struct NameCase {
    const char* behaviour;
    std::string typed;
    bool patches; // the file "fw.bin" or the 255-byte name
};

TEST(ImagePatchFaults, NamesWithANulInsideOrLongerThan255BytesNameNoFile)
{
    const std::string Longest(255, 'n'); // a file name of the largest length
    const NameCase Cases[] = {
        {"a NUL inside", std::string("fw.bin\0.backup", 14), false},
        {"a NUL last", std::string("fw.bin\0", 7), false},
        {"256 bytes whose first 255 name a file", Longest + "n", false},
        {"300 bytes whose first 255 name a file", Longest + std::string(45, 'x'), false},
        {"exactly 255 bytes", Longest, true},
        {"a plain name", "fw.bin", true},
    };
    for (const NameCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        Dir.write(Longest, Image);
        BinaryRun Run = RunBinary("125000000\r\n" + Case.typed + "\r\n", Dir.path());
        const bool Long = Case.typed.size() >= 255;
        if (Case.patches) {
            EXPECT_EQ(Run.status, 0);
            EXPECT_NE(Run.output.find("  Dane: " + Case.typed + " zamieniono z zapisu: \r\n"), std::string::npos);
        } else {
            EXPECT_EQ(Run.status, 2);
            ASSERT_EQ(Run.output.size(), Banner.size() + 33);
            EXPECT_EQ(Run.output.substr(Banner.size(), 18), "Runtime error 002 ");
        }
        EXPECT_EQ(Dir.read(Long ? Longest : "fw.bin"), Case.patches ? Patched : Image);
        EXPECT_EQ(Dir.read(Long ? "fw.bin" : Longest), Image);
    }
}

// --- A break request ignored from the start.

TEST(ImagePatchFaults, BreakRequestIgnoredOnEntryStaysIgnored)
{
    SKIP_THROUGH_LAUNCHER();
    for (bool Ignored : {true, false}) {
        SCOPED_TRACE(Ignored ? "ignored by the parent" : "not ignored");
        TempDir Dir;
        Dir.write("fw.bin", Image);
        SpawnOptions Options;
        Options.workDir = Dir.path();
        Options.inputIsPipe = true;
        Options.outputFile = Dir.file(".stdout");
        if (Ignored)
            Options.inChild = [] { signal(SIGINT, SIG_IGN); };
        Spawned Run(Options);
        // The first 128 bytes are written before the tool waits for the number.
        EXPECT_TRUE(Eventually([&] { return Dir.read(".stdout").size() >= 128; }));
        kill(Run.pid(), SIGINT);
        Run.feed(Answers, true);
        SpawnResult Done = Run.finish();
        if (Ignored) {
            EXPECT_EQ(Done.status, 0);
            EXPECT_EQ(Done.output, Banner + Accepted);
            EXPECT_EQ(Dir.read("fw.bin"), Patched);
        } else {
            // Taken while waiting for the number or, when the answers were
            // there as it arrived, at the next request: never patching.
            EXPECT_EQ(Done.status, 255);
            EXPECT_EQ(Done.output.rfind(Banner.substr(0, 128), 0), 0u);
            EXPECT_EQ(Dir.read("fw.bin"), Image);
        }
    }
}

} // namespace
