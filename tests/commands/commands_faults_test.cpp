// The commands under the faults a host really has, through the built binary:
// a descriptor limit with standard error closed, a program that does not lock
// appending to the image or cutting it while the patch waits between its read
// and its write, a closed pipe and a file-size limit on standard output, a
// FIFO, a terminal, a device and a directory as the image, a dialogue
// rewriting the block while inspect reads it, and names the host refuses.
// Every run is checked for its status, its messages and the image's bytes.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/binary_harness.h"
#include "support/faulted_process.h"
#include "support/hex_text.h"
#include "support/patch_fixture.h"

namespace {

using PatchFixture::Head;
using PatchFixture::OldBytes;

const std::string& Image = PatchFixture::OldImage;
const std::string& Patched = PatchFixture::NewImage;
const std::string Unframed = Head + std::string(36, '\xA5');
const std::string NewHex = "00FF147AE148020C49BA00346DC600053E2D0000863800000D6C0000015800000022FF00";

#define SKIP_THROUGH_LAUNCHER()                                                                                        \
    if (RunsThroughLauncher())                                                                                         \
    GTEST_SKIP() << "the condition would act on the launcher"

void SetLimit(int Resource, rlim_t Value)
{
    rlimit Limit{Value, Value};
    if (setrlimit(static_cast<__rlimit_resource_t>(Resource), &Limit) != 0)
        _exit(124);
}

SpawnResult RunTool(const TempDir& Dir, std::vector<std::string> Arguments, std::function<void()> InChild = {},
                    std::function<int(long, const unsigned long long*)> AtSystemCall = {})
{
    SpawnOptions Options;
    Options.workDir = Dir.path();
    Options.outputFile = Dir.file(".stdout");
    Options.errorFile = Dir.file(".stderr");
    Options.arguments = std::move(Arguments);
    Options.inChild = std::move(InChild);
    Options.atSystemCall = std::move(AtSystemCall);
    Spawned Tool(Options);
    return Tool.finish();
}

const std::vector<std::string> PatchTo125M = {"patch", "fw.bin", "--crystal", "125000000"};

// --- 1. The image never on a standard descriptor.

TEST(CommandsFaults, WithStandardErrorClosedUnderADescriptorLimitNoMessageLandsInTheImage)
{
    SKIP_THROUGH_LAUNCHER();
    struct Case {
        const char* behaviour;
        rlim_t limit;
        std::vector<std::string> arguments;
        std::string image;
        int status;
        std::string after; // the image afterwards
    };
    const std::vector<std::string> DryRun = {"patch", "fw.bin", "--crystal", "125000000", "--dry-run"};
    const Case Cases[] = {
        {"a refused patch, limit 4", 4, PatchTo125M, Unframed, 1, Unframed},
        {"a refused patch, limit 5", 5, PatchTo125M, Unframed, 1, Unframed},
        {"a refused calibration, limit 5", 5, {"patch", "fw.bin", "--at", "1000000", "--measured", "1100000"}, Image, 1,
         Image},
        {"a refused dry run on a short image, limit 4", 4, DryRun, "short", 1, "short"},
        {"inspect of an unframed image, limit 4", 4, {"inspect", "fw.bin"}, Unframed, 1, Unframed},
        {"inspect of a short image, limit 5", 5, {"inspect", "fw.bin"}, "short", 1, "short"},
        {"a dry run, limit 4", 4, DryRun, Image, 0, Image},
        {"a patch, limit 4", 4, PatchTo125M, Image, 0, Patched},
        {"a patch, limit 5", 5, PatchTo125M, Image, 0, Patched},
        // No descriptor above the standard ones: refused before any write.
        {"a patch, limit 3", 3, PatchTo125M, Image, 2, Image},
        {"inspect, limit 3", 3, {"inspect", "fw.bin"}, Unframed, 2, Unframed},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.behaviour);
        // A binary that needs the loader does not start under a limit of 3.
        if (Each.limit == 3 && BinaryNeedsLoader())
            continue;
        TempDir Dir;
        Dir.write("fw.bin", Each.image);
        rlim_t Limit = Each.limit;
        SpawnResult Ran = RunTool(Dir, Each.arguments, [Limit] {
                                        close(2);
                                        SetLimit(RLIMIT_NOFILE, Limit);
                                    });
        EXPECT_EQ(Ran.signal, 0);
        EXPECT_EQ(Ran.status, Each.status);
        EXPECT_EQ(Dir.read("fw.bin"), Each.after);
    }
}

