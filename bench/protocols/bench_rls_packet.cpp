// Building the RLS data packet for 8 objects with 8 MB model files each, against reading the same
// files into memory: the ratio of the two throughputs is the figure to watch (aim >= 0.8).

#include "bench/protocols/BenchSupport.h"
#include "protocols/RLS_Server.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {
constexpr int kObjects = 8;
constexpr int kModelBytes = 8 << 20;

struct Models {
    QTemporaryDir dir;
    std::vector<std::string> names;
    Models()
    {
        QByteArray bytes(kModelBytes, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131);
        for (int i = 0; i < kObjects; ++i) {
            names.push_back("model" + std::to_string(i) + ".mtm");
            QFile f(dir.filePath(QString::fromStdString(names.back())));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
    }
    QString path(int i) const { return dir.filePath(QString::fromStdString(names[std::size_t(i)])); }
};

Models &models()
{
    static Models m;
    return m;
}

void BM_ReadModelFiles(benchmark::State &state)
{
    Models &m = models();
    for (auto _ : state) {
        std::vector<QByteArray> contents;
        for (int i = 0; i < kObjects; ++i) {
            QFile f(m.path(i));
            f.open(QIODevice::ReadOnly);
            contents.push_back(f.readAll());
        }
        benchmark::DoNotOptimize(contents.data());
    }
    state.SetBytesProcessed(state.iterations() * qint64(kObjects) * kModelBytes);
}
BENCHMARK(BM_ReadModelFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_BuildPacket(benchmark::State &state)
{
    Models &m = models();
    RLS_Server server(0);
    const QString ic = m.dir.filePath(QStringLiteral("ic.xml"));
    server.setIcPathSource([ic] { return ic; });
    std::vector<TypeLib::MTM_Object> mtm;
    for (int i = 0; i < kObjects; ++i)
        mtm.push_back({uint16_t(i), 1.0, 2.0, 3.0, &m.names[std::size_t(i)]});
    std::vector<TypeLib::RLI> rli(16);
    C1_MTM::Init_SK sk{};
    double x = 1.0;
    for (auto _ : state) {
        // No socket: builds the packet only. An unchanged scene would reuse the last packet's
        // bytes, so each build moves the first object; packet() waits for the builder's thread.
        mtm[0].x = (x += 1.0);
        server.sendDataToSocket(&mtm, &rli, sk, nullptr);
        benchmark::DoNotOptimize(server.packet().body.constData());
    }
    state.SetBytesProcessed(state.iterations() * qint64(kObjects) * kModelBytes);
    state.counters["packet_MB"] = double(server.packet().size()) / double(1 << 20);
}
BENCHMARK(BM_BuildPacket)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace

ORVEX_BENCH_MAIN()
