// Edge cases of the unit, one table per behaviour. Every row states the x87
// answer, which the machine's unit (where there is one) and the exact
// software unit must both give, and the software arithmetic's answer beside
// it. Values are the 80-bit patterns as sign/exponent word and significand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/arithmetic.h"

namespace {

// The tables join these with |, and a plain 0 in a row means that no flag may be raised. FlagNames
// relies on their bits: IE is bit 0, then DE, ZE, OE, UE, and PE is bit 5, the order of the x87
// status word.
constexpr ArithmeticFlags IE = ArithmeticFlag::Invalid;
constexpr ArithmeticFlags DE = ArithmeticFlag::Denormal;
constexpr ArithmeticFlags ZE = ArithmeticFlag::DivideByZero;
constexpr ArithmeticFlags OE = ArithmeticFlag::Overflow;
constexpr ArithmeticFlags UE = ArithmeticFlag::Underflow;
constexpr ArithmeticFlags PE = ArithmeticFlag::Inexact;

// The start-up setting and its variants in direction and precision.
constexpr ArithmeticControl Nearest = 0x1332;
// Bits 10 and 11 of the control word choose the direction: 0 nearest, 1 down, 2 up, 3 toward zero.
// Going from 0x1332 to 0x1732 adds 0x400, so only the direction changes and the masks and the
// precision stay as they were.
constexpr ArithmeticControl Down = 0x1732;
constexpr ArithmeticControl Up = 0x1B32;
constexpr ArithmeticControl TowardZero = 0x1F32;
// Bits 8 and 9 hold the precision: 3 keeps 64 significand bits, 2 keeps 53. Here 0x300 becomes
// 0x200 and the direction stays to nearest.
constexpr ArithmeticControl Nearest53 = 0x1232;

// Takes the sign/exponent word first, as the patterns are usually written, and swaps it into the
// member order of ExtendedReal, where the significand comes first. Brace-initialising an
// ExtendedReal directly in the order of these calls would exchange the two.
constexpr ExtendedReal R(uint16_t SignExponent, uint64_t Significand) { return {Significand, SignExponent}; }

constexpr ExtendedReal One = R(0x3FFF, 0x8000000000000000);
constexpr ExtendedReal MinusOne = R(0xBFFF, 0x8000000000000000);
constexpr ExtendedReal Half = R(0x3FFE, 0x8000000000000000);
constexpr ExtendedReal Two = R(0x4000, 0x8000000000000000);
constexpr ExtendedReal Three = R(0x4000, 0xC000000000000000);
constexpr ExtendedReal Ten = R(0x4002, 0xA000000000000000);
// 10000000 is 0x989680, a 24-bit number: its top bit moves up to bit 63 and the exponent is 23,
// 0x4016 - 0x3FFF.
constexpr ExtendedReal TenMillion = R(0x4016, 0x9896800000000000);
constexpr ExtendedReal Span = R(0x401F, 0x8000000000000000); // 2^32
constexpr ExtendedReal Xtal125MHz = R(0x4019, 0xEE6B280000000000);
constexpr ExtendedReal PlusZero = R(0x0000, 0);
constexpr ExtendedReal MinusZero = R(0x8000, 0);
constexpr ExtendedReal PlusInfinity = R(0x7FFF, 0x8000000000000000);
constexpr ExtendedReal MinusInfinity = R(0xFFFF, 0x8000000000000000);
// The quiet NaN that the x87 itself produces for a masked invalid operation. Its sign bit is set,
// and since results are compared as patterns, a positive NaN would not match.
constexpr ExtendedReal DefaultNaN = R(0xFFFF, 0xC000000000000000);
constexpr ExtendedReal Largest = R(0x7FFE, 0xFFFFFFFFFFFFFFFF);
constexpr ExtendedReal MinusLargest = R(0xFFFE, 0xFFFFFFFFFFFFFFFF);
// Exponent field 1 with the integer bit set is 2^-16382. Field 0 has the same scale but no integer
// bit, so the smallest denormal, a lone bit 0, is 2^-16445.
constexpr ExtendedReal SmallestNormal = R(0x0001, 0x8000000000000000);
constexpr ExtendedReal SmallestDenormal = R(0x0000, 0x0000000000000001);
constexpr ExtendedReal TenToMinus4940 = R(0x0000, 0x0000000663278E62); // the nearest denormal

// Results are compared through this text and not as numbers: +0 and -0 then differ, a NaN equals
// itself, and a failed expectation prints the pattern in the form the tables use. The longest text
// is 4 + 1 + 16 characters and the terminator, which fits in 32.
std::string Hex(ExtendedReal X)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "%04X:%016llX", X.signExponent, static_cast<unsigned long long>(X.significand));
    return Text;
}

