// The dialogue fuzzer's seeds and findings, replayed in every build: each
// must keep the properties the fuzzer checks (support/dialogue_property.h).
#include <gtest/gtest.h>

#include "support/dialogue_property.h"
#include "support/fuzz_cases.h"

namespace {

TEST(DialogueFuzzCases, EverySeedAndFindingKeepsTheProperties)
{
    const std::vector<FuzzCase> Cases = FuzzCases("dialogue");
    ASSERT_FALSE(Cases.empty());
    for (const FuzzCase& Case : Cases) {
        const auto* Bytes = reinterpret_cast<const uint8_t*>(Case.bytes.data());
        EXPECT_EQ(CheckDialogue(SplitDialogueInput(Bytes, Case.bytes.size())), "") << Case.name;
    }
}

} // namespace
