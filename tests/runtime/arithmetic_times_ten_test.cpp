// SoftTimesTenRepeatedly against SoftProduct made Count times over: the same
// value and the same flags for every operand, under both policy records,
// with its tables in use (a first run of many products makes them) and
// without them (a setting that rounds otherwise than to nearest at 64 bits).
// The operands: random significands, the exact points where up to eight
// products gain one more to the exponent (where a block's path, and the
// next block's, change), every residue of the table's index, exact chains,
// the approach to overflow, and the operands that are not normal.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/arith/soft_unit.h"

namespace {

constexpr ArithmeticControl ConversionSetting = 0x033F;
constexpr ArithmeticControl TowardZero = 0x0F3F;

struct Operand {
    ExtendedReal value;
    uint32_t count;
};

std::string Describe(const Operand& Each)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, "%04X:%016llX x 10^%u", Each.value.signExponent,
                  static_cast<unsigned long long>(Each.value.significand), Each.count);
    return Text;
}

// Both ways, expected alike; returns false at the first difference.
bool ExpectSame(const Operand& Each, ArithmeticControl Control, const SoftPolicy& Policy)
{
    ArithmeticFlags Expected = 0;
    ExtendedReal One = Each.value;
    for (uint32_t Step = 0; Step < Each.count; ++Step)
        One = SoftProduct(One, ExtendedTen, Control, Policy, Expected);
    ArithmeticFlags Got = 0;
    const ExtendedReal All = SoftTimesTenRepeatedly(Each.value, Each.count, Control, Policy, Got);
    EXPECT_EQ(All.signExponent, One.signExponent) << Describe(Each);
    EXPECT_EQ(All.significand, One.significand) << Describe(Each);
    EXPECT_EQ(Got, Expected) << Describe(Each);
    return All.signExponent == One.signExponent && All.significand == One.significand && Got == Expected;
}

// Exponents far inside the range, where blocks of products run.
uint16_t InsideExponent(std::mt19937_64& Random) { return static_cast<uint16_t>(ExpBias + Random() % 4000); }

// The exponent K products by 10 add to the significand S.
int32_t GainOf(uint64_t S, uint32_t K, const SoftPolicy& Policy)
{
    ExtendedReal Z{S, ExpBias};
    ArithmeticFlags Unused = 0;
    for (uint32_t Step = 0; Step < K; ++Step)
        Z = SoftProduct(Z, ExtendedTen, ConversionSetting, Policy, Unused);
    return ExpOf(Z) - ExpBias;
}

// The least S from which K products add one more to the exponent (the
// rounded products are monotone, so there is one such S or none): where a
// block of up to four products changes its path (K up to 4) and where the
// next block does (K up to 8). UINT64_MAX where there is none.
uint64_t WhereGainGrows(uint32_t K, const SoftPolicy& Policy)
{
    const int32_t Least = GainOf(IntegerBit, K, Policy);
    if (GainOf(UINT64_MAX, K, Policy) == Least)
        return UINT64_MAX;
    uint64_t Low = IntegerBit;
    uint64_t High = UINT64_MAX;
    while (High - Low > 1) {
        const uint64_t Middle = Low + (High - Low) / 2;
        (GainOf(Middle, K, Policy) > Least ? High : Low) = Middle;
    }
    return High;
}

