// DecimalToExtended beside the C library's strtold on the same tokens, strtold
// as a speed reference only (the two round differently). The conversion runs
// as in the tool: after StartArithmetic, under the caller's start-up setting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "budgets.h"
#include "runtime/arithmetic.h"
#include "runtime/platform/platform.h"
#include "runtime/decimal_to_extended.h"

namespace {

struct Token {
    const char* text;
    double budget; // DecimalToExtended / strtold
};

// Answers of 1 and 3 digits and the tool's short ones, mantissas of 20, 36,
// 64 and 400 digits, and the ends of the range.
const Token Tokens[] = {
    {"3", 0.5},
    {"3.14", 0.5},
    {"125000000", 0.5},
    {"1.25E+8", 0.5},
    {"12.5e6", 0.5},
    {"0.1", 0.5},
    {"1.2345678901234567891", 1.0},
    {"3.14159265358979323846264338327950288", 1.0},
    {"3.141592653589793238462643383279502884197169399375105820974944592", 1.0},
    {"3.141592653589793238462643383279502884197169399375105820974944592307816406286208998628034825342117067982148086513282306647093844609550582231725359408128481117450284102701938521105559644622948954930381964428810975665933446128475648233786783165271201909145648566923460348610454326648213393607260249141273724587006606315588174881520920962829254091715364367892590360011330530548820466521384146951941511609",
     1.0},
    {"1e4932", 0.05},
    {"1e-4940", 0.05},
};

// The value of the variable "87" for the chosen mode.
const char* ChosenValue = nullptr;

const char* ChosenEnvironmentValue(const char*) { return ChosenValue; }

// Starts the arithmetic unit in the given mode, as the tool's start-up does
// with the environment variable "87".
void StartArithmeticIn(ArithmeticMode Mode)
{
    ChosenValue = Mode == ArithmeticMode::Coprocessor ? "Y" : "N";
    const PlatformTable Saved = Os;
    Os.environmentValue = ChosenEnvironmentValue;
    StartArithmetic();
    Os = Saved;
}

void Convert(benchmark::State& State, ArithmeticMode Mode, const char* Text)
{
    StartArithmeticIn(Mode);
    const uint8_t* Bytes = reinterpret_cast<const uint8_t*>(Text);
    const uint32_t Length = static_cast<uint32_t>(std::strlen(Text));
    ExtendedReal Value{};
    uint32_t Leftover = 0;
    if (!DecimalToExtended(Bytes, Length, Value, Leftover) || Leftover != 0) {
        State.SkipWithError("the token does not convert");
        return;
    }
    for (auto _ : State) {
        benchmark::DoNotOptimize(Bytes);
        bool IsConverted = DecimalToExtended(Bytes, Length, Value, Leftover);
        benchmark::DoNotOptimize(IsConverted);
        benchmark::DoNotOptimize(Value);
    }
    ReinstateArithmetic();
}

void LibraryConvert(benchmark::State& State, const char* Text)
{
    for (auto _ : State) {
        benchmark::DoNotOptimize(Text);
        char* End = nullptr;
        long double Value = std::strtold(Text, &End);
        benchmark::DoNotOptimize(Value);
        benchmark::DoNotOptimize(End);
    }
}

const bool Registered = [] {
    for (const Token& Each : Tokens) {
        // A long token is named by its start and its number of digits.
        std::string Text = Each.text;
        if (Text.size() > 100)
            Text = Text.substr(0, 16) + "...(" +
                   std::to_string(std::count_if(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; })) +
                   " digits)";
        benchmark::RegisterBenchmark(("DecimalToExtended/" + Text).c_str(), Convert, ArithmeticMode::Coprocessor,
                                     Each.text);
        benchmark::RegisterBenchmark(("DecimalToExtended87N/" + Text).c_str(), Convert, ArithmeticMode::Software,
                                     Each.text);
        // Named in the same family, so that --benchmark_filter=Decimal runs
        // both sides of every ratio.
        const std::string Yardstick = "DecimalStrtold/" + Text;
        benchmark::RegisterBenchmark(Yardstick.c_str(), LibraryConvert, Each.text);
        AddRatio("DecimalToExtended (default path) / strtold", Text, "DecimalToExtended/" + Text, Yardstick,
                 Each.budget);
        AddRatio("DecimalToExtended with 87=N / strtold, for information", Text, "DecimalToExtended87N/" + Text,
                 Yardstick, 0);
    }
    return true;
}();

} // namespace