// Turns bits 0 to 5 into names joined by a bar, so DE and PE together give "DE|PE". As the tests
// compare these texts, a bit above 5 would go unnoticed.
std::string FlagNames(ArithmeticFlags Flags)
{
    std::string Names;
    const char* Each[] = {"IE", "DE", "ZE", "OE", "UE", "PE"};
    for (int Bit = 0; Bit < 6; ++Bit)
        if (Flags & (1 << Bit))
            Names += std::string(Names.empty() ? "" : "|") + Each[Bit];
    // No flag gives a word and not an empty text, so that a failure message shows plainly which
    // side raised nothing.
    return Names.empty() ? "none" : Names;
}

// The engines that must give the x87 answer: the unit itself and the exact
// software unit (the same one on a host without an x87).
constexpr ArithmeticEngine CoprocessorEngines[] = {ArithmeticEngine::Coprocessor, ArithmeticEngine::Exact};

const char* EngineName(ArithmeticEngine Engine)
{
    return Engine == ArithmeticEngine::Coprocessor ? "x87" : Engine == ArithmeticEngine::Exact ? "exact" : "software";
}

enum class Op : uint8_t { Sum, Product, Quotient };

// One operation with two expected answers: z and flags for both coprocessor engines, twinZ and
// twinFlags for the software arithmetic. The rows are brace-initialised by position, so moving a
// member means changing every table, and two members of the same type could swap without a compile
// error.
struct BinaryCase {
    const char* what;
    Op op;
    ArithmeticControl control;
    ExtendedReal a, b;
    ExtendedReal z;     // x87
    ArithmeticFlags flags;
    ExtendedReal twinZ; // software arithmetic
    ArithmeticFlags twinFlags;
};

// Sends one row to the engine's function for its operation. The control word goes along for every
// engine, also where the expected software answer does not depend on it.
RealOutcome Run(Op Operation, ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    switch (Operation) {
    case Op::Sum: return EngineSum(Engine, A, B, Control);
    case Op::Product: return EngineProduct(Engine, A, B, Control);
    case Op::Quotient: return EngineQuotient(Engine, A, B, Control);
    }
    // Reached by none of the three enumerators; it gives the function a defined result for a value
    // outside them.
    return {};
}

// Checks value and flags as two separate expectations that do not stop the test, so one run
// reports both differences and still goes through the rest of the table.
void ExpectOutcome(const char* What, ArithmeticEngine Engine, RealOutcome Got, ExtendedReal Z, ArithmeticFlags Flags)
{
    EXPECT_EQ(Hex(Got.value), Hex(Z)) << What << " on " << EngineName(Engine);
    EXPECT_EQ(FlagNames(Got.flags), FlagNames(Flags)) << What << " on " << EngineName(Engine);
}

// Runs each row on three engines. The first two share one expected answer, which ties the exact
// software unit to the x87; the software arithmetic is held to its own columns, even where these
// repeat the x87 answer.
void CheckBinaryTable(const BinaryCase* Cases, size_t Count)
{
    for (size_t Each = 0; Each < Count; ++Each) {
        const BinaryCase& C = Cases[Each];
        for (ArithmeticEngine Engine : CoprocessorEngines)
            ExpectOutcome(C.what, Engine, Run(C.op, Engine, C.a, C.b, C.control), C.z, C.flags);
        ExpectOutcome(C.what, ArithmeticEngine::Software, Run(C.op, ArithmeticEngine::Software, C.a, C.b, C.control), C.twinZ,
                      C.twinFlags);
    }
}

