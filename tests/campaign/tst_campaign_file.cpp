// The campaign file: a good file read whole; every kind of bad file refused with one error that
// names the file's line; checks against the station (IC, configuration and mode, parameter,
// replay file) refuse before anything runs.

#include "campaign/ArchiveSeries.h"
#include "campaign/CampaignFile.h"
#include "campaign/JsonLines.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace campaign;

namespace {

const QByteArray kGood = R"({
  "name": "day-and-night",
  "project": "../Projects/Demo",
  "runs": [
    {
      "name": "day",
      "configuration": "Без ДД",
      "ic": "Day.xml",
      "mode": "human",
      "duration": 12.5,
      "record": [{"archive": "plotter", "object": "Корабль", "parameter": "Alt"}],
      "limits": [{"archive": "plotter", "object": "Корабль", "parameter": "v", "max": 40, "from": 2, "id": "REQ-12"}],
      "expect": {"stations": {"value": "IC_Got", "id": "REQ-3"}, "programs": "running"}
    },
    {
      "name": "night",
      "configuration": "С ДД",
      "ic": "Night.xml",
      "mode": "protocol",
      "duration": 30, "retry": 2,
      "dd": {"schedule": "1=run,25=pause", "rate": 100},
      "limits": [{"object": "Главный", "parameter": "Zo", "min": -10, "max": 3000}]
    },
    {
      "name": "again",
      "configuration": "С ДД",
      "ic": "Day.xml",
      "mode": "protocol",
      "duration": 10,
      "dd": {"replay": "recorded/day.csv", "speed": 2}
    }
  ]
}
)";

// Makes one variant of kGood by swapping a piece of text. The assertion catches a search text that
// no longer occurs in kGood, because the variant would otherwise be the unchanged good file.
QByteArray replaced(const QByteArray &from, const QByteArray &to)
{
    QByteArray text = kGood;
    Q_ASSERT(text.contains(from));
    // Every occurrence is replaced, so a search text must be long enough to hit just the intended
    // run. "С ДД" stands in two runs, for instance, and callers include the following "ic" line to
    // pick one of them.
    return text.replace(from, to);
}

/// A DD archive as ORVEX's built-in viewer writes it: one object, 22 parameter lines, data lines
/// at the given model times (ms).
QByteArray ddArchive(const QVector<qint64> &times)
{
    // ORVEX writes its own archives in the local code page (Windows-1251 on the stations).
    const QByteArray object = QStringLiteral("Главный").toLocal8Bit();
    QByteArray text = object + ";\r\n";
    for (const QString &id : ddParameterIds())
        text += id.toLatin1() + ";name;double;description;unit;\r\n";
    text += "Time;";
    // The columns follow the order of ddParameterIds(), the same order in which the values are
    // written below.
    for (const QString &id : ddParameterIds())
        text += object + ", " + id.toLatin1() + ";";
    text += "\r\n";
    for (int i = 0; i < times.size(); ++i) {
        text += QByteArray::number(times.at(i)) + ";";
        for (int j = 0; j < ddParameterIds().size(); ++j)
            text += QByteArray::number(i * 10 + j) + ",500000;";
        text += "\r\n";
    }
    return text;
}

/// Data lines 20 ms apart from 1000 ms.
QByteArray ddArchive(int dataLines)
{
    // Five lines run from 1000 to 1080 ms, which is the 0.08 recorded seconds named in the
    // expected replay errors. With 0 lines just the header remains.
    QVector<qint64> times;
    for (int i = 0; i < dataLines; ++i)
        times.append(1000 + 20 * i);
    return ddArchive(times);
}

