// The real binary, standard input and output redirected: every byte of the
// dialogue, each end of a run, the failure report and the exit status.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>

#include "support/binary_harness.h"

namespace {

// The report line: 33 bytes, code in three digits, location never 0000:0000.
testing::AssertionResult EndsWithReport(const std::string& Output, int Code)
{
    if (Output.size() < 33)
        return testing::AssertionFailure() << "output too short: " << Output;
    std::string Report = Output.substr(Output.size() - 33);
    char Digits[4];
    std::snprintf(Digits, sizeof Digits, "%03d", Code);
    std::regex Form(std::string("Runtime error ") + Digits + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    if (!std::regex_match(Report, Form))
        return testing::AssertionFailure() << "no report for " << Digits << " at the end: [" << Report << "]";
    if (Report.find("0000:0000") != std::string::npos)
        return testing::AssertionFailure() << "empty location";
    return testing::AssertionSuccess();
}

std::string LocationOf(const std::string& Output) { return Output.substr(Output.size() - 12, 9); }

struct FailureCase {
    const char* name;
    std::string input;
    int code;
    bool secondPromptShown;
};

// GoogleTest prints a parameter in its listing and its messages: the case's
// name and code, never the input's raw bytes.
void PrintTo(const FailureCase& Case, std::ostream* Out) { *Out << Case.name << " (status " << Case.code << ")"; }

class RunFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(RunFailures, EndWithTheReportAndTheCodeAsStatus)
{
    const FailureCase& Case = GetParam();
    TempDir Dir;
    BinaryRun Run = RunBinary(Case.input, Dir.path());
    EXPECT_EQ(Run.status, Case.code);
    EXPECT_EQ(Run.errors, "");
    ASSERT_TRUE(EndsWithReport(Run.output, Case.code));
    std::string Before = Run.output.substr(0, Run.output.size() - 33);
    EXPECT_EQ(Before, BannerAndFirstPrompt + (Case.secondPromptShown ? SecondPrompt : ""));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogue, RunFailures,
    testing::Values(
        // A frequency that is not a number: 106 before the block is built.
        FailureCase{"Letters", "abc\r\n", 106, false},
        FailureCase{"ThousandsSeparators", "125,000,000\r\n", 106, false},
        FailureCase{"DecimalComma", "1,5\r\n", 106, false},
        // Division by zero: a zero answer, or input that ends before any number.
        FailureCase{"Zero", "0\r\n", 200, false},
        FailureCase{"EndOfInputBeforeNumber", "", 200, false},
        FailureCase{"OnlyBlankLines", "\r\n  \r\n\t\r\n", 200, false},
        // A 10 MHz tuning word beyond the 32-bit range.
        FailureCase{"TwentyMegahertz", "20000000\r\n", 207, false},
        FailureCase{"TenMegahertz", "10000000\r\n", 207, false},
        FailureCase{"BlanksSplitTheNumber", "125 000 000\r\n", 207, false}),
    [](const testing::TestParamInfo<FailureCase>& Info) { return std::string(Info.param.name); });

TEST(DialogueEnds, EmptyNameEndsAfterTheSecondPromptWithNothingMore)
{
    TempDir Dir;
    for (const std::string& Input : {std::string("125000000\r\n\r\n"), std::string("125000000\r\n"),
                                     std::string("  \t125000000 Hz\r\n\r\n"), std::string("125000000\n\nfw.bin\n"),
                                     std::string("125000000\r\r\nfw.bin\r\n"), std::string("125000000\x1a")}) {
        BinaryRun Run = RunBinary(Input, Dir.path());
        EXPECT_EQ(Run.status, 0) << Input;
        EXPECT_EQ(Run.output, BannerAndFirstPrompt + SecondPrompt) << Input;
        EXPECT_EQ(Run.errors, "");
    }
}

TEST(DialogueEnds, OutputThroughAPipeIsTheSameBytes)
{
    TempDir Dir;
    BinaryOptions Options;
    Options.input = "125000000\r\n\r\n";
    Options.workDir = Dir.path();
    Options.inputKind = InputKind::Pipe;
    Options.outputKind = OutputKind::Pipe;
    BinaryRun Run = RunBinary(Options);
    EXPECT_EQ(Run.status, 0);
    EXPECT_EQ(Run.output, BannerAndFirstPrompt + SecondPrompt);
}

TEST(FailureLocations, DistinctPointsDifferAndOnePointIsStable)
{
    TempDir Dir;
    std::string Malformed = LocationOf(RunBinary("abc\r\n", Dir.path()).output);
    std::string DivideByZero = LocationOf(RunBinary("0\r\n", Dir.path()).output);
    std::string OutOfRange = LocationOf(RunBinary("20000000\r\n", Dir.path()).output);
    std::string MissingFile = LocationOf(RunBinary("125000000\r\nnosuch\r\n", Dir.path()).output);
    EXPECT_NE(Malformed, DivideByZero);
    EXPECT_NE(Malformed, OutOfRange);
    EXPECT_NE(DivideByZero, OutOfRange);
    EXPECT_NE(MissingFile, Malformed);
    EXPECT_EQ(Malformed, LocationOf(RunBinary("xyz\r\n", Dir.path()).output));
    EXPECT_EQ(OutOfRange, LocationOf(RunBinary("10000000\r\n", Dir.path()).output));
}

TEST(BreakRequest, CtrlCAtTheFirstPromptEndsWith255AndNoReport)
{
    TempDir Dir;
    PtySession Session(Dir.path());
    ASSERT_TRUE(Session.waitFor("bez przecinkow  : "));
    Session.type("\x03");
    EXPECT_EQ(Session.finish(), 255);
    EXPECT_EQ(Session.output().rfind(BannerAndFirstPrompt, 0), 0u) << Session.output();
    EXPECT_EQ(Session.output().find("Runtime error"), std::string::npos);
}

TEST(BreakRequest, InterruptWhileWaitingOnAPipeEndsWith255)
{
    // SIGINT sent to a run whose input pipe stays open: it is waiting in a
    // read, and the break must end it there with everything written kept.
    TempDir Dir;
    int In[2], Out[2];
    ASSERT_EQ(pipe(In), 0);
    ASSERT_EQ(pipe(Out), 0);
    pid_t Child = fork();
    if (Child == 0) {
        dup2(In[0], 0);
        dup2(Out[1], 1);
        close(In[1]);
        close(Out[0]);
        ExecTool();
    }
    close(In[0]);
    close(Out[1]);
    usleep(200 * 1000);
    kill(Child, SIGINT);
    int Status = 0;
    waitpid(Child, &Status, 0);
    std::string Output;
    char Chunk[512];
    for (ssize_t Got; (Got = read(Out[0], Chunk, sizeof Chunk)) > 0;)
        Output.append(Chunk, size_t(Got));
    close(In[1]);
    close(Out[0]);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 255);
    // Redirected output is flushed at the end: the banner and prompt arrive.
    EXPECT_EQ(Output, BannerAndFirstPrompt);
}

TEST(Terminal, PromptsReachTheTerminalBeforeTheToolWaits)
{
    TempDir Dir;
    PtySession Session(Dir.path());
    ASSERT_TRUE(Session.waitFor("bez przecinkow  : ")) << Session.output();
    Session.type("125000000\n");
    ASSERT_TRUE(Session.waitFor("npGENZFR.BIN ")) << Session.output();
    Session.type("\n");
    EXPECT_EQ(Session.finish(), 0);
    EXPECT_EQ(Session.output().find("Runtime error"), std::string::npos);
}

} // namespace
