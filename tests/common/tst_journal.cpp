// Journal lines reach the log object in the local 8-bit code page with the prefix in front; the
// test runs with a Russian locale, where Windows' code page is Windows-1251.

#include "common/Journal.h"
#include "contracts/HostInterface.h"
#include "tests/support/SmallDisk.h"

#include <QFile>
#include <QTextCodec>
#include <QtTest>


#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
class BytesLog : public host::ILogObject {
public:
    void LogInfo(const char *line) override { lines.append(QByteArray("I ") + line); }
    void LogError(const char *line) override { lines.append(QByteArray("E ") + line); }
    QList<QByteArray> lines;
};
} // namespace

class TstJournal : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { journal::attach(nullptr, ""); }

    void droppedBeforeAttach()
    {
        journal::attach(nullptr, "");
        journal::info(QStringLiteral("Начало синхронизации")); // nothing to write to, no failure
        BytesLog log;
        journal::attach(&log, "[ORVEX] ");
        QVERIFY(log.lines.isEmpty());
    }

    void cyrillicInTheLocalCodePage()
    {
        BytesLog log;
        journal::attach(&log, "[ORVEX] ");
        journal::info(QStringLiteral("Начало синхронизации"));
        journal::error(QStringLiteral("Ошибка: ё"));
#ifdef Q_OS_WIN
        // The Russian locale's ANSI code page; the bytes are Windows-1251's, one per letter.
        QCOMPARE(GetACP(), UINT(1251));
        const QByteArray start("\xcd\xe0\xf7\xe0\xeb\xee \xf1\xe8\xed\xf5\xf0\xee\xed\xe8\xe7\xe0\xf6\xe8\xe8");
        const QByteArray error("\xce\xf8\xe8\xe1\xea\xe0: \xb8");
#else
        // A UTF-8 locale: the local 8-bit text is UTF-8.
        QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
        const QByteArray start = QStringLiteral("Начало синхронизации").toUtf8();
        const QByteArray error = QStringLiteral("Ошибка: ё").toUtf8();
#endif
        QCOMPARE(log.lines.size(), 2);
        QCOMPARE(log.lines.at(0), QByteArray("I [ORVEX] ") + start);
        QCOMPARE(log.lines.at(1), QByteArray("E [ORVEX] ") + error);
    }

    void fileOnAFullDiskKeepsWholeLinesAndSaysHowManyWereLost()
    {
        testsupport::SmallDisk disk(QStringLiteral("64k"));
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        QObject window; // plays a plug-in's window watching the journal
        QList<journal::Trouble> shown;
        journal::watchTrouble(&window, [&shown](const journal::Trouble &t) { shown.append(t); });

        const QString path = disk.filePath(QStringLiteral("launcher.log"));
        // Room for 2000 bytes of lines in memory, a retry on every line.
        journal::LineFile file([](bool error, const QString &text) { return (error ? "E " : "I ") + text.toUtf8(); },
                               2000, std::chrono::milliseconds(0));
        QString why;
        QVERIFY2(file.open(path, &why), qPrintable(why));
        QVERIFY(file.append("first").file.isEmpty());
        // Full but for the rest of the log's own last page: lines go in up to it, the one across
        // it is cut off again, every later one waits in memory.
        disk.fill();
        const auto line = [](int i) { return QByteArray("line ") + QByteArray::number(i).rightJustified(4, '0') + QByteArray(40, '.'); };
        int failedAt = -1;
        for (int i = 0; i < 200; ++i) {
            const journal::Trouble t = file.append(line(i));
            if (t.failing) {
                QCOMPARE(failedAt, -1); // said once
                failedAt = i;
                QCOMPARE(t.reason, testsupport::diskFullText());
            }
        }
        QVERIFY2(failedAt > 0, "the disk filled up");
        QVERIFY(file.failing());
        QCOMPARE(qint64(file.held()), 2000 / (line(0).size() + 1));
        QCOMPARE(file.lost() + qint64(file.held()), qint64(200 - failedAt));
        const qint64 lost = file.lost();
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QByteArray expected = "first\n";
        for (int i = 0; i < failedAt; ++i)
            expected += line(i) + '\n';
        QCOMPARE(log.readAll(), expected);
        log.close();
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY(shown.at(0).failing);
        QCOMPARE(shown.at(0).file, path);
        QVERIFY(journal::troubleText(shown.at(0)).contains(shown.at(0).reason));

        // Space again: the notice, the lines kept, then the new one.
        disk.free();
        const journal::Trouble back = file.append("after");
        QVERIFY(!back.failing && !back.file.isEmpty());
        QCOMPARE(back.lost, lost);
        QVERIFY(!file.failing());
        expected += "E journal: " + QByteArray::number(lost) + " lines lost while the file could not be written (" +
                    testsupport::diskFullText().toUtf8() + "); the " +
                    QByteArray::number(200 - failedAt - lost) + " lines kept in memory follow\n";
        for (int i = failedAt + int(lost); i < 200; ++i)
            expected += line(i) + '\n';
        expected += "after\n";
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), expected);
        QTRY_COMPARE(shown.size(), 2);
        QVERIFY(!shown.at(1).failing);
        QCOMPARE(shown.at(1).lost, lost);
        QVERIFY(journal::troubleText(shown.at(1)).contains(QString::number(lost)));
    }

    void linesStillHeldAreWrittenWhenTheFileCloses()
    {
        testsupport::SmallDisk disk(QStringLiteral("64k"));
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString path = disk.filePath(QStringLiteral("launcher.log"));
        const QByteArray big(8192, 'x'); // more than the log's last page holds
        {
            journal::LineFile file([](bool, const QString &text) { return text.toUtf8(); });
            QVERIFY(file.open(path, nullptr));
            file.append("first");
            disk.fill();
            file.append(big);
            file.append("last");
            QVERIFY(file.failing());
            QCOMPARE(int(file.held()), 2);
            disk.free();
        }
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), "first\njournal: 0 lines lost while the file could not be written (" +
                                    testsupport::diskFullText().toUtf8() + "); the 2 lines kept in memory follow\n" +
                                    big + "\nlast\n");
    }

    void aWindowOpenedLaterIsToldOfAStandingTrouble()
    {
        journal::Trouble t;
        t.failing = true;
        t.file = QStringLiteral("/run/station/launcher.log");
        t.reason = QStringLiteral("No space left on device");
        QVERIFY(journal::announceTrouble(t));
        QCoreApplication::processEvents();
        QObject window;
        QList<journal::Trouble> shown;
        journal::watchTrouble(&window, [&shown](const journal::Trouble &trouble) { shown.append(trouble); });
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).reason, t.reason);
        t.failing = false;
        QVERIFY(journal::announceTrouble(t));
        QTRY_COMPARE(shown.size(), 2);
        QVERIFY(!shown.at(1).failing);
    }
};

QTEST_GUILESS_MAIN(TstJournal)
#include "tst_journal.moc"
