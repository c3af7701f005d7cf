// One 64 MB packet to 1, 4 and 16 stations over loopback, as a Load sends it: how long the GUI
// thread is held at a time from the moment the send is asked for (the packet's build included), how
// much memory the send takes for the packet, and the same stall when the next Load and a station's
// reconnect ask for the same scene again (each station's reconnect played by a send to that
// station). A stall is judged on the median and the worst of at least 10 runs (20 at 16 stations;
// BENCH_SCALE below 1 keeps 10), beside the same loop with nothing to do.

#include "bench/protocols/BenchSupport.h"
#include "protocols/RLS_Server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
constexpr qint64 kPacketBytes = 64 << 20;
constexpr double kStallAimMs = 16.0;
constexpr double kMemoryAim = 1.3;

/// Stations reading as fast as they can, in their own thread, until each has `perStation`.
class Stations : public QThread {
public:
    Stations(quint16 port, int count, qint64 perStation) : m_count(count), m_port(port), m_perStation(perStation) {}
    std::atomic<int> done{0};
    std::atomic<qint64> least{0}; // bytes the slowest station has so far
    void run() override
    {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        std::vector<qint64> got(m_count, 0);
        for (int i = 0; i < m_count; ++i) {
            sockets.emplace_back(new QTcpSocket);
            sockets.back()->connectToHost(QHostAddress::LocalHost, m_port);
            sockets.back()->waitForConnected(10000);
        }
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        QElapsedTimer t;
        t.start();
        while (done < m_count && t.elapsed() < 120000) {
            for (int i = 0; i < m_count; ++i) {
                if (got[std::size_t(i)] >= m_perStation)
                    continue;
                QTcpSocket &s = *sockets[std::size_t(i)];
                if (s.bytesAvailable() == 0)
                    s.waitForReadyRead(1);
                qint64 n;
                while ((n = s.read(buffer.data(), buffer.size())) > 0)
                    got[std::size_t(i)] += n;
                if (got[std::size_t(i)] >= m_perStation)
                    ++done;
            }
            least = *std::min_element(got.begin(), got.end());
        }
    }

private:
    const int m_count;
    quint16 m_port;
    qint64 m_perStation;
};

struct Figures {
    double idleStallMs = 0;   // the reference: the same loop with nothing to do
    double firstStallMs = 0;  // the first Load: build and sends
    double repeatStallMs = 0; // the next Load and a reconnect with the same scene
    double memoryRatio = 0;   // peak resident growth over the packet's size
    double seconds = 0;
};

/// Runs `ask` from inside the event loop with a 1 ms precise timer turning, until `finished`;
/// gives the longest stretch the GUI thread spent without running the timer, `ask` included.
double longestStall(const std::function<void()> &ask, const std::function<bool()> &finished,
                    qint64 *peakRss)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (peakRss)
            *peakRss = std::max(*peakRss, bench::residentBytes());
    });
    tick.start(1);
    QTimer::singleShot(2, [&] {
        ask();
        // The call itself counts as held time.
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QElapsedTimer limit;
    limit.start();
    // Let the call happen before looking at `finished`.
    while (limit.elapsed() < 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (!finished() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    const qint64 now = clock.nsecsElapsed();
    return double(std::max(longest, now - last)) / 1e6;
}

Figures runOnce(const QTemporaryDir &dir, int count)
{
    Figures f;
    RLS_Server server(0);
    server.setIcPathSource([&dir] { return dir.filePath(QStringLiteral("ic.xml")); });
    QList<QTcpSocket *> serverSides;
    QObject::connect(&server, &RLS_Server::addedNewConnection, [&](QTcpSocket *s) {
        server.addToMain(s);
        serverSides.append(s);
    });
    // Each station reads the Load's packet, then the next Load's and its reconnect's.
    Stations stations(server.serverPort(), count, 3 * kPacketBytes);
    stations.start();
    QElapsedTimer wait;
    wait.start();
    while (serverSides.size() < count && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const std::string model = "big.mtm";
    std::vector<TypeLib::MTM_Object> mtm{{1, 0, 0, 0, &model}};
    std::vector<TypeLib::RLI> rli;
    C1_MTM::Init_SK sk{};
    QElapsedTimer idle;
    idle.start();
    f.idleStallMs = longestStall([] {}, [&] { return idle.elapsed() > 300; }, nullptr);
    const qint64 baseline = bench::residentBytes();
    qint64 peakRss = baseline;
    QElapsedTimer sendClock;
    sendClock.start();
    f.firstStallMs = longestStall([&] { server.sendDataToAllSockets(&mtm, &rli, sk); },
                                  [&] { return stations.least >= kPacketBytes; }, &peakRss);
    f.seconds = double(sendClock.nsecsElapsed()) / 1e9;
    f.memoryRatio = double(peakRss - baseline) / double(kPacketBytes);

    f.repeatStallMs = longestStall(
        [&] {
            server.sendDataToAllSockets(&mtm, &rli, sk);
            for (QTcpSocket *s : serverSides)
                server.sendDataToSocket(&mtm, &rli, sk, s);
        },
        [&] { return stations.done >= count; }, nullptr);
    stations.wait();
    if (stations.done < count)
        std::fprintf(stderr, "the stations did not receive every packet\n");
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("big.mtm")));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(int(kPacketBytes - 69 - 26), 'm'));
    }
    const bool quick = qEnvironmentVariableIsSet("BENCH_SCALE") && qgetenv("BENCH_SCALE").toDouble() < 1.0;
    bench::printLoad();
    std::printf("%8s %5s %14s %14s %14s %12s %10s\n", "stations", "runs", "stall median", "stall worst",
                "idle loop max", "memory med", "s median");
    struct Row {
        int stations;
        double median, worst, idle, memory;
    };
    std::vector<Row> rows;
    for (const int stations : {1, 4, 16}) {
        const int runs = stations == 16 && !quick ? 20 : 10;
        std::vector<double> stalls, idles, memory, seconds;
        for (int i = 0; i < runs; ++i) {
            const Figures f = runOnce(dir, stations);
            stalls.push_back(std::max(f.firstStallMs, f.repeatStallMs));
            idles.push_back(f.idleStallMs);
            memory.push_back(f.memoryRatio);
            seconds.push_back(f.seconds);
        }
        const Row r{stations, bench::percentile(stalls, 50), *std::max_element(stalls.begin(), stalls.end()),
                    *std::max_element(idles.begin(), idles.end()), bench::percentile(memory, 50)};
        std::printf("%8d %5d %11.1f ms %11.1f ms %11.1f ms %11.2fx %9.2f\n", stations, runs, r.median, r.worst, r.idle,
                    r.memory, bench::percentile(seconds, 50));
        std::fflush(stdout);
        rows.push_back(r);
    }
    for (const Row &r : rows) {
        const bool met = r.median < kStallAimMs && r.worst < kStallAimMs;
        std::printf("AIM rls-send-gui-stall-%d: median %.1f ms, worst %.1f ms (idle loop worst %.1f ms) vs aim both < %.0f ms %s\n",
                    r.stations, r.median, r.worst, r.idle, kStallAimMs, met ? "MET" : "MISSED");
    }
    const Row &four = rows[1];
    std::printf("AIM rls-send-memory: median %.2fx packet at 4 stations vs aim %.1fx %s\n", four.memory, kMemoryAim,
                four.memory < kMemoryAim ? "MET" : "MISSED");
    return 0;
}
