// The pause at the end of a run in a console of the process's own, over the
// scripted platform, which answers the platform's question: the dialogue's
// line and the commands' after everything else, one line of standard input
// read for the Enter, no pause after a break, and in any other console not a
// byte or a request more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "support/command_words.h"
#include "support/dialogue_bytes.h"
#include "support/scripted_platform.h"

namespace {

const std::string Questions = PatchFixture::Banner;
const std::string DialoguePause = "  Nacisnij Enter, aby zamknac okno.\r\n";
const std::string CommandsPause = "Press Enter to close this window.\n";

void Dialogue() { RunDialogue(); }

// The output with the location of a failure report as SSSS:OOOO.
std::string WithoutLocation(std::string Output)
{
    size_t At = Output.find("Runtime error ");
    if (At != std::string::npos && Output.size() >= At + 30)
        Output.replace(At + 21, 9, "SSSS:OOOO");
    return Output;
}

// The last Count requests of the run.
std::vector<std::string> Ending(const Outcome& Run, size_t Count)
{
    size_t From = Run.requests.size() > Count ? Run.requests.size() - Count : 0;
    return {Run.requests.begin() + static_cast<std::ptrdiff_t>(From), Run.requests.end()};
}

struct PauseCase {
    const char* name;
    bool consoleOfItsOwn;
    std::string input;
    std::vector<std::string> arguments; // none: the dialogue
    uint32_t breakAt;                   // the request a break arrives at, 0 for none
    int status;
    std::string output;
    std::string errors;
    std::vector<std::string> ending; // the last requests of the run
};

void PrintTo(const PauseCase& Case, std::ostream* Out) { *Out << Case.name; }

class ClosingPause : public testing::TestWithParam<PauseCase> {};

TEST_P(ClosingPause, ComesLastAndWaitsForOneLineOnlyInAConsoleOfItsOwn)
{
    const PauseCase& Case = GetParam();
    Script Setup;
    Setup.input = Case.input;
    Setup.inputIsConsoleLines = true;
    Setup.outputIsDevice = true;
    Setup.keepErrors = true;
    Setup.consoleOfItsOwn = Case.consoleOfItsOwn;
    if (Case.breakAt != 0) {
        Setup.faultAt = Case.breakAt;
        Setup.fault = FaultKind::Break;
    }
    std::vector<std::string> Arguments = Case.arguments;
    Outcome Run = Arguments.empty() ? RunScripted(Setup, Dialogue) : RunScripted(Setup, [&] { RunCommandWords(Arguments); });
    EXPECT_EQ(Run.status, Case.status);
    EXPECT_EQ(WithoutLocation(Run.output), Case.output);
    EXPECT_EQ(Run.errors, Case.errors);
    EXPECT_EQ(Ending(Run, Case.ending.size()), Case.ending);
}

const std::string DialogueLength = std::to_string(DialoguePause.size());
const std::string CommandsLength = std::to_string(CommandsPause.size());
// The one write of --version's line.
const std::string VersionWrite = "write 1 " + std::to_string(std::string("quarzset " QUARZSET_VERSION "\n").size());

INSTANTIATE_TEST_SUITE_P(
    Runs, ClosingPause,
    testing::Values(
        // The dialogue: after the closing hand-over (an empty write at a
        // console), the line, then one read for the Enter; a third line is
        // there to show that only one is read.
        PauseCase{"DialogueEnds", true, "125000000\r\n\r\n\r\nmore\r\n", {}, 0, 0, Questions + DialoguePause, "",
                  {"write 1 0", "reinstate", "write 1 " + DialogueLength, "read 0 128", "exit 0"}},
        PauseCase{"DialogueElsewhere", false, "125000000\r\n\r\n\r\n", {}, 0, 0, Questions, "",
                  {"write 1 0", "reinstate", "exit 0"}},
        // After the failure report, which the pause does not change.
        PauseCase{"DialogueFails", true, "abc\r\n\r\n", {}, 0, 106,
                  Questions.substr(0, Questions.find("  Podaj")) + "Runtime error 106 at SSSS:OOOO.\r\n" + DialoguePause,
                  "",
                  {"putchar", "write 1 " + DialogueLength, "read 0 128", "exit 106"}},
        // Input at its end: the wait ends too, with the run's status.
        PauseCase{"DialogueAtTheEndOfInput", true, "125000000\r\n\r\n", {}, 0, 0, Questions + DialoguePause, "",
                  {"reinstate", "write 1 " + DialogueLength, "read 0 128", "exit 0"}},
        // A break asks to stop: the request it arrives at (the first read)
        // ends the run at once.
        PauseCase{"DialogueBreak", true, "125000000\r\n\r\n", {}, 5, 255,
                  Questions.substr(0, Questions.find("  Podaj")), "", {"write 1 0", "reinstate", "exit 255"}},
        // The commands: the line on standard error after all their output.
        PauseCase{"CommandsEnd", true, "\r\nmore\r\n", {"--version"}, 0, 0, "quarzset " QUARZSET_VERSION "\n",
                  CommandsPause, {VersionWrite, "write 2 " + CommandsLength, "read 0 128", "exit 0"}},
        PauseCase{"CommandsElsewhere", false, "\r\n", {"--version"}, 0, 0, "quarzset " QUARZSET_VERSION "\n", "",
                  {VersionWrite, "exit 0"}},
        PauseCase{"CommandsFail", true, "\r\n", {"frob"}, 0, 2, "",
                  "quarzset: unknown command 'frob'\nTry 'quarzset --help'.\n" + CommandsPause,
                  {"write 2 " + CommandsLength, "read 0 128", "exit 2"}}),
    [](const testing::TestParamInfo<PauseCase>& Info) { return std::string(Info.param.name); });

} // namespace
