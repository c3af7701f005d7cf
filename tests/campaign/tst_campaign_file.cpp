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
      "limits": [{"archive": "plotter", "object": "Корабль", "parameter": "v", "max": 40, "from": 2}],
      "expect": {"stations": "IC_Got", "programs": "running"}
    },
    {
      "name": "night",
      "configuration": "С ДД",
      "ic": "Night.xml",
      "mode": "protocol",
      "duration": 30,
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

QByteArray replaced(const QByteArray &from, const QByteArray &to)
{
    QByteArray text = kGood;
    Q_ASSERT(text.contains(from));
    return text.replace(from, to);
}

/// A DD archive as ORVEX's built-in viewer writes it: one object, 22 parameter lines, data lines.
QByteArray ddArchive(int dataLines)
{
    // ORVEX writes its own archives in the local code page (Windows-1251 on the stations).
    const QByteArray object = QStringLiteral("Главный").toLocal8Bit();
    QByteArray text = object + ";\r\n";
    for (const QString &id : ddParameterIds())
        text += id.toLatin1() + ";name;double;description;unit;\r\n";
    text += "Time;";
    for (const QString &id : ddParameterIds())
        text += object + ", " + id.toLatin1() + ";";
    text += "\r\n";
    for (int i = 0; i < dataLines; ++i) {
        text += QByteArray::number(1000 + 20 * i) + ";";
        for (int j = 0; j < ddParameterIds().size(); ++j)
            text += QByteArray::number(i * 10 + j) + ",500000;";
        text += "\r\n";
    }
    return text;
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class CampaignFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("campaigns/test.json")); }
    Environment environment() const
    {
        Environment e;
        e.icFolder = m_dir.filePath(QStringLiteral("Projects/Demo/IC"));
        e.configurations = {{QStringLiteral("Без ДД"), QString()}, {QStringLiteral("С ДД"), QStringLiteral("Главный")}};
        e.ddParameters = ddParameterIds();
        e.plotterParameters = plotterParameterIds();
        e.checkDdArchive = &checkDdArchive;
        return e;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        write(m_dir.filePath(QStringLiteral("Projects/Demo/IC/Day.xml")), "<VistorSettings/>");
        write(m_dir.filePath(QStringLiteral("Projects/Demo/IC/Night.xml")), "<VistorSettings/>");
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/day.csv")), ddArchive(5));
        write(m_dir.filePath(QStringLiteral("campaigns/recorded/empty.csv")), ddArchive(0));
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
        QCOMPARE(c.project, m_dir.filePath(QStringLiteral("Projects/Demo")));
        QCOMPARE(c.runs.size(), 3);
        const Run &day = c.runs.at(0);
        QCOMPARE(day.mode, RunMode::Human);
        QCOMPARE(day.durationSeconds, 12.5);
        QCOMPARE(day.line, 5);
        QVERIFY(day.expectStationsGot && day.expectProgramsRunning);
        // The limited parameter is recorded too, after the one asked for.
        QCOMPARE(day.record.size(), 2);
        QCOMPARE(day.record.at(1).key(), QStringLiteral("plotter:Корабль:v"));
        QCOMPARE(day.limits.at(0).fromSeconds, 2.0);
        QVERIFY(!day.limits.at(0).minimum.has_value());
        QCOMPARE(*day.limits.at(0).maximum, 40.0);
        const Run &night = c.runs.at(1);
        QCOMPARE(night.dd.kind, DdSource::Kind::Schedule);
        QCOMPARE(night.dd.rate, 100.0);
        QCOMPARE(night.limits.at(0).parameter.archive, ArchiveKind::Dd);
        const Run &again = c.runs.at(2);
        QCOMPARE(again.dd.kind, DdSource::Kind::Replay);
        QCOMPARE(again.dd.replayPath, m_dir.filePath(QStringLiteral("campaigns/recorded/day.csv")));
        QCOMPARE(again.dd.speed, 2.0);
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

    void checksAgainstTheStation_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown IC") << replaced("\"ic\": \"Night.xml\"", "\"ic\": \"Dusk.xml\"") << 15 << "unknown IC \"Dusk.xml\"";
        QTest::newRow("unknown configuration") << replaced("\"configuration\": \"Без ДД\"", "\"configuration\": \"Нет\"") << 5 << "unknown configuration \"Нет\"";
        QTest::newRow("protocol without DD connection") << replaced("\"configuration\": \"С ДД\",\n      \"ic\": \"Night.xml\"", "\"configuration\": \"Без ДД\",\n      \"ic\": \"Night.xml\"") << 15 << "needs a DD connection";
        QTest::newRow("human's mode with DD") << replaced("\"configuration\": \"Без ДД\"", "\"configuration\": \"С ДД\"") << 5 << "without DD connections";
        QTest::newRow("unknown parameter") << replaced("\"parameter\": \"Zo\"", "\"parameter\": \"Speed\"") << 22 << "unknown parameter \"Speed\"";
        QTest::newRow("unknown DD object") << replaced("\"object\": \"Главный\"", "\"object\": \"Другой\"") << 22 << "unknown object \"Другой\"";
        QTest::newRow("DD in a human's run") << replaced("{\"archive\": \"plotter\", \"object\": \"Корабль\", \"parameter\": \"Alt\"}", "{\"object\": \"Главный\", \"parameter\": \"Xo\"}") << 11 << "no DD archive";
        QTest::newRow("replay of no file") << replaced("recorded/day.csv", "recorded/none.csv") << 24 << "is not a DD archive: cannot be read";
        QTest::newRow("replay of Plotter's archive") << replaced("recorded/day.csv", "recorded/plotter.csv") << 24 << "is not a DD archive";
        QTest::newRow("replay without data") << replaced("recorded/day.csv", "recorded/empty.csv") << 24 << "no data lines";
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
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("%1:%2: ").arg(c.filePath).arg(line)), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(says), qPrintable(errors.first()));
    }

    void readsOneParameterOfAnArchive()
    {
        const QString path = m_dir.filePath(QStringLiteral("campaigns/recorded/day.csv"));
        QCOMPARE(archiveKindOf(path), ArchiveKind::Dd);
        QCOMPARE(archiveKindOf(m_dir.filePath(QStringLiteral("campaigns/recorded/plotter.csv"))), ArchiveKind::Plotter);
        ParameterRef p;
        p.object = QStringLiteral("Главный");
        p.parameter = QStringLiteral("Zo");
        const Series s = readSeries(path, p);
        QCOMPARE(s.values, (QVector<double>{2.5, 12.5, 22.5, 32.5, 42.5}));
        QCOMPARE(s.seconds, (QVector<double>{0, 0.02, 0.04, 0.06, 0.08}));
        p.object = QStringLiteral("Другой");
        QVERIFY(readSeries(path, p).values.isEmpty());
    }

    void jsonLinesAreExact()
    {
        JsonWithLines json;
        QString error;
        QVERIFY(parseJsonWithLines("\xEF\xBB\xBF{\"a\": [1,\n 2,\n {\"b\": \"\\u0416\\ud83d\\ude00\"}]}", json, error));
        QCOMPARE(json.lineOf(QStringLiteral("/a/1")), 2);
        QCOMPARE(json.lineOf(QStringLiteral("/a/2/b")), 3);
        QCOMPARE(json.lineOf(QStringLiteral("/a/2/missing")), 3);
        QCOMPARE(json.root.toObject().value("a").toArray().at(2).toObject().value("b").toString(), QString::fromUtf8("Ж😀"));
        QByteArray deep(100, '[');
        QVERIFY(!parseJsonWithLines(deep, json, error));
        QVERIFY2(error.contains(QStringLiteral("nesting")), qPrintable(error));
        QVERIFY(!parseJsonWithLines("{\"a\": \"\\ud800\"}", json, error));
        QVERIFY(!parseJsonWithLines("{\"a\": \"\\udc00\"}", json, error));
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
        refuses("NaN", "unexpected character 'N'");
        refuses("Infinity", "unexpected character 'I'");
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
        QCOMPARE(error, QStringLiteral("line 3: ") + says);
    }
};

QTEST_GUILESS_MAIN(CampaignFileTest)
#include "tst_campaign_file.moc"