TEST(CommandsFaults, UnderADescriptorLimitWithStandardErrorOpenTheRefusalIsStillSaid)
{
    SKIP_THROUGH_LAUNCHER();
    TempDir Dir;
    Dir.write("fw.bin", Unframed);
    SpawnResult Ran = RunTool(Dir, PatchTo125M, [] { SetLimit(RLIMIT_NOFILE, 4); });
    EXPECT_EQ(Ran.status, 1);
    EXPECT_EQ(Ran.errors, "quarzset: cannot patch 'fw.bin': its last 36 bytes do not carry the frame 00 FF .. FF 00; "
                          "the image is unchanged\n");
    EXPECT_EQ(Dir.read("fw.bin"), Unframed);
}

// --- The standard streams on the image or FILE.

// Standard output or error that is the image, one image of several, or
// FILE, by any name (appended to, opened for reading and writing at its
// start, a hard link): refused before anything is written, status 2, every
// byte of the image and FILE as they were; said on standard error unless that
// is the file. Standard input is never read: on the image it harms nothing.
TEST(CommandsFaults, AStandardStreamOnTheImageOrFileIsRefusedBeforeAnythingIsWritten)
{
    SKIP_THROUGH_LAUNCHER();
    struct Case {
        const char* behaviour;
        std::vector<std::string> arguments;
        int descriptor;   // redirected
        const char* file; // onto
        int flags;
        int status;
        std::string errors; // "-": standard error is the file, and gets nothing
    };
    const std::string Onto = "quarzset: standard output is 'fw.bin', the image: the results would land in it; give "
                             "them another place; nothing written\n";
    const std::vector<std::string> ToCopy = {"patch", "fw.bin", "--crystal", "125000000", "--output", "prev.bin",
                                             "--replace"};
    const Case Cases[] = {
        {"a patch >> IMAGE", PatchTo125M, 1, "fw.bin", O_WRONLY | O_APPEND, 2, Onto},
        {"a patch --json 1<> IMAGE", {"patch", "fw.bin", "--crystal", "125000000", "--json"}, 1, "fw.bin", O_RDWR, 2,
         Onto},
        {"a patch >> a hard link of IMAGE", PatchTo125M, 1, "hard", O_WRONLY | O_APPEND, 2, Onto},
        {"a dry run >> IMAGE", {"patch", "fw.bin", "--crystal", "125000000", "--dry-run"}, 1, "fw.bin",
         O_WRONLY | O_APPEND, 2, Onto},
        {"a patch 2>> IMAGE", PatchTo125M, 2, "fw.bin", O_WRONLY | O_APPEND, 2, "-"},
        {"a refused crystal 2>> IMAGE", {"patch", "fw.bin", "--crystal", "1e7"}, 2, "fw.bin", O_WRONLY | O_APPEND, 2,
         "-"},
        {"a usage error 2>> IMAGE", {"patch", "fw.bin", "--crystal", "garbage"}, 2, "fw.bin", O_WRONLY | O_APPEND, 2,
         "-"},
        {"an unknown option 2>> IMAGE", {"patch", "fw.bin", "--no-such"}, 2, "fw.bin", O_WRONLY | O_APPEND, 2, "-"},
        {"inspect of the second of two >> it", {"inspect", "other.bin", "fw.bin"}, 1, "fw.bin", O_WRONLY | O_APPEND, 2,
         "quarzset: standard output is 'fw.bin', an image: the results would land in it; give them another place; "
         "nothing written\n"},
        {"inspect 2>> IMAGE", {"inspect", "fw.bin", "missing.bin"}, 2, "fw.bin", O_WRONLY | O_APPEND, 2, "-"},
        {"--output >> FILE", ToCopy, 1, "prev.bin", O_WRONLY | O_APPEND, 2,
         "quarzset: standard output is 'prev.bin', the file of --output: the results would land in it; give them "
         "another place; nothing written\n"},
        {"--output 2>> FILE", ToCopy, 2, "prev.bin", O_WRONLY | O_APPEND, 2, "-"},
        // Read only: the image is patched, nothing else happens.
        {"a patch < IMAGE", PatchTo125M, 0, "fw.bin", O_RDONLY, 0, ""},
        {"a patch 0<> IMAGE", PatchTo125M, 0, "fw.bin", O_RDWR, 0, ""},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.behaviour);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        Dir.write("other.bin", Image);
        Dir.write("prev.bin", "the copy before");
        ASSERT_EQ(link(Dir.file("fw.bin").c_str(), Dir.file("hard").c_str()), 0);
        const std::string Path = Dir.file(Each.file);
        const int Descriptor = Each.descriptor, Flags = Each.flags;
        SpawnResult Ran = RunTool(Dir, Each.arguments, [Path, Descriptor, Flags] {
            int Fd = open(Path.c_str(), Flags);
            if (Fd < 0 || dup2(Fd, Descriptor) < 0)
                _exit(124);
            close(Fd);
        });
        EXPECT_EQ(Ran.signal, 0);
        EXPECT_EQ(Ran.status, Each.status);
        if (Each.errors != "-") {
            EXPECT_EQ(Ran.errors, Each.errors);
        }
        if (Each.status == 0) {
            EXPECT_EQ(Dir.read("fw.bin"), Patched);
            continue;
        }
        EXPECT_EQ(Ran.output, "");
        EXPECT_EQ(Dir.read("fw.bin"), Image);
        EXPECT_EQ(Dir.read("other.bin"), Image);
        EXPECT_EQ(Dir.read("prev.bin"), "the copy before");
    }
}

