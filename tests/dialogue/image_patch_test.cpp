// The real binary on real images in a temporary directory: the patch and its
// listing byte for byte, refusals, every failure of the open, the size and
// the reads with its code, and names as the user typed them.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/binary_harness.h"

namespace {

// The block for 125000000 Hz and its listing.
const std::string NewBytes("\x00\xFF\x14\x7A\xE1\x48\x02\x0C\x49\xBA\x00\x34\x6D\xC6\x00\x05\x3E\x2D"
                           "\x00\x00\x86\x38\x00\x00\x0D\x6C\x00\x00\x01\x58\x00\x00\x00\x22\xFF\x00",
                           36);
const std::string NewListing = "  00  FF  \r\n"
                               "  14  7A  E1  48  02  0C  49  BA  00  34  6D  C6  00  05  3E  2D  \r\n"
                               "  00  00  86  38  00  00  0D  6C  00  00  01  58  00  00  00  22  \r\n"
                               "  FF  00  \r\n";
// A block of the current layout with every hex digit in its words.
const std::string OldBytes("\x00\xFF\x01\x23\x45\x67\x89\xAB\xCD\xEF\x0A\x1B\x2C\x3D\x4E\x5F\x60\x71"
                           "\x82\x93\xA4\xB5\xC6\xD7\xE8\xF9\x0F\xF0\xFF\x00\x10\x20\x30\x40\xFF\x00",
                           36);
const std::string OldListing = "  00  FF  \r\n"
                               "  01  23  45  67  89  AB  CD  EF  0A  1B  2C  3D  4E  5F  60  71  \r\n"
                               "  82  93  A4  B5  C6  D7  E8  F9  0F  F0  FF  00  10  20  30  40  \r\n"
                               "  FF  00  \r\n";

const std::string Refusal = "  Brak mozliwosci modyfikowania plikow z poprzednich wersji programu!!!!!!\r\n"
                            "  Podaj prawidlowy plik do modyfi!\r\n";

// What the run writes after the second prompt when it patches Name.
std::string PatchLines(const std::string& Name, const std::string& Old, const std::string& New)
{
    return "  Dane: " + Name + " zamieniono z zapisu: \r\n" + Old + "  na nastepuj: \r\n" + New +
           "  Plik zostal zmodyfikowany.\r\n";
}

// Firmware code in front of the block: fixed pseudo-random bytes.
std::string FirmwareCode(size_t Count)
{
    std::string Bytes;
    uint32_t State = 0x2545F491;
    for (size_t Each = 0; Each < Count; ++Each) {
        State = State * 1664525u + 1013904223u;
        Bytes.push_back(static_cast<char>(State >> 24));
    }
    return Bytes;
}

std::string Answers(const std::string& Hz, const std::string& Name) { return Hz + "\r\n" + Name + "\r\n"; }

// The output of a run that failed with Code after the second prompt: the
// dialogue so far, then the report line and nothing else.
testing::AssertionResult FailedAfterSecondPrompt(const BinaryRun& Run, int Code)
{
    char Digits[4];
    std::snprintf(Digits, sizeof Digits, "%03d", Code);
    const std::string Dialogue = BannerAndFirstPrompt + SecondPrompt;
    const std::regex Report(std::string("Runtime error ") + Digits + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    if (Run.status != Code)
        return testing::AssertionFailure() << "status " << Run.status << ", not " << Code;
    if (Run.output.size() != Dialogue.size() + 33 || Run.output.rfind(Dialogue, 0) != 0 ||
        !std::regex_match(Run.output.substr(Dialogue.size()), Report) ||
        Run.output.find("0000:0000") != std::string::npos)
        return testing::AssertionFailure() << "output [" << Run.output << "]";
    return testing::AssertionSuccess();
}

TEST(ImagePatch, AcceptedImageIsRewrittenAtItsEndAndListed)
{
    TempDir Dir;
    const std::string Code = FirmwareCode(3000);
    Dir.write("fw.bin", Code + OldBytes);
    BinaryRun Run = RunBinary(Answers("125000000", "fw.bin"), Dir.path());
    EXPECT_EQ(Run.status, 0);
    EXPECT_EQ(Run.errors, "");
    EXPECT_EQ(Run.output,
              BannerAndFirstPrompt + SecondPrompt + PatchLines("fw.bin", OldListing, NewListing) + ClosingLine);
    EXPECT_EQ(Dir.read("fw.bin"), Code + NewBytes); // same length, only the last 36 bytes new
}

TEST(ImagePatch, ImageOfExactly36BytesIsAllBlock)
{
    TempDir Dir;
    Dir.write("fw.bin", OldBytes);
    BinaryRun Run = RunBinary(Answers("125000000", "fw.bin"), Dir.path());
    EXPECT_EQ(Run.status, 0);
    EXPECT_EQ(Run.output,
              BannerAndFirstPrompt + SecondPrompt + PatchLines("fw.bin", OldListing, NewListing) + ClosingLine);
    EXPECT_EQ(Dir.read("fw.bin"), NewBytes);
}

TEST(ImagePatch, RepatchingIsIdenticalAndAnotherCrystalChangesOnlyTheWords)
{
    TempDir Dir;
    const std::string Code = FirmwareCode(500);
    Dir.write("fw.bin", Code + OldBytes);
    ASSERT_EQ(RunBinary(Answers("125000000", "fw.bin"), Dir.path()).status, 0);
    const std::string Once = Dir.read("fw.bin");

    BinaryRun Again = RunBinary(Answers("125000000", "fw.bin"), Dir.path());
    EXPECT_EQ(Again.status, 0);
    EXPECT_EQ(Again.output,
              BannerAndFirstPrompt + SecondPrompt + PatchLines("fw.bin", NewListing, NewListing) + ClosingLine);
    EXPECT_EQ(Dir.read("fw.bin"), Once);

    BinaryRun Other = RunBinary(Answers("100000000", "fw.bin"), Dir.path());
    EXPECT_EQ(Other.status, 0);
    const std::string Lines = "  Dane: fw.bin zamieniono z zapisu: \r\n" + NewListing + "  na nastepuj: \r\n";
    EXPECT_EQ(Other.output.substr(0, BannerAndFirstPrompt.size() + SecondPrompt.size() + Lines.size()),
              BannerAndFirstPrompt + SecondPrompt + Lines);
    const std::string Twice = Dir.read("fw.bin");
    ASSERT_EQ(Twice.size(), Once.size());
    size_t Changed = 0;
    for (size_t At = 0; At < Once.size(); ++At) {
        if (Once[At] == Twice[At])
            continue;
        ++Changed;
        size_t Byte = At - Code.size() + 1; // 1 to 36 within the block
        EXPECT_TRUE(At >= Code.size() && Byte >= 3 && Byte <= 34) << "offset " << At;
    }
    EXPECT_GT(Changed, 0u);
}

TEST(ImagePatch, AnyWrongFrameByteRefusesTheImageUntouched)
{
    struct Case {
        size_t byte; // 1 to 36 within the block
        char value;
    };
    TempDir Dir;
    const std::string Code = FirmwareCode(200);
    for (Case Wrong : {Case{1, '\x01'}, Case{2, '\x00'}, Case{35, '\xFE'}, Case{36, '\x01'}}) {
        SCOPED_TRACE(Wrong.byte);
        std::string Image = Code + OldBytes;
        Image[Code.size() + Wrong.byte - 1] = Wrong.value;
        Dir.write("old.bin", Image);
        BinaryRun Run = RunBinary(Answers("125000000", "old.bin"), Dir.path());
        EXPECT_EQ(Run.status, 0);
        EXPECT_EQ(Run.output, BannerAndFirstPrompt + SecondPrompt + Refusal + ClosingLine);
        EXPECT_EQ(Dir.read("old.bin"), Image);
    }
}

struct FailureCase {
    const char* behaviour;
    const char* name;
    int code;
};

TEST(ImagePatch, FailuresOfTheOpenAndTheReadsEndTheRunWithTheirCode)
{
    TempDir Dir;
    const std::string Image = FirmwareCode(100) + OldBytes;
    Dir.write("fw.bin", Image);
    Dir.write("sixteen.bin", Image.substr(0, 16));
    Dir.write("empty.bin", "");
    Dir.write("almost.bin", OldBytes.substr(1));
    ASSERT_EQ(mkdir(Dir.file("images").c_str(), 0755), 0);
    const FailureCase Cases[] = {
        {"image shorter than the block", "sixteen.bin", 100},
        {"empty image", "empty.bin", 100},
        {"one byte short", "almost.bin", 100},
        {"no such file", "none.bin", 2},
        {"no such file in an existing directory", "images/none.bin", 2},
        {"no such directory", "nodir/fw.bin", 3},
        {"a file used as a directory", "fw.bin/fw.bin", 3},
        {"a directory", "images", 5},
    };
    for (const FailureCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        BinaryRun Run = RunBinary(Answers("125000000", Case.name), Dir.path());
        EXPECT_TRUE(FailedAfterSecondPrompt(Run, Case.code));
        EXPECT_EQ(Run.errors, "");
    }
    EXPECT_EQ(Dir.read("fw.bin"), Image);
    EXPECT_EQ(Dir.read("sixteen.bin"), Image.substr(0, 16));
    EXPECT_EQ(Dir.read("empty.bin"), "");
    EXPECT_EQ(Dir.read("almost.bin"), OldBytes.substr(1));
}

// Root may write any file: a read-only image needs an ordinary user.
constexpr unsigned Unprivileged = 65534;

TEST(ImagePatch, ReadOnlyImageFailsAtTheOpenEvenWhenItWouldBeRefused)
{
    TempDir Dir;
    const std::string Image = FirmwareCode(100) + OldBytes;
    std::string OldLayout = Image;
    OldLayout.back() = '\x01';
    Dir.write("fw.bin", Image);
    Dir.write("old.bin", OldLayout);
    Dir.write("writable.bin", Image);
    for (const char* Name : {"fw.bin", "old.bin", "writable.bin"}) {
        bool Writable = std::string(Name) == "writable.bin";
        ASSERT_EQ(chmod(Dir.file(Name).c_str(), Writable ? 0666 : 0444), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(Dir.file(Name).c_str(), Unprivileged, Unprivileged), 0);
        }
    }
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.runAsUser = Unprivileged;

    // The same user may patch a writable image in the same place.
    Options.input = Answers("125000000", "writable.bin");
    BinaryRun Control = RunBinary(Options);
    if (Control.status == 125)
        GTEST_SKIP() << "cannot run as an unprivileged user";
    EXPECT_EQ(Control.status, 0) << Control.output;

    for (const char* Name : {"fw.bin", "old.bin"}) {
        SCOPED_TRACE(Name);
        Options.input = Answers("125000000", Name);
        BinaryRun Run = RunBinary(Options);
        EXPECT_TRUE(FailedAfterSecondPrompt(Run, 5));
    }
    EXPECT_EQ(Dir.read("fw.bin"), Image);
    EXPECT_EQ(Dir.read("old.bin"), OldLayout);
}

TEST(ImagePatch, NameReachesTheSystemAndTheListingExactlyAsTyped)
{
    TempDir Dir;
    const std::string Image = FirmwareCode(300) + OldBytes;
    for (const std::string& Name : {std::string("  fw.bin"), std::string("fw.bin  "), std::string(" fw.bin ")}) {
        SCOPED_TRACE("[" + Name + "]");
        Dir.write(Name, Image);
        Dir.write("fw.bin", Image); // the name without its blanks stays untouched
        BinaryRun Run = RunBinary(Answers("125000000", Name), Dir.path());
        EXPECT_EQ(Run.status, 0);
        EXPECT_EQ(Run.output, BannerAndFirstPrompt + SecondPrompt + PatchLines(Name, OldListing, NewListing) + ClosingLine);
        EXPECT_EQ(Dir.read(Name), Image.substr(0, 300) + NewBytes);
        EXPECT_EQ(Dir.read("fw.bin"), Image);
    }
}

TEST(ImagePatch, LongNamesReachTheSystemWhole)
{
    TempDir Dir;
    const std::string Image = FirmwareCode(300) + OldBytes;
    const std::string Hundred = std::string(96, 'h') + ".bin";
    const std::string Deep = std::string(120, 'd') + "/" + std::string(120, 'e') + "/fw.bin"; // 248
    const std::string Longest = std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(13, 'f');
    ASSERT_EQ(mkdir(Dir.file(std::string(120, 'd')).c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Dir.file(std::string(120, 'd') + "/" + std::string(120, 'e')).c_str(), 0755), 0);
    for (const std::string& Name : {Hundred, Deep + "xx", Longest}) {
        SCOPED_TRACE(Name.size());
        Dir.write(Name, Image);
        // The first 79 bytes name another image of the current layout.
        const std::string Cut = Name.substr(0, 79);
        Dir.write(Cut, Image);
        BinaryRun Run = RunBinary(Answers("125000000", Name), Dir.path());
        EXPECT_EQ(Run.status, 0);
        EXPECT_EQ(Run.output, BannerAndFirstPrompt + SecondPrompt + PatchLines(Name, OldListing, NewListing) + ClosingLine);
        EXPECT_EQ(Dir.read(Name), Image.substr(0, 300) + NewBytes);
        EXPECT_EQ(Dir.read(Cut), Image);
    }
}

TEST(ImagePatch, AtATerminalTheListingAppearsAsOnARedirectedRun)
{
    TempDir Dir;
    const std::string Code = FirmwareCode(300);
    Dir.write("fw.bin", Code + OldBytes);
    PtySession Session(Dir.path());
    ASSERT_TRUE(Session.waitFor("bez przecinkow  : ")) << Session.output();
    Session.type("125000000\n");
    ASSERT_TRUE(Session.waitFor("npGENZFR.BIN ")) << Session.output();
    Session.type("fw.bin\n");
    EXPECT_EQ(Session.finish(), 0);
    EXPECT_NE(Session.output().find(PatchLines("fw.bin", OldListing, NewListing) + ClosingLine), std::string::npos)
        << Session.output();
    EXPECT_EQ(Dir.read("fw.bin"), Code + NewBytes);
}

// A sparse image with a block of the current layout at each given offset.
bool MakeSparseImage(const std::string& Path, uint64_t Size, std::initializer_list<uint64_t> BlockAt)
{
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd < 0)
        return false;
    bool Made = ftruncate(Fd, static_cast<off_t>(Size)) == 0;
    for (uint64_t At : BlockAt)
        Made = Made && pwrite(Fd, OldBytes.data(), 36, static_cast<off_t>(At)) == 36;
    ::close(Fd);
    return Made;
}

