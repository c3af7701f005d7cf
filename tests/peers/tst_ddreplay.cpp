// The DD partner's replay source: ORVEX's DD archive read back into datagrams at the recorded model
// times, run while the model time advanced and pause while it stood, the archived time given back
// exactly by the receiver's truncation to ms; anything but a DD archive refused.

#include "peers/ddpartner/DdPartner.h"
#include "peers/ddpartner/DdReplay.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/ViewerFeed.h"
#include "viewer/ViewerVariant.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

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
        QTest::newRow("as recorded") << 1.0;
        QTest::newRow("twice as fast") << 2.0;
    }

    void thePartnerSendsTheRecordedLines()
    {
        // Paused, 100 ms of run in 20 ms steps, paused again, run on: the partner's datagrams
        // carry exactly the archived times, values and states, at the recording's pace.
        QFETCH(double, speed);
        const QVector<qint64> times{500, 500, 500, 520, 540, 560, 580, 600, 600, 600, 620, 640};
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
        // Every run step of the recording was sent, in order, and the replay ends paused.
        for (qint64 t : {520, 540, 560, 580, 600, 620, 640})
            QVERIFY2(sentTimes.contains(t), qPrintable(QString::number(t)));
        QVERIFY(std::is_sorted(sentTimes.begin(), sentTimes.end()));
        QVERIFY(!sentRunning.first());
        QVERIFY(sentRunning.contains(true));
        QVERIFY(!sentRunning.last());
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
