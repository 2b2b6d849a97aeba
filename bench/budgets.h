// Ratios between two benchmarks of the same run, each beside its budget:
// registered by the benchmark files, measured by the collecting reporter and
// printed after the last benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Numerator / Denominator, both benchmark names, at most Budget (0: no
// budget, the ratio is shown for information). Section groups the lines.
void AddRatio(const std::string& Section, const std::string& Label, const std::string& Numerator,
              const std::string& Denominator, double Budget);

// The console report, plus the time per iteration of every benchmark (the
// median over repetitions) and whether any benchmark failed.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override;
    // Prints every ratio whose two benchmarks ran; returns how many are over
    // their budget.
    int PrintRatios(std::ostream& Out) const;
    bool AnyFailed() const { return Failed; }

private:
    std::map<std::string, std::vector<double>> NanosecondsPerIteration;
    bool Failed = false;
};
