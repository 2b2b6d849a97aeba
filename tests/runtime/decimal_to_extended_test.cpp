// DecimalToExtended: the grammar, the exponent rules and the value of the
// fixed sequence of rounded steps, as 80-bit patterns. Every table runs in
// one child after the run's own start-up, so the arithmetic unit is set up as
// in the tool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/arithmetic.h"
#include "runtime/failure.h"
#include "runtime/decimal_to_extended.h"
#include "support/scripted_platform.h"

namespace {

struct Row {
    const char* token;
    bool isConverted;
    uint32_t leftover;
    uint16_t signExponent;
    uint64_t significand;
};

// What one conversion left behind, as the child reports it.
struct Converted {
    uint8_t isConverted;
    uint8_t flagsAfter;
    uint16_t controlAfter;
    uint16_t signExponent;
    uint32_t leftover;
    uint64_t significand;
};

constexpr bool Fails = false;
constexpr bool Converts = true;

// Converts every token in one child, after StartRuntime and StartArithmetic
// (no "87" in the environment unless given: the coprocessor on this host),
// with the caller's control set to Control.
std::vector<Converted> ConvertAll(const std::vector<Row>& Rows, ArithmeticControl Control,
                                  const std::vector<std::string>& Environment)
{
    Script Setup;
    Setup.environment = Environment;
    Outcome Run = RunScripted(Setup, [&] {
        StartRuntime();
        StartArithmetic();
        SetArithmeticControl(Control);
        for (const Row& Each : Rows) {
            ExtendedReal Value{};
            Converted Out{};
            Out.leftover = 0xFFFF;
            Out.isConverted = DecimalToExtended(reinterpret_cast<const uint8_t*>(Each.token),
                                                static_cast<uint32_t>(std::strlen(Each.token)), Value, Out.leftover);
            Out.flagsAfter = GetArithmeticFlags();
            Out.controlAfter = GetArithmeticControl();
            Out.signExponent = Value.signExponent;
            Out.significand = Value.significand;
            uint32_t Done = 0;
            Os.write(1, reinterpret_cast<const uint8_t*>(&Out), sizeof Out, Done);
        }
        Os.exit(0);
    });
    std::vector<Converted> Results(Rows.size());
    EXPECT_EQ(Run.status, 0);
    EXPECT_EQ(Run.output.size(), Rows.size() * sizeof(Converted));
    if (Run.output.size() == Rows.size() * sizeof(Converted))
        std::memcpy(Results.data(), Run.output.data(), Run.output.size());
    return Results;
}

void ExpectRows(const std::vector<Row>& Rows, ArithmeticControl Control = ControlWordCoprocessor,
                const std::vector<std::string>& Environment = {})
{
    std::vector<Converted> Results = ConvertAll(Rows, Control, Environment);
    for (size_t Each = 0; Each < Rows.size() && Each < Results.size(); ++Each) {
        const Row& Want = Rows[Each];
        const Converted& Got = Results[Each];
        SCOPED_TRACE(std::string("token \"") + Want.token + "\"");
        EXPECT_EQ(Got.isConverted != 0, Want.isConverted);
        // The caller's setting is back and no flag survives, whatever happened.
        EXPECT_EQ(Got.controlAfter, Control);
        EXPECT_EQ(Got.flagsAfter, 0);
        if (!Want.isConverted)
            continue;
        EXPECT_EQ(Got.leftover, Want.leftover);
        EXPECT_EQ(Got.signExponent, Want.signExponent) << std::hex << Got.signExponent;
        EXPECT_EQ(Got.significand, Want.significand) << std::hex << Got.significand;
    }
}

TEST(DecimalToExtended, AcceptsEveryFormOfTheGrammar)
{
    ExpectRows({
        // plain integers and mantissas with a point
        {"125000000", Converts, 0, 0x4019, 0xEE6B280000000000},
        {"5", Converts, 0, 0x4001, 0xA000000000000000},
        {"+5", Converts, 0, 0x4001, 0xA000000000000000},
        {"-5", Converts, 0, 0xC001, 0xA000000000000000},
        {".5", Converts, 0, 0x3FFE, 0x8000000000000000},
        {"5.", Converts, 0, 0x4001, 0xA000000000000000},
        {"12.5e6", Converts, 0, 0x4016, 0xBEBC200000000000},
        {"1.25E+8", Converts, 0, 0x4019, 0xEE6B280000000000},
        {"12.5e-1", Converts, 0, 0x3FFF, 0xA000000000000000},
        // zeros: the point alone is a mantissa; a minus sign gives -0
        {"0", Converts, 0, 0x0000, 0x0000000000000000},
        {".", Converts, 0, 0x0000, 0x0000000000000000},
        {".e5", Converts, 0, 0x0000, 0x0000000000000000},
        {"-0", Converts, 0, 0x8000, 0x0000000000000000},
        {"-.", Converts, 0, 0x8000, 0x0000000000000000},
        {"0e4998", Converts, 0, 0x0000, 0x0000000000000000},
        // decimal exponents, leading zeros free
        {"1E5", Converts, 0, 0x400F, 0xC350000000000000},
        {"1e+5", Converts, 0, 0x400F, 0xC350000000000000},
        {"1e0000000005", Converts, 0, 0x400F, 0xC350000000000000},
        // hexadecimal exponents: 32 bits, two's complement, then the sign
        {"1e$A", Converts, 0, 0x4020, 0x9502F90000000000},
        {"1e$a", Converts, 0, 0x4020, 0x9502F90000000000},
        {"1.5e$2", Converts, 0, 0x4006, 0x9600000000000000},
        {"1e$00000000A", Converts, 0, 0x4020, 0x9502F90000000000},
        {"1E$0000000000000001", Converts, 0, 0x4002, 0xA000000000000000},
        {"1e$FFFFFFFF", Converts, 0, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
        {"1e-$FFFFFFFF", Converts, 0, 0x4002, 0xA000000000000000},
        {"1e$FFFFEC7A", Converts, 0, 0x0000, 0x0000000000000000}, // -4998
    });
}

TEST(DecimalToExtended, StopsAtTheFirstByteOutsideTheGrammar)
{
    ExpectRows({
        // a complete number followed by bytes that do not fit: left over
        {"125,000,000", Converts, 8, 0x4005, 0xFA00000000000000},
        {"1,5", Converts, 2, 0x3FFF, 0x8000000000000000},
        {"0x10", Converts, 3, 0x0000, 0x0000000000000000},
        {"1e5x", Converts, 1, 0x400F, 0xC350000000000000},
        {"1e5.0", Converts, 2, 0x400F, 0xC350000000000000},
        {"1.2.3", Converts, 2, 0x3FFF, 0x999999999999999A},
        {"1d5", Converts, 2, 0x3FFF, 0x8000000000000000},
        // no complete number before the first byte that does not fit
        {"+", Fails, 0, 0, 0},
        {"-", Fails, 0, 0, 0},
        {"", Fails, 0, 0, 0},
        {"e5", Fails, 0, 0, 0},
        {"E", Fails, 0, 0, 0},
        {"--5", Fails, 0, 0, 0},
        {"+-5", Fails, 0, 0, 0},
        {"$10", Fails, 0, 0, 0},
        {"inf", Fails, 0, 0, 0},
        {"1e", Fails, 0, 0, 0},
        {"1e+", Fails, 0, 0, 0},
        {"1e+-5", Fails, 0, 0, 0},
        {"1.5e", Fails, 0, 0, 0},
        {"1e$", Fails, 0, 0, 0},
        {"1e$G", Fails, 0, 0, 0},
        {"1e-$-5", Fails, 0, 0, 0},
    });
}

TEST(DecimalToExtended, RefusesExponentsOutsideTheirLimits)
{
    ExpectRows({
        // decimal: -4998..4998, however many digits
        {"1e4999", Fails, 0, 0, 0},
        {"1e-4999", Fails, 0, 0, 0},
        {"0e4999", Fails, 0, 0, 0},
        {"1e99999999999999999999999999999999999999999999999999", Fails, 0, 0, 0},
        {"1e-00000000000000000000000000000000000000000000004999", Fails, 0, 0, 0},
        // hexadecimal: a one bit beyond 32 bits, or a value beyond the limits
        {"1e$100000000", Fails, 0, 0, 0},
        {"1e$1387", Fails, 0, 0, 0},      // 4999
        {"1e$80000000", Fails, 0, 0, 0},  // -2147483648
        {"1e-$80000000", Fails, 0, 0, 0}, // its negation
        {"1e$FFFFEC79", Fails, 0, 0, 0},  // -4999
    });
}

TEST(DecimalToExtended, FailsOnOverflowAndGoesQuietlyBelowTheNormalRange)
{
    ExpectRows({
        // the top of the range: the rounded steps decide, not the exact value
        {"1e4932", Converts, 0, 0x7FFE, 0xD72CB2A95C7EF6CD},
        {"1.189731495357231765e4932", Converts, 0, 0x7FFE, 0xFFFFFFFFFFFFFFFF},
        {"1.18973149535723176502e4932", Fails, 0, 0, 0},
        {"2e4932", Fails, 0, 0, 0},
        {"1e4998", Fails, 0, 0, 0},
        {"1e$1386", Fails, 0, 0, 0}, // 4998
        {"-1e4998", Fails, 0, 0, 0},
        // the bottom: smallest normal, denormals, zero
        {"3.3621031431120935063e-4932", Converts, 0, 0x0001, 0x8000000000000000},
        {"3.362103143112093506e-4932", Converts, 0, 0x0000, 0x7FFFFFFFFFFFFFFE},
        {"1e-4940", Converts, 0, 0x0000, 0x0000000663278E62},
        {"-1e-4940", Converts, 0, 0x8000, 0x0000000663278E62},
        {"3.6e-4951", Converts, 0, 0x0000, 0x0000000000000001},
        {"1.8e-4951", Converts, 0, 0x0000, 0x0000000000000000},
        {"1e-4998", Converts, 0, 0x0000, 0x0000000000000000},
        {"-1e-4998", Converts, 0, 0x8000, 0x0000000000000000},
    });
}

TEST(DecimalToExtended, ScalesByTheTablePowers)
{
    ExpectRows({
        // one table entry each: the entry itself
        {"1e8", Converts, 0, 0x4019, 0xBEBC200000000000},
        {"1e16", Converts, 0, 0x4034, 0x8E1BC9BF04000000},
        {"1e32", Converts, 0, 0x4069, 0x9DC5ADA82B70B59E},
        {"1e64", Converts, 0, 0x40D3, 0xC2781F49FFCFA6D5},
        {"1e128", Converts, 0, 0x41A8, 0x93BA47C980E98CE0},
        {"1e256", Converts, 0, 0x4351, 0xAA7EEBFB9DF9DE8E},
        {"1e512", Converts, 0, 0x46A3, 0xE319A0AEA60E91C7},
        {"1e1024", Converts, 0, 0x4D48, 0xC976758681750C17},
        {"1e2048", Converts, 0, 0x5A92, 0x9E8B3B5DC53D5DE5},
        {"1e4096", Converts, 0, 0x7525, 0xC46052028A20979B},
        // 10 x rounded 10^32: one unit above the nearest (...E305)
        {"1e33", Converts, 0, 0x406C, 0xC5371912364CE306},
        // division by the power: 0.1 is the nearest value either way
        {"0.1", Converts, 0, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
        {"1e-1", Converts, 0, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
        {"0.0000000000000000000000000000000001", Converts, 0, 0x3F8E, 0x84EC3C97DA624AB5},
        // beyond 4096: the largest step first, then the rest
        {"1e-4096", Converts, 0, 0x0AD8, 0xA6DD04C8D2CE9FDE},
        {"1e4097", Converts, 0, 0x7528, 0xF57866832CA8BD82},
        {"1e-4097", Converts, 0, 0x0AD5, 0x857D9D6D7572197E},
    });
}

TEST(DecimalToExtended, RoundsEveryMantissaStepBeyondNineteenDigits)
{
    ExpectRows({
        // up to 19 digits, and every 64-bit integer, exact
        {"9999999999999999999", Converts, 0, 0x403E, 0x8AC7230489E7FFFF},
        {"18446744073709551615", Converts, 0, 0x403E, 0xFFFFFFFFFFFFFFFF},
        // 2^64 + 1: exactly halfway, to the even significand
        {"18446744073709551617", Converts, 0, 0x403F, 0x8000000000000000},
        {"99999999999999999999", Converts, 0, 0x4041, 0xAD78EBC5AC620000},
        // digit-by-digit rounding lands off the nearest value (...D971, ...F659)
        {"1877313140850328932060047", Converts, 0, 0x404F, 0xC6C4ACB57208D970},
        {"6093962400892531290690", Converts, 0, 0x4047, 0xA52D5BCA3524F658},
        {"123456789012345678901234567890", Converts, 0, 0x405F, 0xC77487FB61B9F076},
        // 64 digits, 10^63: nearest is ...8577
        {"1000000000000000000000000000000000000000000000000000000000000000", Converts, 0, 0x40D0,
         0x9B934C3B330C8578},
    });
}

TEST(DecimalToExtended, RoundsToNearestWhateverTheCallersSetting)
{
    // Caller rounding toward zero with overflow unmasked: the conversion
    // still rounds to nearest, raises nothing, and the setting comes back.
    ExpectRows(
        {
            {"0.1", Converts, 0, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
            {"1e33", Converts, 0, 0x406C, 0xC5371912364CE306},
            {"2e4932", Fails, 0, 0, 0},
            {"125000000", Converts, 0, 0x4019, 0xEE6B280000000000},
        },
        0x1F32);
}

TEST(DecimalToExtended, SoftwareArithmeticGivesTheSameAnswersButNoDenormals)
{
    ExpectRows(
        {
            // ordinary answers: products of exact integers, the same patterns
            {"125000000", Converts, 0, 0x4019, 0xEE6B280000000000},
            {"12.5e6", Converts, 0, 0x4016, 0xBEBC200000000000},
            {"1e33", Converts, 0, 0x406C, 0xC5371912364CE306},
            {"1e4932", Converts, 0, 0x7FFE, 0xD72CB2A95C7EF6CD},
            {"2e4932", Fails, 0, 0, 0},
            {"1e4999", Fails, 0, 0, 0},
            // below the normal range the software arithmetic gives zero
            {"1e-4940", Converts, 0, 0x0000, 0x0000000000000000},
        },
        ControlWordSoftware, {"87=N"});
}

} // namespace