// --- 2. Another program changes the image's size between the read and the
// write, or during the write.

bool IsLimitRequest(long Number) { return Number == SYS_prlimit64 || Number == SYS_getrlimit; }

TEST(CommandsFaults, AnImageAppendedToOrCutShortBeforeTheWriteIsNeitherWrittenNorExtended)
{
    SKIP_THROUGH_LAUNCHER();
    struct Case {
        const char* behaviour;
        std::function<void(const std::string& Path)> change;
        std::string after;
        std::string message;
    };
    const std::string Appended = "appended text without a lock, longer than a block...";
    const Case Cases[] = {
        {"appended", [&](const std::string& Path) {
             int Fd = ::open(Path.c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(::write(Fd, Appended.data(), Appended.size()), static_cast<ssize_t>(Appended.size()));
             ::close(Fd);
         },
         Image + Appended, "from 56 to " + std::to_string(56 + Appended.size()) + " bytes"},
        {"cut to 10 bytes", [](const std::string& Path) { ASSERT_EQ(truncate(Path.c_str(), 10), 0); },
         Image.substr(0, 10), "from 56 to 10 bytes"},
        {"cut to nothing", [](const std::string& Path) { ASSERT_EQ(truncate(Path.c_str(), 0), 0); }, "",
         "from 56 to 0 bytes"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.behaviour);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        const std::string Path = Dir.file("fw.bin");
        bool Changed = false;
        int BlockReads = 0;
        // The limit request after the two reads of the image (its start, its
        // block) comes before the write: the run waits there while this
        // process, without a lock, changes the image.
        SpawnResult Ran = RunTool(Dir, PatchTo125M, {}, [&](long Number, const unsigned long long* Arguments) {
                                        if (Number == SYS_read && Arguments[0] > 2 && Arguments[2] == 36)
                                            ++BlockReads;
                                        if (IsLimitRequest(Number) && BlockReads == 2 && !Changed) {
                                            Changed = true;
                                            Each.change(Path);
                                        }
                                        return 0;
                                    });
        EXPECT_TRUE(Changed);
        EXPECT_EQ(Ran.status, 2);
        EXPECT_EQ(Ran.errors, "quarzset: cannot patch 'fw.bin': its size changed " + Each.message +
                                  " since it was read (another program wrote to it); the image is unchanged\n");
        EXPECT_EQ(Ran.output, "");
        EXPECT_EQ(Dir.read("fw.bin"), Each.after);
    }
}

TEST(CommandsFaults, AnImageAppendedToDuringTheWriteIsReportedWrittenButNotDone)
{
    SKIP_THROUGH_LAUNCHER();
    TempDir Dir;
    Dir.write("fw.bin", Image);
    const std::string Path = Dir.file("fw.bin");
    bool Changed = false;
    // At the entry of the block's one write, the image grows by 8 bytes.
    SpawnResult Ran = RunTool(Dir, PatchTo125M, {}, [&](long Number, const unsigned long long* Arguments) {
                                    if (Number == SYS_write && Arguments[0] > 2 && Arguments[2] == 36 && !Changed) {
                                        Changed = true;
                                        int Fd = ::open(Path.c_str(), O_WRONLY | O_APPEND);
                                        EXPECT_EQ(::write(Fd, "8 bytes!", 8), 8);
                                        ::close(Fd);
                                    }
                                    return 0;
                                });
    EXPECT_TRUE(Changed);
    EXPECT_EQ(Ran.status, 2);
    EXPECT_EQ(Ran.errors, "quarzset: cannot patch 'fw.bin': its size changed from 56 to 64 bytes while it was "
                          "patched (another program wrote to it): the new block is at offset 20, not at its end; "
                          "the image was written\n");
    EXPECT_EQ(Ran.output, "");
    EXPECT_EQ(Dir.read("fw.bin"), Patched + "8 bytes!");
}

// An Intel HEX image changed the same way between its read and the write:
// appended to, or its block's text rewritten at the same size, is not
// written over; a change elsewhere in the file is kept beside the new block.
TEST(CommandsFaults, AHexImageChangedBeforeTheWriteIsNeitherWrittenOverNorExtended)
{
    SKIP_THROUGH_LAUNCHER();
    const HexText::HexForm Form{16, HexText::Addressing::Linear, true};
    const std::string Text = HexText::MakeHex(Image, 0x08000000, Form);
    const size_t FirstLine = Text.find(":10000000"); // no byte of the block
    const size_t BlockLine = Text.find(":10001000"); // the first of the block's
    const size_t Size = Text.size();
    struct Case {
        const char* behaviour;
        size_t at;          // where the other program writes
        std::string bytes;  // what it writes there (at the end: appended)
        int status;
        std::string errors;
    };
    const Case Cases[] = {
        {"appended", Size, "\r\n", 2,
         "quarzset: cannot patch 'fw.hex': its size changed from " + std::to_string(Size) + " to " +
             std::to_string(Size + 2) + " bytes since it was read (another program wrote to it); the image is unchanged\n"},
        {"its block's digits rewritten", BlockLine + 40, "AB", 2,
         "quarzset: cannot patch 'fw.hex': its content changed since it was read (another program wrote to it); the "
         "image is unchanged\n"},
        {"a line before the block's rewritten", FirstLine + 9, "00", 0, ""},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.behaviour);
        TempDir Dir;
        Dir.write("fw.hex", Text);
        std::string Changed = Text;
        Changed.replace(Each.at, Each.bytes.size(), Each.bytes);
        bool IsChanged = false;
        SpawnResult Ran = RunTool(Dir, {"patch", "fw.hex", "--crystal", "125000000"}, {},
                                  [&](long Number, const unsigned long long* Arguments) {
                                      // The file-size limit's request, before the write.
                                      if (Number == SYS_prlimit64 && Arguments[1] == RLIMIT_FSIZE && !IsChanged) {
                                          IsChanged = true;
                                          Dir.write("fw.hex", Changed);
                                      }
                                      return 0;
                                  });
        EXPECT_TRUE(IsChanged);
        EXPECT_EQ(Ran.status, Each.status);
        EXPECT_EQ(Ran.errors, Each.errors);
        if (Each.status != 0) {
            EXPECT_EQ(Dir.read("fw.hex"), Changed);
            continue;
        }
        const std::string After = Dir.read("fw.hex");
        EXPECT_EQ(After.substr(0, BlockLine), Changed.substr(0, BlockLine));
        EXPECT_EQ(After, HexText::MakeHex(Patched, 0x08000000, Form).replace(Each.at, Each.bytes.size(), Each.bytes));
    }
}

