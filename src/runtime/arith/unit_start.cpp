// Start-up and hand-back of the arithmetic unit: the mode from the
// environment variable "87" and a test for the unit, the unit's generation
// (which decides the control word), the reset, and the failure path.
#include "runtime/arith/unit_state.h"

#include "runtime/arith/x87_unit.h"
#include "runtime/failure.h"
#include "runtime/platform/platform.h"

ArithmeticMode CurrentArithmeticMode;
// Until StartArithmetic runs, the start-up setting of the coprocessor.
ArithmeticUnitState ArithmeticUnit = {ControlWordCoprocessor, ControlWordCoprocessor, 0, false, 0};

namespace {

// The reset control word of an x87 unit, under the bits every generation
// resets alike.
constexpr uint16_t ResetWordMask = 0x0F3F;
constexpr uint16_t ResetWord = 0x033F;

// The first environment entry named exactly "87" decides; its value's first
// character Y or y selects the coprocessor without testing for it.
enum class ModeChoice : uint8_t { TestForUnit, Coprocessor, Software };

ModeChoice ChoiceFromEnvironment()
{
    const char* Value = Os.environmentValue("87");
    if (Value == nullptr)
        return ModeChoice::TestForUnit;
    return Value[0] == 'Y' || Value[0] == 'y' ? ModeChoice::Coprocessor : ModeChoice::Software;
}

bool UnitAnswersReset()
{
    if constexpr (HostHasX87)
        return (X87ResetAndReadControl() & ResetWordMask) == ResetWord;
    // Without an x87 unit the exact software unit stands in for it.
    return true;
}

// A unit of the 387 class has affine infinities. The host processor is never
// of the 8086 generation here, so the unit is never an 8087.
bool UnitIs387Class()
{
    if constexpr (HostHasX87)
        return !X87InfinitiesCompareEqual();
    return true;
}

} // namespace

void ResetArithmeticUnit()
{
    ArithmeticUnit.flags = 0;
    ArithmeticUnit.control = ArithmeticUnit.startControl;
    if constexpr (HostHasX87) {
        if (CurrentArithmeticMode == ArithmeticMode::Coprocessor) {
            X87ResetAndReadControl();
            X87InstallControl(static_cast<uint16_t>(ArithmeticUnit.startControl | 0x3F));
        }
    }
}

void StartArithmetic()
{
    ArithmeticUnit = {};
    // The word in the unit before the start, handed back by ReinstateArithmetic.
    if constexpr (HostHasX87) {
        ArithmeticUnit.previousUnitControl = X87ReadControl();
        ArithmeticUnit.unitTakenOver = true;
    }

    // Mode.
    ModeChoice Choice = ChoiceFromEnvironment();
    if (Choice == ModeChoice::TestForUnit)
        Choice = UnitAnswersReset() ? ModeChoice::Coprocessor : ModeChoice::Software;
    CurrentArithmeticMode = Choice == ModeChoice::Coprocessor ? ArithmeticMode::Coprocessor : ArithmeticMode::Software;

    // Control word; the software arithmetic keeps its registers at the bottom
    // of the stack.
    ArithmeticUnit.startControl = ControlWordSoftware;
    if (CurrentArithmeticMode == ArithmeticMode::Coprocessor && UnitIs387Class())
        ArithmeticUnit.startControl = ControlWordCoprocessor;
    if (CurrentArithmeticMode == ArithmeticMode::Software)
        SetStackLimit(230);

    // Unmasked exceptions are found by testing the flags after every
    // operation, so there is no fault notification to take over.
    ResetArithmeticUnit();
}

void ReinstateArithmetic()
{
    if constexpr (HostHasX87) {
        if (ArithmeticUnit.unitTakenOver) {
            X87InstallControl(ArithmeticUnit.previousUnitControl);
            ArithmeticUnit.unitTakenOver = false;
        }
    }
}

FailureCode ArithmeticFailureCode(ArithmeticFlags Unmasked)
{
    if ((Unmasked & ArithmeticFlag::Invalid) != 0)
        return Failure::InvalidOperation;
    if ((Unmasked & ArithmeticFlag::DivideByZero) != 0)
        return Failure::DivisionByZero;
    if ((Unmasked & ArithmeticFlag::Overflow) != 0)
        return Failure::ArithmeticOverflow;
    if ((Unmasked & ArithmeticFlag::Underflow) != 0)
        return Failure::ArithmeticUnderflow;
    return Failure::InvalidOperation; // inexact alone
}

void FailArithmetic(ArithmeticFlags Unmasked, const void* ReturnAddress)
{
    FailureLocation Location = CurrentArithmeticMode == ArithmeticMode::Coprocessor ? LocationOfCall(ReturnAddress)
                                                                                  : LocationOfCode(ReturnAddress);
    FailureCode Code = ArithmeticFailureCode(Unmasked);
    ResetArithmeticUnit();
    RunErrorAt(Code, Location);
}
