// An in-process platform for timing whole runs: standard input from a byte
// array, standard output into a fixed buffer, one image file in memory, and
// an exit that jumps back to the caller instead of ending the process. No
// request allocates, none reaches the operating system.
#pragma once

#include <cstdint>

#include "runtime/platform/platform.h"

struct InProcessSetup {
    const uint8_t* input;
    uint32_t inputLength;
    const char* imageName;
    uint8_t* image; // read and written in place; never grows
    uint32_t imageSize;
    const char* const* environment; // nullptr-terminated; nullptr for none
};

inline constexpr uint32_t InProcessOutputSize = 4096;

struct InProcessResult {
    int status;             // the exit status
    uint32_t requestCount;  // reads, writes, device queries, opens, seeks, closes, locks,
                            // limits, holds, releases, flushes
    uint32_t outputLength;  // bytes in output
    uint8_t output[InProcessOutputSize];
};

// Runs Body with Os replaced by the in-process table until Body ends through
// Os.exit, then puts the previous table back. Body must not return.
void RunInProcess(const InProcessSetup& Setup, void (*Body)(), InProcessResult& Result);
