#pragma once
// Verdict lines for Google Benchmark programs: the console report as usual, the best of the
// repetitions of every run kept, then one line per aim,
//   AIM <name>: <figure> vs aim <aim> MET|MISSED
// which scripts/bench collects. The program itself exits 0 whenever it ran; the verdicts decide.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace benchaim {

/// The console reporter, keeping per run (function name and arguments, e.g. "BM_Decode/200") the
/// lowest CPU time, real time and counter values over its repetitions.
class Collector : public benchmark::ConsoleReporter
{
public:
    struct Best {
        double cpuNs = std::numeric_limits<double>::infinity();
        double realNs = std::numeric_limits<double>::infinity();
        std::map<std::string, double> counters;
    };

    // Plain text: the report is read from a pipe by scripts/bench.
    Collector() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty())
                key += "/" + run.run_name.args;
            Best &b = m_best[key];
            const double iterations = double(run.iterations);
            b.cpuNs = std::min(b.cpuNs, run.cpu_accumulated_time / iterations * 1e9);
            b.realNs = std::min(b.realNs, run.real_accumulated_time / iterations * 1e9);
            for (const auto &c : run.counters) {
                auto it = b.counters.find(c.first);
                b.counters[c.first] = it == b.counters.end() ? double(c.second.value) : std::min(it->second, double(c.second.value));
            }
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    /// Null when the run was not measured (filtered out or failed).
    const Best *best(const std::string &key) const
    {
        const auto it = m_best.find(key);
        return it == m_best.end() ? nullptr : &it->second;
    }

    double cpuNs(const std::string &key) const
    {
        const Best *b = best(key);
        return b ? b->cpuNs : std::numeric_limits<double>::quiet_NaN();
    }

    double realNs(const std::string &key) const
    {
        const Best *b = best(key);
        return b ? b->realNs : std::numeric_limits<double>::quiet_NaN();
    }

    double counter(const std::string &key, const std::string &name) const
    {
        const Best *b = best(key);
        if (!b)
            return std::numeric_limits<double>::quiet_NaN();
        const auto it = b->counters.find(name);
        return it == b->counters.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
    }

private:
    std::map<std::string, Best> m_best;
};

/// Prints the verdict of "ratio at most aim"; a ratio that could not be measured (NaN) is said so
/// and no verdict is printed, so a filtered run does not count as missed.
inline void atMost(const std::string &name, double ratio, double aim, const char *what)
{
    if (!(ratio == ratio)) {
        std::printf("note: %s not measured in this run (%s)\n", name.c_str(), what);
        return;
    }
    std::printf("AIM %s: %.2fx %s vs aim <= %.2fx %s\n", name.c_str(), ratio, what, aim, ratio <= aim ? "MET" : "MISSED");
}

inline double ratio(double ours, double reference)
{
    if (!(ours == ours) || !(reference == reference) || reference <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return ours / reference;
}

/// main() of a benchmark program with aims: runs every benchmark through the collector, then
/// calls aims() to print the verdicts.
inline int run(int argc, char **argv, const std::function<void(const Collector &)> &aims)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    std::cout.flush();
    aims(collector);
    std::fflush(stdout);
    return 0;
}

} // namespace benchaim