// --- 3. and 8. Outputs that fail after the image was written.

void StandardOutputToAPipeWithoutReader()
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        _exit(124);
    close(Pipe[0]);
    dup2(Pipe[1], 1);
    close(Pipe[1]);
}

void StandardOutputToDevFull()
{
    int Full = open("/dev/full", O_WRONLY);
    dup2(Full, 1);
    close(Full);
}

TEST(CommandsFaults, AnOutputThatFailsAfterTheWriteIsStatus2SayingTheImageWasWritten)
{
    SKIP_THROUGH_LAUNCHER();
    struct Case {
        const char* behaviour;
        std::vector<std::string> arguments;
        std::function<void()> inChild;
        std::string after;
        std::string error;
    };
    const std::vector<std::string> Json = {"patch", "fw.bin", "--crystal", "125000000", "--json"};
    const std::vector<std::string> DryRun = {"patch", "fw.bin", "--crystal", "125000000", "--dry-run"};
    const std::vector<std::string> ToCopy = {"patch", "fw.bin", "--crystal", "125000000", "--output", "prev.bin",
                                             "--replace"};
    const Case Cases[] = {
        {"a pipe whose reader has gone", PatchTo125M, StandardOutputToAPipeWithoutReader, Patched,
         "(broken pipe, code 29); the image was written"},
        {"a pipe whose reader has gone, a dry run", DryRun, StandardOutputToAPipeWithoutReader, Image,
         "(broken pipe, code 29); the image is unchanged"},
        {"a pipe whose reader has gone, inspect", {"inspect", "fw.bin"}, StandardOutputToAPipeWithoutReader, Image,
         "(broken pipe, code 29); the image is unchanged"},
        {"standard output closed", PatchTo125M, [] { close(1); }, Patched,
         "(invalid handle, code 6); the image was written"},
        {"standard output on /dev/full", PatchTo125M, StandardOutputToDevFull, Patched,
         "(disk full, code 101); the image was written"},
        // The image ends below the limit, the JSON does not.
        {"a file-size limit inside the JSON", Json, [] { SetLimit(RLIMIT_FSIZE, 300); }, Patched,
         "(the file-size limit, code 101); the image was written"},
        // After the copy has its name, a message says so.
        {"a pipe whose reader has gone, --output", ToCopy, StandardOutputToAPipeWithoutReader, Image,
         "(broken pipe, code 29); the patched copy was written to 'prev.bin'; the image is unchanged"},
        {"standard output closed, --output", ToCopy, [] { close(1); }, Image,
         "(invalid handle, code 6); the patched copy was written to 'prev.bin'; the image is unchanged"},
        {"standard output on /dev/full, --output", ToCopy, StandardOutputToDevFull, Image,
         "(disk full, code 101); the patched copy was written to 'prev.bin'; the image is unchanged"},
        {"standard output on /dev/full, --backup", {"patch", "fw.bin", "--crystal", "125000000", "--backup"},
         StandardOutputToDevFull, Patched,
         "(disk full, code 101); the image was written; the original is kept as 'fw.bin~'"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.behaviour);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        Dir.write("prev.bin", "the copy before");
        SpawnResult Ran = RunTool(Dir, Each.arguments, Each.inChild);
        EXPECT_EQ(Ran.signal, 0);
        EXPECT_EQ(Ran.status, 2);
        EXPECT_EQ(Ran.errors, "quarzset: cannot write the results to standard output " + Each.error + "\n");
        EXPECT_EQ(Dir.read("fw.bin"), Each.after);
        const bool IsCopied = Each.arguments == ToCopy;
        EXPECT_EQ(Dir.read("prev.bin"), IsCopied ? Patched : "the copy before");
    }
}