// The tool's own chain, 2^32 / Xtal x step, rounded twice.
const BinaryCase ToolChain[] = {
    {"2^32 / 125000000", Op::Quotient, Nearest, Span, Xtal125MHz,
     R(0x4004, 0x89705F4136B4A597), PE, R(0x4004, 0x89705F4136B4A597), PE},
    {"(2^32 / 125000000) x 10000000", Op::Product, Nearest, R(0x4004, 0x89705F4136B4A597), TenMillion,
     R(0x401B, 0xA3D70A3D70A3D70A), PE, R(0x401B, 0xA3D70A3D70A3D70A), PE},
    {"2^32 / 10000000", Op::Quotient, Nearest, Span, TenMillion,
     R(0x4007, 0xD6BF94D5E57A42BC), PE, R(0x4007, 0xD6BF94D5E57A42BC), PE},
    {"(2^32 / 10000000) x 10000000 comes back to 2^32", Op::Product, Nearest, R(0x4007, 0xD6BF94D5E57A42BC),
     TenMillion, Span, PE, Span, PE},
};

// Each product row starts from a quotient that is already rounded. For 125 MHz the quotient is
// 34.359738368 and the product 343597383.68, both inexact; for 10 MHz the second rounding lands on
// 2^32 again, still with PE because the exact product differs.
TEST(ArithmeticEdges, QuotientsAndProductsOfTheToolChain) { CheckBinaryTable(ToolChain, std::size(ToolChain)); }

// In the first row 2 units in the last place times 1.25 make 2.5 units, so the x87 goes to the
// even 2 and the software arithmetic to 3. In the sum, 2^-64 is half of the unit 2^-63 of 1. The
// last row has more than half a unit left over, so both must round up to 4.
const BinaryCase Halfway[] = {
    // exactly halfway: ties to even on the x87, away from zero in software
    {"(1 + 2^-62) x 10", Op::Product, Nearest, R(0x3FFF, 0x8000000000000002), Ten,
     R(0x4002, 0xA000000000000002), PE, R(0x4002, 0xA000000000000003), PE},
    {"-(1 + 2^-62) x 10", Op::Product, Nearest, R(0xBFFF, 0x8000000000000002), Ten,
     R(0xC002, 0xA000000000000002), PE, R(0xC002, 0xA000000000000003), PE},
    {"1 + 2^-64", Op::Sum, Nearest, One, R(0x3FBF, 0x8000000000000000),
     One, PE, R(0x3FFF, 0x8000000000000001), PE},
    // just past halfway
    {"(1 + 2^-62) x (10 + 2^-60): 3.5 units and a little more", Op::Product, Nearest, R(0x3FFF, 0x8000000000000002),
     R(0x4002, 0xA000000000000001), R(0x4002, 0xA000000000000004), PE, R(0x4002, 0xA000000000000004), PE},
};

TEST(ArithmeticEdges, HalfwayCases) { CheckBinaryTable(Halfway, std::size(Halfway)); }

