// The arithmetic unit's implementations on the same operands: the exact
// software unit against the machine's x87 unit (and, for information, the
// software arithmetic of the Software mode), per operation, as the latency of
// a dependent chain: every operation waits for the result of the one before.
#include <benchmark/benchmark.h>

#include <string>

#include "budgets.h"
#include "runtime/arith/soft_unit.h"
#include "runtime/arith/x87_unit.h"

namespace {

constexpr ArithmeticControl Control = ControlWordCoprocessor;

// A zero the compiler cannot see through: the chain below XORs the previous
// result, ANDed with it, into the next operand, so that the operand keeps its
// value but cannot be loaded before that result exists. Both implementations
// pay the same two integer instructions for it.
uint64_t OpaqueZero()
{
    static volatile uint64_t Zero = 0;
    return Zero;
}

using RealOperation = ExtendedReal (*)(ExtendedReal A, ExtendedReal B, ArithmeticFlags& Flags);
using IntegerOperation = int32_t (*)(ExtendedReal X, ArithmeticFlags& Flags);

template <RealOperation Run>
void RealChain(benchmark::State& State, ExtendedReal A, ExtendedReal B, bool IsAgreed)
{
    if (!IsAgreed) {
        State.SkipWithError("the exact software unit and the x87 unit disagree on these operands");
        return;
    }
    const uint64_t Zero = OpaqueZero();
    ArithmeticFlags Flags = 0;
    ExtendedReal X = A;
    for (auto _ : State) {
        ExtendedReal Z = Run(X, B, Flags);
        X.significand = A.significand ^ (Z.significand & Zero);
        X.signExponent = static_cast<uint16_t>(A.signExponent ^ (Z.signExponent & Zero));
    }
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(Flags);
}

template <IntegerOperation Run>
void IntegerChain(benchmark::State& State, ExtendedReal A, bool IsAgreed)
{
    if (!IsAgreed) {
        State.SkipWithError("the exact software unit and the x87 unit disagree on this operand");
        return;
    }
    const uint64_t Zero = OpaqueZero();
    ArithmeticFlags Flags = 0;
    ExtendedReal X = A;
    for (auto _ : State) {
        int32_t Z = Run(X, Flags);
        X.significand = A.significand ^ (static_cast<uint64_t>(Z) & Zero);
    }
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(Flags);
}

// --- The implementations under one signature.
ExtendedReal ExactSum(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F) { return SoftSum(A, B, Control, ExactPolicy, F); }
ExtendedReal ExactProduct(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F)
{
    return SoftProduct(A, B, Control, ExactPolicy, F);
}
ExtendedReal ExactQuotient(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F)
{
    return SoftQuotient(A, B, Control, ExactPolicy, F);
}
int32_t ExactRoundToInt32(ExtendedReal X, ArithmeticFlags& F) { return SoftRoundToInt32(X, Control, ExactPolicy, F); }

ExtendedReal SoftwareSum(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F) { return SoftSum(A, B, Control, SoftwarePolicy, F); }
ExtendedReal SoftwareProduct(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F)
{
    return SoftProduct(A, B, Control, SoftwarePolicy, F);
}
ExtendedReal SoftwareQuotient(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F)
{
    return SoftQuotient(A, B, Control, SoftwarePolicy, F);
}
int32_t SoftwareRoundToInt32(ExtendedReal X, ArithmeticFlags& F) { return SoftRoundToInt32(X, Control, SoftwarePolicy, F); }

#if defined(__x86_64__) || defined(__i386__)
ExtendedReal HardSum(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F) { return X87Sum(A, B, Control, F); }
ExtendedReal HardProduct(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F) { return X87Product(A, B, Control, F); }
ExtendedReal HardQuotient(ExtendedReal A, ExtendedReal B, ArithmeticFlags& F) { return X87Quotient(A, B, Control, F); }
int32_t HardRoundToInt32(ExtendedReal X, ArithmeticFlags& F) { return X87RoundToInt32(X, Control, F); }
#endif

// --- Operands.
constexpr ExtendedReal One{0x8000000000000000, 0x3FFF};
constexpr ExtendedReal Ten{0xA000000000000000, 0x4002};
constexpr ExtendedReal Three{0xC000000000000000, 0x4000};
constexpr ExtendedReal OneAndAHalf{0xC000000000000000, 0x3FFF};
// pi and ln 2, rounded: two operands with full significands.
constexpr ExtendedReal Pi{0xC90FDAA22168C235, 0x4000};
constexpr ExtendedReal Ln2{0xB17217F7D1CF79AC, 0x3FFE};
// 2^32 / 125000000, the quotient of the tool's typical run.
constexpr ExtendedReal TypicalQuotient{0x89705F4136B4A597, 0x4004};
// Just past one half unit of 1.0 at 64 bits: 2^-64 (1 + 2^-63).
constexpr ExtendedReal PastHalfUnit{0x8000000000000001, 0x3FBF};
// 1 + 2^-62: times ten it is exactly halfway between two neighbours.
constexpr ExtendedReal OnePlusTwoUnits{0x8000000000000002, 0x3FFF};
// 2 - 2^-63: 1.0 divided by it is 2^-1 (1 + 2^-64 + ...), just past halfway.
constexpr ExtendedReal LargestBelowTwo{0xFFFFFFFFFFFFFFFF, 0x3FFF};
constexpr ExtendedReal TwoAndAHalf{0xA000000000000000, 0x4000};
constexpr ExtendedReal DenormalA{0x0000000123456789, 0x0000};
constexpr ExtendedReal DenormalB{0x00000000ABCDEF01, 0x0000};

struct RealCase {
    const char* kind;
    ExtendedReal a;
    ExtendedReal b;
};

struct RealFamily {
    const char* name;
    RealCase cases[3];
};

const RealFamily SumCases{"Sum", {{"Ordinary", Pi, Ln2}, {"NearTie", One, PastHalfUnit}, {"Denormal", DenormalA, DenormalB}}};
const RealFamily ProductCases{
    "Product", {{"Ordinary", Pi, Ln2}, {"NearTie", OnePlusTwoUnits, Ten}, {"Denormal", DenormalA, OneAndAHalf}}};
const RealFamily QuotientCases{
    "Quotient", {{"Ordinary", Pi, Ln2}, {"NearTie", One, LargestBelowTwo}, {"Denormal", DenormalA, Three}}};

template <RealOperation Exact, RealOperation Software, RealOperation Hard>
void RegisterReal(const RealFamily& Family)
{
    for (const RealCase& Case : Family.cases) {
        std::string Name = std::string(Family.name) + "/" + Case.kind + "/";
        // The same operands give the same bits and flags on both, or the
        // comparison is void.
        bool IsAgreed = true;
        if constexpr (Hard != nullptr) {
            ArithmeticFlags ExactFlags = 0;
            ArithmeticFlags HardFlags = 0;
            X87ClearFlags();
            ExtendedReal ExactZ = Exact(Case.a, Case.b, ExactFlags);
            ExtendedReal HardZ = Hard(Case.a, Case.b, HardFlags);
            IsAgreed = ExactZ.significand == HardZ.significand && ExactZ.signExponent == HardZ.signExponent &&
                       ExactFlags == HardFlags;
        }
        benchmark::RegisterBenchmark((Name + "Exact").c_str(), RealChain<Exact>, Case.a, Case.b, IsAgreed);
        benchmark::RegisterBenchmark((Name + "Software").c_str(), RealChain<Software>, Case.a, Case.b, true);
        if constexpr (Hard != nullptr) {
            benchmark::RegisterBenchmark((Name + "X87").c_str(), RealChain<Hard>, Case.a, Case.b, IsAgreed);
            std::string Label = std::string(Family.name) + ", " + Case.kind;
            AddRatio("Exact software unit / x87 unit, dependent chain", Label, Name + "Exact", Name + "X87", 3.0);
            AddRatio("Software arithmetic (87=N) / x87 unit, for information", Label, Name + "Software", Name + "X87", 0);
        }
    }
}

template <IntegerOperation Exact, IntegerOperation Software, IntegerOperation Hard>
void RegisterInteger()
{
    struct IntegerCase {
        const char* kind;
        ExtendedReal x;
    };
    // The ordinary value is the tool's 10 MHz word before rounding,
    // 343597383.68 as the typical run computes it.
    ArithmeticFlags Ignored = 0;
    const ExtendedReal Word = SoftProduct(TypicalQuotient, WidenInt32(10000000), Control, ExactPolicy, Ignored);
    const IntegerCase Cases[] = {{"Ordinary", Word}, {"NearTie", TwoAndAHalf}, {"Denormal", DenormalA}};
    for (const IntegerCase& Case : Cases) {
        std::string Name = std::string("RoundToInt32/") + Case.kind + "/";
        bool IsAgreed = true;
        if constexpr (Hard != nullptr) {
            ArithmeticFlags ExactFlags = 0;
            ArithmeticFlags HardFlags = 0;
            X87ClearFlags();
            IsAgreed = Exact(Case.x, ExactFlags) == Hard(Case.x, HardFlags) && ExactFlags == HardFlags;
        }
        benchmark::RegisterBenchmark((Name + "Exact").c_str(), IntegerChain<Exact>, Case.x, IsAgreed);
        benchmark::RegisterBenchmark((Name + "Software").c_str(), IntegerChain<Software>, Case.x, true);
        if constexpr (Hard != nullptr) {
            benchmark::RegisterBenchmark((Name + "X87").c_str(), IntegerChain<Hard>, Case.x, IsAgreed);
            std::string Label = std::string("RoundToInt32, ") + Case.kind;
            AddRatio("Exact software unit / x87 unit, dependent chain", Label, Name + "Exact", Name + "X87", 2.0);
            AddRatio("Software arithmetic (87=N) / x87 unit, for information", Label, Name + "Software", Name + "X87", 0);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
constexpr RealOperation HostSum = HardSum;
constexpr RealOperation HostProduct = HardProduct;
constexpr RealOperation HostQuotient = HardQuotient;
constexpr IntegerOperation HostRoundToInt32 = HardRoundToInt32;
#else
constexpr RealOperation HostSum = nullptr;
constexpr RealOperation HostProduct = nullptr;
constexpr RealOperation HostQuotient = nullptr;
constexpr IntegerOperation HostRoundToInt32 = nullptr;
#endif

const bool Registered = [] {
    RegisterReal<ExactSum, SoftwareSum, HostSum>(SumCases);
    RegisterReal<ExactProduct, SoftwareProduct, HostProduct>(ProductCases);
    RegisterReal<ExactQuotient, SoftwareQuotient, HostQuotient>(QuotientCases);
    RegisterInteger<ExactRoundToInt32, SoftwareRoundToInt32, HostRoundToInt32>();
    return true;
}();

} // namespace
