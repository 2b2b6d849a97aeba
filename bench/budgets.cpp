// The ratio registry and the reporter that measures it: nanoseconds per
// iteration from each benchmark's own runs, a ratio per registered pair, and
// its budget. With repetitions in rotating rounds (bench_main's default), the
// k-th run of each benchmark is of round k: a ratio is then formed round by
// round, and its median is judged, printed with the lowest and highest round.
#include "budgets.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Ratio {
    std::string section;
    std::string label;
    std::string numerator;
    std::string denominator;
    double budget;
};

std::vector<Ratio>& Ratios()
{
    static std::vector<Ratio> Registered;
    return Registered;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    size_t Middle = Values.size() / 2;
    return Values.size() % 2 != 0 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2;
}

} // namespace

void AddRatio(const std::string& Section, const std::string& Label, const std::string& Numerator,
              const std::string& Denominator, double Budget)
{
    Ratios().push_back({Section, Label, Numerator, Denominator, Budget});
}

void BudgetReporter::ReportRuns(const std::vector<Run>& Runs)
{
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& Each : Runs) {
        if (Each.error_occurred) {
            Failed = true;
            continue;
        }
        if (Each.run_type != Run::RT_Iteration || Each.iterations == 0)
            continue;
        double Nanoseconds = Each.real_accumulated_time * 1e9 / static_cast<double>(Each.iterations);
        NanosecondsPerIteration[Each.run_name.str()].push_back(Nanoseconds);
    }
}

int BudgetReporter::PrintRatios(std::ostream& Out) const
{
    // Sections in the order of their first ratio, each with all of its lines.
    std::vector<std::string> Sections;
    for (const Ratio& Each : Ratios())
        if (std::find(Sections.begin(), Sections.end(), Each.section) == Sections.end())
            Sections.push_back(Each.section);
    int OverCount = 0;
    char Line[256];
    for (const std::string& Section : Sections) {
        bool IsHeaded = false;
        for (const Ratio& Each : Ratios()) {
            auto Top = NanosecondsPerIteration.find(Each.numerator);
            auto Bottom = NanosecondsPerIteration.find(Each.denominator);
            if (Each.section != Section || Top == NanosecondsPerIteration.end() ||
                Bottom == NanosecondsPerIteration.end())
                continue;
            if (!IsHeaded) {
                Out << "\n" << Section << "\n";
                IsHeaded = true;
            }
            double TopNs = Median(Top->second);
            double BottomNs = Median(Bottom->second);
            std::vector<double> Rounds;
            if (Top->second.size() == Bottom->second.size() && Top->second.size() > 1)
                for (size_t Round = 0; Round < Top->second.size(); ++Round)
                    Rounds.push_back(Top->second[Round] / Bottom->second[Round]);
            double Value = Rounds.empty() ? TopNs / BottomNs : Median(Rounds);
            char Spread[64] = "";
            if (!Rounds.empty())
                std::snprintf(Spread, sizeof Spread, " (rounds %.3f to %.3fx)",
                              *std::min_element(Rounds.begin(), Rounds.end()),
                              *std::max_element(Rounds.begin(), Rounds.end()));
            if (Each.budget > 0) {
                bool Within = Value <= Each.budget;
                OverCount += Within ? 0 : 1;
                std::snprintf(Line, sizeof Line, "  %-40s %9.1f ns / %9.1f ns = %6.3fx%s   budget <= %.2fx  %s\n",
                              Each.label.c_str(), TopNs, BottomNs, Value, Spread, Each.budget,
                              Within ? "within" : "OVER");
            } else {
                std::snprintf(Line, sizeof Line, "  %-40s %9.1f ns / %9.1f ns = %6.3fx%s\n", Each.label.c_str(), TopNs,
                              BottomNs, Value, Spread);
            }
            Out << Line;
        }
    }
    return OverCount;
}
