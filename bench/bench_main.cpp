// Runs every benchmark with the console report, then the ratios and their
// budgets. Exits non-zero only when a benchmark failed to compute what it
// should; a ratio over its budget is reported, never an error.
#include <iostream>

#include "budgets.h"

int main(int ArgumentCount, char** Arguments)
{
    benchmark::Initialize(&ArgumentCount, Arguments);
    if (benchmark::ReportUnrecognizedArguments(ArgumentCount, Arguments))
        return 2;
    BudgetReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    int OverCount = Reporter.PrintRatios(std::cout);
    std::cout << "\n" << (OverCount == 0 ? "every ratio within its budget" : "ratios over budget: ")
              << (OverCount == 0 ? "" : std::to_string(OverCount)) << "\n";
    benchmark::Shutdown();
    return Reporter.AnyFailed() ? 1 : 0;
}