// The significand of 1/3 is 0xAAAAAAAAAAAAAAAA and two thirds of a unit: nearest gives ...AB, the
// directed settings here cut it to ...AA. With 53 bits the low 11 are cleared, which leaves
// ...A800. The software column holds ...AB in all five quotients, so these rows also pin that it
// ignores direction and precision. An exact cancellation is +0 on the x87 except when rounding
// down.
const BinaryCase Directions[] = {
    {"1 / 3 to nearest", Op::Quotient, Nearest, One, Three, R(0x3FFD, 0xAAAAAAAAAAAAAAAB), PE,
     R(0x3FFD, 0xAAAAAAAAAAAAAAAB), PE},
    {"1 / 3 downward", Op::Quotient, Down, One, Three, R(0x3FFD, 0xAAAAAAAAAAAAAAAA), PE,
     R(0x3FFD, 0xAAAAAAAAAAAAAAAB), PE},
    {"-1 / 3 upward", Op::Quotient, Up, MinusOne, Three, R(0xBFFD, 0xAAAAAAAAAAAAAAAA), PE,
     R(0xBFFD, 0xAAAAAAAAAAAAAAAB), PE},
    {"1 / 3 toward zero", Op::Quotient, TowardZero, One, Three, R(0x3FFD, 0xAAAAAAAAAAAAAAAA), PE,
     R(0x3FFD, 0xAAAAAAAAAAAAAAAB), PE},
    {"1 / 3 with a 53-bit significand", Op::Quotient, Nearest53, One, Three, R(0x3FFD, 0xAAAAAAAAAAAAA800), PE,
     R(0x3FFD, 0xAAAAAAAAAAAAAAAB), PE},
    {"1 + -1 is +0", Op::Sum, Nearest, One, MinusOne, PlusZero, 0, PlusZero, 0},
    {"1 + -1 downward is -0", Op::Sum, Down, One, MinusOne, MinusZero, 0, PlusZero, 0},
    {"-0 + -0 is -0", Op::Sum, Nearest, MinusZero, MinusZero, MinusZero, 0, MinusZero, 0},
};

TEST(ArithmeticEdges, RoundingDirectionAndPrecision) { CheckBinaryTable(Directions, std::size(Directions)); }

// Many differing answers come from the software arithmetic reading a denormal as zero: 2^32 /
// 10^-4940 becomes a division by zero, and a denormal / 0 becomes 0 / 0, for which it reports ZE
// and not IE. On the x87 a denormal result raises UE only if it is also inexact, hence no flag for
// the smallest normal x 1/2. In the tininess row the exact product is 1 - 2^-126 times the
// smallest normal, but rounding to 64 bits reaches that normal, so PE comes without UE.
const BinaryCase Exceptional[] = {
    // division by zero
    {"2^32 / +0", Op::Quotient, Nearest, Span, PlusZero, PlusInfinity, ZE, PlusInfinity, ZE},
    {"2^32 / -0", Op::Quotient, Nearest, Span, MinusZero, MinusInfinity, ZE, MinusInfinity, ZE},
    {"a denormal / 0 raises no DE", Op::Quotient, Nearest, SmallestDenormal, PlusZero, PlusInfinity, ZE,
     DefaultNaN, ZE},
    {"0 / 0", Op::Quotient, Nearest, PlusZero, PlusZero, DefaultNaN, IE, DefaultNaN, ZE},
    // largest finite, overflow
    {"largest x 1 stays", Op::Product, Nearest, Largest, One, Largest, 0, Largest, 0},
    {"largest x 2 to nearest", Op::Product, Nearest, Largest, Two, PlusInfinity, OE | PE, PlusInfinity, OE | PE},
    {"largest x 2 toward zero", Op::Product, TowardZero, Largest, Two, Largest, OE | PE, PlusInfinity, OE | PE},
    {"-largest x 2 upward", Op::Product, Up, MinusLargest, Two, MinusLargest, OE | PE, MinusInfinity, OE | PE},
    {"-largest x 2 downward", Op::Product, Down, MinusLargest, Two, MinusInfinity, OE | PE, MinusInfinity, OE | PE},
    {"largest + largest", Op::Sum, Nearest, Largest, Largest, PlusInfinity, OE | PE, PlusInfinity, OE | PE},
    {"2^32 / 10^-4940 overflows, or divides by zero in software", Op::Quotient, Nearest, Span, TenToMinus4940,
     PlusInfinity, OE | PE | DE, PlusInfinity, ZE},
    // below the normal range
    {"smallest normal / 3 is a rounded denormal", Op::Quotient, Nearest, SmallestNormal, Three,
     R(0x0000, 0x2AAAAAAAAAAAAAAB), UE | PE, PlusZero, UE | PE},
    {"smallest normal x 1/2 is an exact denormal", Op::Product, Nearest, SmallestNormal, Half,
     R(0x0000, 0x4000000000000000), 0, PlusZero, UE | PE},
    {"tininess after rounding: rounds up to the smallest normal", Op::Product, Nearest,
     R(0x0001, 0x8000000000000001), R(0x3FFE, 0xFFFFFFFFFFFFFFFE), SmallestNormal, PE, SmallestNormal, PE},
    {"largest denormal x (1 + 2^-63)", Op::Product, Nearest, R(0x0000, 0x7FFFFFFFFFFFFFFF),
     R(0x3FFF, 0x8000000000000001), SmallestNormal, PE | DE, PlusZero, 0},
    // denormal operands: DE on the x87, zero in software
    {"1 + smallest denormal", Op::Sum, Nearest, One, SmallestDenormal, One, PE | DE, One, 0},
    {"denormal + denormal", Op::Sum, Nearest, R(0x0000, 0x4000000000000000), R(0x0000, 0x4000000000000000),
     SmallestNormal, DE, PlusZero, 0},
    {"denormal x 0", Op::Product, Nearest, SmallestDenormal, PlusZero, PlusZero, DE, PlusZero, 0},
    {"0 / denormal", Op::Quotient, Nearest, PlusZero, SmallestDenormal, PlusZero, DE, DefaultNaN, ZE},
    // invalid operations
    {"+inf + -inf", Op::Sum, Nearest, PlusInfinity, MinusInfinity, DefaultNaN, IE, DefaultNaN, IE},
    {"0 x inf", Op::Product, Nearest, PlusZero, PlusInfinity, DefaultNaN, IE, DefaultNaN, IE},
    {"an unnormal", Op::Sum, Nearest, R(0x3FFF, 0x4000000000000000), One, DefaultNaN, IE, DefaultNaN, IE},
};