// A failed QVERIFY returns from this helper and marks the running test as failed. The file is
// closed on return, so its bytes are on disk before a caller reopens or resizes it.
void write(const QString &path, const QByteArray &bytes)
{
    // QFile does not create folders, so the parents have to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Covers two stages. parseCampaign() needs just the text and stops with a single error;
// checkCampaign() takes the parsed campaign and an Environment and returns a list of errors. A
// slot ending in _data fills the rows, and Qt Test then runs the slot of the same name once per
// row.
class CampaignFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // No file is written here, since parseCampaign() gets its bytes directly. The path still
    // matters: it is the prefix of each error, and its folder is the base for "../Projects/Demo"
    // and "recorded/day.csv".
    QString path() const { return m_dir.filePath(QStringLiteral("campaigns/test.json")); }
    // Describes a station that kGood fits: both IC files exist in the folder, and both
    // configurations are known. A test row then breaks one of these matches at a time.
    Environment environment() const
    {
        Environment e;
        e.icFolder = m_dir.filePath(QStringLiteral("Projects/Demo/IC"));
        // "Главный" is the object in the archives from ddArchive() and in the limit of run
        // "night", so the three have to change together.
        e.configurations = {{QStringLiteral("Без ДД"), QString()}, {QStringLiteral("С ДД"), QStringLiteral("Главный")}};
        e.ddParameters = ddParameterIds();
        e.plotterParameters = plotterParameterIds();
        // The real archive checkers are plugged in, so the replay and reference rows are judged by
        // the files that initTestCase() wrote.
        e.checkDdArchive = &checkDdArchive;
        e.checkReference = &checkReferenceArchive;
        return e;
    }

private slots:
    // Runs once before the other slots, which share these files and do not write to them. If a
    // check here fails, Qt Test runs none of the test functions.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        write(m_dir.filePath(QStringLiteral("Projects/Demo/IC/Day.xml")), "<VistorSettings/>");
        write(m_dir.filePath(QStringLiteral("Projects/Demo/IC/Night.xml")), "<VistorSettings/>");
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/day.csv")), ddArchive(5));
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/empty.csv")), ddArchive(0));
        // The third time steps back from 1020 to 1010 ms while the first and last are in order, so
        // comparing the ends alone would not notice it.
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/backwards.csv")), ddArchive({1000, 1020, 1010, 1030}));
        // The repeated 1020 ms has moving time on both sides, unlike the standstills in
        // paused.csv, which lie at the ends and are accepted.
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/repeats.csv")), ddArchive({1000, 1020, 1020, 1040, 1060}));
        // Time stands still at 0 ms before the recorded run and at 60 ms after it.
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/paused.csv")), ddArchive({0, 0, 0, 20, 40, 60, 60, 60}));
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/long.csv")), ddArchive({0, 22000}));
        // The source folder comes from the build as a string literal and is joined to the path at
        // compile time. The demo recording must therefore be present in the source tree when the
        // test runs.
        QFile demo(QStringLiteral(ORVEX_SOURCE_DIR "/demo/campaigns/replays/day-flight.csv"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/demo.csv")), demo.readAll());
        // Larger than the partner loads in the run's 10 s (sparse: nothing is written).
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/huge.csv")), ddArchive(5));
        QFile huge(m_dir.filePath(QStringLiteral("campaigns/recorded/huge.csv")));
        // The size is taken from the Environment's own loading rate, so the file stands for 12 s
        // of loading even if that rate changes. Run "again" lasts 10 s, which makes it too large.
        QVERIFY(huge.resize(qint64(12 * environment().replayLoadBytesPerSecond)));
        // A small Plotter's archive whose one object is "A". It serves as the wrong kind of file
        // for a replay, and as a reference of the right kind that lacks the object "Корабль".
        QByteArray plotter = "A;\r\nLat;Широта;double;d;град;-90,000000;90,000000\r\nTime;A, Широта;\r\n1;1,0;\r\n";
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/plotter.csv")), plotter);
    }

    void readsAGoodFile()
    {
        Campaign c;
        QString error;
        const QString station = m_dir.filePath(QStringLiteral("station"));
        QVERIFY2(parseCampaign(kGood, path(), station, c, error), qPrintable(error));
        QCOMPARE(c.name, QStringLiteral("day-and-night"));
        // The project is resolved against the campaign file's folder, not against the station
        // folder passed in: "campaigns" and "../Projects/Demo" give "Projects/Demo".
        QCOMPARE(c.project, m_dir.filePath(QStringLiteral("Projects/Demo")));
        QCOMPARE(c.runs.size(), 3);
        const Run &day = c.runs.at(0);
        QCOMPARE(day.mode, RunMode::Human);
        QCOMPARE(day.durationSeconds, 12.5);
        // A run's line is that of its opening brace. Errors that concern the run as a whole are
        // reported there.
        QCOMPARE(day.line, 5);
        QVERIFY(day.expectStationsGot && day.expectProgramsRunning);
        QCOMPARE(day.expectStationsId, QStringLiteral("REQ-3"));
        // An expectation may be an object with "value" and "id" or just a plain text. "programs"
        // uses the short form and so has no id.
        QVERIFY(day.expectProgramsId.isEmpty());
        QCOMPARE(day.limits.at(0).id, QStringLiteral("REQ-12"));
        QCOMPARE(day.retry, 0);
        // The limited parameter is recorded too, after the one asked for.
        QCOMPARE(day.record.size(), 2);
        QCOMPARE(day.record.at(1).key(), QStringLiteral("plotter:Корабль:v"));
        QCOMPARE(day.limits.at(0).fromSeconds, 2.0);
        // A bound left out stays unset instead of becoming 0, which would be a real limit.
        QVERIFY(!day.limits.at(0).minimum.has_value());
        QCOMPARE(*day.limits.at(0).maximum, 40.0);
        const Run &night = c.runs.at(1);
        QCOMPARE(night.dd.kind, DdSource::Kind::Schedule);
        QCOMPARE(night.dd.rate, 100.0);
        QCOMPARE(night.retry, 2);
        QVERIFY(night.limits.at(0).id.isEmpty());
        // This limit names no "archive", and a parameter without one belongs to the DD archive.
        QCOMPARE(night.limits.at(0).parameter.archive, ArchiveKind::Dd);
        const Run &again = c.runs.at(2);
        QCOMPARE(again.dd.kind, DdSource::Kind::Replay);
        QCOMPARE(again.dd.replayPath, m_dir.filePath(QStringLiteral("campaigns/recorded/day.csv")));
        QCOMPARE(again.dd.speed, 2.0);
        // The unchanged file has to pass both stages. This is what lets the tables below blame a
        // refusal on the text that a row replaced.
        QVERIFY2(checkCampaign(c, environment()).isEmpty(), qPrintable(checkCampaign(c, environment()).join('\n')));
    }

    void refusesABadFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("says");
        QTest::newRow("not JSON") << replaced("\"mode\": \"protocol\",\n      \"duration\": 30", "\"mode\": \"protocol\"\n      \"duration\": 30") << 20 << "expected ',' or '}'";
        QTest::newRow("unterminated") << QByteArray("{\n\"name\": \"x\n}") << 2 << "line break";
        QTest::newRow("duplicate key") << replaced("\"duration\": 12.5,", "\"duration\": 12.5,\n      \"duration\": 3,") << 11 << "given twice";
        QTest::newRow("unknown key") << replaced("\"max\": 40", "\"maximum\": 40") << 12 << "unknown key \"maximum\"";
        QTest::newRow("negative duration") << replaced("\"duration\": 12.5", "\"duration\": -5") << 10 << "positive number of seconds";
        QTest::newRow("zero duration") << replaced("\"duration\": 30", "\"duration\": 0") << 20 << "positive number";
        QTest::newRow("min above max") << replaced("\"min\": -10, \"max\": 3000", "\"min\": 50, \"max\": 3") << 22 << "above \"max\"";
        // "from" alone does not count as a bound, since there would be nothing to compare the
        // parameter with.
        QTest::newRow("limit without bounds") << replaced("\"min\": -10, \"max\": 3000", "\"from\": 1") << 22 << "needs \"min\", \"max\"";
        QTest::newRow("from beyond the run") << replaced("\"from\": 2", "\"from\": 20") << 12 << "within the run";
        QTest::newRow("bad mode") << replaced("\"mode\": \"human\"", "\"mode\": \"auto\"") << 9 << "\"human\" or \"protocol\"";
        QTest::newRow("protocol without dd") << replaced("\"dd\": {\"replay\": \"recorded/day.csv\", \"speed\": 2}", "\"record\": []") << 24 << "needs \"dd\"";
        QTest::newRow("schedule and replay") << replaced("\"schedule\": \"1=run,25=pause\",", "\"schedule\": \"1=run\", \"replay\": \"x.csv\",") << 21 << "exactly one";
        QTest::newRow("bad schedule") << replaced("1=run,25=pause", "1=go") << 21 << "\"2=run,30=pause\"";
        QTest::newRow("dd in human's mode") << replaced("\"mode\": \"human\",", "\"mode\": \"human\", \"dd\": {\"schedule\": \"1=run\"},") << 9 << "protocol's-mode run";
        QTest::newRow("ic with a folder") << replaced("\"ic\": \"Day.xml\",\n      \"mode\": \"human\"", "\"ic\": \"../Day.xml\",\n      \"mode\": \"human\"") << 8 << "without folders";
        QTest::newRow("same run name") << replaced("\"name\": \"again\"", "\"name\": \"day\"") << 25 << "used twice";
        QTest::newRow("no runs") << QByteArray("{\"name\": \"x\", \"runs\": []}") << 1 << "non-empty list";
        QTest::newRow("leading zero") << replaced("\"duration\": 12.5", "\"duration\": 012.5") << 10 << "bad number '012.5'";
        QTest::newRow("bad expectation") << replaced("\"programs\": \"running\"", "\"programs\": \"stopped\"") << 13 << "only expect \"running\"";
        QTest::newRow("expectation's unknown key") << replaced("\"id\": \"REQ-3\"", "\"req\": \"REQ-3\"") << 13 << "unknown key \"req\"";
        QTest::newRow("empty id") << replaced("\"id\": \"REQ-12\"", "\"id\": \"\"") << 12 << "\"id\" must be a non-empty text";
        QTest::newRow("schedule past the run") << replaced("1=run,25=pause", "1=run,31=pause") << 21 << "\"31=pause\" is no time within the run's 30 s";
        QTest::newRow("schedule not finite") << replaced("1=run,25=pause", "1=run,inf=pause") << 21 << "\"inf=pause\" is no time within";
        // QString's number conversion accepts "inf" and "nan" as numbers. Comparisons with NaN are
        // false, so a plain test for a time beyond the duration would let it through.
        QTest::newRow("schedule not a number") << replaced("1=run,25=pause", "1=run,nan=pause") << 21 << "\"nan=pause\" is no time within";
        QTest::newRow("schedule out of order") << replaced("1=run,25=pause", "25=pause,1=run") << 21 << "\"1=run\" is not later";
        QTest::newRow("retry not whole") << replaced("\"retry\": 2", "\"retry\": 1.5") << 20 << "whole number from 0 to 10";
        QTest::newRow("retry negative") << replaced("\"retry\": 2", "\"retry\": -1") << 20 << "whole number from 0 to 10";
        QTest::newRow("reference with max") << replaced("\"max\": 40, \"from\": 2", "\"max\": 40, \"reference\": \"r.csv\", \"tolerance\": 1") << 12 << "takes \"tolerance\", not";
        QTest::newRow("reference without tolerance") << replaced("\"max\": 40, \"from\": 2", "\"reference\": \"r.csv\"") << 12 << "needs a \"tolerance\" above 0";
        QTest::newRow("reference, tolerance 0") << replaced("\"max\": 40, \"from\": 2", "\"reference\": \"r.csv\", \"tolerance\": 0") << 12 << "needs a \"tolerance\" above 0";
        QTest::newRow("tolerance alone") << replaced("\"max\": 40, \"from\": 2", "\"max\": 40, \"tolerance\": 1") << 12 << "is for a limit against a \"reference\"";
        // The same IC twice would expand into two runs with the same name.
        QTest::newRow("IC listed twice") << replaced("\"ic\": \"Night.xml\"", "\"ic\": [\"Night.xml\", \"Night.xml\"]") << 18 << "lists \"Night.xml\" twice";
        QTest::newRow("empty IC list") << replaced("\"ic\": \"Night.xml\"", "\"ic\": []") << 18 << "non-empty list of texts";
        QTest::newRow("speed listed twice") << replaced("\"speed\": 2", "\"speed\": [2, 2]") << 30 << "lists 2 twice";
        // The list turns "night" into "night-Night" and "night-Day", and the second collides with
        // the name written out for the third run. Uniqueness therefore has to hold for the
        // expanded names, not just for those in the file.
        QTest::newRow("a matrix name taken") << replaced("\"name\": \"again\"", "\"name\": \"night-Day\"").replace("\"ic\": \"Night.xml\"", "\"ic\": [\"Night.xml\", \"Day.xml\"]") << 25 << "\"night-Day\" is used twice";
    }

    void refusesABadFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, says);
        Campaign c;
        QString error;
        QVERIFY(!parseCampaign(text, path(), QString(), c, error));
        const QString where = QStringLiteral("%1:%2: ").arg(path()).arg(line);
        QVERIFY2(error.startsWith(where), qPrintable(error + QStringLiteral(" (expected line %1)").arg(line)));
        QVERIFY2(error.contains(says), qPrintable(error));
    }

    // These rows are well-formed campaigns that parseCampaign() accepts; just the comparison with
    // the station refuses them. An IC or configuration is reported at the run's opening brace, a
    // parameter or a replay at the line of its own entry.
    void checksAgainstTheStation_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown IC") << replaced("\"ic\": \"Night.xml\"", "\"ic\": \"Dusk.xml\"") << 15 << "unknown IC \"Dusk.xml\"";
        QTest::newRow("unknown configuration") << replaced("\"configuration\": \"Без ДД\"", "\"configuration\": \"Нет\"") << 5 << "unknown configuration \"Нет\"";
        // The "ic" line in the search text ties the change to run "night", since "again" uses the
        // same configuration.
        QTest::newRow("protocol without DD connection") << replaced("\"configuration\": \"С ДД\",\n      \"ic\": \"Night.xml\"", "\"configuration\": \"Без ДД\",\n      \"ic\": \"Night.xml\"") << 15 << "needs a DD connection";
        QTest::newRow("human's mode with DD") << replaced("\"configuration\": \"Без ДД\"", "\"configuration\": \"С ДД\"") << 5 << "without DD connections";
        QTest::newRow("unknown parameter") << replaced("\"parameter\": \"Zo\"", "\"parameter\": \"Speed\"") << 22 << "unknown parameter \"Speed\"";
        QTest::newRow("unknown DD object") << replaced("\"object\": \"Главный\"", "\"object\": \"Другой\"") << 22 << "unknown object \"Другой\"";
        QTest::newRow("DD in a human's run") << replaced("{\"archive\": \"plotter\", \"object\": \"Корабль\", \"parameter\": \"Alt\"}", "{\"object\": \"Главный\", \"parameter\": \"Xo\"}") << 11 << "no DD archive";
        QTest::newRow("replay of no file") << replaced("recorded/day.csv", "recorded/none.csv") << 30 << "not a DD archive: cannot be read";
        QTest::newRow("replay of Plotter's archive") << replaced("recorded/day.csv", "recorded/plotter.csv") << 30 << "not a DD archive";
        QTest::newRow("replay without data") << replaced("recorded/day.csv", "recorded/empty.csv") << 30 << "no data lines";
        QTest::newRow("replay going back") << replaced("recorded/day.csv", "recorded/backwards.csv") << 30
                                           << "line 27 (model time 1010 ms after 1020 ms): its lines are out of order";
        QTest::newRow("replay repeating in run") << replaced("recorded/day.csv", "recorded/repeats.csv") << 30
                                                 << "line 27 (model time 1020 ms after 1020 ms): the model time repeats inside the recorded run";
        QTest::newRow("replay too large to load") << replaced("recorded/day.csv", "recorded/huge.csv") << 30 << "takes about 12.0 s to load, longer than the run's 10 s";
        // The expected figure agrees with counting the last step of 0.02 s once more: (0.08 +
        // 0.02) / 1e-300 is 1e299, while 0.08 alone would give 8e298. The tiny speed is still a
        // positive number, so it passes the parser and has to be caught by the length.
        QTest::newRow("replay at a speed that never ends") << replaced("\"speed\": 2", "\"speed\": 1e-300") << 30
                                                           << "the replay takes 1e+299 s at speed 1e-300 (0.08 recorded seconds after 0 paused lines), longer than the run's 10 s";
        // Here too the last step counts twice in the expected figure: (22 + 22) / 2 gives 22 s,
        // against 11 s for the recorded span alone.
        QTest::newRow("replay longer than the run") << replaced("recorded/day.csv", "recorded/long.csv") << 30
                                                    << "the replay takes 22 s at speed 2 (22 recorded seconds after 0 paused lines), longer than the run's 10 s";
        // The demo's recording: 50 paused lines at 50 a second before its 13 s, in a run of 14 s.
        QTest::newRow("replay with its pause longer than the run") << replaced("recorded/day.csv", "recorded/demo.csv").replace("\"speed\": 2", "\"speed\": 1").replace("\"duration\": 10", "\"duration\": 14") << 30
                                                                   << "the replay takes 14.03 s at speed 1 (12.999 recorded seconds after 50 paused lines)";
        QTest::newRow("reference of no file") << replaced("\"max\": 40, \"from\": 2", "\"reference\": \"recorded/none.csv\", \"tolerance\": 1") << 12 << "cannot be followed: cannot be read";
        QTest::newRow("reference of another kind") << replaced("\"max\": 40, \"from\": 2", "\"reference\": \"recorded/day.csv\", \"tolerance\": 1") << 12 << "cannot be followed: it is a DD archive, the parameter is Plotter's";
        QTest::newRow("reference without the object") << replaced("\"max\": 40, \"from\": 2", "\"reference\": \"recorded/plotter.csv\", \"tolerance\": 1") << 12 << "cannot be followed: it holds no object \"Корабль\"";
        // Names the results folders cannot carry.
        QTest::newRow("campaign name with ':'") << replaced("\"day-and-night\"", "\"day:night\"") << 2 << "the campaign's name \"day:night\": a Windows share refuses it as a folder name: it has ':'";
        // The last entry is a backslash and a quote, the JSON escape for a quote. A bare quote
        // would end the name early and the file would fail to parse instead of reaching this
        // check.
        for (const char *c : {"*", "?", "<", ">", "|", "\\\""}) {
            const QByteArray name = "d" + QByteArray(c) + "y";
            QTest::newRow(("run name with " + name).constData()) << replaced("\"name\": \"day\"", "\"name\": \"" + name + "\"") << 5 << "a Windows share refuses it as a folder name: it has '";
        }
        QTest::newRow("run name ending in a dot") << replaced("\"name\": \"day\"", "\"name\": \"day.\"") << 5 << "it ends in a dot or a space";
        QTest::newRow("run name ending in a space") << replaced("\"name\": \"day\"", "\"name\": \"day \"") << 5 << "it ends in a dot or a space";
        QTest::newRow("run named as a device") << replaced("\"name\": \"day\"", "\"name\": \"NUL\"") << 5 << "it is a device's name";
        // Windows reserves device names in either letter case and also with an extension, so
        // "con.1" is refused like "CON".
        QTest::newRow("campaign named as a device") << replaced("\"day-and-night\"", "\"con.1\"") << 2 << "it is a device's name";
        // Where the file system ignores letter case, both runs would get the same results folder.
        QTest::newRow("run names differing in case") << replaced("\"name\": \"again\"", "\"name\": \"Night\"") << 24 << "run \"Night\": differs from run \"night\" only in letter case";
        // The run's folder name is 3 bytes longer than the run's name: 253 gives 256, one above
        // the limit, and 252 just fits.
        QTest::newRow("run name of 253 bytes") << replaced("\"name\": \"day\"", "\"name\": \"" + QByteArray(253, 'd') + "\"") << 5 << "its results folder's name would be 256 bytes, the file system takes at most 255 (the name may have 252)";
        // 130 letters of two bytes each: within 255 characters, not within 255 bytes.
        QTest::newRow("campaign name of 260 bytes") << replaced("\"day-and-night\"", "\"" + QString(130, QChar(0x0434)).toUtf8() + "\"") << 2 << "would be 280 bytes, the file system takes at most 255 (the name may have 235)";
    }

    void checksAgainstTheStation()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, says);
        Campaign c;
        QString error;
        QVERIFY2(parseCampaign(text, path(), QString(), c, error), qPrintable(error));
        const QStringList errors = checkCampaign(c, environment());
        // Exactly one error is expected, so a single mistake must neither be reported twice nor
        // set off follow-up errors in other checks.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("%1:%2: ").arg(c.filePath).arg(line)), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(says), qPrintable(errors.first()));
    }

    void readsOneParameterOfAnArchive()
    {
        const QString path = m_dir.filePath(QStringLiteral("campaigns/recorded/day.csv"));
        // Both files end in ".csv", so the kind has to come from what is in them.
        QCOMPARE(archiveKindOf(path), ArchiveKind::Dd);
        QCOMPARE(archiveKindOf(m_dir.filePath(QStringLiteral("campaigns/recorded/plotter.csv"))), ArchiveKind::Plotter);
        ParameterRef p;
        p.object = QStringLiteral("Главный");
        p.parameter = QStringLiteral("Zo");
        const Series s = readSeries(path, p);
        // "Zo" is the parameter with index 2, so data line i holds 10 * i + 2.5.
        QCOMPARE(s.values, (QVector<double>{2.5, 12.5, 22.5, 32.5, 42.5}));
        // Times count from the first data line, which is at 1000 ms here; startSeconds keeps that
        // offset as 1.0.
        QCOMPARE(s.seconds, (QVector<double>{0, 0.02, 0.04, 0.06, 0.08}));
        QCOMPARE(s.unit, QStringLiteral("unit"));
        QCOMPARE(s.startSeconds, 1.0);
        p.object = QStringLiteral("Другой");
        // An object that the archive does not hold gives an empty series.
        QVERIFY(readSeries(path, p).values.isEmpty());
    }

    // A replay may stand still before its run and after it; a run name of 252 bytes still fits.
    void acceptsWhatTheRunCanHonour()
    {
        QByteArray text = replaced("recorded/day.csv", "recorded/paused.csv");
        // 252 bytes and the 3 that the folder name adds make exactly 255. Together with the
        // refused name of 253 bytes this pins the limit from both sides.
        text.replace("\"name\": \"day\"", "\"name\": \"" + QByteArray(252, 'd') + "\"");
        Campaign c;
        QString error;
        QVERIFY2(parseCampaign(text, path(), QString(), c, error), qPrintable(error));
        const QStringList errors = checkCampaign(c, environment());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // Listed ICs, configurations and replay speeds: one run per combination, in the file's order,
    // named after what each list gave it; the rest of the run is the same in each.
    void expandsAMatrix()
    {
        // "Day.xml" is also the IC of run "day"; the "mode" line in the search text restricts the
        // change to "again".
        QByteArray text = replaced("\"ic\": \"Day.xml\",\n      \"mode\": \"protocol\"", "\"ic\": [\"Day.xml\", \"Night.xml\"],\n      \"mode\": \"protocol\"");
        text.replace("\"speed\": 2", "\"speed\": [0.5, 2]");
        // A list with one entry still adds its part to the name, so "night" becomes "night-С ДД"
        // although it stays a single run.
        text.replace("\"configuration\": \"С ДД\",\n      \"ic\": \"Night.xml\"", "\"configuration\": [\"С ДД\"],\n      \"ic\": \"Night.xml\"");
        Campaign c;
        QString error;
        QVERIFY2(parseCampaign(text, path(), QString(), c, error), qPrintable(error));
        QStringList names;
        for (const Run &r : c.runs)
            names << r.name + QLatin1Char('|') + r.configuration + QLatin1Char('|') + r.ic + QLatin1Char('|') + QString::number(r.dd.speed);
        // Two ICs and two speeds turn "again" into four runs, with the speed changing fastest. The
        // IC's part of the name drops ".xml" and the speed's part starts with "x". A run that
        // gives no speed has speed 1.
        QCOMPARE(names, (QStringList{"day|Без ДД|Day.xml|1", "night-С ДД|С ДД|Night.xml|1", "again-Day-x0.5|С ДД|Day.xml|0.5",
                                     "again-Day-x2|С ДД|Day.xml|2", "again-Night-x0.5|С ДД|Night.xml|0.5",
                                     "again-Night-x2|С ДД|Night.xml|2"}));
        // Expanded runs share the line of the entry they came from, so an error in one of them
        // still leads to the right place in the file.
        QCOMPARE(c.runs.at(5).line, 24);
        QCOMPARE(c.runs.at(5).dd.replayPath, c.runs.at(2).dd.replayPath);
        // Each combination is checked: the replay of 0.08 s at 0.5 still fits the run's 10 s.
        QVERIFY2(checkCampaign(c, environment()).isEmpty(), qPrintable(checkCampaign(c, environment()).join('\n')));
    }

    void jsonLinesAreExact()
    {
        JsonWithLines json;
        QString error;
        QVERIFY(parseJsonWithLines("\xEF\xBB\xBF{\"a\": [1,\n 2,\n {\"b\": \"\\u0416\\ud83d\\ude00\"}]}", json, error));
        QCOMPARE(json.lineOf(QStringLiteral("/a/1")), 2);
        QCOMPARE(json.lineOf(QStringLiteral("/a/2/b")), 3);
        // A path that does not exist gets the line of its nearest existing parent, which is how an
        // error about a missing key still finds a line.
        QCOMPARE(json.lineOf(QStringLiteral("/a/2/missing")), 3);
        QCOMPARE(json.root.toObject().value("a").toArray().at(2).toObject().value("b").toString(), QString::fromUtf8("Ж😀"));
        // One hundred open brackets are refused for their depth, before the parser complains that
        // the text ends too soon.
        QByteArray deep(100, '[');
        QVERIFY(!parseJsonWithLines(deep, json, error));
        QVERIFY2(error.contains(QStringLiteral("nesting")), qPrintable(error));
        // Half of a surrogate pair is no character, so a lone first half is refused here and a
        // lone second half below.
        QVERIFY(!parseJsonWithLines("{\"a\": \"\\ud800\"}", json, error));
        QVERIFY(!parseJsonWithLines("{\"a\": \"\\udc00\"}", json, error));
        // An escape needs four hexadecimal digits. Common number conversions skip a leading sign
        // or space and would read "+41a" or " 41a" as a value.
        QVERIFY(!parseJsonWithLines("{\"a\": \"\\u+41a\"}", json, error));
        QVERIFY(!parseJsonWithLines("{\"a\": \"\\u 41a\"}", json, error));
    }

    // JSON's number grammar and no looser one; a refusal names the number's line.
    void jsonNumbers_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("says");
        const auto accepts = [](const char *text, double value) {
            QTest::newRow(text) << QByteArray(text) << true << value << QString();
        };
        const auto refuses = [](const char *text, const char *says) {
            QTest::newRow(text) << QByteArray(text) << false << 0.0 << QString::fromLatin1(says);
        };
        accepts("0", 0);
        accepts("-0", 0); // Qt's values keep no sign of zero
        accepts("7", 7);
        accepts("0.5", 0.5);
        accepts("-12.25", -12.25);
        accepts("1e5", 1e5);
        accepts("1E-5", 1e-5);
        accepts("2.5e+3", 2500);
        accepts("10", 10);
        refuses("01", "bad number '01'");
        refuses("00", "bad number '00'");
        refuses("-01", "bad number '-01'");
        refuses("+1", "bad number '+1'");
        refuses(".5", "bad number '.5'");
        refuses("5.", "bad number '5.'");
        refuses("-.5", "bad number '-.5'");
        refuses("0x1F", "bad number '0x1F'");
        refuses("1.5f", "bad number '1.5f'");
        refuses("1.2.3", "bad number '1.2.3'");
        refuses("1e", "bad number '1e'");
        refuses("1e+", "bad number '1e+'");
        refuses("1E-", "bad number '1E-'");
        refuses("-", "bad number '-'");
        refuses("--1", "bad number '--1'");
        refuses("-Infinity", "bad number '-Infinity'");
        // "N" and "I" cannot start a JSON value, so the error names the character. "-Infinity"
        // starts with a minus, is read as a number and is refused as one.
        refuses("NaN", "unexpected character 'N'");
        refuses("Infinity", "unexpected character 'I'");
        // The grammar allows this number, but it is too large for a double. Refusing it keeps an
        // infinite value out of the campaign.
        refuses("1e999", "number '1e999' is out of range");
    }

    void jsonNumbers()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        QFETCH(QString, says);
        JsonWithLines json;
        QString error;
        const bool read = parseJsonWithLines("{\n\"a\":\n  " + number + "\n}", json, error);
        QCOMPARE(read, accepted);
        if (accepted) {
            const QJsonValue v = json.root.toObject().value(QStringLiteral("a"));
            QVERIFY(v.isDouble());
            QCOMPARE(v.toDouble(), value);
            return;
        }
        // The whole message is compared, so both the line and the complete number text in quotes
        // have to be right.
        QCOMPARE(error, QStringLiteral("line 3: ") + says);
    }
};

// Starts a QCoreApplication without a GUI, so the test also runs on a machine that has no display.
QTEST_GUILESS_MAIN(CampaignFileTest)
#include "tst_campaign_file.moc"
