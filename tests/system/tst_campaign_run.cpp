// Campaigns through the real processes on loopback, as scripts/campaign runs them: a bad file runs
// nothing; a two-run campaign (human's mode, then a DD schedule with a limit that breaks) writes
// its results folder and exits 1; replaying the second run's DD archive gives back the controlled
// object's recorded positions in the new archive; a campaign attached to a running complex leaves
// it running; a campaign stopped in its second run (Ctrl+C, SIGTERM, its station killed) keeps the
// first run and the interrupted one, and leaves no process behind.

#include <QDir>
#include <QElapsedTimer>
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

#include <csignal>
#include <sys/types.h>
#if !defined(Q_OS_WIN)
#include <signal.h>
#endif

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

#if !defined(Q_OS_WIN)
/// The processes whose command line or working folder names `mark`, read through /proc: the
/// programs of a complex started in that work folder. "pid command" each.
QStringList processesOf(const QString &mark)
{
    QStringList found;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.fileName().toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(entry.filePath() + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QString command = QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' ')).trimmed();
        const QString cwd = QFileInfo(entry.filePath() + QStringLiteral("/cwd")).symLinkTarget();
        if (command.isEmpty()) // a zombie, already ended
            continue;
        if (command.contains(mark) || cwd.startsWith(mark))
            found << entry.fileName() + QLatin1Char(' ') + command;
    }
    return found;
}
#endif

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

    /// An attached protocol's-mode campaign, given Ctrl+C once it runs; its exit status. Its DD
    /// partner must be gone by then.
    int interruptedAttachedCampaign(QByteArray &out)
    {
#if defined(Q_OS_WIN)
        Q_UNUSED(out)
        return -1;
#else
        const QString file = m_dir.filePath(QStringLiteral("stopped.json"));
        write(file, R"({"name": "stopped", "project": "../Projects/Demo", "runs": [
  {"name": "long", "configuration": "Демо", "ic": "Gulf_night.xml", "mode": "protocol", "duration": 60,
   "dd": {"schedule": "0.5=run", "rate": 50}}]}
)");
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("setsid"), {QStringLiteral(ORVEX_SOURCE_DIR "/scripts/campaign"), QStringLiteral("--attach"), file});
        if (!p.waitForStarted())
            return -1;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains("campaign:   running") && p.state() == QProcess::Running && clock.elapsed() < kCampaignMs) {
            p.waitForReadyRead(200);
            out += p.readAll();
        }
        QTest::qWait(1000);
        const QString partnerPort = QStringLiteral("-s ") + m_env.value(QStringLiteral("DD_RECEIVE_PORT"));
        const bool partnerRan = processesOf(QStringLiteral("ddpartner")).filter(partnerPort).size() == 1;
        ::kill(-pid_t(p.processId()), SIGINT);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        out += p.readAll();
        QTest::qWait(500);
        if (!partnerRan || !processesOf(QStringLiteral("ddpartner")).filter(partnerPort).isEmpty()) {
            out += "\nthe DD partner " + QByteArray(partnerRan ? "was left running" : "never ran");
            return -2;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
#endif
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

    // Stopped while its second run runs, a campaign writes what it did: the first run's verdict,
    // the second marked interrupted with why, summary, JUnit and report; nothing of the complex
    // goes on running, the DD partner included.
    void stoppedCampaignKeepsWhatItDid_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("why"); ///< the interrupted run's reason
        QTest::newRow("Ctrl+C") << QStringLiteral("INT") << 130 << QStringLiteral("the campaign's terminal was stopped (Ctrl+C or SIGTERM)");
        QTest::newRow("SIGTERM") << QStringLiteral("TERM") << 143 << QStringLiteral("the campaign's terminal was stopped (Ctrl+C or SIGTERM)");
        // The launcher stopped by itself (its own SIGTERM): the window closes under the campaign.
        QTest::newRow("the station stopped") << QStringLiteral("STATION") << 2
                                             << QStringLiteral("the station was stopped (Ctrl+C, SIGTERM or the complex's stop)");
        // Nothing of ORVEX runs after a kill: the files it wrote as run 2 began say so.
        QTest::newRow("the station killed") << QStringLiteral("KILL") << 2 << QStringLiteral("the campaign stopped during this run");
    }
    void stoppedCampaignKeepsWhatItDid()
    {
#if defined(Q_OS_WIN)
        QSKIP("POSIX signals and /proc");
#else
        QFETCH(QString, how);
        QFETCH(int, exitStatus);
        QFETCH(QString, why);
        const QString file = m_dir.filePath(QStringLiteral("three.json"));
        write(file, R"({"name": "three", "project": "../Projects/Demo", "runs": [
  {"name": "first", "configuration": "Демо без ДД", "ic": "Polygon_day.xml", "mode": "human", "duration": 2,
   "limits": [{"archive": "plotter", "object": "Главный_объект", "parameter": "Alt", "min": 0}]},
  {"name": "second", "configuration": "Демо", "ic": "Gulf_night.xml", "mode": "protocol", "duration": 60,
   "dd": {"schedule": "0.5=run", "rate": 50},
   "limits": [{"object": "Главный_объект", "parameter": "dh", "min": -6, "max": 6}]},
  {"name": "third", "configuration": "Демо без ДД", "ic": "Polygon_day.xml", "mode": "human", "duration": 2}]}
)");
        QDir(m_run + QStringLiteral("/campaigns")).removeRecursively();
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // In a process group of its own, as a terminal's foreground job is: Ctrl+C reaches the group.
        p.start(QStringLiteral("setsid"), {QStringLiteral(ORVEX_SOURCE_DIR "/scripts/campaign"), file});
        QVERIFY(p.waitForStarted());
        const struct Reaper {
            QProcess &p;
            ~Reaper()
            {
                // A failed check ends the test with the complex up: stop it as Ctrl+C would.
                if (p.state() == QProcess::Running) {
                    ::kill(-pid_t(p.processId()), SIGINT);
                    p.waitForFinished(60000);
                }
            }
        } reaper{p};
        QByteArray out;
        int from = 0; // each text is looked for after the one before
        const auto until = [&](const QByteArray &text) {
            QElapsedTimer clock;
            clock.start();
            while (out.indexOf(text, from) < 0 && p.state() == QProcess::Running && clock.elapsed() < kCampaignMs) {
                p.waitForReadyRead(200);
                out += p.readAll();
            }
            const int at = out.indexOf(text, from);
            from = at < 0 ? from : at;
            return at >= 0;
        };
        QVERIFY2(until("campaign: run 2/3") && until("campaign:   running"), out.constData());
        QTest::qWait(1500);
        QVERIFY2(!processesOf(m_run).isEmpty(), "the complex runs in the work folder");
        const QString partnerPort = QStringLiteral("-s ") + m_env.value(QStringLiteral("DD_RECEIVE_PORT"));
        QVERIFY2(processesOf(QStringLiteral("ddpartner")).filter(partnerPort).size() == 1,
                 qPrintable(processesOf(QStringLiteral("ddpartner")).join(QLatin1Char('\n'))));
        if (how == QLatin1String("INT")) {
            ::kill(-pid_t(p.processId()), SIGINT);
        } else if (how == QLatin1String("TERM")) {
            ::kill(pid_t(p.processId()), SIGTERM);
        } else {
            QFile pid(m_run + QStringLiteral("/station/launcher.pid"));
            QVERIFY(pid.open(QIODevice::ReadOnly));
            ::kill(pid_t(pid.readAll().trimmed().toLongLong()), how == QLatin1String("KILL") ? SIGKILL : SIGTERM);
        }
        QVERIFY(p.waitForFinished(60000));
        out += p.readAll();
        QCOMPARE(p.exitCode(), exitStatus);
        // Nothing left: not the launcher, the station, the agent, nor the DD partner on our port.
        QTRY_VERIFY2_WITH_TIMEOUT(processesOf(m_run).isEmpty(), qPrintable(processesOf(m_run).join(QLatin1Char('\n'))), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(processesOf(QStringLiteral("ddpartner")).filter(partnerPort).isEmpty(), 5000);

        const QFileInfoList folders = QDir(m_run + QStringLiteral("/campaigns")).entryInfoList({QStringLiteral("three-*")}, QDir::Dirs);
        QCOMPARE(folders.size(), 1);
        const QString folder = folders.first().filePath();
        QFile summaryFile(folder + QStringLiteral("/summary.json"));
        QVERIFY(summaryFile.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(summaryFile.readAll()).object();
        const QJsonArray runs = root.value(QStringLiteral("runs")).toArray();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0).toObject().value(QStringLiteral("verdict")).toString(), QStringLiteral("pass"));
        QCOMPARE(runs.at(1).toObject().value(QStringLiteral("verdict")).toString(), QStringLiteral("interrupted"));
        QCOMPARE(runs.at(1).toObject().value(QStringLiteral("interrupted")).toString(), why);
        QVERIFY(!root.value(QStringLiteral("interrupted")).toString().isEmpty());
        if (how != QLatin1String("KILL")) // the results carry the campaign's exit status
            QCOMPARE(root.value(QStringLiteral("exitStatus")).toInt(), exitStatus);
        for (const QString &name : {QStringLiteral("junit.xml"), QStringLiteral("report.html"), QStringLiteral("01-first/journal.log")})
            QVERIFY2(QFileInfo(folder + QLatin1Char('/') + name).size() > 0, qPrintable(name));
        if (how != QLatin1String("KILL")) {
            // The run kept what it recorded until it was stopped.
            QVERIFY(!onlyFile(folder + QStringLiteral("/02-second"), QStringLiteral("dd-*.csv")).isEmpty());
            QVERIFY2(out.contains("scripts/campaign: results in " + folder.toUtf8()), out.constData());
        }