std::string ReadAt(const std::string& Path, uint64_t At)
{
    std::string Bytes(36, '\0');
    int Fd = ::open(Path.c_str(), O_RDONLY);
    ssize_t Got = pread(Fd, Bytes.data(), 36, static_cast<off_t>(At));
    ::close(Fd);
    Bytes.resize(Got < 0 ? 0 : static_cast<size_t>(Got));
    return Bytes;
}

TEST(ImagePatch, ImageOfTwoToThe31BytesOrMoreEndsAtTheSizeUntouched)
{
    TempDir Dir;
    const std::string Path = Dir.file("huge.bin");
    // 2^32 + 72 bytes would wrap to a size of 72, placing the block at 36.
    for (uint64_t Size : {0x80000000ull, 0x100000048ull}) {
        SCOPED_TRACE(Size);
        if (!MakeSparseImage(Path, Size, {36, Size - 36}))
            GTEST_SKIP() << "no sparse files of this size here";
        BinaryRun Run = RunBinary(Answers("125000000", "huge.bin"), Dir.path());
        EXPECT_TRUE(FailedAfterSecondPrompt(Run, 98));
        struct stat Info{};
        ASSERT_EQ(stat(Path.c_str(), &Info), 0);
        EXPECT_EQ(static_cast<uint64_t>(Info.st_size), Size);
        EXPECT_EQ(ReadAt(Path, 36), OldBytes);
        EXPECT_EQ(ReadAt(Path, Size - 36), OldBytes);
    }
}

} // namespace
