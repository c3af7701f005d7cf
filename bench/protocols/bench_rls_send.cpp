// One 64 MB packet to 4 stations over loopback: how long the GUI thread is held at a time, and
// how much memory the send takes beside the packet (aims: under 50 ms, under 2x the packet).

#include "bench/protocols/BenchSupport.h"
#include "protocols/RLS_Server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {
constexpr int kStations = 4;
constexpr qint64 kPacketBytes = 64 << 20;

/// Four stations reading as fast as they can, in their own thread.
class Stations : public QThread {
public:
    Stations(quint16 port, qint64 perStation) : port_(port), perStation_(perStation) {}
    std::atomic<int> connected{0};
    std::atomic<int> done{0};
    void run() override
    {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        std::vector<qint64> got(kStations, 0);
        for (int i = 0; i < kStations; ++i) {
            sockets.emplace_back(new QTcpSocket);
            sockets.back()->connectToHost(QHostAddress::LocalHost, port_);
            sockets.back()->waitForConnected(10000);
            ++connected;
        }
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        QElapsedTimer t;
        t.start();
        while (done < kStations && t.elapsed() < 120000) {
            for (int i = 0; i < kStations; ++i) {
                if (got[std::size_t(i)] >= perStation_)
                    continue;
                QTcpSocket &s = *sockets[std::size_t(i)];
                if (s.bytesAvailable() == 0)
                    s.waitForReadyRead(1);
                qint64 n;
                while ((n = s.read(buffer.data(), buffer.size())) > 0)
                    got[std::size_t(i)] += n;
                if (got[std::size_t(i)] >= perStation_)
                    ++done;
            }
        }
    }

private:
    quint16 port_;
    qint64 perStation_;
};

void BM_Send64MBToFourStations(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string model = "big.mtm";
    {
        QFile f(dir.filePath(QStringLiteral("big.mtm")));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(int(kPacketBytes - 69 - 26), 'm'));
    }
    double worstBlockMs = 0, worstBuildMs = 0, worstExtraRatio = 0, worstQueuedMB = 0, seconds = 0;
    for (auto _ : state) {
        RLS_Server server(0);
        server.setIcPathSource([&dir] { return dir.filePath(QStringLiteral("ic.xml")); });
        QList<QTcpSocket *> serverSides;
        QObject::connect(&server, &RLS_Server::addedNewConnection, [&](QTcpSocket *s) {
            server.addToMain(s);
            serverSides.append(s);
        });
        Stations stations(server.serverPort(), kPacketBytes);
        stations.start();
        QElapsedTimer wait;
        wait.start();
        while (serverSides.size() < kStations && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        std::vector<TypeLib::MTM_Object> mtm{{1, 0, 0, 0, &model}};
        std::vector<TypeLib::RLI> rli;
        C1_MTM::Init_SK sk{};
        const qint64 baseline = bench::residentBytes();
        QElapsedTimer clock;
        clock.start();
        server.sendDataToAllSockets(&mtm, &rli, sk); // builds the packet, queues the sends
        const double buildMs = double(clock.nsecsElapsed()) / 1e6;

        // The GUI thread's longest stretch without running a 1 ms timer while the sends go out.
        qint64 last = clock.nsecsElapsed(), longest = 0, peakRss = 0, peakQueued = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            peakRss = std::max(peakRss, bench::residentBytes());
            qint64 queued = 0;
            for (QTcpSocket *s : serverSides)
                queued += s->bytesToWrite();
            peakQueued = std::max(peakQueued, queued);
        });
        tick.start(1);
        const qint64 sendStart = clock.nsecsElapsed();
        while (stations.done < kStations && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        seconds = double(clock.nsecsElapsed() - sendStart) / 1e9;
        tick.stop();
        stations.wait();
        worstBlockMs = std::max(worstBlockMs, double(longest) / 1e6);
        worstBuildMs = std::max(worstBuildMs, buildMs);
        worstExtraRatio = std::max(worstExtraRatio, double(peakRss - baseline) / double(kPacketBytes));
        worstQueuedMB = std::max(worstQueuedMB, double(peakQueued) / double(1 << 20));
        if (stations.done < kStations)
            state.SkipWithError("the stations did not receive the whole packet");
    }
    state.counters["gui_block_max_ms"] = worstBlockMs;
    state.counters["build_ms"] = worstBuildMs;
    state.counters["rss_growth_per_packet"] = worstExtraRatio;
    state.counters["qt_queued_peak_MB"] = worstQueuedMB;
    state.counters["send_s"] = seconds;
}
BENCHMARK(BM_Send64MBToFourStations)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

ORVEX_BENCH_MAIN()
