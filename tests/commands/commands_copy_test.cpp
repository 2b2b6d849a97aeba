// --output and --backup through the built binary: the copy written beside
// FILE and renamed over it with the image's permission bits, FILE naming the
// image by another path, folders that are missing or not writable, a
// file-size limit below the image's size, the backups IMAGE~ and IMAGE.~N~,
// and a block that is already in the image. Every run is checked for its
// status and messages, the image's bytes and modification time, and the
// folder's listing (no temporary file left behind).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/binary_harness.h"
#include "support/faulted_process.h"
#include "support/patch_fixture.h"

namespace {

using PatchFixture::Head;
using PatchFixture::OldBytes;

const std::string& Image = PatchFixture::OldImage;
const std::string& Patched = PatchFixture::NewImage;
const std::string CopyWritten = "Written: the patched copy 'out.bin', flushed to the medium and read back; the image is "
                                "unchanged.\n";

// Root may write any folder: a folder that is not writable needs an ordinary user.
constexpr unsigned Unprivileged = 65534;

// The tool in Dir, its standard output and error kept in a folder of their
// own, so that Dir's listing shows only what the tool made.
struct Ran {
    int status;
    std::string output, errors;
};

Ran RunIn(const TempDir& Dir, std::vector<std::string> Arguments, std::function<void()> InChild = {})
{
    TempDir Streams;
    SpawnOptions Options;
    Options.workDir = Dir.path();
    Options.outputFile = Streams.file("out");
    Options.errorFile = Streams.file("err");
    Options.arguments = std::move(Arguments);
    Options.inChild = std::move(InChild);
    Spawned Tool(Options);
    SpawnResult Result = Tool.finish();
    EXPECT_EQ(Result.signal, 0);
    return {Result.status, Result.output, Result.errors};
}

// Every name in Folder, hidden ones too, sorted.
std::vector<std::string> Listing(const std::string& Folder)
{
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

struct stat StatOf(const std::string& Path)
{
    struct stat Info{};
    EXPECT_EQ(lstat(Path.c_str(), &Info), 0) << Path;
    return Info;
}

// An image with a modification time well in the past and the given bits,
// exactly (the test's creation mask left out).
void PutImage(const TempDir& Dir, const std::string& Name, const std::string& Bytes, mode_t Mode)
{
    Dir.write(Name, Bytes);
    ASSERT_EQ(chmod(Dir.file(Name).c_str(), Mode), 0);
    const timespec Old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Dir.file(Name).c_str(), Old, 0), 0);
}

// The image as PutImage left it: its bytes and its modification time.
void ExpectImageUntouched(const TempDir& Dir, const std::string& Bytes, const std::string& Name = "fw.bin")
{
    EXPECT_EQ(Dir.read(Name), Bytes);
    EXPECT_EQ(StatOf(Dir.file(Name)).st_mtim.tv_sec, 1000000000);
}

// A JSON member's text as written (a string keeps its quotes).
std::string Member(const std::string& Json, const std::string& Key)
{
    size_t At = Json.find("\n  \"" + Key + "\": ");
    if (At == std::string::npos)
        return "(missing)";
    At += Key.size() + 7;
    size_t End = Json.find_first_of(",\n", At);
    return Json.substr(At, End - At);
}

// The members that say what a patch wrote: "written", "output", "backup".
void ExpectWrote(const std::string& Json, const std::string& Written, const std::string& Output,
                 const std::string& Backup)
{
    EXPECT_EQ(Member(Json, "written"), Written) << Json;
    EXPECT_EQ(Member(Json, "output"), Output);
    EXPECT_EQ(Member(Json, "backup"), Backup);
}

std::string LastLine(const std::string& Text)
{
    size_t Start = Text.rfind('\n', Text.size() >= 2 ? Text.size() - 2 : 0);
    return Start == std::string::npos ? Text : Text.substr(Start + 1);
}

const std::vector<std::string> To125M = {"patch", "fw.bin", "--crystal", "125000000"};