TEST(CommandsFaults, AFileSizeLimitBelowTheBlocksEndRefusesWithoutASignal)
{
    SKIP_THROUGH_LAUNCHER();
    // Longer than the message, so that only the image meets the limit.
    const std::string Big = std::string(4000, 'c') + OldBytes;
    for (rlim_t Limit : {rlim_t{0}, rlim_t{4010}}) {
        SCOPED_TRACE(Limit);
        TempDir Dir;
        Dir.write("fw.bin", Big);
        SpawnResult Ran = RunTool(Dir, PatchTo125M, [Limit] { SetLimit(RLIMIT_FSIZE, Limit); });
        EXPECT_EQ(Ran.signal, 0);
        EXPECT_EQ(Ran.status, 2);
        // Under a limit of 0 not even the message can be written to a file.
        EXPECT_EQ(Ran.errors, Limit == 0 ? ""
                                         : "quarzset: cannot patch 'fw.bin': the block would end beyond the "
                                           "file-size limit of 4010 bytes; the image is unchanged\n");
        EXPECT_EQ(Dir.read("fw.bin"), Big);
    }
}

// --- 4. Only a regular file is an image; nothing waits.

TEST(CommandsFaults, AFifoATerminalADeviceOrADirectoryIsRefusedAtOnce)
{
    SKIP_THROUGH_LAUNCHER();
    TempDir Dir;
    ASSERT_EQ(mkfifo(Dir.file("pipe").c_str(), 0666), 0);
    ASSERT_EQ(mkdir(Dir.file("folder").c_str(), 0777), 0);
    int Master = -1, Slave = -1;
    char Terminal[256] = {};
    ASSERT_EQ(openpty(&Master, &Slave, Terminal, nullptr, nullptr), 0);
    struct Case {
        std::string name;
        std::string reason;
    };
    const Case Cases[] = {
        {"pipe", "it is a FIFO"},
        {"folder", "it is a directory"},
        {Terminal, "it is not a regular file"},
        {"/dev/zero", "it is not a regular file"},
        {"/dev/null", "it is not a regular file"},
    };
    for (const Case& Each : Cases)
        for (const std::vector<std::string>& Arguments :
             {std::vector<std::string>{"inspect", Each.name},
              std::vector<std::string>{"patch", Each.name, "--crystal", "125000000"},
              std::vector<std::string>{"patch", Each.name, "--crystal", "125000000", "--dry-run"}}) {
            SCOPED_TRACE(Each.name + " " + Arguments[0] + (Arguments.size() > 4 ? " --dry-run" : ""));
            SpawnResult Ran = RunTool(Dir, Arguments);
            EXPECT_EQ(Ran.signal, 0); // not killed at the timeout
            EXPECT_EQ(Ran.status, 2);
            EXPECT_EQ(Ran.output, "");
            EXPECT_EQ(Ran.errors,
                      "quarzset: cannot open '" + Each.name + "': " + Each.reason + "; an image is a regular file\n");
        }
    close(Master);
    close(Slave);
}

