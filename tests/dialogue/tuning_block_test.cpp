// The tuning-word block for typical and boundary crystal frequencies, built
// in a child over the scripted platform and compared byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "dialogue/dialogue.h"
#include "runtime/failure.h"
#include "support/scripted_platform.h"

namespace {

// Builds the block for Xtal in a child and writes its 36 bytes to standard
// output, or ends with the arithmetic failure.
Outcome BuildFor(int64_t Xtal, std::vector<std::string> Environment = {})
{
    Script Setup;
    Setup.environment = std::move(Environment);
    return RunScripted(Setup, [Xtal] {
        StartRuntime();
        StartArithmetic();
        BuildNewBlock(WidenSingle(0x4F800000), WidenInt64(Xtal));
        uint32_t Done = 0;
        Os.write(1, NewBlock.bytes + 1, TuningBlockSize, Done);
        Os.exit(0);
    });
}

std::string Block(std::initializer_list<uint32_t> Words)
{
    std::string Bytes("\x00\xFF", 2);
    for (uint32_t Word : Words)
        for (int Shift = 24; Shift >= 0; Shift -= 8)
            Bytes.push_back(static_cast<char>(Word >> Shift));
    Bytes += std::string("\xFF\x00", 2);
    return Bytes;
}

uint32_t Neg(uint32_t Word) { return 0u - Word; }

struct BlockCase {
    const char* name;
    int64_t xtal;
    std::string block;
};

// GoogleTest prints a parameter in its listing and its messages: the case's
// name and crystal, never the block's raw bytes.
void PrintTo(const BlockCase& Case, std::ostream* Out) { *Out << Case.name << " (" << Case.xtal << " Hz)"; }

class TuningBlockFor : public testing::TestWithParam<BlockCase> {};

TEST_P(TuningBlockFor, HoldsTheFramedWordsMostSignificantByteFirst)
{
    Outcome Run = BuildFor(GetParam().xtal);
    ASSERT_EQ(Run.status, 0) << Run.output;
    EXPECT_EQ(Run.output, GetParam().block);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, TuningBlockFor,
    testing::Values(
        BlockCase{"Typical125MHz", 125000000,
                  std::string("\x00\xFF\x14\x7A\xE1\x48\x02\x0C\x49\xBA\x00\x34\x6D\xC6\x00\x05\x3E\x2D"
                              "\x00\x00\x86\x38\x00\x00\x0D\x6C\x00\x00\x01\x58\x00\x00\x00\x22\xFF\x00",
                              36)},
        BlockCase{"Fifty", 50000000, Block({858993459, 85899346, 8589935, 858993, 85899, 8590, 859, 86})},
        // q is exactly 0.5: the last word is a half and goes to the even 0.
        BlockCase{"HalfQuotientRoundsToEven", 8589934592, Block({5000000, 500000, 50000, 5000, 500, 50, 5, 0})},
        BlockCase{"NegativeCrystal", -125000000,
                  Block({Neg(343597384), Neg(34359738), Neg(3435974), Neg(343597), Neg(34360), Neg(3436), Neg(344),
                         Neg(34)})},
        // Just above the smallest crystal whose 10 MHz word fits.
        BlockCase{"JustInRange", 20000001, Block({2147483541, 214748354, 21474835, 2147484, 214748, 21475, 2147, 215})}),
    [](const testing::TestParamInfo<BlockCase>& Info) { return std::string(Info.param.name); });

TEST(TuningBlockFailures, EndTheRunWithTheArithmeticCode)
{
    EXPECT_EQ(BuildFor(0).status, 200);
    EXPECT_EQ(BuildFor(20000000).status, 207);
    EXPECT_EQ(BuildFor(-10000000).status, 207);
    EXPECT_EQ(BuildFor(20000000, {"87=N"}).status, 205);
}

} // namespace
