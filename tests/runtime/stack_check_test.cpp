// The stack check over the scripted platform: measured from start-up, a 16 KiB
// stack with a 512-byte reserve. It must hold in instrumented builds too, where
// locals may live off the machine stack and frames grow.
#include <gtest/gtest.h>

#include <alloca.h>

#include "runtime/failure.h"
#include "support/scripted_platform.h"

namespace {

// Takes Depth bytes of the machine stack below the caller, then checks for a
// routine whose local storage is Size bytes.
[[gnu::noinline]] void CheckBelow(uint32_t Depth, uint16_t Size)
{
    volatile uint8_t* Taken = static_cast<volatile uint8_t*>(alloca(Depth + 1));
    Taken[0] = 1;
    StackCheck(Size);
    Taken[Depth] = Taken[0]; // keeps the area in use across the check
}

struct StackCase {
    const char* name;
    uint32_t depth;
    uint16_t size;
    int status; // 0: the check returned; 202: it ended the run
};

TEST(StackCheck, FailsOnlyWhenTheRoutineWouldReachTheReserve)
{
    const StackCase Cases[] = {
        // Shallow routines with small storage, as the tool's own.
        {"at start-up", 0, 16, 0},
        {"a kilobyte deep", 1024, 16, 0},
        // Deep, but clear of the 512-byte reserve even with instrumented frames.
        {"14000 bytes deep", 14000, 16, 0},
        {"12000 bytes deep with 2000 bytes of storage", 12000, 2000, 0},
        // Past the stack: 16384 bytes minus the reserve.
        {"17000 bytes deep", 17000, 16, 202},
        {"a megabyte deep", 1u << 20, 16, 202},
        // Storage that cannot fit from where the routine starts.
        {"storage of the whole stack", 0, 16384, 202},
        {"storage beyond 16 bits with the reserve", 0, 65535 - 511, 202},
        {"14000 bytes deep with 2000 bytes of storage", 14000, 2000, 202},
    };
    for (const StackCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Outcome Done = RunScripted(Script{}, [&Case] {
            StartRuntime();
            CheckBelow(Case.depth, Case.size);
            EndRun(0);
        });
        EXPECT_EQ(Done.signal, 0);
        EXPECT_EQ(Done.status, Case.status);
        if (Case.status == 0)
            EXPECT_EQ(Done.output, "");
        else
            EXPECT_EQ(Done.output.substr(0, 21), "Runtime error 202 at ");
    }
}

} // namespace
