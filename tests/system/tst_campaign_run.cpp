// Campaigns through the real processes on loopback, as scripts/campaign runs them: a bad file runs
// nothing; a two-run campaign (human's mode, then a DD schedule with a limit that breaks) writes
// its results folder and exits 1; replaying the second run's DD archive gives back the controlled
// object's recorded positions in the new archive; a campaign attached to a running complex leaves
// it running.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include "tests/support/FreePorts.h"

namespace {

constexpr int kCampaignMs = 240000;

using testports::freeTcpPort;
using testports::freeUdpPort;

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

/// The data lines of an archive (after its "Time;" line), split into fields.
QList<QList<QByteArray>> dataLines(const QString &path)
{
    QFile file(path);
    QList<QList<QByteArray>> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    bool data = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (data && !line.trimmed().isEmpty())
            lines.append(line.trimmed().split(';'));
        data = data || line.startsWith("Time;");
    }
    return lines;
}

QString onlyFile(const QString &folder, const QString &pattern)
{
    const QStringList files = QDir(folder).entryList({pattern}, QDir::Files);
    return files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
}

} // namespace

class CampaignRunTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_run;
    QProcessEnvironment m_env;

    /// scripts/campaign on the test's build and work folder; its exit status, output in out.
    int campaign(const QString &file, QByteArray &out, const QStringList &options = {})
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(ORVEX_SOURCE_DIR "/scripts/campaign"), options + QStringList{file});
        if (!p.waitForFinished(kCampaignMs)) {
            p.kill();
            p.waitForFinished();
        }
        out = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QJsonObject summary(const QByteArray &out)
    {
        // The script names its results folder last.
        const int at = out.lastIndexOf("scripts/campaign: results in ");
        const QByteArray folder = out.mid(at).split('\n').first().mid(int(qstrlen("scripts/campaign: results in ")));
        QFile file(QString::fromUtf8(folder) + QStringLiteral("/summary.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        root.insert(QStringLiteral("folder"), QString::fromUtf8(folder));
        return root;
    }

private slots:
    void initTestCase()
    {
#if defined(Q_OS_WIN)
        QSKIP("scripts/campaign and scripts/run are bash scripts; the Windows build has no runner of a campaign yet");
#endif
        QVERIFY(m_dir.isValid());
        m_run = m_dir.filePath(QStringLiteral("run"));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("RUN_SKIP_BUILD"), QStringLiteral("1"));
        m_env.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(ORVEX_BIN_DIR "/.."));
        m_env.insert(QStringLiteral("RUN_DIR"), m_run);
        m_env.insert(QStringLiteral("AGENT_PORT"), QString::number(freeTcpPort()));
        m_env.insert(QStringLiteral("RLS_PORT"), QString::number(freeTcpPort()));
        m_env.insert(QStringLiteral("DD_RECEIVE_PORT"), QString::number(freeUdpPort()));
        m_env.insert(QStringLiteral("DD_SEND_PORT"), QString::number(freeUdpPort()));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("ORVEX_CAMPAIGN_LOAD_TIMEOUT"), QStringLiteral("60"));
    }

    void badFileRunsNothing()
    {
        const QString file = m_dir.filePath(QStringLiteral("bad.json"));
        write(file, "{\n  \"name\": \"bad\",\n  \"runs\": [{\"name\": \"a\", \"configuration\": \"Демо\", \"ic\": \"Nowhere.xml\",\n"
                    "    \"mode\": \"protocol\", \"duration\": 5, \"dd\": {\"schedule\": \"1=run\"}}]\n}\n");
        QByteArray out;
        QCOMPARE(campaign(file, out), 2);
        QVERIFY2(out.contains("bad.json:3: run \"a\": unknown IC \"Nowhere.xml\""), out.constData());
        QVERIFY(!QFile::exists(m_run + QStringLiteral("/station/launcher.log")));
    }

    void twoRunsWriteTheirResults()
    {
        const QString file = m_dir.filePath(QStringLiteral("two.json"));
        write(file, R"({
  "name": "two",
  "project": "../Projects/Demo",
  "runs": [
    {"name": "by-hand", "configuration": "Демо без ДД", "ic": "Polygon_day.xml", "mode": "human", "duration": 4,
     "limits": [{"archive": "plotter", "object": "Главный_объект", "parameter": "Alt", "min": 0, "max": 20000}],
     "expect": {"stations": "IC_Got"}},
    {"name": "scheduled", "configuration": "Демо", "ic": "Gulf_night.xml", "mode": "protocol", "duration": 8,
     "dd": {"schedule": "0.5=run,6.5=pause", "rate": 50},
     "record": [{"object": "Главный_объект", "parameter": "Xo"}, {"object": "Главный_объект", "parameter": "Yo"}],
     "limits": [{"object": "Главный_объект", "parameter": "dh", "min": -6, "max": 6},
                {"object": "Главный_объект", "parameter": "dh", "max": 0.5, "from": 1}],
     "expect": {"stations": "IC_Got"}}
  ]
}
)");
        QByteArray out;
        QCOMPARE(campaign(file, out), 1);
        const QJsonObject s = summary(out);
        QVERIFY2(!s.isEmpty(), out.constData());
        const QJsonArray runs = s.value(QStringLiteral("runs")).toArray();
        QCOMPARE(runs.size(), 2);
        const QJsonObject byHand = runs.at(0).toObject();
        QVERIFY2(byHand.value(QStringLiteral("verdict")).toString() == QLatin1String("pass"), out.constData());
        const QJsonObject scheduled = runs.at(1).toObject();
        QCOMPARE(scheduled.value(QStringLiteral("verdict")).toString(), QStringLiteral("fail"));
        const QJsonArray limits = scheduled.value(QStringLiteral("limits")).toArray();
        QCOMPARE(limits.at(0).toObject().value(QStringLiteral("passed")).toBool(), true);
        QCOMPARE(limits.at(1).toObject().value(QStringLiteral("passed")).toBool(), false);
        QVERIFY(limits.at(1).toObject().value(QStringLiteral("worst")).toDouble() > 0.5);

        const QString folder = s.value(QStringLiteral("folder")).toString();
        QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("two-")));
        for (const QString &name : {QStringLiteral("report.html"), QStringLiteral("junit.xml")})
            QVERIFY2(QFile::exists(folder + QLatin1Char('/') + name), qPrintable(name));
        QFile junit(folder + QStringLiteral("/junit.xml"));
        QVERIFY(junit.open(QIODevice::ReadOnly));
        // A suite per run: the run and each of its checks (7 cases), the narrow dh limit broken.
        const QByteArray junitText = junit.readAll();
        QVERIFY2(junitText.contains("<testsuites name=\"two\" tests=\"7\" failures=\"1\" errors=\"0\""), junitText.constData());
        QVERIFY(junitText.contains("<testsuite name=\"two.scheduled\" tests=\"4\" failures=\"1\" errors=\"0\""));
        const QString second = folder + QStringLiteral("/02-scheduled");
        QVERIFY(!onlyFile(second, QStringLiteral("dd-*.csv")).isEmpty());
        QVERIFY(!onlyFile(folder + QStringLiteral("/01-by-hand"), QStringLiteral("plotter-*.csv")).isEmpty());
        QFile journal(second + QStringLiteral("/journal.log"));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        QVERIFY(journal.readAll().contains("Протоколы изменили состояние на: run"));
        QVERIFY(QFile::exists(second + QStringLiteral("/station-last-packet.txt")));
        QVERIFY(out.contains("campaign:   verdict FAIL"));
    }

    void replayGivesBackTheRecordedPositions()
    {
        // The DD archive of the scheduled run above, played back at twice the speed.
        const QString recorded = onlyFile(
            QDir(m_run + QStringLiteral("/campaigns")).entryInfoList({QStringLiteral("two-*")}, QDir::Dirs).value(0).filePath() +
                QStringLiteral("/02-scheduled"),
            QStringLiteral("dd-*.csv"));
        QVERIFY(!recorded.isEmpty());
        const QString file = m_dir.filePath(QStringLiteral("replay.json"));
        write(file, QStringLiteral(R"({"name": "replay", "project": "../Projects/Demo", "runs": [
  {"name": "again", "configuration": "Демо", "ic": "Gulf_night.xml", "mode": "protocol", "duration": 6,
   "dd": {"replay": "%1", "speed": 2}, "record": [{"object": "Главный_объект", "parameter": "Xo"}]}]}
)").arg(recorded).toUtf8());
        QByteArray out;
        QCOMPARE(campaign(file, out), 0);
        const QString replayed = onlyFile(summary(out).value(QStringLiteral("folder")).toString() + QStringLiteral("/01-again"),
                                          QStringLiteral("dd-*.csv"));
        QVERIFY2(!replayed.isEmpty(), out.constData());
        // Model time and position (Xo, Yo, Zo) of every recorded line, as printed; each replayed
        // line must be one of them, and the replay must have covered the recorded flight.
        QSet<QByteArray> positions;
        for (const QList<QByteArray> &f : dataLines(recorded))
            positions.insert(f.value(0) + ';' + f.value(1) + ';' + f.value(2) + ';' + f.value(3));
        int moving = 0;
        QSet<QByteArray> seen;
        for (const QList<QByteArray> &f : dataLines(replayed)) {
            const QByteArray p = f.value(0) + ';' + f.value(1) + ';' + f.value(2) + ';' + f.value(3);
            QVERIFY2(positions.contains(p), p.constData());
            seen.insert(p);
            moving += 1;
        }
        QVERIFY(moving > 0);
        QVERIFY2(seen.size() * 2 >= positions.size(), qPrintable(QStringLiteral("%1 of %2").arg(seen.size()).arg(positions.size())));
    }

    void attachedCampaignLeavesTheComplexRunning()
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("STATION_ANSWER"), QStringLiteral("got"));
        env.insert(QStringLiteral("DD_PARTNER"), QStringLiteral("none"));
        QProcess complex;
        complex.setProcessEnvironment(env);
        complex.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        complex.setStandardOutputFile(QProcess::nullDevice());
        complex.start(QStringLiteral(ORVEX_SOURCE_DIR "/scripts/run"), QStringList());
        QVERIFY(complex.waitForStarted());
        const QString log = m_run + QStringLiteral("/station/launcher.log");
        QFile::remove(log);
        // Up when the station has been sent the scene fall-back: give it its start-up.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 60000);
        QTest::qWait(5000);
        const QString file = m_dir.filePath(QStringLiteral("attached.json"));
        write(file, R"({"name": "attached", "project": "../Projects/Demo", "runs": [
  {"name": "by-hand", "configuration": "Демо без ДД", "ic": "Gulf_night.xml", "mode": "human", "duration": 3,
   "limits": [{"archive": "plotter", "object": "Главный_объект", "parameter": "Alt", "min": 0}],
   "expect": {"stations": "IC_Got"}}]}
)");
        QByteArray out;
        const int status = campaign(file, out, {QStringLiteral("--attach")});
        QVERIFY2(complex.state() == QProcess::Running, out.constData());
        complex.terminate(); // the ordered stop of scripts/run
        QVERIFY(complex.waitForFinished(60000));
        QVERIFY2(status == 0, out.constData());
        QVERIFY(out.contains("campaign:   verdict PASS"));
        QCOMPARE(summary(out).value(QStringLiteral("passed")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(CampaignRunTest)
#include "tst_campaign_run.moc"
