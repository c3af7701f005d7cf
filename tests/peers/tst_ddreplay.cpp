// The DD partner's replay source: ORVEX's DD archive read back into datagrams at the recorded model
// times, run while the model time advanced and pause while it stood, the archived time given back
// exactly by the receiver's truncation to ms; anything but a DD archive refused.

#include "peers/ddpartner/DdPartner.h"
#include "peers/ddpartner/DdReplay.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Programs.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/ViewerFeed.h"
#include "viewer/ViewerVariant.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUdpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if !defined(Q_OS_WIN)
#include <unistd.h>
#endif

using namespace ddpartner;

namespace {
/// An archive as ORVEX writes it: times in ms, parameter j of line i is i + j / 100.
QByteArray archive(const QVector<qint64> &times)
{
    const viewer::SceneObjectRecord object = viewer::ddObject(QStringLiteral("Главный"));
    QByteArray text = viewer::ArchiveWriter::header({object}, viewer::builtInVariant());
    for (int i = 0; i < times.size(); ++i) {
        text += QByteArray::number(times.at(i)) + ';';
        for (int j = 0; j < C1_PEVM_DD::kParameterCount; ++j)
            text += viewer::ArchiveWriter::formatNumber(i + j / 100.0) + ';';
        text += "\r\n";
    }
    return text;
}

#if !defined(Q_OS_WIN)
/// Seconds of processor time the process has used (Linux); -1 where that cannot be read.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15 (counted from 1 with pid and name).
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}
#endif

/// A port nobody listens on, for the partner's datagrams.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

double packetTime(const C1_PEVM_DD::kpm_pack &p)
{
    double t = 0;
    std::memcpy(&t, reinterpret_cast<const char *>(&p) + offsetof(C1_PEVM_DD::kpm_pack, time), sizeof t);
    return t;
}
} // namespace

class DdReplayTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private slots:
    void playsTheRecordedTimesAndStates()
    {
        // Paused at 0, run for 60 ms (three lines 20 ms apart), paused again at 60, run on.
        const QString path = write(QStringLiteral("run.csv"), archive({0, 0, 20, 40, 60, 60, 60, 80}));
        DdReplay replay;
        QString error;
        QVERIFY2(replay.load(path, &error), qPrintable(error));
        replay.setPace(2.0, 50.0);
        QCOMPARE(replay.frames().size(), 8);
        const bool running[] = {false, true, true, true, false, false, true, true};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(replay.frames().at(i).running, running[i]);
        // Model steps at twice the speed; paused lines 1/50 s apart.
        const double due[] = {0, 0.02, 0.03, 0.04, 0.05, 0.07, 0.09, 0.10};
        for (int i = 0; i < 8; ++i)
            QVERIFY2(std::fabs(replay.dueAt(i) - due[i]) < 1e-9, qPrintable(QString::number(replay.dueAt(i))));
        for (int i = 0; i < 8; ++i) {
            const C1_PEVM_DD::kpm_pack p = replay.packet(i);
            // What the receiver does with the time: seconds to ms, truncated.
            QCOMPARE(static_cast<qint64>(packetTime(p) * 1000.0), replay.frames().at(i).timeMs);
            QCOMPARE(p.kpmState == C1_PEVM_DD::kPauseState, !running[i]);
            double params[C1_PEVM_DD::kParameterCount];
            std::memcpy(params, reinterpret_cast<const char *>(&p) + offsetof(C1_PEVM_DD::kpm_pack, params), sizeof params);
            // The archive's printed values come back as printed.
            for (int j = 0; j < C1_PEVM_DD::kParameterCount; ++j)
                QCOMPARE(viewer::ArchiveWriter::formatNumber(params[j]), viewer::ArchiveWriter::formatNumber(i + j / 100.0));
        }
    }

    void thePartnerSendsTheRecordedLines_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QVector<qint64>>("times");
        const QVector<qint64> even{500, 500, 500, 520, 540, 560, 580, 600, 600, 600, 620, 640};
        // Steps as ORVEX's archive has them, a millisecond either side: the state changes fall
        // between the partner's deadlines.
        // It ends standing, as ORVEX's archive does when the run was paused before it closed.
        const QVector<qint64> uneven{500, 500, 500, 519, 540, 560, 580, 599, 599, 599, 620, 641, 641, 641};
        for (const double speed : {1.0, 2.0, 4.0}) {
            QTest::addRow("even steps at %g", speed) << speed << even;
            QTest::addRow("uneven steps at %g", speed) << speed << uneven;
        }
    }

    void thePartnerSendsTheRecordedLines()
    {
        // Paused, 100 ms of run in 20 ms steps, paused again, run on: the partner's datagrams
        // carry exactly the archived times, values and states, at the recording's pace.
        QFETCH(double, speed);
        QFETCH(QVector<qint64>, times);
        DdReplay replay;
        QString error;
        QVERIFY2(replay.load(write(QStringLiteral("rec.csv"), archive(times)), &error), qPrintable(error));
        QCOMPARE(replay.recordedRate(), 50.0);
        PartnerSettings settings;
        settings.rate = replay.recordedRate() * speed;
        replay.setPace(speed, settings.rate);
        settings.startRunning = replay.initiallyRunning();
        settings.schedule = replay.stateSchedule();
        QCOMPARE(settings.schedule.last().second, false); // it ends paused
        FILE *sink = std::fopen("/dev/null", "w");
        DdPartner partner(settings, sink, nullptr, std::make_unique<ReplaySource>(replay));
        QVector<qint64> sentTimes;
        QVector<bool> sentRunning;
        const qint64 stepNs = qint64(1e9 / settings.rate);
        for (int k = 0; k < times.size() + 3; ++k) {
            const C1_PEVM_DD::kpm_pack p = partner.datagramAt(k * stepNs);
            const qint64 ms = static_cast<qint64>(packetTime(p) * 1000.0);
            const int line = times.indexOf(ms);
            QVERIFY2(line >= 0, qPrintable(QString::number(ms)));
            double params[C1_PEVM_DD::kParameterCount];
            std::memcpy(params, reinterpret_cast<const char *>(&p) + offsetof(C1_PEVM_DD::kpm_pack, params), sizeof params);
            // Which of the lines with that time: its first value says (line i starts with i).
            QVERIFY(times.at(int(params[0])) == ms);
            sentTimes.append(ms);
            sentRunning.append(p.kpmState != C1_PEVM_DD::kPauseState);
        }
        std::fclose(sink);
        // Every run step of the recording was sent in run, in order, and the replay ends paused.
        // ORVEX keeps what comes in run: the last position before a pause must come in run, not
        // only with the pause (the run datagram that resumes from it does not count).
        for (int i = 1; i < times.size(); ++i) {
            if (times.at(i) == times.at(i - 1))
                continue;
            bool reachedInRun = false;
            for (int k = 0; k < sentTimes.size(); ++k)
                reachedInRun = reachedInRun ||
                               (sentTimes.at(k) == times.at(i) && sentRunning.at(k) &&
                                !(k > 0 && !sentRunning.at(k - 1) && sentTimes.at(k - 1) == times.at(i)));
            QVERIFY2(reachedInRun, qPrintable(QStringLiteral("line %1 (%2 ms) was not sent in run").arg(i).arg(times.at(i))));
        }
        QVERIFY(std::is_sorted(sentTimes.begin(), sentTimes.end()));
        QVERIFY(!sentRunning.first());
        QVERIFY(sentRunning.contains(true));
        QVERIFY(!sentRunning.last());
    }

    // The demo's recording (ORVEX's own archive, steps of 19 to 21 ms, ending paused) at the
    // speeds the campaigns use: its last position is sent in run.
    void theDemoRecordingEndsInRun_data()
    {
        QTest::addColumn<double>("speed");
        for (const double speed : {1.0, 2.0, 4.0})
            QTest::addRow("at %g", speed) << speed;
    }

    void theDemoRecordingEndsInRun()
    {
        QFETCH(double, speed);
        DdReplay replay;
        QString error;
        QVERIFY2(replay.load(QStringLiteral(ORVEX_SOURCE_DIR "/demo/campaigns/replays/day-flight.csv"), &error), qPrintable(error));
        PartnerSettings settings;
        settings.rate = std::min(1000.0, replay.recordedRate() * speed);
        replay.setPace(speed, settings.rate);
        settings.startRunning = replay.initiallyRunning();
        settings.schedule = replay.stateSchedule();
        FILE *sink = std::fopen("/dev/null", "w");
        DdPartner partner(settings, sink, nullptr, std::make_unique<ReplaySource>(replay));
        const qint64 last = replay.frames().last().timeMs;
        qint64 lastInRun = -1;
        const double seconds = replay.dueAt(replay.frames().size() - 1) + 1;
        for (qint64 k = 0; double(k) / settings.rate < seconds; ++k) {
            const C1_PEVM_DD::kpm_pack p = partner.datagramAt(qint64(std::llround(double(k) * 1e9 / settings.rate)));
            if (p.kpmState != C1_PEVM_DD::kPauseState)
                lastInRun = static_cast<qint64>(packetTime(p) * 1000.0);
        }
        std::fclose(sink);
        QCOMPARE(lastInRun, last);
    }

    // The program: a replay so slow that its next line never comes neither spins nor ignores the
    // stop request; a partner ends with the program that started it.
    void endsOnAStopRequestAtATinySpeed()
    {
        const QString path = write(QStringLiteral("slow.csv"), archive({0, 0, 20, 40}));
        testprocess::ChildProcess partner;
        partner.setProcessChannelMode(QProcess::MergedChannels);
        partner.start(testprograms::program("ddpartner"),
                      {QStringLiteral("--replay"), path, QStringLiteral("--speed"), QStringLiteral("1e-300"), QStringLiteral("-s"),
                       QString::number(freePort()), QStringLiteral("-l"), QStringLiteral("0")});
        QVERIFY2(partner.waitForStarted(10000), qPrintable(partner.errorString()));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += partner.readAll()).contains("sending to"), 10000);