// --- 5. inspect and dry runs wait for a writer, and a dry run only reads.

TEST(CommandsFaults, InspectAndADryRunWaitWhileADialogueRewritesTheBlock)
{
    SKIP_THROUGH_LAUNCHER();
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"inspect", "fw.bin", "--json"},
          std::vector<std::string>{"patch", "fw.bin", "--crystal", "100000000", "--dry-run", "--json"}}) {
        SCOPED_TRACE(Arguments[0]);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        // The dialogue writes the block byte by byte; at its 18th byte a
        // reader starts, and must still be waiting for the lock when the
        // dialogue goes on.
        std::unique_ptr<Spawned> Reader;
        bool ReaderWaited = false;
        SpawnOptions Dialogue;
        Dialogue.workDir = Dir.path();
        Dialogue.input = PatchFixture::Answers;
        Dialogue.outputFile = Dir.file("dialogue.out");
        Dialogue.atImageWrite = [&](int Write) {
            if (Write == 18) {
                SpawnOptions Options;
                Options.workDir = Dir.path();
                Options.outputFile = Dir.file("reader.out");
                Options.errorFile = Dir.file("reader.err");
                Options.arguments = Arguments;
                Reader = std::make_unique<Spawned>(Options);
                ReaderWaited = Eventually([&] { return WaitsForLock(Reader->pid()); });
            }
            return 0;
        };
        Spawned Writer(Dialogue);
        SpawnResult Wrote = Writer.finish();
        ASSERT_EQ(Wrote.status, 0);
        ASSERT_TRUE(Reader);
        EXPECT_TRUE(ReaderWaited);
        SpawnResult Read = Reader->finish();
        EXPECT_EQ(Read.status, 0) << Read.errors;
        // The reader saw the whole new block, not a mix.
        EXPECT_NE(Read.output.find("\"block\": \"" + NewHex + "\""), std::string::npos) << Read.output;
        EXPECT_EQ(Dir.read("fw.bin"), Patched);
    }
}

