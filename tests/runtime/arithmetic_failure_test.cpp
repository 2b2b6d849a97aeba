// The arithmetic unit inside a run: which mode the environment variable "87"
// chooses, which code an unmasked exception ends the run with in each mode,
// where the failure is located, and what the control word and the flags do.
// Every run is a forked child over the scripted platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/arithmetic.h"
#include "runtime/failure.h"
#include "support/scripted_platform.h"

namespace {

constexpr ExtendedReal R(uint16_t SignExponent, uint64_t Significand) { return {Significand, SignExponent}; }

constexpr ExtendedReal Zero = R(0x0000, 0);
constexpr ExtendedReal MinusZero = R(0x8000, 0);
constexpr ExtendedReal Half = R(0x3FFE, 0x8000000000000000);
constexpr ExtendedReal One = R(0x3FFF, 0x8000000000000000);
constexpr ExtendedReal Two = R(0x4000, 0x8000000000000000);
constexpr ExtendedReal Three = R(0x4000, 0xC000000000000000);
constexpr ExtendedReal Ten = R(0x4002, 0xA000000000000000);
constexpr ExtendedReal Span = R(0x401F, 0x8000000000000000);
constexpr ExtendedReal Largest = R(0x7FFE, 0xFFFFFFFFFFFFFFFF);
constexpr ExtendedReal SmallestNormal = R(0x0001, 0x8000000000000000);
constexpr ExtendedReal SmallestDenormal = R(0x0000, 0x0000000000000001);
constexpr ExtendedReal TenToMinus4940 = R(0x0000, 0x0000000663278E62);

const std::vector<std::string> CoprocessorEnvironment = {};
const std::vector<std::string> SoftwareEnvironment = {"87=N"};

volatile uint64_t Sink;

void Keep(ExtendedReal X) { Sink = X.significand; }

void PutHex(uint64_t Value, int Digits)
{
    for (int Shift = 4 * (Digits - 1); Shift >= 0; Shift -= 4)
        Os.putChar(static_cast<uint8_t>("0123456789ABCDEF"[(Value >> Shift) & 0xF]));
}

// A run with the given environment: start-up, Body, then a normal end.
Outcome RunWith(const std::vector<std::string>& Environment, void (*Body)())
{
    Script Setup;
    Setup.environment = Environment;
    return RunScripted(Setup, [Body] {
        StartRuntime();
        StartArithmetic();
        Body();
        EndRun(0);
    });
}

// The location of a failure report "Runtime error NNN at SSSS:OOOO.", as the
// 32-bit code address it names; 0 when the output holds no report.
uint32_t ReportedLocation(const std::string& Output)
{
    size_t At = Output.find("Runtime error ");
    if (At == std::string::npos || Output.size() < At + 31)
        return 0;
    std::string Hex = Output.substr(At + 21, 4) + Output.substr(At + 26, 4);
    return static_cast<uint32_t>(std::stoul(Hex, nullptr, 16));
}

std::string Report(int Code) { return "Runtime error " + std::to_string(Code) + " at "; }

// The start of Output, as long as Expected, for comparing with it.
std::string Head(const std::string& Output, const std::string& Expected) { return Output.substr(0, Expected.size()); }

// A failure writes its one report line; a normal end writes nothing.
void ExpectReport(const std::string& Output, int Status, const char* What)
{
    if (Status == 0) {
        EXPECT_EQ(Output, "") << What;
        return;
    }
    EXPECT_EQ(Head(Output, Report(Status)), Report(Status)) << What;
    EXPECT_EQ(Output.size(), Report(Status).size() + 12) << What; // SSSS:OOOO. CR LF
    EXPECT_EQ(Output.substr(Output.size() - 3), ".\r\n") << What;
}

uint32_t AddressOf(const void* Code) { return HostOs.codeAddress(Code); }

// The tool's chain for one word: RoundToInt32((2^32 / Xtal) x 10000000).
void TenMegahertzWordFor(ExtendedReal Xtal)
{
    ExtendedReal Q = Quotient(Span, Xtal);
    Sink = static_cast<uint64_t>(RoundToInt32(Product(Q, WidenInt32(10000000))));
}

struct FailureCase {
    const char* what;
    void (*body)();
    int coprocessorStatus;
    int softwareStatus;
};

const FailureCase Failures[] = {
    {"2^32 / +0", [] { Keep(Quotient(Span, Zero)); }, 200, 200},
    {"2^32 / -0", [] { Keep(Quotient(Span, MinusZero)); }, 200, 200},
    {"0 / 0", [] { Keep(Quotient(Zero, Zero)); }, 207, 200},
    {"2^32 / 10^-4940", [] { Keep(Quotient(Span, TenToMinus4940)); }, 205, 200},
    {"largest x 2", [] { Keep(Product(Largest, Two)); }, 205, 205},
    {"largest + largest", [] { Keep(Sum(Largest, Largest)); }, 205, 205},
    {"RoundToInt32(2147483647.5)", [] { Sink = static_cast<uint64_t>(RoundToInt32(R(0x401D, 0xFFFFFFFF00000000))); },
     207, 205},
    {"RoundToInt32(-2147483648.75)",
     [] { Sink = static_cast<uint64_t>(RoundToInt32(R(0xC01E, 0x80000000C0000000))); }, 207, 205},
    {"a 10 MHz crystal: its 10 MHz word is 2^32", [] { TenMegahertzWordFor(WidenInt32(10000000)); }, 207, 205},
    {"a 125 MHz crystal: every word fits", [] { TenMegahertzWordFor(WidenInt32(125000000)); }, 0, 0},
    {"RoundToInt32(-2147483648.5) fits",
     [] { Sink = static_cast<uint64_t>(RoundToInt32(R(0xC01E, 0x8000000080000000))); }, 0, 0},
    {"underflow, inexact and denormal operands are silent",
     [] {
         Keep(Quotient(SmallestNormal, Three));
         Keep(Product(SmallestDenormal, Two));
         Keep(Sum(One, SmallestDenormal));
     },
     0, 0},
};

TEST(ArithmeticFailure, CodesOfEachModeUnderTheStartUpSetting)
{
    for (const FailureCase& C : Failures) {
        Outcome Coprocessor = RunWith(CoprocessorEnvironment, C.body);
        Outcome Software = RunWith(SoftwareEnvironment, C.body);
        EXPECT_EQ(Coprocessor.status, C.coprocessorStatus) << C.what << " with the coprocessor";
        EXPECT_EQ(Software.status, C.softwareStatus) << C.what << " with software arithmetic";
        // A failure writes its report; a normal end writes nothing.
        ExpectReport(Coprocessor.output, C.coprocessorStatus, C.what);
        ExpectReport(Software.output, C.softwareStatus, C.what);
    }
}

struct ModeCase {
    std::vector<std::string> environment;
    const char* controlWord;
    int status; // of the 10 MHz crystal
};

const ModeCase Modes[] = {
    // no entry: the unit is tested for and found
    {{}, "1332", 207},
    {{"PATH=/bin", "HOME=/"}, "1332", 207},
    // the first character of the value decides
    {{"87=N"}, "1330", 205},
    {{"87=y"}, "1332", 207},
    {{"87=Y"}, "1332", 207},
    {{"87=Yes"}, "1332", 207},
    {{"87=no"}, "1330", 205},
    {{"87=1"}, "1330", 205},
    {{"87="}, "1330", 205},
    // only the first entry named exactly 87 counts
    {{"PATH=/bin", "87=N", "87=Y"}, "1330", 205},
    {{"87=Y", "87=N"}, "1332", 207},
    {{"870=N"}, "1332", 207},
    {{"87"}, "1332", 207},
    {{"X87=N"}, "1332", 207},
};

TEST(ArithmeticFailure, EnvironmentVariable87ChoosesTheMode)
{
    for (const ModeCase& C : Modes) {
        std::string Entries;
        for (const std::string& Each : C.environment)
            Entries += "[" + Each + "]";
        Outcome Run = RunWith(C.environment, [] {
            PutHex(GetArithmeticControl(), 4);
            TenMegahertzWordFor(WidenInt32(10000000));
        });
        EXPECT_EQ(Run.status, C.status) << Entries;
        std::string Expected = C.controlWord + Report(C.status);
        EXPECT_EQ(Head(Run.output, Expected), Expected) << Entries;
    }
}

[[gnu::noinline]] void DivideSpanByZeroHere() { Keep(Quotient(Span, Zero)); }
[[gnu::noinline]] void DivideSpanByZeroThere() { Keep(Quotient(Span, MinusZero)); }
[[gnu::noinline]] void ConvertTooLargeHere() { Sink = static_cast<uint64_t>(RoundToInt32(Span)); }
[[gnu::noinline]] void ConvertTooSmallThere() { Sink = static_cast<uint64_t>(RoundToInt32(Negate(Span))); }

TEST(ArithmeticFailure, CoprocessorNamesTheCallAndSoftwareThePointRightAfterIt)
{
    uint32_t Coprocessor = ReportedLocation(RunWith(CoprocessorEnvironment, DivideSpanByZeroHere).output);
    uint32_t Software = ReportedLocation(RunWith(SoftwareEnvironment, DivideSpanByZeroHere).output);
    uint32_t Caller = AddressOf(reinterpret_cast<const void*>(&DivideSpanByZeroHere));
    // The call instruction lies in the caller's few bytes of code; its return
    // address is the next byte after the last byte of the call.
    EXPECT_GT(Coprocessor, Caller);
    EXPECT_LT(Coprocessor, Caller + 64);
    EXPECT_EQ(Software, Coprocessor + 1);

    uint32_t Elsewhere = ReportedLocation(RunWith(CoprocessorEnvironment, DivideSpanByZeroThere).output);
    EXPECT_NE(Elsewhere, 0u);
    EXPECT_NE(Elsewhere, Coprocessor);
}

TEST(ArithmeticFailure, RoundToInt32FailsAtOneLocationForEveryCaller)
{
    for (const std::vector<std::string>& Environment : {CoprocessorEnvironment, SoftwareEnvironment}) {
        uint32_t Here = ReportedLocation(RunWith(Environment, ConvertTooLargeHere).output);
        uint32_t There = ReportedLocation(RunWith(Environment, ConvertTooSmallThere).output);
        EXPECT_NE(Here, 0u);
        EXPECT_EQ(Here, There);
        // Inside the conversion itself, not at either caller.
        uint32_t Conversion = AddressOf(reinterpret_cast<const void*>(&RoundToInt32));
        EXPECT_GE(Here, Conversion);
        EXPECT_LT(Here, Conversion + 64);
    }
}

void UnmaskARaisedFlag()
{
    SetArithmeticControl(0x133F);
    Keep(Quotient(One, Zero)); // division by zero, masked: only the flag
    Os.putChar('A');
    SetArithmeticControl(ControlWordCoprocessor); // unmasks it
    Os.putChar('B');
    Keep(Sum(One, One)); // exact, raises nothing itself
    Os.putChar('C');
}

TEST(ArithmeticFailure, UnmaskingARaisedFlagEndsTheRunAtOnceInSoftwareAtTheNextOperationOnTheCoprocessor)
{
    Outcome Coprocessor = RunWith(CoprocessorEnvironment, UnmaskARaisedFlag);
    Outcome Software = RunWith(SoftwareEnvironment, UnmaskARaisedFlag);
    EXPECT_EQ(Coprocessor.status, 200);
    const std::string CoprocessorWants = std::string("AB").append(Report(200));
    const std::string SoftwareWants = std::string("A").append(Report(200));
    EXPECT_EQ(Head(Coprocessor.output, CoprocessorWants), CoprocessorWants);
    EXPECT_EQ(Software.status, 200);
    EXPECT_EQ(Head(Software.output, SoftwareWants), SoftwareWants);
    uint32_t Body = AddressOf(reinterpret_cast<const void*>(&UnmaskARaisedFlag));
    for (uint32_t Location : {ReportedLocation(Coprocessor.output), ReportedLocation(Software.output)}) {
        EXPECT_GT(Location, Body);
        EXPECT_LT(Location, Body + 256);
    }
    EXPECT_GT(ReportedLocation(Coprocessor.output), ReportedLocation(Software.output));
}

struct PrecedenceCase {
    const char* what;
    ArithmeticControl control;
    void (*body)();
    int coprocessorStatus;
    int softwareStatus;
};

// Every mask clear (0x1300), or all but inexact (0x1320).
const PrecedenceCase Precedence[] = {
    {"overflow before inexact", 0x1300, [] { Keep(Product(Largest, Two)); }, 205, 205},
    {"underflow before inexact", 0x1300, [] { Keep(Quotient(SmallestNormal, Three)); }, 206, 206},
    {"inexact alone", 0x1300, [] { Keep(Quotient(One, Three)); }, 207, 207},
    {"division by zero", 0x1300, [] { Keep(Quotient(One, Zero)); }, 200, 200},
    {"invalid", 0x1300, [] { Keep(Quotient(Zero, Zero)); }, 207, 200},
    {"a denormal operand with inexact", 0x1300, [] { Keep(Sum(One, SmallestDenormal)); }, 207, 0},
    {"a denormal operand alone", 0x1320, [] { Keep(Sum(One, SmallestDenormal)); }, 0, 0},
    {"a denormal operand, underflow", 0x1320, [] { Keep(Product(SmallestDenormal, Half)); }, 206, 0},
};

TEST(ArithmeticFailure, UnmaskedFlagsEndTheRunByPrecedence)
{
    for (const PrecedenceCase& C : Precedence) {
        static ArithmeticControl Control;
        static void (*Body)();
        Control = C.control;
        Body = C.body;
        auto Run = [] {
            SetArithmeticControl(Control);
            Body();
        };
        EXPECT_EQ(RunWith(CoprocessorEnvironment, Run).status, C.coprocessorStatus) << C.what;
        EXPECT_EQ(RunWith(SoftwareEnvironment, Run).status, C.softwareStatus) << C.what;
    }
}

void ShowFlagsAndControl()
{
    SetArithmeticControl(0x1F3F); // every exception masked, toward zero
    ClearArithmeticFlags();
    Keep(Quotient(One, Three));
    PutHex(GetArithmeticFlags(), 2);
    Keep(Product(Largest, Two));
    PutHex(GetArithmeticFlags(), 2);
    ClearArithmeticFlags();
    PutHex(GetArithmeticFlags(), 2);
    Keep(Sum(One, One)); // exact: the cleared flags stay clear
    PutHex(GetArithmeticFlags(), 2);
    Keep(Product(Largest, Two));
    SetArithmeticControl(0x133F);
    PutHex(GetArithmeticFlags(), 2);
    PutHex(GetArithmeticControl(), 4);
    // (1 + 2^-62) x 10 is exactly halfway between two values.
    PutHex(Product(R(0x3FFF, 0x8000000000000002), Ten).significand, 16);
}

TEST(ArithmeticFailure, FlagsAreStickyAndEachModeRoundsItsOwnWay)
{
    // Inexact, then overflow joins it; clearing empties them for good;
    // replacing the setting keeps them. The coprocessor rounds the halfway
    // product to even, software arithmetic away from zero.
    EXPECT_EQ(RunWith(CoprocessorEnvironment, ShowFlagsAndControl).output, "2028000028133FA000000000000002");
    EXPECT_EQ(RunWith(SoftwareEnvironment, ShowFlagsAndControl).output, "2028000028133FA000000000000003");
}

// The largest StackCheck size a run can take right after start-up.
uint32_t LargestStackCheckThatPasses(const std::vector<std::string>& Environment)
{
    static uint16_t Size;
    uint32_t Passes = 0;
    uint32_t Fails = 65536;
    while (Fails - Passes > 1) {
        uint32_t Middle = (Passes + Fails) / 2;
        Size = static_cast<uint16_t>(Middle);
        Outcome Run = RunWith(Environment, [] { StackCheck(Size); });
        (Run.status == 0 ? Passes : Fails) = Middle;
    }
    return Passes;
}

TEST(ArithmeticFailure, SoftwareArithmeticKeeps230BytesOfStack)
{
    // At stack position p the check fails when p is not above size + 512,
    // and when p - size - 512 is below the limit: the largest size that
    // passes is p - 513 at limit 0 and p - 742 at limit 230.
    EXPECT_EQ(LargestStackCheckThatPasses(CoprocessorEnvironment) - LargestStackCheckThatPasses(SoftwareEnvironment),
              229u);
}

} // namespace
