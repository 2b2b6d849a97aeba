// The x87 unit checks the exact software unit: random operands from a fixed
// seed, weighted toward the boundaries (denormals, the edges of the exponent
// range, carries and cancellations, special encodings), every operation in
// every rounding direction and precision; results and all six flags must
// agree bit for bit, DE included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/arithmetic.h"

namespace {

struct Random {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t Z = (state += 0x9E3779B97F4A7C15);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EB;
        return Z ^ (Z >> 31);
    }
    uint32_t Below(uint32_t Bound) { return static_cast<uint32_t>(Next() % Bound); }
};

uint64_t RandomSignificand(Random& R)
{
    switch (R.Below(8)) {
    case 0: return ~uint64_t{0};
    case 1: return uint64_t{1} << 63;
    case 2: return (uint64_t{1} << 63) | (uint64_t{1} << R.Below(63));        // one bit below the top
    case 3: return ~uint64_t{0} << R.Below(64);                               // a run of ones
    case 4: return (uint64_t{1} << 63) | (~uint64_t{0} >> (1 + R.Below(63))); // top, zeros, ones
    case 5: return R.Next() & (~uint64_t{0} << R.Below(64));                  // random, short
    default: return R.Next();
    }
}

int32_t RandomExponent(Random& R, int32_t Near)
{
    switch (R.Below(10)) {
    case 0: return 0;
    case 1: return 1 + static_cast<int32_t>(R.Below(3));
    case 2: return 0x7FFE - static_cast<int32_t>(R.Below(3));
    case 3: return 0x7FFF;
    case 4: return static_cast<int32_t>(R.Below(0x7FFF));
    case 5: return 0x3FFF - 100 + static_cast<int32_t>(R.Below(200));
    default: {
        // Near the other operand (or its mirror image), so that sums cancel or
        // carry and products and quotients reach both ends of the range.
        int32_t Base = R.Below(2) == 0 ? Near : 0x7FFE - Near;
        int32_t Exp = Base - 70 + static_cast<int32_t>(R.Below(141));
        return Exp < 0 ? 0 : Exp > 0x7FFF ? 0x7FFF : Exp;
    }
    }
}

ExtendedReal RandomOperand(Random& R, int32_t Near)
{
    int32_t Exp = RandomExponent(R, Near);
    uint64_t Sig = RandomSignificand(R);
    uint32_t Shape = R.Below(40);
    if (Exp == 0) {
        // Zeros, denormals of every length, now and then a pseudo-denormal.
        if (Shape < 6)
            Sig = 0;
        else if (Shape > 1) {
            uint32_t Shift = 1 + R.Below(64); // 64 empties it (a shift that far is undefined)
            Sig = Shift < 64 ? Sig >> Shift : 0;
        }
        if (Shape == 39)
            Sig |= uint64_t{1} << 63;
    } else if (Exp == 0x7FFF) {
        // Infinities, quiet and signalling NaNs, and the encodings without the
        // integer bit.
        if (Shape < 12)
            Sig = uint64_t{1} << 63;
        else if (Shape < 38)
            Sig |= uint64_t{1} << 63;
        else
            Sig &= ~(uint64_t{1} << 63);
    } else {
        Sig |= uint64_t{1} << 63;
        if (Shape == 0)
            Sig &= ~(uint64_t{1} << 63); // an unnormal
    }
    uint16_t Sign = R.Below(2) == 0 ? 0 : 0x8000;
    return ExtendedReal{Sig, static_cast<uint16_t>(Sign | Exp)};
}

std::string Hex(ExtendedReal X)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "%04X%016llX", X.signExponent, static_cast<unsigned long long>(X.significand));
    return Text;
}

// Precision control 0 (24 bits), 2 (53 bits), 3 (64 bits); all masks set.
constexpr uint16_t Precisions[] = {0x000, 0x200, 0x300};
constexpr uint32_t CasesPerSetting = 40000;

enum class BinaryOperation : uint8_t { Sum, Product, Quotient };

RealOutcome RunBinary(BinaryOperation Op, ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B,
                      ArithmeticControl Control)
{
    switch (Op) {
    case BinaryOperation::Sum: return EngineSum(Engine, A, B, Control);
    case BinaryOperation::Product: return EngineProduct(Engine, A, B, Control);
    case BinaryOperation::Quotient: return EngineQuotient(Engine, A, B, Control);
    }
    return {};
}

