// The console report of a benchmark program, and one summary value kept per
// benchmark for the ratios it prints afterwards: with repetitions, the chosen
// aggregate (mean or median) replaces the single repetitions it sums up.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(const char* aggregate) : aggregate_(aggregate) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != aggregate_) continue;
            Keep(run, aggregate);
        }
    }

protected:
    // Called for each single run, then for the aggregate when there is one;
    // keep the aggregate over the runs, and a run only while none came.
    virtual void Keep(const Run& run, bool aggregate) = 0;

private:
    std::string aggregate_;
};
