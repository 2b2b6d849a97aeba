// libFuzzer target: the decimal conversion and the number reader on arbitrary
// bytes, in this process (see number_property.h). On an x86 host every
// rounded operation the conversion makes on the unit is also made on the
// x87 unit and on the exact software unit through the engine interface: the
// three must agree in every bit of the value and in every flag. The link
// wraps the unit's Sum, Product and Quotient (QUARZSET_COMPARE_ENGINES) so
// that each call from the conversion passes through the check below.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/arithmetic.h"
#include "support/number_property.h"

namespace {

std::string EngineDisagreement; // the first disagreement of the input
uint64_t ComparedCount;         // operations checked against the engines

#ifdef QUARZSET_COMPARE_ENGINES

enum class Operation : uint8_t { Sum, Product, Quotient };

RealOutcome OnEngine(Operation Op, ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    switch (Op) {
    case Operation::Sum: return EngineSum(Engine, A, B, Control);
    case Operation::Product: return EngineProduct(Engine, A, B, Control);
    case Operation::Quotient: return EngineQuotient(Engine, A, B, Control);
    }
    return {};
}

bool SameBits(ExtendedReal A, ExtendedReal B) { return A.significand == B.significand && A.signExponent == B.signExponent; }

std::string Describe(const char* What, Operation Op, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    static const char* const Names[] = {"sum", "product", "quotient"};
    char Text[160];
    std::snprintf(Text, sizeof Text, "%s: %s of %04X:%016llX and %04X:%016llX under %04X", What,
                  Names[static_cast<int>(Op)], A.signExponent, static_cast<unsigned long long>(A.significand),
                  B.signExponent, static_cast<unsigned long long>(B.significand), Control);
    return Text;
}

// The unit's operation, then the same operation on both engines.
ExtendedReal Compared(Operation Op, ExtendedReal A, ExtendedReal B, ExtendedReal (*Unit)(ExtendedReal, ExtendedReal))
{
    const ArithmeticControl Control = GetArithmeticControl();
    const ArithmeticFlags Before = GetArithmeticFlags();
    const ExtendedReal Z = Unit(A, B);
    const ArithmeticFlags After = GetArithmeticFlags();
    ++ComparedCount;
    if (!EngineDisagreement.empty() || !HostHasX87Unit())
        return Z;
    const RealOutcome Hardware = OnEngine(Op, ArithmeticEngine::Hardware, A, B, Control);
    const RealOutcome Exact = OnEngine(Op, ArithmeticEngine::Exact, A, B, Control);
    if (!SameBits(Hardware.value, Exact.value) || Hardware.flags != Exact.flags)
        EngineDisagreement = Describe("the x87 unit and the exact software unit differ", Op, A, B, Control);
    else if (CurrentArithmeticMode == ArithmeticMode::Coprocessor &&
             (!SameBits(Z, Exact.value) || (Before | Exact.flags) != After))
        EngineDisagreement = Describe("the unit differs from its engines", Op, A, B, Control);
    return Z;
}

#endif

} // namespace

#ifdef QUARZSET_COMPARE_ENGINES
// The link's --wrap names: __real_ is the unit's own operation.
extern "C" {
ExtendedReal __real__Z3Sum12ExtendedRealS_(ExtendedReal A, ExtendedReal B);
ExtendedReal __real__Z7Product12ExtendedRealS_(ExtendedReal A, ExtendedReal B);
ExtendedReal __real__Z8Quotient12ExtendedRealS_(ExtendedReal A, ExtendedReal B);

ExtendedReal __wrap__Z3Sum12ExtendedRealS_(ExtendedReal A, ExtendedReal B)
{
    return Compared(Operation::Sum, A, B, __real__Z3Sum12ExtendedRealS_);
}
ExtendedReal __wrap__Z7Product12ExtendedRealS_(ExtendedReal A, ExtendedReal B)
{
    return Compared(Operation::Product, A, B, __real__Z7Product12ExtendedRealS_);
}
ExtendedReal __wrap__Z8Quotient12ExtendedRealS_(ExtendedReal A, ExtendedReal B)
{
    return Compared(Operation::Quotient, A, B, __real__Z8Quotient12ExtendedRealS_);
}
}
#endif

// A wrap that did not take (the operations renamed, say) would check nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
#ifdef QUARZSET_COMPARE_ENGINES
    static const uint8_t Sample[] = {0x7F, '1', '.', '5', '\r', '\n'};
    CheckNumberReader(Sample, sizeof Sample);
    if (ComparedCount == 0) {
        std::fprintf(stderr, "number reader fuzzer: the unit's operations are not wrapped\n");
        std::abort();
    }
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    EngineDisagreement.clear();
    const std::string Violation = CheckNumberReader(Data, Size);
    if (!Violation.empty() || !EngineDisagreement.empty()) {
        std::fprintf(stderr, "number reader property violated: %s\n",
                     (Violation.empty() ? EngineDisagreement : Violation).c_str());
        std::abort();
    }
    return 0;
}
