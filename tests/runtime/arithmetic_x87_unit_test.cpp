// The coprocessor mode on the machine's x87 unit: the start-up setting's
// precision and rounding are installed in the unit itself (a process may
// start with another precision), every exception stays masked in the unit,
// and the unit's own word comes back at the end of the run.
#include <gtest/gtest.h>

#include "runtime/arithmetic.h"
#include "runtime/failure.h"
#include "support/scripted_platform.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
uint16_t UnitControl()
{
    uint16_t Word;
    asm volatile("fnstcw %0" : "=m"(Word));
    return Word;
}

void InstallUnitControl(uint16_t Word) { asm volatile("fldcw %0" : : "m"(Word)); }
#else
uint16_t UnitControl() { return 0; }
void InstallUnitControl(uint16_t) {}
#endif

void PutHex(uint64_t Value, int Digits)
{
    for (int Shift = 4 * (Digits - 1); Shift >= 0; Shift -= 4)
        Os.putChar(static_cast<uint8_t>("0123456789ABCDEF"[(Value >> Shift) & 0xF]));
}

// Starts a run on a unit left at 53-bit precision and shows the unit's word
// at each step, and 1 / 3 as computed in between.
void ShowUnitThroughARun()
{
    InstallUnitControl(0x027F);
    StartRuntime();
    StartArithmetic();
    PutHex(UnitControl(), 4);
    ExtendedReal One{0x8000000000000000, 0x3FFF};
    ExtendedReal Three{0xC000000000000000, 0x4000};
    PutHex(Quotient(One, Three).significand, 16);
    SetArithmeticControl(0x1F32);
    PutHex(UnitControl(), 4);
    ReinstateArithmetic();
    PutHex(UnitControl(), 4);
    Os.putChar(' ');
    EndRun(0);
}

TEST(ArithmeticX87Unit, StartUpSettingIsInstalledInTheUnitAndTheOldWordComesBack)
{
    if (!HostHasX87Unit())
        GTEST_SKIP() << "no x87 unit on this host";
    // The unit holds the setting with all six masks set; its reserved bit 6
    // always reads as 1, so 0x1332 shows as 0x137F.
    Script Coprocessor;
    EXPECT_EQ(RunScripted(Coprocessor, ShowUnitThroughARun).output, "137FAAAAAAAAAAAAAAAB1F7F027F ");
    // Software arithmetic leaves the unit alone and computes at 64 bits anyway.
    Script Software;
    Software.environment = {"87=N"};
    EXPECT_EQ(RunScripted(Software, ShowUnitThroughARun).output, "027FAAAAAAAAAAAAAAAB027F027F ");
}

} // namespace
