// 10 000 station reconnects, each station answering once before it goes: how much the process's
// resident memory grows (aim: within 2 MB). The station sockets play the connections window's part
// too, joining the broadcast list, so every per-station record the server keeps is exercised.

#include "bench/protocols/BenchSupport.h"
#include "protocols/RLS_Server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>
#include <functional>

namespace {
constexpr int kWarmUp = 500;
constexpr int kReconnects = 10000;
constexpr double kAimMB = 2.0;

bool turnUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

/// One station: connects, answers IC_Got = 1, disconnects; false when the server missed a step.
bool reconnect(RLS_Server &server, int &joined, int &gone, int &answers)
{
    const int joinedBefore = joined, goneBefore = gone, answersBefore = answers;
    QTcpSocket station;
    station.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!turnUntil([&] { return joined > joinedBefore && station.state() == QAbstractSocket::ConnectedState; }))
        return false;
    C1_IC::IC ic{C1_IC::kPacketId, 14, 1, 1, 0, 0, 0};
    QByteArray bytes;
    records::append(bytes, ic);
    station.write(bytes);
    if (!turnUntil([&] { return answers > answersBefore; }))
        return false;
    station.disconnectFromHost();
    return turnUntil([&] { return gone > goneBefore; });
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RLS_Server server(0);
    int joined = 0, gone = 0, answers = 0;
    QObject::connect(&server, &RLS_Server::addedNewConnection, [&](QTcpSocket *s) {
        server.addToMain(s);
        ++joined;
    });
    QObject::connect(&server, &RLS_Server::socketStateChanged, [&](QTcpSocket *, bool connected) {
        if (!connected)
            ++gone;
    });
    QObject::connect(&server, &RLS_Server::rlsStateChanged, [&] { ++answers; });

    // The allocator and Qt's own first-use tables settle during the warm-up.
    for (int i = 0; i < kWarmUp; ++i)
        if (!reconnect(server, joined, gone, answers)) {
            std::fprintf(stderr, "warm-up reconnect %d failed\n", i);
            return 1;
        }
    QCoreApplication::processEvents();
    const qint64 before = bench::residentBytes();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kReconnects; ++i)
        if (!reconnect(server, joined, gone, answers)) {
            std::fprintf(stderr, "reconnect %d failed\n", i);
            return 1;
        }
    // Deferred deletions run here, as they would in the next turn of the GUI loop.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double grownMB = double(bench::residentBytes() - before) / double(1 << 20);
    std::printf("%d reconnects in %.1f s, resident memory %+.2f MB (%.0f B per reconnect)\n", kReconnects,
                double(clock.elapsed()) / 1000.0, grownMB, grownMB * double(1 << 20) / kReconnects);
    std::printf("AIM rls-reconnect-memory: %+.2f MB over %d reconnects vs aim %.0f MB %s\n", grownMB,
                kReconnects, kAimMB, grownMB <= kAimMB ? "MET" : "MISSED");
    return 0;
}
