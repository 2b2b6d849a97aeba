// The dialogue fuzzer's seeds and findings, replayed in every build: each
// must keep the properties the fuzzer checks (support/dialogue_property.h).
#include <gtest/gtest.h>

#include <csignal>

#include <sys/time.h>

#include "support/dialogue_property.h"
#include "support/fuzz_cases.h"

namespace {

void ExpectAllKeepTheProperties()
{
    const std::vector<FuzzCase> Cases = FuzzCases("dialogue");
    ASSERT_FALSE(Cases.empty());
    for (const FuzzCase& Case : Cases) {
        const auto* Bytes = reinterpret_cast<const uint8_t*>(Case.bytes.data());
        EXPECT_EQ(CheckDialogue(SplitDialogueInput(Bytes, Case.bytes.size())), "") << Case.name;
    }
}

TEST(DialogueFuzzCases, EverySeedAndFindingKeepsTheProperties) { ExpectAllKeepTheProperties(); }

void Ignore(int) {}

// Found by the fuzzer, whose timer signal interrupted the wait for a child's
// outcome: the wait gave up, and the child died writing into the closed pipe.
TEST(DialogueFuzzCases, SignalsInterruptingTheWaitForTheChildLoseNothing)
{
    struct sigaction Action{}, Previous{};
    Action.sa_handler = Ignore; // no SA_RESTART: every wait is interrupted
    sigemptyset(&Action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &Action, &Previous), 0);
    itimerval Often{{0, 200}, {0, 200}}, Stopped{};
    ASSERT_EQ(setitimer(ITIMER_REAL, &Often, nullptr), 0);
    ExpectAllKeepTheProperties();
    setitimer(ITIMER_REAL, &Stopped, nullptr);
    sigaction(SIGALRM, &Previous, nullptr);
}

} // namespace