// The control words used here leave the mask bits of IE, ZE and OE clear (the low six bits are
// 0x32), yet the rows expect the masked results: a NaN, an infinity or the largest value, along
// with the flags. The engine functions therefore have to return an outcome and must not trap.
TEST(ArithmeticEdges, ExceptionsAndTheirMaskedResponses) { CheckBinaryTable(Exceptional, std::size(Exceptional)); }

// As in the binary table, z and flags hold for the x87 and the exact unit, twinZ and twinFlags for
// the software arithmetic. INT32_MIN is both an ordinary result and the answer to an
// unrepresentable operand, so only the flags tell the two apart.
struct ConversionCase {
    const char* what;
    ArithmeticControl control;
    ExtendedReal x;
    int32_t z;
    ArithmeticFlags flags;
    int32_t twinZ;
    ArithmeticFlags twinFlags;
};

// The range check applies to the rounded value. To nearest, -2147483648.5 goes to the even
// -2147483648 and fits with PE, while -2147483648.75 goes to -2147483649 and does not fit.
// 2147483647.5 is a tie whose even neighbour is 2^31, already too large. For such operands the x87
// raises IE without PE and the software arithmetic OE; for a NaN both raise IE.
const ConversionCase Conversions[] = {
    // exactly halfway: to the even neighbour in both modes
    {"2.5", Nearest, R(0x4000, 0xA000000000000000), 2, PE, 2, PE},
    {"3.5", Nearest, R(0x4000, 0xE000000000000000), 4, PE, 4, PE},
    {"1.5", Nearest, R(0x3FFF, 0xC000000000000000), 2, PE, 2, PE},
    {"-2.5", Nearest, R(0xC000, 0xA000000000000000), -2, PE, -2, PE},
    {"0.5", Nearest, Half, 0, PE, 0, PE},
    {"-0.5", Nearest, R(0xBFFE, 0x8000000000000000), 0, PE, 0, PE},
    {"-0", Nearest, MinusZero, 0, 0, 0, 0},
    {"343597383.68", Nearest, R(0x401B, 0xA3D70A3D70A3D70A), 343597384, PE, 343597384, PE},
    // integer limits
    {"2147483647", Nearest, R(0x401D, 0xFFFFFFFE00000000), 2147483647, 0, 2147483647, 0},
    {"2147483647.25", Nearest, R(0x401D, 0xFFFFFFFE80000000), 2147483647, PE, 2147483647, PE},
    {"2147483647.5 rounds to 2^31", Nearest, R(0x401D, 0xFFFFFFFF00000000), INT32_MIN, IE, INT32_MIN, OE},
    {"2^31", Nearest, R(0x401E, 0x8000000000000000), INT32_MIN, IE, INT32_MIN, OE},
    {"-2147483648", Nearest, R(0xC01E, 0x8000000000000000), INT32_MIN, 0, INT32_MIN, 0},
    {"-2147483648.5", Nearest, R(0xC01E, 0x8000000080000000), INT32_MIN, PE, INT32_MIN, PE},
    {"-2147483648.75", Nearest, R(0xC01E, 0x80000000C0000000), INT32_MIN, IE, INT32_MIN, OE},
    {"2147483647.25 upward", Up, R(0x401D, 0xFFFFFFFE80000000), INT32_MIN, IE, INT32_MIN, OE},
    {"-2147483648.5 downward", Down, R(0xC01E, 0x8000000080000000), INT32_MIN, IE, INT32_MIN, OE},
    {"-2147483648.5 toward zero", TowardZero, R(0xC01E, 0x8000000080000000), INT32_MIN, PE, INT32_MIN, PE},
    {"infinity", Nearest, PlusInfinity, INT32_MIN, IE, INT32_MIN, OE},
    {"the default NaN", Nearest, DefaultNaN, INT32_MIN, IE, INT32_MIN, IE},
    // the direction is honoured by the software arithmetic too
    {"2.5 upward", Up, R(0x4000, 0xA000000000000000), 3, PE, 3, PE},
    {"2.5 downward", Down, R(0x4000, 0xA000000000000000), 2, PE, 2, PE},
    {"-2.5 downward", Down, R(0xC000, 0xA000000000000000), -3, PE, -3, PE},
    {"-2.5 toward zero", TowardZero, R(0xC000, 0xA000000000000000), -2, PE, -2, PE},
    // denormals: converted by the x87 without DE, read as zero in software
    {"smallest denormal", Nearest, SmallestDenormal, 0, PE, 0, 0},
    {"smallest denormal upward", Up, SmallestDenormal, 1, PE, 0, 0},
    {"-smallest denormal downward", Down, R(0x8000, 0x0000000000000001), -1, PE, 0, 0},
};

