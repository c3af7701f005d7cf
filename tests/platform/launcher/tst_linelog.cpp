// The launcher's log file on a full disk: whole stamped lines only, the newest lines kept while the
// disk takes none, a line saying how many were lost once it takes them again, and the windows told.

#include "platform/launcher/LineLog.h"
#include "common/Journal.h"
#include "tests/support/SmallDisk.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class LineLogTest : public QObject {
    Q_OBJECT

private slots:
    void fullDiskCutsNoLineAndCountsTheLost()
    {
        // Room for what memory keeps once the disk is free again.
        testsupport::SmallDisk disk(QStringLiteral("4m"));
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        QObject window;
        QList<journal::Trouble> shown;
        journal::watchTrouble(&window, [&shown](const journal::Trouble &t) { shown.append(t); });

        const QString path = disk.filePath(QStringLiteral("launcher.log"));
        launcher::LineLog log(nullptr);
        std::string why;
        QVERIFY2(log.openFile(path.toStdString(), &why), why.c_str());
        log.LogInfo("[ORVEX] first");
        disk.fill();
        // 20000 lines of 100 bytes: far more than memory keeps (1 MiB).
        const auto text = [](int i) {
            return QByteArray("[ORVEX] line ") + QByteArray::number(i).rightJustified(5, '0') + QByteArray(55, '.');
        };
        for (int i = 0; i < 20000; ++i)
            log.LogInfo(text(i).constData());
        disk.free();
        QTest::qWait(int(journal::LineFile::kRetry.count()) + 50);
        log.LogError("[ORVEX] after");

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QVERIFY(lines.last().isEmpty()); // ends in a line break
        const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (INFO |ERROR) (.*)$"));
        QStringList texts;
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QRegularExpressionMatch m = stamped.match(QString::fromUtf8(lines.at(i)));
            QVERIFY2(m.hasMatch(), lines.at(i).left(120).constData());
            texts << m.captured(2);
        }
        // The lines written, then the notice, then the newest lines kept, then the new one: every
        // line whole, none twice, and those missing counted.
        QCOMPARE(texts.first(), QStringLiteral("[ORVEX] first"));
        QCOMPARE(texts.last(), QStringLiteral("[ORVEX] after"));
        const int notice = texts.indexOf(QRegularExpression(QStringLiteral("^\\[launcher\\] journal: \\d+ lines lost.*")));
        QVERIFY(notice > 0);
        const int before = notice - 1, kept = texts.size() - notice - 2;
        for (int i = 0; i < before; ++i)
            QCOMPARE(texts.at(1 + i), QString::fromUtf8(text(i)));
        for (int i = 0; i < kept; ++i)
            QCOMPARE(texts.at(notice + 1 + i), QString::fromUtf8(text(20000 - kept + i)));
        const qint64 lost = 20000 - before - kept;
        QVERIFY(lost > 0);
        QVERIFY2(texts.at(notice).startsWith(QStringLiteral("[launcher] journal: %1 lines lost").arg(lost)),
                 qPrintable(texts.at(notice)));

        // The windows were told once that it failed and once that it is written again.
        QTRY_COMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).failing);
        QCOMPARE(shown.at(0).reason, testsupport::diskFullText());
        QVERIFY(!shown.at(1).failing);
        QCOMPARE(shown.at(1).lost, lost);
    }
};

QTEST_GUILESS_MAIN(LineLogTest)
#include "tst_linelog.moc"