std::vector<std::string> With(std::vector<std::string> Arguments, const std::vector<std::string>& More)
{
    Arguments.insert(Arguments.end(), More.begin(), More.end());
    return Arguments;
}

// --- --output

TEST(CommandsCopy, OutputWritesTheCopyWithTheImagesBitsAndLeavesTheImageAsItWas)
{
    struct Case {
        const char* behaviour;
        mode_t imageMode;
        mode_t creationMask; // in the tool's process
    };
    const Case Cases[] = {
        {"the usual bits", 0644, 022},
        {"bits the creation mask would take away", 0664, 077},
        {"a read-only image", 0444, 022},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.behaviour);
        TempDir Dir;
        PutImage(Dir, "fw.bin", Image, Each.imageMode);
        mode_t Mask = Each.creationMask;
        Ran Run = RunIn(Dir, With(To125M, {"--output", "out.bin"}), [Mask] { umask(Mask); });
        EXPECT_EQ(Run.status, 0) << Run.errors;
        EXPECT_EQ(Run.errors, "");
        EXPECT_EQ(LastLine(Run.output), CopyWritten);
        ExpectImageUntouched(Dir, Image);
        EXPECT_EQ(Dir.read("out.bin"), Patched);
        EXPECT_EQ(StatOf(Dir.file("out.bin")).st_mode & 07777, Each.imageMode);
        EXPECT_EQ(Listing(Dir.path()), (std::vector<std::string>{"fw.bin", "out.bin"}));
    }
}

TEST(CommandsCopy, OutputReplacesAnExistingFileInOneStepNeverWritingIntoIt)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0640);
    PutImage(Dir, "out.bin", "an older copy, longer than the image is, with other bytes in it", 0600);
    // A second name for the old file: a rename leaves its bytes as they were,
    // a write into FILE would change them.
    ASSERT_EQ(link(Dir.file("out.bin").c_str(), Dir.file("old-copy").c_str()), 0);
    const ino_t OldInode = StatOf(Dir.file("out.bin")).st_ino;

    Ran Run = RunIn(Dir, With(To125M, {"--output", "out.bin", "--json"}));
    EXPECT_EQ(Run.status, 0) << Run.errors;
    ExpectWrote(Run.output, "true", "\"out.bin\"", "null");
    EXPECT_EQ(Member(Run.output, "dry_run"), "false");
    ExpectImageUntouched(Dir, Image);
    EXPECT_EQ(Dir.read("out.bin"), Patched);
    EXPECT_NE(StatOf(Dir.file("out.bin")).st_ino, OldInode);
    EXPECT_EQ(StatOf(Dir.file("out.bin")).st_mode & 07777, 0640u);
    EXPECT_EQ(Dir.read("old-copy"), "an older copy, longer than the image is, with other bytes in it");
    EXPECT_EQ(Listing(Dir.path()), (std::vector<std::string>{"fw.bin", "old-copy", "out.bin"}));
}

TEST(CommandsCopy, OutputNamingTheImageByAnyPathIsAUsageErrorAndWritesNothing)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    ASSERT_EQ(symlink("fw.bin", Dir.file("link").c_str()), 0);
    ASSERT_EQ(link(Dir.file("fw.bin").c_str(), Dir.file("hard").c_str()), 0);
    const std::string Folder = std::filesystem::path(Dir.path()).filename().string();
    const std::vector<std::string> Before = Listing(Dir.path());
    for (const std::string& Name : {std::string("fw.bin"), std::string("./fw.bin"), std::string("link"),
                                    std::string("hard"), "../" + Folder + "/fw.bin"}) {
        for (bool IsDryRun : {false, true}) {
            SCOPED_TRACE(Name + (IsDryRun ? " (dry run)" : ""));
            std::vector<std::string> Arguments = With(To125M, {"--output", Name});
            if (IsDryRun)
                Arguments.push_back("--dry-run");
            Ran Run = RunIn(Dir, Arguments);
            EXPECT_EQ(Run.status, 2);
            EXPECT_EQ(Run.output, "");
            EXPECT_EQ(Run.errors, "quarzset: --output: '" + Name +
                                      "' is the image itself; give the name of another file; the image is "
                                      "unchanged\nTry 'quarzset --help'.\n");
            ExpectImageUntouched(Dir, Image);
            EXPECT_EQ(Listing(Dir.path()), Before);
        }
    }
}