TEST(ArithmeticEdges, RoundToInt32TiesLimitsAndDirections)
{
    for (const ConversionCase& C : Conversions) {
        for (ArithmeticEngine Engine : CoprocessorEngines) {
            IntegerOutcome Got = EngineRoundToInt32(Engine, C.x, C.control);
            // The outcome type also serves the 64-bit conversion, so a negative 32-bit result has
            // to arrive sign-extended to equal the int32_t of the table.
            EXPECT_EQ(Got.value, C.z) << C.what << " on " << EngineName(Engine);
            EXPECT_EQ(FlagNames(Got.flags), FlagNames(C.flags)) << C.what << " on " << EngineName(Engine);
        }
        // The software arithmetic runs outside the loop because its flags differ for values out of
        // range and its results for denormals: the smallest denormal rounded upward is 1 on the
        // x87 but 0 here.
        IntegerOutcome Got = EngineRoundToInt32(ArithmeticEngine::Software, C.x, C.control);
        EXPECT_EQ(Got.value, C.twinZ) << C.what << " in software";
        EXPECT_EQ(FlagNames(Got.flags), FlagNames(C.twinFlags)) << C.what << " in software";
    }
}

// Widening takes neither an engine nor a control word, as nothing is ever rounded: a 64-bit
// integer fits the 64-bit significand and a single has just 24 bits. Denormal singles become
// normal values, for the exponent range is much wider: 2^-149 gets the exponent 0x3FFF - 149 =
// 0x3F6A.
TEST(ArithmeticEdges, WideningIsExact)
{
    struct {
        const char* what;
        ExtendedReal got, expected;
    } const Cases[] = {
        {"0", WidenInt32(0), PlusZero},
        {"1", WidenInt32(1), One},
        {"10000000", WidenInt32(10000000), TenMillion},
        {"125000000", WidenInt32(125000000), Xtal125MHz},
        {"-343597384", WidenInt32(-343597384), R(0xC01B, 0xA3D70A4000000000)},
        {"INT32_MIN", WidenInt32(INT32_MIN), R(0xC01E, 0x8000000000000000)},
        {"INT32_MAX", WidenInt32(INT32_MAX), R(0x401D, 0xFFFFFFFE00000000)},
        {"INT64_MIN", WidenInt64(INT64_MIN), R(0xC03E, 0x8000000000000000)},
        {"INT64_MAX", WidenInt64(INT64_MAX), R(0x403D, 0xFFFFFFFFFFFFFFFE)},
        {"single 2^32", WidenSingle(0x4F800000), Span},
        {"single -1.5", WidenSingle(0xBFC00000), R(0xBFFF, 0xC000000000000000)},
        {"single -0", WidenSingle(0x80000000), MinusZero},
        {"single smallest denormal 2^-149", WidenSingle(0x00000001), R(0x3F6A, 0x8000000000000000)},
        {"single largest denormal", WidenSingle(0x007FFFFF), R(0x3F80, 0xFFFFFE0000000000)},
        {"single infinity", WidenSingle(0x7F800000), PlusInfinity},
        {"negated 0", Negate(PlusZero), MinusZero},
        {"negated -1", Negate(MinusOne), One},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Hex(C.got), Hex(C.expected)) << C.what;
}

