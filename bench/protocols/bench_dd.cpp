// The DD exchange: the way of a datagram from ddpartner to the end of its handler at 1000
// datagrams per second (against a bare Qt read loop), and the status interval at 30 ms.

#include "bench/protocols/BenchSupport.h"
#include "peers/ddpartner/DdPartner.h"
#include "protocols/DD_UDP_Communication.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
constexpr int kDatagrams = 5000; // 5 s at 1000 per second

// Binding to port 0 lets the kernel pick an unused port. The probe closes on return, which
// releases the number for the caller or ddpartner to bind.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

/// What ORVEX does per packet: the DD time under its lock, and one archive line of all values
/// (the built-in viewer's archiving, written through a buffered file).
struct Consumer {
    std::mutex ddTimeMutex;
    double ddTime = 0;
    QTemporaryDir dir;
    // Declared after dir because its path comes from dir, and before out because out writes to it.
    // Destruction runs the other way: the stream flushes, the file closes, then the directory is
    // removed.
    QFile archive{dir.filePath(QStringLiteral("archive.csv"))};
    QTextStream out;
    std::vector<double> latenciesMs;
    // One slot for each value of a 16-bit sequence, so handle() can index it without a range
    // check.
    std::vector<bool> seen = std::vector<bool>(65536, false);
    int received = 0;

    Consumer()
    {
        archive.open(QIODevice::WriteOnly);
        out.setDevice(&archive);
        // Room for a full run up front, so no reallocation falls inside a measured latency.
        latenciesMs.reserve(kDatagrams);
    }
    // The clock is read only after the lock, the conversion and the archive line, so a packet's
    // latency covers this work too.
    void handle(const C1_PEVM_DD::kpm_pack &p)
    {
        {
            std::lock_guard<std::mutex> lock(ddTimeMutex);
            ddTime = p.time;
        }
        qint32 ms = 0;
        DD_UDP_Communication::toModelMilliseconds(p.time, &ms);
        out << ms;
        for (int k = 0; k < C1_PEVM_DD::kParameterCount; ++k)
            out << ';' << p.params[k];
        out << '\n';
        uint32_t stamp;
        std::memcpy(&stamp, p.head, 4);
        uint16_t sequence;
        std::memcpy(&sequence, p.tail, 2);
        // The subtraction is cut to 32 bits, so a wrapped counter does no harm: stamp 4294967290
        // and a clock whose low 32 bits are 10 give 16 us, or 0.016 ms. This holds for latencies
        // under about 71 minutes.
        latenciesMs.push_back(double(uint32_t(ddpartner::monotonicMicros() - stamp)) / 1000.0);
        seen[sequence] = true;
        ++received;
    }
};

