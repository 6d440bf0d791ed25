// A console reporter that ends the run with every benchmark's time as a
// multiple of the floor's, so a ratio can be read from one run. Work on a
// picture of another size is read against the floor of that size.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// A benchmark's time is read against `floor` (the run's floor when empty),
// and held to at most max_ratio times it (no target when 0).
struct Target {
    std::string benchmark;
    double max_ratio;
    std::string floor;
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
