// The commands' fuzzer's seeds and findings, replayed in every build, and a
// sweep of argument vectors made of the commands' own words: each must keep
// the properties the fuzzer checks (support/command_property.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/command_property.h"
#include "support/fuzz_cases.h"
#include "support/hex_text.h"
#include "support/patch_fixture.h"

namespace {

TEST(CommandsFuzzCases, EverySeedAndFindingKeepsTheProperties)
{
    const std::vector<FuzzCase> Cases = FuzzCases("commands");
    ASSERT_FALSE(Cases.empty());
    for (const FuzzCase& Case : Cases) {
        const auto* Bytes = reinterpret_cast<const uint8_t*>(Case.bytes.data());
        EXPECT_EQ(CheckCommands(SplitCommandInput(Bytes, Case.bytes.size())), "") << Case.name;
    }
}

// Vectors of up to six words drawn from the commands' words, values that look
// like options, and operands, on a framed, an unframed and a short image, and
// the framed one as Intel HEX.
TEST(CommandsFuzzCases, ArgumentVectorsOfTheCommandsOwnWordsKeepTheProperties)
{
    const std::vector<std::string> Words = {
        "inspect", "patch", "fw.bin", "missing.bin", "--crystal", "--at", "--measured", "--block",
        "--dry-run", "--json", "--help", "-h", "--", "--version", "125000000", "1e8", "1000000", "1",
        "-5", "abc", "--crystal=125000000", "--json=1", "-", "", "--frob", "--output", "copy.bin", "--backup",
        "--replace",
        "00FF147AE148020C49BA00346DC600053E2D0000863800000D6C0000015800000022FF00"};
    const std::string Images[] = {PatchFixture::Head + PatchFixture::OldBytes,
                                  PatchFixture::Head + std::string(36, '\x5A'), "short"};
    const std::string Hex = HexText::MakeHex(PatchFixture::OldImage, 0x08000000, {32, HexText::Addressing::Linear});
    uint32_t State = 20261225;
    auto Next = [&State](uint32_t Below) {
        State = State * 1103515245u + 12345u;
        return (State >> 8) % Below;
    };
    for (int Round = 0; Round < 1500; ++Round) {
        std::vector<std::string> Arguments;
        for (uint32_t Count = 1 + Next(6); Count > 0; --Count)
            Arguments.push_back(Words[Next(static_cast<uint32_t>(Words.size()))]);
        const std::string Joined =
            JoinCommandInput(static_cast<uint8_t>(Next(8)), Round < 1200 ? Images[Next(3)] : Hex, Arguments);
        const auto* Bytes = reinterpret_cast<const uint8_t*>(Joined.data());
        const std::string Violation = CheckCommands(SplitCommandInput(Bytes, Joined.size()));
        std::string Shown;
        for (const std::string& Each : Arguments)
            Shown += " '" + Each + "'";
        ASSERT_EQ(Violation, "") << Shown;
    }
}

} // namespace