#endif
    }

    // A campaigns folder that takes no file (a read-only disk): the campaign runs nothing, exits 2
    // and says why, never "results in" a folder that holds nothing.
    void resultsThatCannotBeKeptExit2()
    {
#if defined(Q_OS_WIN)
        QSKIP("mounts a read-only tmpfs");
#else
        const QString campaigns = m_run + QStringLiteral("/campaigns");
        QDir(campaigns).removeRecursively();
        QVERIFY(QDir().mkpath(campaigns));
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=1m,ro"), QStringLiteral("tmpfs"), campaigns}) != 0)
            QSKIP("cannot mount a read-only tmpfs here (needs root)");
        const struct Unmount {
            QString path;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path}); }
        } unmount{campaigns};
        const QString file = m_dir.filePath(QStringLiteral("unkept.json"));
        write(file, R"({"name": "unkept", "project": "../Projects/Demo", "runs": [
  {"name": "by-hand", "configuration": "Демо без ДД", "ic": "Polygon_day.xml", "mode": "human", "duration": 2}]}
)");
        QByteArray out;
        QCOMPARE(campaign(file, out), 2);
        QVERIFY2(out.contains("scripts/campaign: the results could not be kept: cannot create the results folder " + campaigns.toUtf8() +
                              "/unkept-"),
                 out.constData());
        QVERIFY2(out.contains(": Read-only file system"), out.constData());
        QVERIFY2(!out.contains("results in"), out.constData());
        QVERIFY(!out.contains("campaign: run 1/1"));