// A negative word must keep its low 32 bits and fill the upper half with ones: -343597384 is
// 0xEB851EB8 as a word and 0xFFFFFFFFEB851EB8 in 64 bits.
TEST(ArithmeticEdges, A32BitWordNarrowsUnchangedIntoA64BitInteger)
{
    for (ArithmeticEngine Engine : {ArithmeticEngine::Coprocessor, ArithmeticEngine::Exact, ArithmeticEngine::Software}) {
        IntegerOutcome Got = EngineRoundToInt64(Engine, WidenInt32(-343597384), Nearest);
        EXPECT_EQ(static_cast<uint64_t>(Got.value), 0xFFFFFFFFEB851EB8u) << EngineName(Engine);
        EXPECT_EQ(Got.flags, 0) << EngineName(Engine);
        Got = EngineRoundToInt64(Engine, WidenInt64(INT64_MIN), Nearest);
        EXPECT_EQ(Got.value, INT64_MIN) << EngineName(Engine);
        // INT64_MIN is also what the x87 stores for an operand that does not fit in 64 bits, so
        // the value alone would prove little; the absence of flags shows that it was really
        // converted.
        EXPECT_EQ(Got.flags, 0) << EngineName(Engine);
    }
}

// Crystals whose 10 MHz word lies within a few units in the last place of a
// half-integer. Through the two roundings the product can land on the half
// itself, where ties to even decide against the exact value.
struct TuningCase {
    const char* what;
    ExtendedReal xtal;
    ExtendedReal quotient;
    // Checked on the coprocessor engines only, whereas the quotient is the same for all three.
    ExtendedReal product;
    int32_t word;     // coprocessor
    int32_t softwareWord; // software arithmetic
};