std::vector<Operand> Operands(uint64_t Seed, const SoftPolicy& Policy)
{
    std::mt19937_64 Random(Seed);
    std::vector<Operand> Made;
    auto Count = [&] { return static_cast<uint32_t>(1 + Random() % (Random() % 4 == 0 ? 400 : 24)); };
    // Random significands, either sign.
    for (int Each = 0; Each < 20000; ++Each) {
        const uint16_t Sign = Random() % 4 == 0 ? 0x8000 : 0;
        Made.push_back({{Random() | IntegerBit, static_cast<uint16_t>(Sign | InsideExponent(Random))}, Count()});
    }
    // Around the points where the bits a product drops, or a block's path,
    // change: where 10 x S reaches 2^67, and where one to four products of
    // S reach it, as fractions of 2^64.
    const double Points[] = {0.5, 0.512, 0.524288, 0.64, 0.65536, 0.671088, 0.8, 0.8192, 0.838861, 1.0};
    for (double Point : Points) {
        const uint64_t Near = Point >= 1.0 ? UINT64_MAX : static_cast<uint64_t>(Point * 18446744073709551616.0);
        for (int Each = 0; Each < 400; ++Each) {
            uint64_t Offset = Random() % (uint64_t{1} << (Random() % 48));
            uint64_t S = Random() % 2 == 0 ? Near - Offset : Near + Offset;
            if (S < IntegerBit)
                S = IntegerBit + Offset;
            Made.push_back({{S, InsideExponent(Random)}, Count()});
        }
    }
    for (uint32_t K = 1; K <= 8; ++K) {
        const uint64_t Point = WhereGainGrows(K, Policy);
        for (uint64_t Offset = 0; Offset < 8 && Point != UINT64_MAX; ++Offset)
            for (uint32_t Steps : {1u, 4u, 5u, 8u, 9u, 12u})
                Made.push_back({{Point - 4 + Offset, ExpBias}, Steps});
    }
    // Every residue of 2048, over the whole range of significands.
    for (uint64_t Residue = 0; Residue < 2048; ++Residue)
        for (int Each = 0; Each < 4; ++Each)
            Made.push_back({{((Random() | IntegerBit) & ~uint64_t{2047}) | Residue, InsideExponent(Random)}, 8});
    // Chains that stay exact for a while.
    for (uint64_t S : {IntegerBit, 0xA000000000000000, 0xC800000000000000, 0xFA00000000000000, 0x9C40000000000000})
        for (uint32_t Steps : {1u, 3u, 4u, 5u, 8u, 9u, 12u, 20u, 40u})
            Made.push_back({{S, ExpBias}, Steps});
    // The approach to overflow and past it, one product at a time and in
    // blocks.
    for (int Each = 0; Each < 400; ++Each)
        Made.push_back({{Random() | IntegerBit, static_cast<uint16_t>(MaxExp - 1 - Random() % 80)}, Count()});
    Made.push_back({{0xC90FDAA22168C235, ExpBias + 68}, 5000});
    // Operands that are not normal: zeros, denormals, infinities, NaNs
    // (quiet and signalling), an unnormal and a pseudo-denormal.
    const ExtendedReal Specials[] = {
        {0, 0},      {0, 0x8000},          {1, 0},           {0x4000000000000000, 0}, {0x8000000000000001, 0},
        {IntegerBit, MaxExp}, {IntegerBit, 0xFFFF}, {0xC000000000000000, MaxExp}, {0xA000000000000000, MaxExp},
        {0x4000000000000000, ExpBias},
    };
    for (const ExtendedReal& Special : Specials)
        for (uint32_t Steps : {1u, 2u, 4u, 7u, 100u})
            Made.push_back({Special, Steps});
    return Made;
}

class TimesTenRepeatedly : public ::testing::TestWithParam<bool> {
protected:
    const SoftPolicy& Policy() const { return GetParam() ? SoftwarePolicy : ExactPolicy; }
};

TEST_P(TimesTenRepeatedly, GivesTheProductsOneByOneWithItsTables)
{
    // Enough products asked for that the tables are made.
    ArithmeticFlags Unused = 0;
    (void)SoftTimesTenRepeatedly(ExtendedReal{IntegerBit, ExpBias}, 4096, ConversionSetting, Policy(), Unused);
    for (const Operand& Each : Operands(GetParam() ? 301 : 302, Policy()))
        if (!ExpectSame(Each, ConversionSetting, Policy()))
            return;
}

TEST_P(TimesTenRepeatedly, GivesTheProductsOneByOneUnderAnotherRounding)
{
    for (const Operand& Each : Operands(GetParam() ? 303 : 304, Policy()))
        if (!ExpectSame(Each, TowardZero, Policy()))
            return;
}

INSTANTIATE_TEST_SUITE_P(Policies, TimesTenRepeatedly, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return Info.param ? "Software" : "Exact";
                         });

} // namespace
