// The built program at a terminal: the prompts appear before anything is
// typed, typed lines are the answers, Ctrl-D and Ctrl-C end the run as on
// any other program of this system.
#include <gtest/gtest.h>

#include <string>

#include "support/pty_harness.h"

namespace {

const std::string FirstPrompt = "  Prosze wpisac czest. w Hz bez przecinkow  : ";
const std::string SecondPrompt = "  Podaj nazwe pliku binarnego npGENZFR.BIN ";
const std::string Report = "Runtime error ";

TEST(ConsoleTerminal, ThePromptIsShownBeforeAnythingIsTyped)
{
    PtyRun Run;
    ASSERT_TRUE(StartOnPty(Run));
    EXPECT_TRUE(AwaitScreen(Run, "# QUARZSET.EXE V1.0"));
    EXPECT_TRUE(AwaitScreen(Run, FirstPrompt));
    // the prompt is the last thing on the screen: no line end after it
    EXPECT_EQ(Run.screen.substr(Run.screen.size() - FirstPrompt.size()), FirstPrompt);
    TypeKeys(Run, "125000000\r");
    EXPECT_TRUE(AwaitScreen(Run, SecondPrompt));
    TypeKeys(Run, "\r");
    ProgramEnd End = AwaitEnd(Run);
    EXPECT_TRUE(End.hasEnded);
    EXPECT_EQ(End.status, 0);
    EXPECT_EQ(Run.screen.find(Report), std::string::npos);
}

TEST(ConsoleTerminal, ATypedLineIsReadWithEnter)
{
    struct Case {
        const char* what;
        std::string line; // typed at the first prompt, Enter included
        int status;       // 0: the second prompt follows and an empty name ends the run
    } Cases[] = {
        {"a number", "125000000\r", 0},
        {"blanks, exponent and a unit", "  1.25e8 Hz\r", 0},
        // the value is the typed one: zero divides by zero, text is no number
        {"zero", "0\r", 200},
        {"not a number", "12x\r", 106},
        // 127 bytes and LF fill one read exactly: the line end's LF follows in
        // the next read, and the name is still read from the next line
        {"a line of one full read", std::string(118, ' ') + "125000000\r", 0},
        {"a line longer than a read", std::string(191, ' ') + "125000000\r", 0},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.what);
        PtyRun Run;
        ASSERT_TRUE(StartOnPty(Run));
        ASSERT_TRUE(AwaitScreen(Run, FirstPrompt));
        TypeKeys(Run, Each.line);
        if (Each.status == 0) {
            EXPECT_TRUE(AwaitScreen(Run, SecondPrompt));
            TypeKeys(Run, "\r");
        }
        ProgramEnd End = AwaitEnd(Run);
        EXPECT_TRUE(End.hasEnded);
        EXPECT_EQ(End.status, Each.status);
        if (Each.status == 0) {
            EXPECT_EQ(Run.screen.find(Report), std::string::npos);
        } else {
            EXPECT_NE(Run.screen.find(Report + std::to_string(Each.status) + " at "), std::string::npos);
            EXPECT_EQ(Run.screen.find(SecondPrompt), std::string::npos);
        }
    }
}

TEST(ConsoleTerminal, CtrlDAndCtrlCEndTheRunAtOnce)
{
    struct Case {
        const char* what;
        bool atSecondPrompt;
        std::string key;
        int status;
        bool hasReport;
    } Cases[] = {
        // end of input at the first prompt: the number is 0, so 2^32 / 0
        {"Ctrl-D at the first prompt", false, "\x04", 200, true},
        // end of input at the second prompt: an empty name, a normal end
        {"Ctrl-D at the second prompt", true, "\x04", 0, false},
        // the break request: 255 and no report
        {"Ctrl-C at the first prompt", false, "\x03", 255, false},
        {"Ctrl-C at the second prompt", true, "\x03", 255, false},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.what);
        PtyRun Run;
        ASSERT_TRUE(StartOnPty(Run));
        ASSERT_TRUE(AwaitScreen(Run, FirstPrompt));
        if (Each.atSecondPrompt) {
            TypeKeys(Run, "125000000\r");
            ASSERT_TRUE(AwaitScreen(Run, SecondPrompt));
        }
        TypeKeys(Run, Each.key);
        // one key is enough: nothing more is typed
        ProgramEnd End = AwaitEnd(Run);
        EXPECT_TRUE(End.hasEnded);
        EXPECT_EQ(End.signal, 0);
        EXPECT_EQ(End.status, Each.status);
        EXPECT_EQ(Run.screen.find(Report) != std::string::npos, Each.hasReport);
        if (Each.hasReport) {
            EXPECT_NE(Run.screen.find("Runtime error 200 at "), std::string::npos);
        }
    }
}

} // namespace