#endif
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
        QByteArray stoppedOut;
        const int stoppedStatus = interruptedAttachedCampaign(stoppedOut);
        QVERIFY2(complex.state() == QProcess::Running, stoppedOut.constData());
        complex.terminate(); // the ordered stop of scripts/run
        QVERIFY(complex.waitForFinished(60000));
        QVERIFY2(status == 0, out.constData());
        QVERIFY(out.contains("campaign:   verdict PASS"));
        QCOMPARE(summary(out).value(QStringLiteral("passed")).toInt(), 1);

        // Ctrl+C on the attached campaign's terminal stops the campaign, not the complex: the run
        // is interrupted, its DD partner gone, the results named.
        QCOMPARE(stoppedStatus, 130);
        const QJsonObject stopped = summary(stoppedOut);
        QVERIFY2(!stopped.isEmpty(), stoppedOut.constData());
        const QJsonObject run = stopped.value(QStringLiteral("runs")).toArray().first().toObject();
        QCOMPARE(run.value(QStringLiteral("verdict")).toString(), QStringLiteral("interrupted"));
        QCOMPARE(run.value(QStringLiteral("interrupted")).toString(), QStringLiteral("the campaign's terminal was stopped (Ctrl+C or SIGTERM)"));
        QCOMPARE(stopped.value(QStringLiteral("exitStatus")).toInt(), 130);
    }
};

QTEST_GUILESS_MAIN(CampaignRunTest)
#include "tst_campaign_run.moc"
