// Runs every benchmark with the console report, then the ratios and their
// budgets. Exits non-zero only when a benchmark failed to compute what it
// should; a ratio over its budget is reported, never an error.
//
// By default every benchmark runs in rounds: each round runs each benchmark
// once, in an order shuffled anew, so that the two sides of a ratio are
// measured side by side and a drift of the machine weighs on both alike.
// Options given on the command line come after these and override them.
#include <iostream>
#include <vector>

#include "budgets.h"

int main(int ArgumentCount, char** Arguments)
{
    static char Repetitions[] = "--benchmark_repetitions=15";
    static char MinimumTime[] = "--benchmark_min_time=0.05";
    static char Interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> Options{Arguments[0], Repetitions, Interleaving, MinimumTime};
    for (int Each = 1; Each < ArgumentCount; ++Each)
        Options.push_back(Arguments[Each]);
    int OptionCount = static_cast<int>(Options.size());
    Options.push_back(nullptr);
    benchmark::Initialize(&OptionCount, Options.data());
    if (benchmark::ReportUnrecognizedArguments(OptionCount, Options.data()))
        return 2;
    BudgetReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    int OverCount = Reporter.PrintRatios(std::cout);
    std::cout << "\n" << (OverCount == 0 ? "every ratio within its budget" : "ratios over budget: ")
              << (OverCount == 0 ? "" : std::to_string(OverCount)) << "\n";
    benchmark::Shutdown();
    return Reporter.AnyFailed() ? 1 : 0;
}