TEST(CommandsFaults, ADryRunOpensTheImageForReadingOnly)
{
    SKIP_THROUGH_LAUNCHER();
    TempDir Dir;
    Dir.write("fw.bin", Image);
    ASSERT_EQ(chmod(Dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Dir.file("fw.bin").c_str(), 0444), 0);
    auto AsNobody = [] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(124);
    };
    SpawnResult Dry = RunTool(Dir, {"patch", "fw.bin", "--crystal", "125000000", "--dry-run"}, AsNobody);
    EXPECT_EQ(Dry.status, 0) << Dry.errors;
    EXPECT_NE(Dry.output.find("Dry run: nothing written."), std::string::npos);
    SpawnResult Real = RunTool(Dir, PatchTo125M, AsNobody);
    EXPECT_EQ(Real.status, 2);
    EXPECT_EQ(Real.errors, "quarzset: cannot open 'fw.bin' for writing (access denied, code 5)\n");
    EXPECT_EQ(Dir.read("fw.bin"), Image);
}

// --- 6. and 8. Names and the host's reasons.

TEST(CommandsFaults, TheHostsReasonAndEscapedNamesInOneLine)
{
    SKIP_THROUGH_LAUNCHER();
    TempDir Dir;
    ASSERT_EQ(symlink("b", Dir.file("a").c_str()), 0);
    ASSERT_EQ(symlink("a", Dir.file("b").c_str()), 0);
    const std::string Long(300, 'n');
    struct Case {
        std::string name;
        std::string shown;
        std::string reason;
    };
    const Case Cases[] = {
        {Long, Long, "name too long, code 3"},
        {"a", "a", "too many levels of symbolic links, code 3"},
        {"line\nbreak", "line\\nbreak", "no such file, code 2"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F", "no such file, code 2"},
        {"c1\xc2\x9b" "2J", "c1\\xC2\\x9B2J", "no such file, code 2"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "no such file, code 2"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.shown);
        SpawnResult Ran = RunTool(Dir, {"inspect", Each.name});
        EXPECT_EQ(Ran.status, 2);
        EXPECT_EQ(Ran.errors, "quarzset: cannot open '" + Each.shown + "' (" + Each.reason + ")\n");
    }
}

// --- 7. The options around the command and its image, "--", and the help
// only when asked for.

TEST(CommandsFaults, OptionsMayStandAnywhereAndTheHelpComesOnlyWhenAsked)
{
    TempDir Dir;
    Dir.write("fw.bin", Image);
    Dir.write("-fw.bin", Image);
    const std::vector<std::string> Canonical = {"patch", "fw.bin", "--crystal", "125000000", "--dry-run"};
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = Canonical;
    const BinaryRun Expected = RunBinary(Options);
    ASSERT_EQ(Expected.status, 0);
    const std::vector<std::vector<std::string>> SameRun = {
        {"--dry-run", "patch", "fw.bin", "--crystal", "125000000"},
        {"--crystal", "125000000", "--dry-run", "patch", "fw.bin"},
        {"patch", "--crystal=125000000", "--dry-run", "fw.bin"},
        {"patch", "--crystal", "125000000", "--dry-run", "--", "fw.bin"},
    };
    for (const std::vector<std::string>& Arguments : SameRun) {
        SCOPED_TRACE(Arguments[0] + " " + Arguments[1]);
        Options.arguments = Arguments;
        BinaryRun Ran = RunBinary(Options);
        EXPECT_EQ(Ran.status, 0);
        EXPECT_EQ(Ran.output, Expected.output);
        EXPECT_EQ(Ran.errors, "");
    }
    Options.arguments = {"inspect", "--", "-fw.bin"};
    BinaryRun Dashed = RunBinary(Options);
    EXPECT_EQ(Dashed.status, 0) << Dashed.errors;
    EXPECT_NE(Dashed.output.find("-fw.bin"), std::string::npos);

    Options.arguments = {"--help"};
    const std::string Help = RunBinary(Options).output;
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"patch", "fw.bin", "--crystal", "125000000", "-h"},
          std::vector<std::string>{"--dry-run", "--help", "patch"}, std::vector<std::string>{"inspect", "-h"}}) {
        Options.arguments = Arguments;
        BinaryRun Ran = RunBinary(Options);
        EXPECT_EQ(Ran.status, 0);
        EXPECT_EQ(Ran.output, Help);
    }
    EXPECT_EQ(Dir.read("fw.bin"), Image);
}