TEST(CommandsCopy, OutputIntoAFolderThatIsMissingOrNotWritableFailsAndLeavesNothingBehind)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    ASSERT_EQ(mkdir(Dir.file("locked").c_str(), 0555), 0);
    ASSERT_EQ(chmod(Dir.file("locked").c_str(), 0555), 0);
    struct Case {
        std::string file;
        std::string errors;
    };
    const Case Cases[] = {
        {"missing/out.bin", "quarzset: cannot write 'missing/out.bin' (no such directory, code 3); the image is "
                            "unchanged\n"},
        {"locked/out.bin", "quarzset: cannot write 'locked/out.bin' (access denied, code 5); the image is "
                           "unchanged\n"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.file);
        Ran Run = RunIn(Dir, With(To125M, {"--output", Each.file}), [] {
            if (geteuid() == 0 && (setgid(Unprivileged) != 0 || setuid(Unprivileged) != 0))
                _exit(125);
        });
        if (Run.status == 125)
            GTEST_SKIP() << "cannot run as an unprivileged user";
        EXPECT_EQ(Run.status, 2);
        EXPECT_EQ(Run.output, "");
        EXPECT_EQ(Run.errors, Each.errors);
        ExpectImageUntouched(Dir, Image);
        EXPECT_EQ(Listing(Dir.path()), (std::vector<std::string>{"fw.bin", "locked"}));
        EXPECT_TRUE(Listing(Dir.file("locked")).empty());
    }
}

TEST(CommandsCopy, AnUnframedImageIsRefusedAndNoCopyIsMade)
{
    TempDir Dir;
    const std::string Unframed = Head + std::string(36, '\xA5');
    PutImage(Dir, "fw.bin", Unframed, 0644);
    Ran Text = RunIn(Dir, With(To125M, {"--output", "out.bin"}));
    EXPECT_EQ(Text.status, 1);
    EXPECT_EQ(Text.output, "");
    EXPECT_EQ(Text.errors, "quarzset: cannot patch 'fw.bin': its last 36 bytes do not carry the frame 00 FF .. FF 00; "
                           "the image is unchanged\n");
    Ran Json = RunIn(Dir, With(To125M, {"--output", "out.bin", "--json"}));
    EXPECT_EQ(Json.status, 1);
    ExpectWrote(Json.output, "false", "\"out.bin\"", "null");
    ExpectImageUntouched(Dir, Unframed);
    EXPECT_EQ(Listing(Dir.path()), std::vector<std::string>{"fw.bin"});
}

TEST(CommandsCopy, OutputWithDryRunWritesNothing)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    Ran Text = RunIn(Dir, With(To125M, {"--output", "out.bin", "--dry-run"}));
    EXPECT_EQ(Text.status, 0) << Text.errors;
    EXPECT_EQ(LastLine(Text.output), "Dry run: nothing written.\n");
    Ran Json = RunIn(Dir, With(To125M, {"--dry-run", "--json", "--output=out.bin"}));
    EXPECT_EQ(Json.status, 0) << Json.errors;
    ExpectWrote(Json.output, "false", "\"out.bin\"", "null");
    EXPECT_EQ(Member(Json.output, "dry_run"), "true");
    ExpectImageUntouched(Dir, Image);
    EXPECT_EQ(Listing(Dir.path()), std::vector<std::string>{"fw.bin"});
}

