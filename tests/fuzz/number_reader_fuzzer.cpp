// libFuzzer target: the decimal conversion and the number reader on arbitrary
// bytes, in this process (see number_property.h). The conversion makes its
// rounded steps through the engine interface (the exact software unit with
// the coprocessor, software arithmetic's own with "87" off). On an x86 host
// every step made on the exact unit is made again on the x87 unit: the two
// must agree in every bit of the value and in every flag. The link wraps
// EngineSum, EngineProduct and EngineQuotient (QUARZSET_COMPARE_ENGINES) so
// that each call from the conversion passes through the check below.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/arithmetic.h"
#include "support/number_property.h"

namespace {

std::string EngineDisagreement; // the first disagreement of the input
uint64_t ComparedCount;         // steps that passed through the check

#ifdef QUARZSET_COMPARE_ENGINES

enum class Operation : uint8_t { Sum, Product, Quotient };

} // namespace

// The link's --wrap names: __real_ is the engine function itself.
extern "C" {
RealOutcome __real__Z9EngineSum16ArithmeticEngine12ExtendedRealS0_t(ArithmeticEngine, ExtendedReal, ExtendedReal,
                                                                     ArithmeticControl);
RealOutcome __real__Z13EngineProduct16ArithmeticEngine12ExtendedRealS0_t(ArithmeticEngine, ExtendedReal,
                                                                          ExtendedReal, ArithmeticControl);
RealOutcome __real__Z14EngineQuotient16ArithmeticEngine12ExtendedRealS0_t(ArithmeticEngine, ExtendedReal,
                                                                           ExtendedReal, ArithmeticControl);
}

namespace {

RealOutcome OnEngine(Operation Op, ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    switch (Op) {
    case Operation::Sum: return __real__Z9EngineSum16ArithmeticEngine12ExtendedRealS0_t(Engine, A, B, Control);
    case Operation::Product:
        return __real__Z13EngineProduct16ArithmeticEngine12ExtendedRealS0_t(Engine, A, B, Control);
    case Operation::Quotient:
        return __real__Z14EngineQuotient16ArithmeticEngine12ExtendedRealS0_t(Engine, A, B, Control);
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

// The conversion's step, then the same step on the x87 unit when it was made
// on the exact software unit.
RealOutcome Compared(Operation Op, ArithmeticEngine Engine, ExtendedReal A, ExtendedReal B, ArithmeticControl Control)
{
    const RealOutcome Z = OnEngine(Op, Engine, A, B, Control);
    ++ComparedCount;
    if (!EngineDisagreement.empty() || Engine != ArithmeticEngine::Exact || !HostHasX87Unit())
        return Z;
    const RealOutcome OnUnit = OnEngine(Op, ArithmeticEngine::Coprocessor, A, B, Control);
    if (!SameBits(OnUnit.value, Z.value) || OnUnit.flags != Z.flags)
        EngineDisagreement = Describe("the x87 unit and the exact software unit differ", Op, A, B, Control);
    return Z;
}

#endif

} // namespace

#ifdef QUARZSET_COMPARE_ENGINES
extern "C" {
RealOutcome __wrap__Z9EngineSum16ArithmeticEngine12ExtendedRealS0_t(ArithmeticEngine Engine, ExtendedReal A,
                                                                     ExtendedReal B, ArithmeticControl Control)
{
    return Compared(Operation::Sum, Engine, A, B, Control);
}
RealOutcome __wrap__Z13EngineProduct16ArithmeticEngine12ExtendedRealS0_t(ArithmeticEngine Engine, ExtendedReal A,
                                                                          ExtendedReal B, ArithmeticControl Control)
{
    return Compared(Operation::Product, Engine, A, B, Control);
}
RealOutcome __wrap__Z14EngineQuotient16ArithmeticEngine12ExtendedRealS0_t(ArithmeticEngine Engine, ExtendedReal A,
                                                                           ExtendedReal B, ArithmeticControl Control)
{
    return Compared(Operation::Quotient, Engine, A, B, Control);
}
}
#endif

// A wrap that did not take (the operations renamed, say) would check nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
#ifdef QUARZSET_COMPARE_ENGINES
    // 0.1 needs a rounded quotient.
    static const uint8_t Sample[] = {0x7F, '0', '.', '1', '\r', '\n'};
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
