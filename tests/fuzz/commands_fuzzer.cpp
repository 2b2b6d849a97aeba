// libFuzzer target: the commands' argument path over the scripted platform,
// the input split into options, image and arguments (see
// command_property.h). Each input runs in a forked child, whose coverage is
// counted in here.
#include <cstdio>
#include <cstdlib>

#include "child_coverage.h"
#include "support/command_property.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!ShareChildCoverage())
        std::fprintf(stderr, "commands fuzzer: no coverage counters to share with the children\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    ForgetChildCoverage();
    const std::string Violation = CheckCommands(SplitCommandInput(Data, Size));
    CountInChildCoverage();
    if (!Violation.empty()) {
        std::fprintf(stderr, "commands property violated: %s\n", Violation.c_str());
        std::abort();
    }
    return 0;
}
