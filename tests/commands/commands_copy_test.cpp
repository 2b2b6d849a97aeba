// --output and --backup through the built binary: the copy written beside
// FILE and renamed over it with the image's permission bits, FILE naming the
// image by another path, folders that are missing or not writable, a
// file-size limit below the image's size, the backups IMAGE~ and IMAGE.~N~,
// and a block that is already in the image. Every run is checked for its
// status and messages, the image's bytes and modification time, and the
// folder's listing (no temporary file left behind).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

TEST(CommandsCopy, OutputReplacesAnExistingFileOnlyWithReplaceInOneStepNeverWritingIntoIt)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0640);
    PutImage(Dir, "out.bin", "an older copy, longer than the image is, with other bytes in it", 0600);
    // A second name for the old file: a rename leaves its bytes as they were,
    // a write into FILE would change them.
    ASSERT_EQ(link(Dir.file("out.bin").c_str(), Dir.file("old-copy").c_str()), 0);
    const ino_t OldInode = StatOf(Dir.file("out.bin")).st_ino;

    // Unasked, an existing FILE is refused, a dry run too, the option named.
    for (bool IsDryRun : {false, true}) {
        SCOPED_TRACE(IsDryRun ? "a dry run" : "a patch");
        std::vector<std::string> Arguments = With(To125M, {"--output", "out.bin"});
        if (IsDryRun)
            Arguments.push_back("--dry-run");
        Ran Refused = RunIn(Dir, Arguments);
        EXPECT_EQ(Refused.status, 2);
        EXPECT_EQ(Refused.output, "");
        EXPECT_EQ(Refused.errors, "quarzset: --output: 'out.bin' exists; give --replace to replace it; the image is "
                                  "unchanged\n");
        ExpectImageUntouched(Dir, "an older copy, longer than the image is, with other bytes in it", "out.bin");
        EXPECT_EQ(StatOf(Dir.file("out.bin")).st_ino, OldInode);
    }

    Ran Run = RunIn(Dir, With(To125M, {"--output", "out.bin", "--json", "--replace"}));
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

// What lstat says of a name: its kind, inode and device number, so that a
// name that was left alone compares equal.
struct NameState {
    mode_t mode;
    ino_t inode;
    dev_t device;
    std::string target; // a link's target
    bool operator==(const NameState&) const = default;
};

NameState StateOf(const std::string& Path)
{
    struct stat Info = StatOf(Path);
    char Target[256] = {};
    if (S_ISLNK(Info.st_mode)) {
        EXPECT_GT(readlink(Path.c_str(), Target, sizeof Target - 1), 0);
    }
    return {Info.st_mode, Info.st_ino, Info.st_rdev, Target};
}

// A socket bound to Path, closed again (the name stays).
void MakeSocket(const std::string& Path)
{
    int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Socket, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    ASSERT_LT(Path.size(), sizeof Address.sun_path);
    std::memcpy(Address.sun_path, Path.c_str(), Path.size());
    ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    close(Socket);
}

