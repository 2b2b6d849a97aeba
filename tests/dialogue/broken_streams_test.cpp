// The real binary on broken standard streams, interrupted at its prompts, fed
// megabyte lines and binary garbage: every run ends with a defined exit status
// (the report's code after a failure, 0, or 255 after a break), never by a
// signal, with nothing on standard error and the image touched only by a
// completed patch.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>

#include "support/binary_harness.h"
#include "support/patch_fixture.h"

namespace {

using PatchFixture::Head;

const std::string& Image = PatchFixture::OldImage;

// The failure code in a report line that ends Output, or -1 when it does
// not end with one.
int ReportedCode(const std::string& Output)
{
    static const std::regex Report("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    std::smatch Match;
    if (Output.size() < 33)
        return -1;
    std::string Last = Output.substr(Output.size() - 33);
    if (!std::regex_match(Last, Match, Report) || Last.find("0000:0000") != std::string::npos)
        return -1;
    return std::stoi(Match[1].str());
}

// A defined end: an exit status, nothing on standard error, and, when the
// output was captured, a report exactly after a failure.
testing::AssertionResult EndedWithStatus(const BinaryRun& Run, int Status, bool OutputCaptured)
{
    if (Run.signal != 0)
        return testing::AssertionFailure() << "killed by signal " << Run.signal;
    if (Run.status != Status)
        return testing::AssertionFailure() << "status " << Run.status << ", not " << Status;
    if (!Run.errors.empty())
        return testing::AssertionFailure() << "standard error: " << Run.errors;
    if (OutputCaptured) {
        int Reported = ReportedCode(Run.output);
        int Wanted = Status == 0 || Status == 255 ? -1 : Status;
        if (Reported != Wanted)
            return testing::AssertionFailure() << "report for " << Reported << ", not " << Wanted;
    }
    return testing::AssertionSuccess();
}

std::string PatchedImage() { return PatchFixture::NewImage; }

// --- Broken standard streams.

struct StreamCase {
    const char* name;
    InputKind input;
    OutputKind output;
    int status;
    std::string outputBefore; // what precedes the report, when output is captured
    size_t readerExitsAfter = 0; // a pipe's reader exits after that many bytes, before any input
    bool patched = false;        // the image is patched before the output fails
};

TEST(BrokenStreams, EndWithTheCodeOfTheFailedRequestKeepingWhatWasWritten)
{
    const std::string FirstPrompt = BannerAndFirstPrompt;
    const StreamCase Cases[] = {
        // Standard output: nothing can be written. Redirected output is first
        // handed over when the buffer fills, in the first prompt.
        {"output closed (invalid handle)", InputKind::File, OutputKind::Closed, 6, ""},
        {"output to a pipe with no reader (broken pipe)", InputKind::File, OutputKind::BrokenPipe, 29, ""},
        // /dev/full is a device: the first line is handed over at its end.
        {"output to /dev/full (medium full)", InputKind::File, OutputKind::DevFull, 101, ""},
        // Standard input: the first read fails, after the first prompt.
        {"input closed (invalid handle)", InputKind::Closed, OutputKind::File, 6, FirstPrompt},
        {"input a directory (access denied)", InputKind::Directory, OutputKind::File, 5, FirstPrompt},
        {"input closed, output a pipe", InputKind::Closed, OutputKind::Pipe, 6, FirstPrompt},
        {"input a directory, output a pipe", InputKind::Directory, OutputKind::Pipe, 5, FirstPrompt},
        // The reader takes the first block and exits before the answers are
        // typed: the run patches the image, then the next block, in the old
        // block's listing, finds the pipe broken. The report is lost with it.
        {"output to a pipe whose reader exits after the first block", InputKind::Pipe, OutputKind::Pipe, 29,
         BannerAndFirstPrompt.substr(0, 128), 128, true},
        // Both broken: the output fails first, in the first prompt.
        {"input and output closed", InputKind::Closed, OutputKind::Closed, 6, ""},
        {"input a directory, output to /dev/full", InputKind::Directory, OutputKind::DevFull, 101, ""},
    };
    for (const StreamCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        BinaryOptions Options;
        Options.input = PatchFixture::Answers;
        Options.inputKind = Case.input;
        Options.outputKind = Case.output;
        Options.workDir = Dir.path();
        Options.outputReaderExitsAfter = Case.readerExitsAfter;
        BinaryRun Run = RunBinary(Options);
        bool Captured = (Case.output == OutputKind::File || Case.output == OutputKind::Pipe) &&
                        Case.readerExitsAfter == 0;
        EXPECT_TRUE(EndedWithStatus(Run, Case.status, Captured));
        if (Captured && Run.output.size() >= 33) {
            EXPECT_EQ(Run.output.substr(0, Run.output.size() - 33), Case.outputBefore);
        } else if (Case.readerExitsAfter > 0) {
            EXPECT_EQ(Run.output, Case.outputBefore);
        }
        EXPECT_EQ(Dir.read("fw.bin"), Case.patched ? PatchedImage() : Image);
    }
}

// --- The break request at each prompt, on a terminal.

struct BreakCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> steps; // wait for, then type
};

TEST(BrokenStreams, CtrlCAtEitherPromptEndsWith255AndNoReport)
{
    const std::string First = "bez przecinkow  : ";
    const std::string Second = "npGENZFR.BIN ";
    const BreakCase Cases[] = {
        {"at the first prompt", {{First, "\x03"}}},
        {"in the middle of the frequency", {{First, "1250"}, {"1250", "\x03"}}},
        {"at the second prompt", {{First, "125000000\n"}, {Second, "\x03"}}},
        {"in the middle of the name", {{First, "125000000\n"}, {Second, "fw.b"}, {"fw.b", "\x03"}}},
    };
    for (const BreakCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        PtySession Session(Dir.path());
        for (const auto& [Wanted, Typed] : Case.steps) {
            ASSERT_TRUE(Session.waitFor(Wanted)) << Session.output();
            Session.type(Typed);
        }
        EXPECT_EQ(Session.finish(), 255) << Session.output();
        EXPECT_EQ(Session.signal(), 0);
        EXPECT_EQ(Session.output().rfind(BannerAndFirstPrompt, 0), 0u) << Session.output();
        EXPECT_EQ(Session.output().find("Runtime error"), std::string::npos) << Session.output();
        EXPECT_EQ(Dir.read("fw.bin"), Image);
    }
}

// --- A line of a megabyte at each prompt.

constexpr size_t Megabyte = 1 << 20;

struct LongLineCase {
    const char* name;
    std::string input;
    int status;
    std::string image; // the image afterwards
};

TEST(BrokenStreams, MegabyteLinesAtEitherPromptAreCutOrSkipped)
{
    // 64 ones (the token's limit) are about 1.1e63 Hz: every word rounds to 0.
    const std::string ZeroWords = Head + std::string("\x00\xFF", 2) + std::string(32, '\0') + "\xFF" + '\0';
    const std::string LongName(255, 'n');
    const LongLineCase Cases[] = {
        // First prompt.
        {"a megabyte of letters is no number", std::string(Megabyte, 'x') + "\r\nfw.bin\r\n", 106, Image},
        {"a megabyte of blanks before the number", std::string(Megabyte, ' ') + PatchFixture::Answers, 0,
         PatchedImage()},
        {"a megabyte of text after the number", "125000000 " + std::string(Megabyte, 'h') + "\r\nfw.bin\r\n", 0,
         PatchedImage()},
        {"a megabyte of digits is cut to 64", std::string(Megabyte, '1') + "\r\nfw.bin\r\n", 0, ZeroWords},
        {"a megabyte of empty lines before the number",
         [] {
             std::string Lines;
             while (Lines.size() < Megabyte)
                 Lines += "\r\n";
             return Lines;
         }() + PatchFixture::Answers,
         0, PatchedImage()},
        // Second prompt: a name longer than the 255 bytes kept names no file,
        // not even when its first 255 bytes name one.
        {"a megabyte name naming no file", "125000000\r\n" + std::string(Megabyte, 'm') + "\r\n", 2, Image},
        {"a megabyte name whose first 255 bytes name an image",
         "125000000\r\n" + LongName + std::string(Megabyte, 'n') + "\r\n", 2, Image},
    };
    for (InputKind Kind : {InputKind::File, InputKind::Pipe}) {
        for (const LongLineCase& Case : Cases) {
            SCOPED_TRACE(std::string(Case.name) + (Kind == InputKind::File ? " (from a file)" : " (from a pipe)"));
            TempDir Dir;
            Dir.write("fw.bin", Image);
            Dir.write(LongName, Image);
            BinaryOptions Options;
            Options.input = Case.input;
            Options.inputKind = Kind;
            Options.workDir = Dir.path();
            BinaryRun Run = RunBinary(Options);
            EXPECT_TRUE(EndedWithStatus(Run, Case.status, true));
            EXPECT_EQ(Run.output.rfind(BannerAndFirstPrompt, 0), 0u);
            bool NamesLong = Case.input.find(LongName) != std::string::npos;
            EXPECT_EQ(Dir.read(NamesLong ? LongName : "fw.bin"), Case.image);
            EXPECT_EQ(Dir.read(NamesLong ? "fw.bin" : LongName), Image); // the other image is untouched
        }
    }
}

// --- Binary garbage.

std::string Garbage(uint32_t Seed, size_t Count)
{
    std::mt19937 Generator(Seed);
    std::string Bytes;
    for (size_t Each = 0; Each < Count; ++Each)
        Bytes.push_back(static_cast<char>(Generator() & 0xFF));
    return Bytes;
}

std::string AllBytes(int From)
{
    std::string Bytes;
    for (int Each = 0; Each < 256; ++Each)
        Bytes.push_back(static_cast<char>((From + Each) & 0xFF));
    return Bytes;
}

struct GarbageCase {
    const char* name;
    std::string input;
    int status;
    std::string image;
};

TEST(BrokenStreams, BinaryGarbageEndsWithADefinedStatus)
{
    const GarbageCase Cases[] = {
        // 0x00 to 0x19 are blanks, then the end mark: no number, so 0 Hz.
        {"every byte value from 0x00", AllBytes(0x00), 200, Image},
        // 0x1B onwards is one token, cut at 64 bytes: not a number.
        {"every byte value from 0x1B", AllBytes(0x1B), 106, Image},
        {"only NUL bytes", std::string(4096, '\0'), 200, Image},
        {"the end mark first", "\x1A" + PatchFixture::Answers, 200, Image},
        // A name with a NUL inside names no file, not even the one before it.
        {"a name with a NUL and garbage after it",
         "125000000\r\nfw.bin" + std::string(1, '\0') + Garbage(7, 40) + "\r\n", 2, Image},
        {"a name of garbage bytes", "125000000\r\n\xC3\xBF\xFE\x80\x01\x7F\r\n", 2, Image},
        {"a name through a missing directory of garbage", "125000000\r\n\xFE\xFF/fw.bin\r\n", 3, Image},
    };
    for (const GarbageCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TempDir Dir;
        Dir.write("fw.bin", Image);
        BinaryRun Run = RunBinary(Case.input, Dir.path());
        EXPECT_TRUE(EndedWithStatus(Run, Case.status, true));
        EXPECT_EQ(Dir.read("fw.bin"), Case.image);
    }
    // Random bytes with fixed seeds: whatever they mean, the run ends with
    // an exit status, and the image keeps its bytes (no answer names it).
    for (uint32_t Seed = 1; Seed <= 24; ++Seed) {
        SCOPED_TRACE("random bytes, seed " + std::to_string(Seed));
        TempDir Dir;
        Dir.write("fw.bin", Image);
        std::string Input = Garbage(Seed, Seed % 2 == 0 ? 64 * 1024 : 300);
        BinaryRun Run = RunBinary(Input, Dir.path());
        EXPECT_EQ(Run.signal, 0);
        ASSERT_GE(Run.status, 0);
        EXPECT_TRUE(EndedWithStatus(Run, Run.status, true));
        EXPECT_EQ(Run.output.rfind(BannerAndFirstPrompt, 0), 0u);
        EXPECT_EQ(Dir.read("fw.bin"), Image);
    }
}

} // namespace
