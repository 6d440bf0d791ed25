// A console reporter that ends the run with every benchmark's time as a
// multiple of the floor's, so a ratio can be read from one run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Target {
    std::string benchmark;
    double max_ratio;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string floor, std::vector<Target> targets)
        : m_floor(std::move(floor)), m_targets(std::move(targets))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::string m_floor;
    std::vector<Target> m_targets;
    std::vector<std::pair<std::string, double>> m_times;  // real time per iteration, ns
};

// Runs the registered benchmarks with a RatioReporter; returns the exit status.
int run_with_ratios(int argc, char** argv, const std::string& floor, std::vector<Target> targets);

}  // namespace bench
