// Decoding an agent's status reply (200 programs) with the bounded decoder, against Qt's own
// stream reader as the reference, and encoding a start request. Best of three repetitions.

#include "bench/AimReport.h"
#include "protocols/RemoteControlMessage.h"

#include <QDataStream>

#include <benchmark/benchmark.h>

namespace {

// Builds the encoded input of both decode benchmarks: "LST", then a command line and a state per
// program, so 200 programs make 401 strings.
QByteArray statusReply(int programs)
{
    QStringList texts{QStringLiteral("LST")};
    // The modulo keeps the last part of the address within 0 to 249 for any count.
    for (int i = 0; i < programs; ++i)
        texts << QStringLiteral("C:/Tarvik/Launcher/Launcher.exe -c Tellurn -s C:/Tarvik/Launcher/Settings.conf "
                                "-g //10.0.0.%1/Projects/Alpha/IC/start.xml")
                     .arg(i % 250)
              << QStringLiteral("running");
    return remotecontrol::encode(texts);
}

void BM_DecodeBounded(benchmark::State &state)
{
    // Encoded before the loop, so only decoding is timed.
    const QByteArray bytes = statusReply(int(state.range(0)));
    for (auto _ : state) {
        const remotecontrol::Decoded d = remotecontrol::decode(bytes);
        benchmark::DoNotOptimize(d.texts.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// The collector keeps the lowest of the three repetitions; printAims finds it under the function
// name and argument, such as "BM_DecodeBounded/200".
BENCHMARK(BM_DecodeBounded)->Arg(1)->Arg(200)->Repetitions(3);

void BM_DecodeQtStreamReference(benchmark::State &state)
{
    const QByteArray bytes = statusReply(int(state.range(0)));
    for (auto _ : state) {
        QDataStream in(bytes);
        // Pins the serialization format, so the reference doesn't change with the Qt it is built
        // against.
        in.setVersion(QDataStream::Qt_5_13);
        // A new list each pass, so the reference also pays for building its result.
        QStringList texts;
        in >> texts;
        benchmark::DoNotOptimize(texts.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeQtStreamReference)->Arg(1)->Arg(200)->Repetitions(3);

// Has no aim: its time appears only in the console report.
void BM_EncodeStart(benchmark::State &state)
{
    const QStringList texts{QStringLiteral("SYS"),
                            QStringLiteral("C:/Tarvik/Launcher/Launcher.exe -c Tellurn -s C:/Tarvik/Launcher/Settings.conf "
                                           "-g //10.0.0.5/Projects/Alpha/IC/start.xml")};
    for (auto _ : state)
        benchmark::DoNotOptimize(remotecontrol::encode(texts).size());
}
BENCHMARK(BM_EncodeStart)->Repetitions(3);

void printAims(const benchaim::Collector &c)
{
    // These texts complete the collector's keys, so they must match the Arg values of both decode
    // benchmarks; an unmatched key gives NaN and a note instead of a verdict.
    for (const char *programs : {"1", "200"})
        benchaim::atMost(std::string("remote-decode-") + programs,
                         benchaim::ratio(c.cpuNs(std::string("BM_DecodeBounded/") + programs),
                                         c.cpuNs(std::string("BM_DecodeQtStreamReference/") + programs)),
                         1.0, (std::string("Qt's stream reader, status reply of ") + programs + " programs (CPU time)").c_str());
}

} // namespace

int main(int argc, char **argv)
{
    return benchaim::run(argc, argv, printAims);
}