// Blocks until ddpartner exits, but turns the event loop meanwhile, so the caller's socket
// handlers run inside this call. They must be connected before it.
void runPartner(quint16 sendPort, quint16 listenPort, const std::function<bool()> &finished)
{
    QProcess partner;
    partner.setProgram(QStringLiteral(ORVEX_BIN_DIR "/ddpartner"));
    partner.setArguments({"--send-port", QString::number(sendPort), "--listen-port", QString::number(listenPort),
                          "--rate", "1000", "--count", QString::number(kDatagrams), "--run"});
    partner.setStandardOutputFile(QProcess::nullDevice());
    partner.start();
    partner.waitForStarted(10000);
    QEventLoop loop; // idle between datagrams, as the GUI thread is
    QObject::connect(&partner, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // If the partner has already ended or never started, its finished signal can't end the loop
    // any more, and exec() would sit until the 60 s timer.
    if (partner.state() != QProcess::NotRunning)
        loop.exec();
    // Datagrams still on their way.
    QElapsedTimer drain;
    // After a loss finished() never turns true, so the 500 ms limit ends the wait.
    drain.start();
    while (!finished() && drain.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// With no datagrams the percentiles are 0, so read them together with lost, which is then 5000.
void report(benchmark::State &state, const Consumer &c)
{
    state.counters["p50_ms"] = bench::percentile(c.latenciesMs, 50);
    state.counters["p99_ms"] = bench::percentile(c.latenciesMs, 99);
    state.counters["max_ms"] = bench::percentile(c.latenciesMs, 100);
    state.counters["lost"] = double(kDatagrams - c.received);
}

void BM_DdPacketToHandler(benchmark::State &state)
{
    for (auto _ : state) {
        // Declared before dd so that it outlives it: the handler holds it by reference.
        Consumer consumer;
        DD_UDP_Communication dd;
        const quint16 statusPort = freePort();
        dd.startServer(QStringLiteral("127.0.0.1"), 0, statusPort, 30.0f);
        dd.startSend();
        QObject::connect(&dd, &DD_UDP_Communication::kpmReady, [&](C1_PEVM_DD::kpm_pack &p) { consumer.handle(p); });
        // The server was started on receive port 0, so the partner needs the port actually bound.
        runPartner(dd.boundReceivePort(), statusPort, [&] { return consumer.received >= kDatagrams; });
        report(state, consumer);
    }
}
// One iteration is a whole 5 s run, and a further one would overwrite the counters. Wall time is
// used because the thread mostly idles.
BENCHMARK(BM_DdPacketToHandler)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareQtReadLoop(benchmark::State &state)
{
    for (auto _ : state) {
        Consumer consumer;
        QUdpSocket socket;
        socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
        QObject::connect(&socket, &QIODevice::readyRead, [&] {
            // Takes everything pending, since Qt doesn't emit readyRead again for datagrams left
            // unread.
            while (socket.hasPendingDatagrams()) {
                C1_PEVM_DD::kpm_pack p;
                if (socket.readDatagram(reinterpret_cast<char *>(&p), sizeof(p)) == qint64(sizeof(p))) {
                    uint32_t stamp;
                    std::memcpy(&stamp, p.head, 4);
                    consumer.latenciesMs.push_back(double(uint32_t(ddpartner::monotonicMicros() - stamp)) / 1000.0);
                    ++consumer.received;
                }
            }
        });
        runPartner(socket.localPort(), freePort(), [&] { return consumer.received >= kDatagrams; });
        report(state, consumer);
    }
}
BENCHMARK(BM_BareQtReadLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Receives status datagrams in its own thread and notes when each arrived. A blocking recv on
/// the descriptor: QUdpSocket::waitForReadyRead itself wakes up late by milliseconds.
class StatusListener : public QThread {
public:
    std::atomic<bool> stop{false};
    std::atomic<quint16> port{0};
    // Has no lock: the thread alone appends, and the benchmark reads it only after wait().
    std::vector<qint64> arrivalsNs;
    void run() override
    {
        QUdpSocket socket;
        socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // Qt makes its sockets non-blocking; clearing the flag lets recv sleep in the kernel until
        // a datagram comes.
        const int fd = int(socket.socketDescriptor());
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // 100 ms, so the loop sees stop even when no datagrams arrive.
        timeval timeout{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        // Published once the socket is bound and set up; the benchmark polls for a non-zero value
        // before starting the sender.
        port = socket.localPort();
        char buffer[64];
        while (!stop) {
            if (::recv(fd, buffer, sizeof(buffer), 0) < 0)
                continue;
            arrivalsNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
        }
    }
};

void BM_StatusInterval30ms(benchmark::State &state)
{
    // A value that isn't a number reads as 0 and ends the measurement at once.
    const int seconds = qEnvironmentVariableIsSet("ORVEX_BENCH_INTERVAL_SECONDS")
                            ? qEnvironmentVariableIntValue("ORVEX_BENCH_INTERVAL_SECONDS")
                            : 20;
    for (auto _ : state) {
        StatusListener listener;
        listener.start();
        while (listener.port == 0)
            QThread::msleep(1);
        DD_UDP_Communication dd;
        dd.startServer(QStringLiteral("127.0.0.1"), 0, listener.port, 30.0f);
        dd.startSend();
        QEventLoop loop; // idle between timers, as the GUI thread is
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        dd.stopSend();
        listener.stop = true;
        listener.wait();
        const auto &a = listener.arrivalsNs;
        std::vector<double> errorsMs;
        // Arrivals at 0, 30.4 and 59.9 ms give errors of 0.4 and 0.5 ms, and a drift of 59.9 - 60
        // = -0.1 ms.
        for (std::size_t i = 1; i < a.size(); ++i)
            errorsMs.push_back(std::abs(double(a[i] - a[i - 1]) / 1e6 - 30.0));
        state.counters["datagrams"] = double(a.size());
        state.counters["err_p99_ms"] = bench::percentile(errorsMs, 99);
        state.counters["err_max_ms"] = bench::percentile(errorsMs, 100);
        state.counters["drift_ms"] =
            a.size() > 1 ? double(a.back() - a.front()) / 1e6 - double(a.size() - 1) * 30.0 : 0.0;
        state.counters["seconds"] = seconds;
    }
}
BENCHMARK(BM_StatusInterval30ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The machine's own wake-up jitter: a thread sleeping to a 30 ms grid, no sockets at all. The
/// status interval's error is read against this.
void BM_ReferenceSleepGrid30ms(benchmark::State &state)
{
    const int seconds = qEnvironmentVariableIsSet("ORVEX_BENCH_INTERVAL_SECONDS")
                            ? qEnvironmentVariableIntValue("ORVEX_BENCH_INTERVAL_SECONDS")
                            : 20;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        std::vector<double> errorsMs;
        // Wake-ups aim at absolute times, so lateness doesn't add up. One wake-up 2 ms late counts
        // twice, as intervals of 32 and 28 ms.
        auto next = Clock::now() + std::chrono::milliseconds(30);
        auto previous = Clock::now();
        // 20 s gives 666 steps. The first has no earlier wake-up to compare with, so it records no
        // error.
        for (int i = 0; i < seconds * 1000 / 30; ++i) {
            std::this_thread::sleep_until(next);
            const auto now = Clock::now();
            if (i > 0)
                errorsMs.push_back(std::abs(std::chrono::duration<double, std::milli>(now - previous).count() - 30.0));
            previous = now;
            next += std::chrono::milliseconds(30);
        }
        state.counters["err_p99_ms"] = bench::percentile(errorsMs, 99);
        state.counters["err_max_ms"] = bench::percentile(errorsMs, 100);
    }
}
BENCHMARK(BM_ReferenceSleepGrid30ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

ORVEX_BENCH_MAIN()