// The file-size limit cuts the copy short: the write fails, the partial copy
// is removed, and neither the image nor the FILE in place changes.
TEST(CommandsCopy, AFileSizeLimitBelowTheImagesSizeFailsTheCopyAndTheBackupAndLeavesNothingBehind)
{
    if (RunsThroughLauncher())
        GTEST_SKIP() << "the limit would act on the launcher";
    const std::string Big = std::string(5000, 'c') + OldBytes; // more than one read of the copy
    struct Case {
        const char* behaviour;
        std::vector<std::string> options;
        std::string errors;
        std::vector<std::string> listing;
    };
    const Case Cases[] = {
        {"--output over a file",
         {"--output", "out.bin"},
         "quarzset: cannot write 'out.bin' (the file-size limit, code 101); the image is unchanged\n",
         {"fw.bin", "out.bin"}},
        {"--backup",
         {"--backup"},
         "quarzset: cannot write 'fw.bin~' (the file-size limit, code 101); the image is unchanged\n",
         {"fw.bin", "out.bin"}},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.behaviour);
        TempDir Dir;
        PutImage(Dir, "fw.bin", Big, 0644);
        PutImage(Dir, "out.bin", "the copy in place", 0644);
        Ran Run = RunIn(Dir, With(To125M, Each.options), [] {
            rlimit Limit{4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &Limit) != 0)
                _exit(124);
        });
        EXPECT_EQ(Run.status, 2);
        EXPECT_EQ(Run.output, "");
        EXPECT_EQ(Run.errors, Each.errors);
        ExpectImageUntouched(Dir, Big);
        ExpectImageUntouched(Dir, "the copy in place", "out.bin");
        EXPECT_EQ(Listing(Dir.path()), Each.listing);
    }
}

// --- --backup

TEST(CommandsCopy, BackupKeepsTheWholeImageUnderTheFirstFreeNameAndNeverOverwritesOne)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0604);
    struct Step {
        const char* behaviour;
        const char* crystal;
        std::string keptAs;
        std::vector<std::string> listing;
    };
    const Step Steps[] = {
        {"the first backup", "125000000", "fw.bin~", {"fw.bin", "fw.bin~"}},
        {"the second", "120000000", "fw.bin.~1~", {"fw.bin", "fw.bin.~1~", "fw.bin~"}},
        {"after a third by hand", "125000000", "fw.bin.~3~",
         {"fw.bin", "fw.bin.~1~", "fw.bin.~2~", "fw.bin.~3~", "fw.bin~"}},
    };
    std::string Before = Image;
    for (const Step& Each : Steps) {
        SCOPED_TRACE(Each.behaviour);
        if (Each.keptAs == "fw.bin.~3~")
            Dir.write("fw.bin.~2~", "kept by hand");
        const std::vector<std::string> Kept = Listing(Dir.path());
        std::vector<std::string> KeptBytes;
        for (const std::string& Name : Kept)
            KeptBytes.push_back(Dir.read(Name));
        Ran Run = RunIn(Dir, {"patch", "fw.bin", "--crystal", Each.crystal, "--backup", "--json"});
        EXPECT_EQ(Run.status, 0) << Run.errors;
        ExpectWrote(Run.output, "true", "null", "\"" + Each.keptAs + "\"");
        EXPECT_EQ(Dir.read(Each.keptAs), Before);
        EXPECT_EQ(StatOf(Dir.file(Each.keptAs)).st_mode & 07777, 0604u);
        EXPECT_EQ(Listing(Dir.path()), Each.listing);
        for (size_t At = 0; At < Kept.size(); ++At) {
            if (Kept[At] != "fw.bin") {
                EXPECT_EQ(Dir.read(Kept[At]), KeptBytes[At]) << Kept[At];
            }
        }
        EXPECT_NE(Dir.read("fw.bin"), Before);
        Before = Dir.read("fw.bin");
    }
    EXPECT_EQ(Before, Patched);
}

TEST(CommandsCopy, BackupSaysInTheTextWhatTheImageWasKeptAs)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    Ran Run = RunIn(Dir, With(To125M, {"--backup"}));
    EXPECT_EQ(Run.status, 0) << Run.errors;
    EXPECT_EQ(LastLine(Run.output), "Written: the new block is in the image, flushed to the medium and read back; "
                                    "the original is kept as 'fw.bin~'.\n");
    EXPECT_EQ(Dir.read("fw.bin~"), Image);
    EXPECT_EQ(Dir.read("fw.bin"), Patched);
}

