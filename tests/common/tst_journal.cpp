// Journal lines reach the log object in the local 8-bit code page with the prefix in front; the
// test runs with a Russian locale, where Windows' code page is Windows-1251.

#include "common/Journal.h"
#include "contracts/HostInterface.h"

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
};

QTEST_GUILESS_MAIN(TstJournal)
#include "tst_journal.moc"