// A unit in the last place of the product is 2^-35 near 343597384 and 2^-33 near 1717986918. With
// an exact word of 343597384.5 + 0.6 units the product comes out as the half itself, and the tie
// goes to the even 343597384 although the exact value lies nearer to 343597385. The other way
// round, 1717986919.5 - 0.4 units also becomes the half and goes up to the even 1717986920.
const TuningCase TuningWords[] = {
    // around 343597384.5 (crystals near 125 MHz)
    {"exact word 343597384.5 + 1.3 ulp", R(0x4019, 0xEE6B27F67435A660), R(0x4004, 0x89705F46B77475F5),
     R(0x401B, 0xA3D70A4400000002), 343597385, 343597385},
    {"exact word 343597384.5 + 0.6 ulp: the product is the half", R(0x4019, 0xEE6B27F67435A661),
     R(0x4004, 0x89705F46B77475F4), R(0x401B, 0xA3D70A4400000000), 343597384, 343597384},
    {"exact word 343597384.5 - 0.1 ulp", R(0x4019, 0xEE6B27F67435A662), R(0x4004, 0x89705F46B77475F4),
     R(0x401B, 0xA3D70A4400000000), 343597384, 343597384},
    {"exact word 343597384.5 - 0.8 ulp", R(0x4019, 0xEE6B27F67435A663), R(0x4004, 0x89705F46B77475F3),
     R(0x401B, 0xA3D70A43FFFFFFFF), 343597384, 343597384},
    // around 1717986918.5 and 1717986919.5 (crystals near 25 MHz)
    {"exact word 1717986918.5 + 1.1 ulp", R(0x4017, 0xBEBC1FFFD050F7FF), R(0x4006, 0xABCC7711AF54ECC2),
     R(0x401D, 0xCCCCCCCD00000001), 1717986919, 1717986919},
    {"exact word 1717986918.5 + 0.05 ulp: the product is the half", R(0x4017, 0xBEBC1FFFD050F800),
     R(0x4006, 0xABCC7711AF54ECC1), R(0x401D, 0xCCCCCCCD00000000), 1717986918, 1717986918},
    {"exact word 1717986918.5 - 2.1 ulp", R(0x4017, 0xBEBC1FFFD050F802), R(0x4006, 0xABCC7711AF54ECC0),
     R(0x401D, 0xCCCCCCCCFFFFFFFE), 1717986918, 1717986918},
    {"exact word 1717986919.5 - 0.4 ulp: the product is the half", R(0x4017, 0xBEBC1FFDF37AA806),
     R(0x4006, 0xABCC77135CD4166D), R(0x401D, 0xCCCCCCCF00000000), 1717986920, 1717986920},
    {"exact word 1717986919.5 - 1.5 ulp", R(0x4017, 0xBEBC1FFDF37AA807), R(0x4006, 0xABCC77135CD4166C),
     R(0x401D, 0xCCCCCCCEFFFFFFFF), 1717986919, 1717986919},
    // an exact product halfway between the half and the next value up: ties
    // to even give the half (and the even word), ties away the next word
    {"product 343592196.5 + half an ulp", R(0x4019, 0xEE6C13E3A2728A97), R(0x4004, 0x896FD746A3528000),
     R(0x401B, 0xA3D6682400000000), 343592196, 343592197},
};

// Repeats the whole chain on each engine, 2^32 / crystal, times 10000000, then to an integer, and
// feeds each step with that engine's own rounded result. Using the table's values as inputs
// instead would hide how an early difference moves the final word.
TEST(ArithmeticEdges, TenMegahertzWordsNearAHalfInteger)
{
    for (const TuningCase& C : TuningWords)
        for (ArithmeticEngine Engine : {ArithmeticEngine::Coprocessor, ArithmeticEngine::Exact, ArithmeticEngine::Software}) {
            bool IsSoftware = Engine == ArithmeticEngine::Software;
            RealOutcome Q = EngineQuotient(Engine, Span, C.xtal, Nearest);
            EXPECT_EQ(Hex(Q.value), Hex(C.quotient)) << C.what << " on " << EngineName(Engine);
            RealOutcome P = EngineProduct(Engine, Q.value, TenMillion, Nearest);
            // In the last row the exact product is a tie, so the software arithmetic may give a
            // different product from the x87. For that engine the table states only the quotient
            // and the final word.
            if (!IsSoftware) {
                EXPECT_EQ(Hex(P.value), Hex(C.product)) << C.what << " on " << EngineName(Engine);
            }
            IntegerOutcome W = EngineRoundToInt32(Engine, P.value, Nearest);
            // The last row is the one where the two word columns differ: a product of exactly
            // 343592196.5 goes to the even 343592196, while a product one unit higher is past the
            // half and gives 343592197.
            EXPECT_EQ(W.value, IsSoftware ? C.softwareWord : C.word) << C.what << " on " << EngineName(Engine);
        }
}

} // namespace
