// Coverage of forked children; see the header. This file is built without
// coverage instrumentation of its own: an instrumented file that names the
// counter bounds would take over the one registration of the counters.
#include "child_coverage.h"

#include <cstdint>
#include <cstring>

#include <sys/mman.h>

#include "support/scripted_platform.h"

// The inline 8-bit counters of the whole program, bounded by the linker.
extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

namespace {

uint8_t* Shared;
size_t CounterCount;

void HandBack() { std::memcpy(Shared, +__start___sancov_cntrs, CounterCount); }

} // namespace

bool ShareChildCoverage()
{
    if (+__start___sancov_cntrs == nullptr || +__stop___sancov_cntrs <= +__start___sancov_cntrs)
        return false;
    CounterCount = static_cast<size_t>(+__stop___sancov_cntrs - +__start___sancov_cntrs);
    void* Area = mmap(nullptr, CounterCount, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (Area == MAP_FAILED)
        return false;
    Shared = static_cast<uint8_t*>(Area);
    ScriptedChildExitHook = HandBack;
    return true;
}

void ForgetChildCoverage()
{
    if (Shared != nullptr)
        std::memset(Shared, 0, CounterCount);
}

void CountInChildCoverage()
{
    if (Shared == nullptr)
        return;
    for (size_t Each = 0; Each < CounterCount; ++Each)
        if (Shared[Each] > __start___sancov_cntrs[Each])
            __start___sancov_cntrs[Each] = Shared[Each];
}
