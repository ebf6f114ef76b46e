// Benchmarks on a noisy machine are read as ratios: this reporter keeps Google Benchmark's
// console output, remembers each benchmark's time per iteration and, when the run ends, prints
// every other benchmark's time over the baseline's (wall clock and CPU) beside the limit it keeps.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string baseline, double limit) : FBaseline(std::move(baseline)), FLimit(limit) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                FTimes[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto base = FTimes.find(FBaseline);
        if (base == FTimes.end() || base->second.first <= 0 || base->second.second <= 0)
            return;
        for (const auto &[name, time] : FTimes)
            if (name != FBaseline)
                std::printf("%s / %s: %.2f wall, %.2f CPU (limit %.2f)\n", name.c_str(), FBaseline.c_str(),
                            time.first / base->second.first, time.second / base->second.second, FLimit);
    }

private:
    std::string FBaseline;
    double FLimit;
    std::map<std::string, std::pair<double, double>> FTimes; // wall, CPU per iteration
};
