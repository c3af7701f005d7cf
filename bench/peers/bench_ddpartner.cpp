// The DD partner's rate: n datagrams at the requested rate must take (n - 1) / rate seconds. The
// reference in the same run is the former schedule, a repeating timer of the rate's whole
// milliseconds, which drifts by every late wake-up and by the rounding.

#include "peers/ddpartner/DdPartner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr double kSeconds = 1.5;
constexpr int kRepeats = 3;
constexpr double kAimPercent = 1.0;

/// Achieved rate / requested rate of the partner sending n datagrams to port.
double partnerRatio(double rate, quint16 port)
{
    ddpartner::PartnerSettings s;
    s.rate = rate;
    s.sendPort = port;
    s.listenPort = 0;
    s.count = qint64(std::lround(rate * kSeconds)) + 1;
    FILE *sink = std::fopen("/dev/null", "w");
    ddpartner::DdPartner partner(s, sink);
    QEventLoop loop;
    QObject::connect(&partner, &ddpartner::DdPartner::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!partner.start(&error)) {
        std::fprintf(stderr, "bench_ddpartner: %s\n", qPrintable(error));
        std::exit(1);
    }
    loop.exec();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    std::fclose(sink);
    return double(s.count - 1) / elapsed / rate;
}

/// The same count sent from a repeating timer of lround(1000 / rate) ms, as the partner did before.
double fixedIntervalRatio(double rate, quint16 port)
{
    const qint64 count = qint64(std::lround(rate * kSeconds)) + 1;
    QUdpSocket socket;
    C1_PEVM_DD::kpm_pack packet{};
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    qint64 sent = 0;
    QElapsedTimer clock;
    auto send = [&] {
        socket.writeDatagram(reinterpret_cast<const char *>(&packet), qint64(sizeof packet),
                             QHostAddress(QHostAddress::LocalHost), port);
        if (++sent >= count)
            loop.quit();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, send);
    clock.start();
    send();
    timer.start(std::max(1, int(std::lround(1000.0 / rate))));
    loop.exec();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    return double(count - 1) / elapsed / rate;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // ORVEX's end: datagrams are read and dropped.
    QUdpSocket receiver;
    if (!receiver.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 1;
    QObject::connect(&receiver, &QIODevice::readyRead, &receiver, [&] {
        char buffer[512];
        while (receiver.hasPendingDatagrams())
            receiver.readDatagram(buffer, sizeof buffer);
    });
    double worst = 0.0;
    for (double rate : {50.0, 300.0, 1000.0}) {
        std::vector<double> partner, reference;
        for (int i = 0; i < kRepeats; ++i) {
            partner.push_back(partnerRatio(rate, receiver.localPort()));
            reference.push_back(fixedIntervalRatio(rate, receiver.localPort()));
        }
        const double p = median(partner), r = median(reference);
        worst = std::max(worst, std::abs(p - 1.0) * 100.0);
        std::printf("rate %4.0f Hz: achieved/requested %.4f (fixed-interval reference %.4f), partner/reference %.3f\n",
                    rate, p, r, p / r);
    }
    std::printf("AIM ddpartner-rate: worst deviation %.2f %% vs aim %.0f %% %s\n", worst, kAimPercent,
                worst <= kAimPercent ? "MET" : "MISSED");
    return 0;
}
