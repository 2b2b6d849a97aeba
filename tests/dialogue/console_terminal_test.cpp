// The built program at a terminal: the prompt is on the screen before any
// key, typed lines are the answers whatever their length, and one Ctrl-D or
// Ctrl-C ends the run as it would any other program of this system.
#include <gtest/gtest.h>

#include <string>

#include "support/binary_harness.h"

namespace {

const std::string Report = "Runtime error ";

TEST(TerminalInput, ThePromptIsOnTheScreenBeforeAnyKey)
{
    TempDir Dir;
    PtySession Session(Dir.path());
    ASSERT_TRUE(Session.waitFor(BannerAndFirstPrompt));
    // nothing typed, nothing after the prompt: no line end, no echo
    EXPECT_EQ(Session.output(), BannerAndFirstPrompt);
    Session.type("125000000\r");
    ASSERT_TRUE(Session.waitFor(SecondPrompt));
    Session.type("\r");
    EXPECT_EQ(Session.finish(), 0);
    EXPECT_EQ(Session.output().find(Report), std::string::npos);
}

TEST(TerminalInput, ATypedLineIsTheAnswerWhateverItsLength)
{
    struct Case {
        const char* what;
        std::string line; // typed at the first prompt, Enter included
        int status;       // 0: the second prompt follows and an empty name ends the run
    } Cases[] = {
        {"a number", "125000000\r", 0},
        {"blanks, an exponent and a unit", "  1.25e8 Hz\r", 0},
        // the value is the typed one: zero divides by zero, letters are no number
        {"zero", "0\r", 200},
        {"not a number", "12x\r", 106},
        // 127 bytes and Enter fill one read: the LF of the line end comes with
        // the next read, and the name is still taken from the next line
        {"a line of one full read", std::string(118, ' ') + "125000000\r", 0},
        {"a line longer than a read", std::string(191, ' ') + "125000000\r", 0},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.what);
        TempDir Dir;
        PtySession Session(Dir.path());
        ASSERT_TRUE(Session.waitFor(BannerAndFirstPrompt));
        Session.type(Each.line);
        if (Each.status == 0) {
            EXPECT_TRUE(Session.waitFor(SecondPrompt)) << Session.output();
            Session.type("\r");
        }
        EXPECT_EQ(Session.finish(), Each.status);
        if (Each.status == 0) {
            EXPECT_EQ(Session.output().find(Report), std::string::npos);
        } else {
            EXPECT_NE(Session.output().find(Report + std::to_string(Each.status) + " at "), std::string::npos);
            EXPECT_EQ(Session.output().find(SecondPrompt), std::string::npos);
        }
    }
}

TEST(TerminalInput, OneCtrlDOrCtrlCEndsTheRun)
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
        {"Ctrl-C at the second prompt", true, "\x03", 255, false},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.what);
        TempDir Dir;
        PtySession Session(Dir.path());
        ASSERT_TRUE(Session.waitFor(BannerAndFirstPrompt));
        if (Each.atSecondPrompt) {
            Session.type("125000000\r");
            ASSERT_TRUE(Session.waitFor(SecondPrompt));
        }
        // one key and nothing more: a run waiting for a second one is killed
        // by finish and reports -1
        Session.type(Each.key);
        EXPECT_EQ(Session.finish(), Each.status);
        EXPECT_EQ(Session.signal(), 0);
        EXPECT_EQ(Session.output().find(Report) != std::string::npos, Each.hasReport);
        if (Each.hasReport) {
            EXPECT_NE(Session.output().find("Runtime error 200 at "), std::string::npos);
        }
    }
}

} // namespace