TEST(CommandsCopy, BackupWithOutputAndAnEmptyFileAreUsageErrors)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    const std::string Together = "quarzset: patch: --backup keeps the image before a patch in place; with --output "
                                 "the image stays as it is\nTry 'quarzset --help'.\n";
    const std::string Empty = "quarzset: --output: the name of the file is empty\nTry 'quarzset --help'.\n";
    struct Case {
        std::vector<std::string> options;
        std::string errors;
    };
    const Case Cases[] = {
        {{"--backup", "--output", "out.bin"}, Together},
        {{"--output=out.bin", "--backup"}, Together},
        {{"--output="}, Empty},
        {{"--output", "", "--dry-run"}, Empty},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.options[0]);
        Ran Run = RunIn(Dir, With(To125M, Each.options));
        EXPECT_EQ(Run.status, 2);
        EXPECT_EQ(Run.output, "");
        EXPECT_EQ(Run.errors, Each.errors);
        ExpectImageUntouched(Dir, Image);
        EXPECT_EQ(Listing(Dir.path()), std::vector<std::string>{"fw.bin"});
    }
}

// --- A block the image already holds

TEST(CommandsCopy, ABlockTheImageAlreadyHoldsIsNotWrittenInPlaceButTheCopyIsMade)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Patched, 0644);
    for (const std::vector<std::string>& Options : {std::vector<std::string>{}, std::vector<std::string>{"--backup"}}) {
        SCOPED_TRACE(Options.empty() ? "in place" : "in place with --backup");
        Ran Text = RunIn(Dir, With(To125M, Options));
        EXPECT_EQ(Text.status, 0) << Text.errors;
        EXPECT_EQ(LastLine(Text.output), "Nothing written: the image already holds this block.\n");
        Ran Json = RunIn(Dir, With(With(To125M, Options), {"--json"}));
        EXPECT_EQ(Json.status, 0) << Json.errors;
        ExpectWrote(Json.output, "false", "null", "null");
        EXPECT_EQ(Member(Json.output, "changed_offsets"), "[]");
        ExpectImageUntouched(Dir, Patched);
        EXPECT_EQ(Listing(Dir.path()), std::vector<std::string>{"fw.bin"});
    }

    // The copy is what the user asked for: it is written all the same.
    Ran Copy = RunIn(Dir, With(To125M, {"--output", "out.bin"}));
    EXPECT_EQ(Copy.status, 0) << Copy.errors;
    EXPECT_EQ(LastLine(Copy.output), "Written: the copy 'out.bin' (the image already holds this block), flushed to "
                                     "the medium; the image is unchanged.\n");
    Ran Json = RunIn(Dir, With(To125M, {"--output", "second.bin", "--json"}));
    ExpectWrote(Json.output, "true", "\"second.bin\"", "null");
    EXPECT_EQ(Dir.read("out.bin"), Patched);
    EXPECT_EQ(Dir.read("second.bin"), Patched);
    ExpectImageUntouched(Dir, Patched);
}

// A calibration repeated on the original into a copy corrects once: the
// second run computes from the same old block and gives the same copy.
TEST(CommandsCopy, RepeatingACalibrationIntoACopyNeverCorrectsTwice)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Patched, 0644);
    const std::vector<std::string> Calibrate = {"patch", "fw.bin", "--at", "1000000", "--measured", "1000012",
                                                "--output", "out.bin"};
    Ran First = RunIn(Dir, Calibrate);
    ASSERT_EQ(First.status, 0) << First.errors;
    const std::string Once = Dir.read("out.bin");
    EXPECT_NE(Once, Patched);
    Ran Second = RunIn(Dir, Calibrate);
    EXPECT_EQ(Second.status, 0) << Second.errors;
    EXPECT_EQ(Dir.read("out.bin"), Once);
    EXPECT_EQ(Second.output, First.output);
    ExpectImageUntouched(Dir, Patched);
}

} // namespace