// Every option of the table in the help, with its value's name, and in the
// usage lines every option each line takes (--resolution and --timebase on
// the calibration's alone), wrapped within 79 columns.
TEST(CommandsFaults, TheHelpShowsEveryOptionThePatchAndInspectTake)
{
    TempDir Dir;
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = {"--help"};
    const std::string Help = RunBinary(Options).output;
    for (const char* Shown : {"  --crystal HZ  ", "  --at SET --measured HZ  ", "  --block HEX  ", "  --dry-run  ",
                              "  --json  ", "  --  ", "  --force  ", "  --exact  ", "  --resolution HZ  ", "  --timebase PPM  ",
                              "  --output FILE  ", "  --backup  ", "  --replace  "})
        EXPECT_NE(Help.find(Shown), std::string::npos) << Shown;
    const std::string Usage =
        "Usage: quarzset                 the dialogue: asks for the crystal and the image\n"
        "       quarzset inspect IMAGE... [--json] [--exact]\n"
        "       quarzset patch IMAGE --crystal HZ [--dry-run] [--output FILE]\n"
        "                [--replace] [--backup] [--force] [--json] [--exact]\n"
        "       quarzset patch IMAGE --at SET --measured HZ [--resolution HZ]\n"
        "                [--timebase PPM] [--dry-run] [--output FILE] [--replace]\n"
        "                [--backup] [--force] [--json] [--exact]\n"
        "       quarzset patch IMAGE --block HEX [--dry-run] [--output FILE] [--replace]\n"
        "                [--backup] [--force] [--json] [--exact]\n"
        "       quarzset --help | --version\n\n";
    EXPECT_EQ(Help.substr(0, Usage.size()), Usage);
}

} // namespace