void CrossCheckBinary(BinaryOperation Op, uint64_t Seed)
{
    if (!HostHasX87Unit())
        GTEST_SKIP() << "no x87 unit on this host";
    Random R{Seed};
    uint32_t Mismatches = 0;
    for (uint16_t Precision : Precisions)
        for (uint16_t Rounding = 0; Rounding < 4; ++Rounding) {
            ArithmeticControl Control = static_cast<ArithmeticControl>(0x3F | Precision | Rounding << 10);
            for (uint32_t Case = 0; Case < CasesPerSetting; ++Case) {
                ExtendedReal A = RandomOperand(R, 0x3FFF);
                ExtendedReal B = RandomOperand(R, A.signExponent & 0x7FFF);
                RealOutcome Unit = RunBinary(Op, ArithmeticEngine::Coprocessor, A, B, Control);
                RealOutcome Soft = RunBinary(Op, ArithmeticEngine::Exact, A, B, Control);
                if (Unit.value.significand == Soft.value.significand &&
                    Unit.value.signExponent == Soft.value.signExponent && Unit.flags == Soft.flags)
                    continue;
                if (++Mismatches <= 10)
                    ADD_FAILURE() << "control " << std::hex << Control << ": " << Hex(A) << " " << Hex(B)
                                  << " x87 " << Hex(Unit.value) << " flags " << int{Unit.flags} << ", software "
                                  << Hex(Soft.value) << " flags " << int{Soft.flags};
            }
        }
    EXPECT_EQ(Mismatches, 0u);
}

TEST(ArithmeticCrossCheck, SumsAgreeWithTheX87Unit) { CrossCheckBinary(BinaryOperation::Sum, 1); }
TEST(ArithmeticCrossCheck, ProductsAgreeWithTheX87Unit) { CrossCheckBinary(BinaryOperation::Product, 2); }
TEST(ArithmeticCrossCheck, QuotientsAgreeWithTheX87Unit) { CrossCheckBinary(BinaryOperation::Quotient, 3); }

// Conversions only see operands around the integer ranges, halves included.
ExtendedReal RandomConversionOperand(Random& R)
{
    if (R.Below(4) == 0)
        return RandomOperand(R, 0x3FFF);
    int32_t Exp = 0x3FFF - 3 + static_cast<int32_t>(R.Below(68));
    uint64_t Sig = RandomSignificand(R) | uint64_t{1} << 63;
    if (R.Below(3) == 0) {
        // An integer or an exact half at this exponent.
        int32_t FractionBits = 0x3FFF + 63 - Exp;
        if (FractionBits > 0 && FractionBits < 64)
            Sig = (Sig & (~uint64_t{0} << FractionBits)) | (uint64_t{R.Below(2)} << (FractionBits - 1));
    }
    uint16_t Sign = R.Below(2) == 0 ? 0 : 0x8000;
    return ExtendedReal{Sig, static_cast<uint16_t>(Sign | Exp)};
}

TEST(ArithmeticCrossCheck, ConversionsToIntegersAgreeWithTheX87Unit)
{
    if (!HostHasX87Unit())
        GTEST_SKIP() << "no x87 unit on this host";
    Random R{4};
    uint32_t Mismatches = 0;
    for (uint16_t Rounding = 0; Rounding < 4; ++Rounding) {
        ArithmeticControl Control = static_cast<ArithmeticControl>(0x33F | Rounding << 10);
        for (uint32_t Case = 0; Case < 4 * CasesPerSetting; ++Case) {
            ExtendedReal X = RandomConversionOperand(R);
            for (bool Wide : {false, true}) {
                IntegerOutcome Unit = Wide ? EngineRoundToInt64(ArithmeticEngine::Coprocessor, X, Control)
                                           : EngineRoundToInt32(ArithmeticEngine::Coprocessor, X, Control);
                IntegerOutcome Soft = Wide ? EngineRoundToInt64(ArithmeticEngine::Exact, X, Control)
                                           : EngineRoundToInt32(ArithmeticEngine::Exact, X, Control);
                if (Unit.value == Soft.value && Unit.flags == Soft.flags)
                    continue;
                if (++Mismatches <= 10)
                    ADD_FAILURE() << "control " << std::hex << Control << (Wide ? " int64 " : " int32 ") << Hex(X)
                                  << " x87 " << Unit.value << " flags " << int{Unit.flags} << ", software "
                                  << Soft.value << " flags " << int{Soft.flags};
            }
        }
    }
    EXPECT_EQ(Mismatches, 0u);
}

} // namespace
