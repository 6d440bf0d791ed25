/*
 * Keeps each benchmark's time as it is reported and, after the last one, prints them all as
 * multiples of a floor's time. run_with_ratios hands the reporter to the library, which calls
 * ReportRuns as results arrive and Finalize at the end. m_times links the two, so a floor may run
 * after benchmarks read against it.
 */
#include "support/ratio_reporter.h"

#include <cstdio>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregates such as means are not runs of their own, and zero iterations would divide by
        // zero below.
        if (run.run_type != Run::RT_Iteration || run.iterations == 0)
            continue;
        const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
        m_times.emplace_back(run.benchmark_name(), ns);
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    // Takes the first entry of exactly this name, so the first repetition counts; 0 means no time
    // was recorded.
    auto time_of = [&](const std::string& benchmark) {
        for (const auto& [name, ns] : m_times)
            if (name == benchmark)
                return ns;
        return 0.0;
    };
    if (time_of(m_floor) <= 0) {
        std::printf("\nThe floor %s did not run; no ratios.\n", m_floor.c_str());
        return;
    }
    std::printf("\n%-40s %12s %10s  %s\n", "Against the floor", "time (us)", "x floor", "target");
    for (const auto& [name, ns] : m_times) {
        std::string target, floor = m_floor;
        const Target* wanted = nullptr;
        for (const Target& t : m_targets)
            if (t.benchmark == name)
                wanted = &t;
        if (wanted && !wanted->floor.empty())
            floor = wanted->floor;
        const double floor_ns = time_of(floor);
        if (floor_ns <= 0) {
            std::printf("%-40s %12.1f %10s  (its floor %s did not run)\n", name.c_str(), ns / 1000.0, "-",
                        floor.c_str());
            continue;
        }
        // With max_ratio 2.5, 1200 ns against a 500 ns floor is 2.4, giving "met: within 2.5x".
        if (wanted && wanted->max_ratio > 0)
            target = (ns / floor_ns <= wanted->max_ratio ? "met: within " : "MISSED: over ") +
                     std::to_string(wanted->max_ratio).substr(0, 3) + "x";
        if (floor != m_floor)
            target += (target.empty() ? "" : ", ") + std::string("against ") + floor;
        std::printf("%-40s %12.1f %10.2f  %s\n", name.c_str(), ns / 1000.0, ns / floor_ns, target.c_str());
    }
}

int run_with_ratios(int argc, char** argv, const std::string& floor, std::vector<Target> targets)
{
    benchmark::Initialize(&argc, argv);
    // Arguments left over after Initialize end the run before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(floor, std::move(targets));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