// A FILE that exists and is no regular file is never touched, with or
// without --replace, in a dry run too: a link (to a file, to a folder, to
// standard output, dangling) is neither followed nor replaced, a folder, a
// FIFO, a socket and devices are refused by their kind. Status 2, the image,
// FILE and the folder as they were.
TEST(CommandsCopy, OutputNeverTouchesALinkAFolderAFifoASocketOrADevice)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    PutImage(Dir, "kept.bin", "a file a link names", 0644);
    ASSERT_EQ(mkdir(Dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("kept.bin", Dir.file("to-file").c_str()), 0);
    ASSERT_EQ(symlink("folder", Dir.file("to-folder").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/1", Dir.file("to-stdout").c_str()), 0);
    ASSERT_EQ(symlink("nothing", Dir.file("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(Dir.file("fifo").c_str(), 0644), 0);
    MakeSocket(Dir.file("socket"));
    const bool IsRoot = geteuid() == 0;
    if (IsRoot) {
        ASSERT_EQ(mknod(Dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(mknod(Dir.file("loop").c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
    }
    const std::string Link = "is a symbolic link: one is neither followed nor replaced; name the file itself";
    const std::string Only = ": only a regular file is replaced";
    struct Case {
        std::string name;
        std::string what;
    };
    std::vector<Case> Cases = {
        {"to-file", Link},       {"to-folder", Link},
        {"dangling", Link},      {"folder", "is a directory" + Only},
        {"fifo", "is a FIFO" + Only}, {"socket", "is a socket" + Only},
    };
    if (IsRoot) {
        Cases.push_back({"null", "is a character device" + Only});
        Cases.push_back({"loop", "is a block device" + Only});
    }
    const std::vector<std::string> Before = Listing(Dir.path());
    for (const Case& Each : Cases) {
        const NameState Was = StateOf(Dir.file(Each.name));
        for (const std::vector<std::string>& More :
             {std::vector<std::string>{}, std::vector<std::string>{"--replace"},
              std::vector<std::string>{"--replace", "--dry-run"}, std::vector<std::string>{"--json", "--replace"}}) {
            SCOPED_TRACE(Each.name + (More.empty() ? "" : " " + More[0]) + (More.size() > 1 ? " " + More[1] : ""));
            Ran Run = RunIn(Dir, With(With(To125M, {"--output", Each.name}), More));
            EXPECT_EQ(Run.status, 2);
            EXPECT_EQ(Run.output, "");
            EXPECT_EQ(Run.errors, "quarzset: --output: '" + Each.name + "' " + Each.what + "; the image is unchanged\n");
            EXPECT_TRUE(StateOf(Dir.file(Each.name)) == Was);
            ExpectImageUntouched(Dir, Image);
            ExpectImageUntouched(Dir, "a file a link names", "kept.bin");
            EXPECT_EQ(Listing(Dir.path()), Before);
        }
    }
}

// A link to the run's own standard output: that is the stream check's, before
// the image is opened.
TEST(CommandsCopy, OutputThroughALinkToStandardOutputIsRefusedAsTheStream)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    ASSERT_EQ(symlink("/proc/self/fd/1", Dir.file("to-stdout").c_str()), 0);
    for (const char* More : {"--dry-run", "--replace"}) {
        SCOPED_TRACE(More);
        Ran Run = RunIn(Dir, With(To125M, {"--output", "to-stdout", More}));
        EXPECT_EQ(Run.status, 2);
        EXPECT_EQ(Run.output, "");
        EXPECT_EQ(Run.errors, "quarzset: standard output is 'to-stdout', the file of --output: the results would land "
                              "in it; give them another place; nothing written\n");
        EXPECT_TRUE(S_ISLNK(StatOf(Dir.file("to-stdout")).st_mode));
        ExpectImageUntouched(Dir, Image);
    }
}

// Root may replace anything: the system's own /dev/null stays the device it
// is, and nothing is made in /dev.
TEST(CommandsCopy, OutputOntoTheSystemsNullDeviceLeavesItAloneEvenForRoot)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    const NameState Was = StateOf("/dev/null");
    const std::vector<std::string> Devices = Listing("/dev");
    Ran Run = RunIn(Dir, With(To125M, {"--output", "/dev/null", "--replace"}));
    EXPECT_EQ(Run.status, 2);
    EXPECT_EQ(Run.errors, "quarzset: --output: '/dev/null' is a character device: only a regular file is replaced; "
                          "the image is unchanged\n");
    EXPECT_TRUE(StateOf("/dev/null") == Was);
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
    EXPECT_EQ(Listing("/dev"), Devices);
    ExpectImageUntouched(Dir, Image);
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

// A folder its user may write and search but not read (0300) cannot be
// opened to be flushed: the copy and the backup have their names all the
// same, and the message says so, not that the copy failed. A backup that is
// not flushed is no reason to write the image.
TEST(CommandsCopy, AFolderThatCannotBeFlushedIsSaidAsSuchWithTheCopyInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the folder must belong to another user than the test's";
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    ASSERT_EQ(mkdir(Dir.file("sub").c_str(), 0700), 0);
    PutImage(Dir, "sub/fw.bin", Image, 0644);
    for (const char* Name : {"sub/fw.bin", "sub"})
        ASSERT_EQ(chown(Dir.file(Name).c_str(), Unprivileged, Unprivileged), 0);
    ASSERT_EQ(chmod(Dir.file("sub").c_str(), 0300), 0);
    auto AsNobody = [] {
        if (setgid(Unprivileged) != 0 || setuid(Unprivileged) != 0)
            _exit(125);
    };
    Ran Copy = RunIn(Dir, With(To125M, {"--output", "sub/out.bin"}), AsNobody);
    EXPECT_EQ(Copy.status, 2);
    EXPECT_EQ(Copy.output, "");
    EXPECT_EQ(Copy.errors, "quarzset: cannot flush the folder of 'sub/out.bin' (access denied, code 5): its new name "
                           "may not yet survive a power cut; the patched copy was written to 'sub/out.bin'; the "
                           "image is unchanged\n");
    Ran Backup = RunIn(Dir, {"patch", "sub/fw.bin", "--crystal", "125000000", "--backup"}, AsNobody);
    EXPECT_EQ(Backup.status, 2);
    EXPECT_EQ(Backup.errors, "quarzset: cannot flush the folder of 'sub/fw.bin~' (access denied, code 5): its new "
                             "name may not yet survive a power cut; the image is unchanged; the original is kept as "
                             "'sub/fw.bin~'\n");
    ASSERT_EQ(chmod(Dir.file("sub").c_str(), 0700), 0);
    EXPECT_EQ(Dir.read("sub/out.bin"), Patched);
    EXPECT_EQ(Dir.read("sub/fw.bin~"), Image);
    EXPECT_EQ(Dir.read("sub/fw.bin"), Image);
    EXPECT_EQ(Listing(Dir.file("sub")), (std::vector<std::string>{"fw.bin", "fw.bin~", "out.bin"}));
    ExpectImageUntouched(Dir, Image);
}

// A replace the system refuses (FILE a mount point of a bind mount: busy) is
// said in the tool's words, FILE as it was, nothing left behind.
TEST(CommandsCopy, AReplaceTheSystemRefusesIsSaidInPlainWords)
{
    TempDir Dir;
    PutImage(Dir, "fw.bin", Image, 0644);
    PutImage(Dir, "out.bin", "the copy before", 0644);
    PutImage(Dir, "mounted.bin", "mounted over it", 0644);
    const std::string Target = Dir.file("out.bin"), Source = Dir.file("mounted.bin");
    Ran Run = RunIn(Dir, With(To125M, {"--output", "out.bin", "--replace"}), [Target, Source] {
        // In a mount namespace of the run's own, so that nothing outlives it.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(Source.c_str(), Target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(125);
    });
    if (Run.status == 125)
        GTEST_SKIP() << "cannot make a bind mount here";
    EXPECT_EQ(Run.status, 2);
    EXPECT_EQ(Run.errors, "quarzset: cannot write 'out.bin' (busy: in use by the system or another program, code 99); "
                          "the image is unchanged\n");
    ExpectImageUntouched(Dir, "the copy before", "out.bin");
    ExpectImageUntouched(Dir, Image);
    EXPECT_EQ(Listing(Dir.path()), (std::vector<std::string>{"fw.bin", "mounted.bin", "out.bin"}));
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
         {"--output", "out.bin", "--replace"},
         "quarzset: cannot write 'out.bin' (the file-size limit, code 101); the image is unchanged\n",
         {"fw.bin", "out.bin"}},
        {"--backup",
         {"--backup"},
         "quarzset: cannot keep a backup of 'fw.bin' (the file-size limit, code 101); the image is unchanged\n",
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
        {{"--replace"}, "quarzset: patch: --replace lets --output replace an existing FILE; give --output FILE\n"
                        "Try 'quarzset --help'.\n"},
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

// --- Kills at random moments

// An image of 8 MB, so that its copy takes long enough for kills to land
// in the middle of it; killed runs, at moments spread over a whole run's
// length (fixed seed), leave only whole files under their names and no
// temporary file (but, replacing, in the instant between naming the copy and
// its rename, that one name with the whole copy): a backup name holds the
// whole original or is absent, FILE the whole patched copy or what it held
// before, the image the old block or the new one. Each run's folder is
// checked for its listing and bytes.
TEST(CommandsCopy, KillsAtRandomMomentsLeaveOnlyWholeFilesAndNoTemporaryOne)
{
    if (RunsThroughLauncher())
        GTEST_SKIP() << "the kill would land in the launcher";
    const std::string Big = std::string(8 * 1024 * 1024 - 36, 'c') + OldBytes;
    std::string BigPatched = Big;
    BigPatched.replace(Big.size() - 36, 36, PatchFixture::NewBytes);
    struct Scenario {
        const char* name;
        std::vector<std::string> options;
        std::string made;   // the name the run gives a copy
        std::string whole;  // the copy's bytes
        std::string before; // FILE before the run ("" when there is none)
    };
    const Scenario Scenarios[] = {
        {"--backup", {"--backup"}, "fw.bin~", Big, ""},
        {"--output", {"--output", "out.bin"}, "out.bin", BigPatched, ""},
        {"--output --replace", {"--output", "out.bin", "--replace"}, "out.bin", BigPatched, "the copy before"},
    };
    std::mt19937 Random(20260512);
    for (const Scenario& Each : Scenarios) {
        SCOPED_TRACE(Each.name);
        // The run's own output beside, so that the folder shows only what the tool made.
        TempDir Streams;
        auto Start = [&](const TempDir& Dir) {
            Dir.write("fw.bin", Big);
            if (!Each.before.empty())
                Dir.write(Each.made, Each.before);
            SpawnOptions Options;
            Options.workDir = Dir.path();
            Options.outputFile = Streams.file("out");
            Options.arguments = With(To125M, Each.options);
            return std::make_unique<Spawned>(Options);
        };
        // A whole run's length, the span the kills are spread over: the
        // shortest of three, so that a machine busy for one of them does not
        // spread the kills past the runs' ends.
        auto Span = std::chrono::microseconds::max();
        for (int Timing = 0; Timing < 3; ++Timing) {
            TempDir Timed;
            const auto Began = std::chrono::steady_clock::now();
            SpawnResult Whole = Start(Timed)->finish();
            Span = std::min(Span, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                         Began));
            ASSERT_EQ(Whole.status, 0);
            ASSERT_EQ(Timed.read(Each.made), Each.whole);
        }
        const uint32_t SpanUs = static_cast<uint32_t>(Span.count()) + 1000;
        constexpr int KillCount = 20;
        int Killed = 0, Made = 0, Patched8 = 0;
        for (int Kill = 0; Kill < KillCount; ++Kill) {
            TempDir Dir;
            std::unique_ptr<Spawned> Run = Start(Dir);
            const uint32_t Delay = static_cast<uint32_t>(Random() % SpanUs);
            std::this_thread::sleep_for(std::chrono::microseconds(Delay));
            kill(Run->pid(), SIGKILL);
            SpawnResult Done = Run->finish();
            SCOPED_TRACE("killed after " + std::to_string(Delay) + " us");
            Killed += Done.signal == SIGKILL;
            std::vector<std::string> Names = Listing(Dir.path());
            std::vector<std::string> Expected = {"fw.bin"};
            const bool IsMade = std::find(Names.begin(), Names.end(), Each.made) != Names.end();
            if (IsMade)
                Expected.push_back(Each.made);
            // Replacing, the copy is named just before its rename over FILE:
            // a kill between the two leaves that one name, whole.
            const std::string Temporary = "." + Each.made + ".quarzset.tmp";
            if (!Each.before.empty() && std::find(Names.begin(), Names.end(), Temporary) != Names.end()) {
                Expected.push_back(Temporary);
                EXPECT_EQ(Dir.read(Temporary), Each.whole);
            }
            std::sort(Expected.begin(), Expected.end());
            EXPECT_EQ(Names, Expected);
            if (IsMade) {
                const std::string Bytes = Dir.read(Each.made);
                EXPECT_TRUE(Bytes == Each.whole || (!Each.before.empty() && Bytes == Each.before))
                    << Bytes.size() << " bytes";
                Made += Bytes == Each.whole;
            }
            const std::string Now = Dir.read("fw.bin");
            EXPECT_TRUE(Now == Big || (Each.made == "fw.bin~" && Now == BigPatched));
            if (Now == BigPatched) {
                EXPECT_EQ(Dir.read("fw.bin~"), Big);
                ++Patched8;
            }
        }
        // The kills fell before, in and after the copy.
        std::cout << "[ kills    ] " << Each.name << ": " << KillCount << " runs of " << SpanUs << " us, " << Killed
                  << " killed, the copy whole under its name in " << Made << ", the image patched in " << Patched8
                  << "\n";
        EXPECT_GT(Killed, 0);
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
                                                "--output", "out.bin", "--replace"};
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
