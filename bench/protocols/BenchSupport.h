#pragma once
// Shared bits of the protocol benchmarks: a Qt application around Google Benchmark, percentiles,
// the process's resident memory.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, std::size_t(p / 100.0 * double(values.size() - 1) + 0.5));
    return values[i];
}

/// The machine's load (1, 5, 15 minutes) on one line: the figures beside it come from a shared machine.
inline void printLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    const QByteArray line = f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray("unknown");
    std::printf("load %s\n", line.constData());
}

/// Resident memory of this process in bytes (Linux).
inline qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

} // namespace bench

#define ORVEX_BENCH_MAIN()                                                  \
    int main(int argc, char **argv)                                         \
    {                                                                       \
        QCoreApplication app(argc, argv);                                   \
        benchmark::Initialize(&argc, argv);                                 \
        benchmark::RunSpecifiedBenchmarks();                                \
        benchmark::Shutdown();                                              \
        return 0;                                                           \
    }
