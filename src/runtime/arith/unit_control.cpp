// Access to the control setting and the sticky flags.
#include "runtime/arith/unit_state.h"
#include "runtime/arith/x87_unit.h"

ArithmeticControl GetArithmeticControl() { return ArithmeticUnit.control; }

[[gnu::noinline]] void SetArithmeticControl(ArithmeticControl Control)
{
    ArithmeticUnit.control = Control;
    if (CurrentArithmeticMode == ArithmeticMode::Software) {
        // Software arithmetic answers a newly unmasked raised flag at once;
        // the coprocessor only at its next operation.
        if (ArithmeticFlags Unmasked = UnmaskedFlags(); Unmasked != 0)
            FailArithmetic(Unmasked, __builtin_return_address(0));
        return;
    }
    // The unit itself always runs with every exception masked.
    if constexpr (HostHasX87)
        X87InstallControl(static_cast<uint16_t>(Control | 0x3F));
}

ArithmeticFlags GetArithmeticFlags() { return ArithmeticUnit.flags; }

void ClearArithmeticFlags()
{
    ArithmeticUnit.flags = 0;
    // The unit's own flags are ORed in after every operation: they go too.
    if constexpr (HostHasX87) {
        if (CurrentArithmeticMode == ArithmeticMode::Coprocessor)
            X87ClearFlags();
    }
}
