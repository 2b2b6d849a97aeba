// The whole dialogue of a typical accepted patch, per run, in-process: the
// answers 125000000 and fw.bin, a 64-byte image whose last 36 bytes carry
// the 50 MHz block, redirected output. Each run starts from a fresh image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "budgets.h"
#include "inprocess_platform.h"
#include "dialogue/dialogue.h"

namespace {

// Served as handle 0. The answers are never echoed, so in Expected the second prompt follows the
// first on the same line.
const std::string Answers = "125000000\r\nfw.bin\r\n";
// 28 bytes of firmware, then the block for a 50 MHz crystal.
const std::string Firmware("\x02\x00\x30\xff\x0d\x0a\x1a\x00\x75\x81\x5f\x12\x00\x40\xe4\xf5"
                           "\x90\xa3\x0d\x0d\x0a\x0a\xff\xfe\x00\x01\x80\x7f",
                           28);
// The explicit length is needed: the block starts with a zero byte, at which a string built from
// the bare literal would end, leaving it empty.
const std::string OldBlock("\x00\xff\x33\x33\x33\x33\x05\x1e\xb8\x52\x00\x83\x12\x6f\x00\x0d\x1b\x71"
                           "\x00\x01\x4f\x8b\x00\x00\x21\x8e\x00\x00\x03\x5b\x00\x00\x00\x56\xff\x00",
                           36);
// Must stay 36 bytes like OldBlock, since the final check compares 28 + 36 = 64 bytes.
const std::string NewBlock("\x00\xff\x14\x7a\xe1\x48\x02\x0c\x49\xba\x00\x34\x6d\xc6\x00\x05\x3e\x2d"
                           "\x00\x00\x86\x38\x00\x00\x0d\x6c\x00\x00\x01\x58\x00\x00\x00\x22\xff\x00",
                           36);
// Compared byte for byte, so a change to the dialogue's wording or spacing must be made here too.
// Both blocks appear in hexadecimal, in rows of 2, 16, 16 and 2 bytes.
const std::string Expected = "# QUARZSET.EXE V1.0\r\n"
                             "  Program sluzy do modyfikowania czestotliwosci generatora Xtal w pliki .BIN \r\n"
                             "  Prosze wpisac czest. w Hz bez przecinkow  : "
                             "  Podaj nazwe pliku binarnego npGENZFR.BIN "
                             "  Dane: fw.bin zamieniono z zapisu: \r\n"
                             "  00  FF  \r\n"
                             "  33  33  33  33  05  1E  B8  52  00  83  12  6F  00  0D  1B  71  \r\n"
                             "  00  01  4F  8B  00  00  21  8E  00  00  03  5B  00  00  00  56  \r\n"
                             "  FF  00  \r\n"
                             "  na nastepuj: \r\n"
                             "  00  FF  \r\n"
                             "  14  7A  E1  48  02  0C  49  BA  00  34  6D  C6  00  05  3E  2D  \r\n"
                             "  00  00  86  38  00  00  0D  6C  00  00  01  58  00  00  00  22  \r\n"
                             "  FF  00  \r\n"
                             "  Plik zostal zmodyfikowany.\r\n"
                             "# 2ZFR\r\n";

// The null pointer ends the list.
const char* const SoftwareEnvironment[] = {"87=N", nullptr};

void Dialogue(benchmark::State& State, const char* const* Environment)
{
    const std::string Original = Firmware + OldBlock;
    // Sized for Firmware and a block, 28 + 36 bytes; the copy in the loop reads this many bytes
    // from Original.
    uint8_t Image[64];
    InProcessSetup Setup{reinterpret_cast<const uint8_t*>(Answers.data()),
                         static_cast<uint32_t>(Answers.size()),
                         "fw.bin",
                         Image,
                         sizeof Image,
                         Environment};
    // Reused by every run: RunInProcess resets the status and both counts, and output bytes beyond
    // outputLength are leftovers.
    static InProcessResult Result;
    for (auto _ : State) {
        // The previous run left the new block in the image, so it must be restored for each run to
        // do the same work. This copy is part of the measured time.
        std::memcpy(Image, Original.data(), sizeof Image);
        RunInProcess(Setup, RunDialogue, Result);
        benchmark::DoNotOptimize(Result.status);
    }
    // The last run did what the tool does.
    std::string Output(reinterpret_cast<const char*>(Result.output), Result.outputLength);
    // Checked once, outside the timed loop. A mismatch marks the benchmark as failed, which makes
    // the bench program exit with 1. A status of -1 means that the dialogue returned without
    // calling exit.
    if (Result.status != 0 || Output != Expected || std::memcmp(Image, (Firmware + NewBlock).data(), 64) != 0)
        State.SkipWithError("the dialogue did not patch the image as expected");
    // The count is reset at the start of each run, so this is the number for one dialogue, not a
    // total.
    State.counters["requests"] = Result.requestCount;
}

// Initialised before main, so that the benchmarks are registered when the library looks for them.
const bool Registered = [] {
    benchmark::RegisterBenchmark("Dialogue/TypicalAcceptedPatch", Dialogue, nullptr);
    benchmark::RegisterBenchmark("Dialogue87N/TypicalAcceptedPatch", Dialogue, SoftwareEnvironment);
    // Both names must match the registered ones exactly: a pair with a name that has no
    // measurement is left out of the report silently.
    AddRatio("Whole dialogue in-process, for information", "87=N / default path", "Dialogue87N/TypicalAcceptedPatch",
             "Dialogue/TypicalAcceptedPatch", 0);
    return true;
}();

} // namespace
