// The dialogue over the scripted platform: what each end of a run hands to
// the operating system, request by request.
#include <gtest/gtest.h>

#include "dialogue/dialogue.h"
#include "support/scripted_platform.h"

namespace {

const std::string Banner = "# QUARZSET.EXE V1.0\r\n"
                           "  Program sluzy do modyfikowania czestotliwosci generatora Xtal w pliki .BIN \r\n"
                           "  Prosze wpisac czest. w Hz bez przecinkow  : ";
const std::string SecondPrompt = "  Podaj nazwe pliku binarnego npGENZFR.BIN ";

TEST(DialogueScripted, EmptyNameEndsAfterSecondPromptOnDevice)
{
    Script Setup;
    Setup.input = "125000000\r\n\r\n";
    Setup.inputIsConsoleLines = true;
    Setup.outputIsDevice = true;
    Outcome Run = RunScripted(Setup, [] { RunDialogue(); });
    EXPECT_EQ(Run.status, 0);
    EXPECT_EQ(Run.output, Banner + SecondPrompt);
    // On a device each statement is one write, prompts included, and the
    // final hand-over at termination writes the empty rest.
    EXPECT_EQ(Run.writes, (std::vector<uint32_t>{21, 79, 46, 43, 0}));
}

TEST(DialogueScripted, RedirectedOutputIsHandedOverAtTermination)
{
    Script Setup;
    Setup.input = "125000000\r\n\r\n";
    Outcome Run = RunScripted(Setup, [] { RunDialogue(); });
    EXPECT_EQ(Run.status, 0);
    EXPECT_EQ(Run.output, Banner + SecondPrompt);
    EXPECT_EQ(Run.writes, (std::vector<uint32_t>{128, 61}));
}

} // namespace