#if !defined(Q_OS_WIN) // the processor time is read from /proc
        const double before = processorSeconds(partner.processId());
        QTest::qWait(1000);
        const double used = processorSeconds(partner.processId()) - before;
        QVERIFY2(used < 0.3, qPrintable(QStringLiteral("%1 s of processor time in 1 s").arg(used)));
#else
        QTest::qWait(1000);
#endif
        // SIGTERM; on Windows WM_CLOSE to its thread.
        partner.terminate();
        const bool ended = partner.waitForFinished(5000);
        if (!ended)
            partner.kill();
        QVERIFY2(ended, "ddpartner did not end on its stop request");
        QCOMPARE(partner.exitStatus(), QProcess::NormalExit);
    }

    void endsWithTheProgramThatStartedIt()
    {
        testprocess::ChildProcess starter;
        // The tests' sleeper, beside the test programs, with the platform's suffix.
        const QString suffix = QFileInfo(testprograms::program("ddpartner")).suffix();
        starter.start(testprograms::binDir() + QStringLiteral("/../tests/test_sleeper") +
                          (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix),
                      {QStringLiteral("60")});
        QVERIFY2(starter.waitForStarted(10000), qPrintable(starter.errorString()));
        const qint64 starterPid = starter.processId();
        testprocess::ChildProcess partner;
        partner.setProcessChannelMode(QProcess::MergedChannels);
        partner.start(testprograms::program("ddpartner"), {QStringLiteral("--parent-pid"), QString::number(starterPid),
                                                           QStringLiteral("-s"), QString::number(freePort()), QStringLiteral("-l"),
                                                           QStringLiteral("0"), QStringLiteral("-r"), QStringLiteral("20")});
        QVERIFY2(partner.waitForStarted(10000), qPrintable(partner.errorString()));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += partner.readAll()).contains("sending to"), 10000);
        QTest::qWait(500);
        QCOMPARE(partner.state(), QProcess::Running); // the starter still runs
        starter.kill();
        QVERIFY(starter.waitForFinished(5000));
        QElapsedTimer clock;
        clock.start();
        const bool ended = partner.waitForFinished(5000);
        if (!ended)
            partner.kill();
        QVERIFY2(ended, "ddpartner went on after the program that started it ended");
        QCOMPARE(partner.exitCode(), 0);
        said += partner.readAll();
        QVERIFY2(said.contains("has ended; ending too"), said.constData());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // One that is not running at the start: the partner does not start either.
        partner.start(testprograms::program("ddpartner"), {QStringLiteral("--parent-pid"), QString::number(starterPid)});
        QVERIFY(partner.waitForFinished(10000));
        QCOMPARE(partner.exitCode(), 1);
    }

    void refusesWhatIsNotADdArchive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("Plotter's archive") << QByteArray("A;\r\nLat;Широта;double;d;град;-90,000000;90,000000\r\nTime;A, Широта;\r\n1;1,0;\r\n") << "";
        QTest::newRow("no data lines") << archive({}) << "no data lines";
        QTest::newRow("short data line") << archive({0, 20}).replace("20;1,000000;", "20;") << "";
        QTest::newRow("not a CSV") << QByteArray("\x89PNG\r\n\x1a\n") << "";
    }

    void refusesWhatIsNotADdArchive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        DdReplay replay;
        QString error;
        QVERIFY(!replay.load(write(QStringLiteral("bad.csv"), bytes), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(says), qPrintable(error));
        QVERIFY(!replay.load(m_dir.filePath(QStringLiteral("missing.csv")), &error));
    }
};

QTEST_GUILESS_MAIN(DdReplayTest)
#include "tst_ddreplay.moc"
