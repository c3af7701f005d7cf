// What the Windows shares refuse, met by the copy: a name Windows refuses and two names that differ
// only in letter case are told (journal and operator) and copy nothing; a path longer than 260
// characters is copied; a destination that another program holds open is waited for briefly and
// otherwise reported with the old copy left whole.

#include "synchro/SynchroFiles.h"
#include "synchro/SynchroHash.h"
#include "synchro/SynchroModule.h"
#include "synchro/SynchroReplacingFile.h"
#include "synchro/SynchroState.h"
#include "tests/support/HeldOpen.h"
#include "tests/synchro/SynchroTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <thread>

class TstSynchroNames : public QObject {
    Q_OBJECT

private slots:
    void init() { synchro::cancelFlag().store(false); }

    void refusedName_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("refused");
        QTest::newRow("colon") << "IC/a:b.xml" << "a:b.xml";
        QTest::newRow("question mark from a code page") << "IC/??.xml" << "??.xml";
        QTest::newRow("device with an extension") << "IC/con.txt" << "con.txt";
        QTest::newRow("numbered device") << "DB/COM1" << "COM1";
        QTest::newRow("trailing dot on a folder") << "Resources./pic.png" << "Resources.";
        QTest::newRow("trailing space") << "IC/start.xml " << "start.xml ";
        QTest::newRow("network folder's own name") << "" << "Pro|jects";
    }
    void refusedName()
    {
        QFETCH(QString, below);
        QFETCH(QString, refused);
        SynchroWorkspace ws;
        RecordingLog log;
        ws.mount("h");
        const QString good = ws.project + "/IC/good.xml";
        ws.write(good, "good");
        // The destination is built as the scan builds it; the source is any file (a name Windows
        // refuses cannot be made on this disk when it is Windows').
        const QString destination = below.isEmpty() ? synchro::destinationPath("h", refused, ws.project, good)
                                                     : "//h/Projects/Alpha/" + below;
        ModuleSynchronization module;
        QSignalSpy warnings(&module, &ModuleSynchronization::signal_showMsgBoxWarn);
        const int failed = int(SynchroStatus::Failed);
        QVERIFY(!module.copyChangedFiles({good, good}, {"//h/Projects/Alpha/IC/good.xml", destination}, {failed, failed}));

        // Which name and why, in the journal and to the operator; nothing copied, not even the
        // file before it.
        const QStringList errors = log.lines().filter(QStringLiteral("E Недопустимое в Windows имя"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.at(0).contains(destination), qPrintable(errors.at(0)));
        QCOMPARE(warnings.size(), 1);
        const QString warning = warnings.at(0).at(0).toString();
        QVERIFY2(warning.contains(QStringLiteral("«") + refused + QStringLiteral("»")) && warning.contains(good),
                 qPrintable(warning));
        QCOMPARE(SynchroWorkspace::allEntries(ws.share("h")), QStringList());
    }

    void namesDifferingOnlyInCase()
    {
        SynchroWorkspace ws;
        RecordingLog log;
        ws.mount("h");
        const QString first = ws.project + "/IC/a.xml";
        const QString second = ws.project + "/DB/b.xml";
        ws.write(first, "1");
        ws.write(second, "2");
        ModuleSynchronization module;
        QSignalSpy warnings(&module, &ModuleSynchronization::signal_showMsgBoxWarn);
        const int failed = int(SynchroStatus::Failed);
        // The second differs from the first only in case (both sent from a disk that tells them apart).
        QVERIFY(!module.copyChangedFiles({first, second}, {"//h/Projects/Alpha/IC/a.xml", "//h/Projects/Alpha/ic/A.XML"},
                                         {failed, int(SynchroStatus::Succeeded)}));
        QVERIFY(!log.lines().filter(QStringLiteral("E Имена различаются только регистром букв")).isEmpty());
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.at(0).at(0).toString().contains(first) && warnings.at(0).at(0).toString().contains(second));
        QCOMPARE(SynchroWorkspace::allEntries(ws.share("h")), QStringList());
    }

    void pathOverTheLimit()
    {
        SynchroWorkspace ws;
        RecordingLog log;
        const QString share = ws.mount("h");
        // A folder chain that takes the share's copy well past 260 characters.
        QString folder = ws.project + "/IC";
        while (folder.size() < 300)
            folder += "/Папка_сценария_" + QString::number(folder.size());
        const QString source = folder + "/start.xml";
        ws.write(source, "long");
        SynchroFileLists lists;
        synchro::scanProject("h", {ws.project}, "Projects", lists);
        QCOMPARE(lists.sourceFiles, QStringList{source});
        QVERIFY(netpath::resolve(lists.destinationFiles.at(0)).size() > 260);
        ModuleSynchronization module;
        QVERIFY2(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks),
                 qPrintable(log.lines().join('\n')));
        // The copy is there, whole, with the source's time: a new scan finds nothing to copy, and
        // the checksums of both sides agree.
        synchro::scanProject("h", {ws.project}, "Projects", lists);
        QCOMPARE(lists.copyMarks, QList<int>{int(SynchroStatus::Succeeded)});
        QList<int> marks;
        QVERIFY(synchro::checksumStep(lists.sourceFiles, lists.destinationFiles, marks));
        QCOMPARE(marks, QList<int>{int(SynchroStatus::Succeeded)});
        const QStringList left = SynchroWorkspace::allEntries(share).filter(QStringLiteral("start.xml"));
        QCOMPARE(left.size(), 2); // the copy and its ".hash", no temporary file
    }

    // A name that nearly fills the 255-byte limit of a name is copied among the others: the
    // temporary file beside it has a short name of its own.
    void nameNearTheLimit_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("251 bytes") << 251;
        QTest::newRow("252 bytes") << 252;
        QTest::newRow("255 bytes, the limit") << 255;
    }
    void nameNearTheLimit()
    {
        QFETCH(int, bytes);
        SynchroWorkspace ws;
        RecordingLog log;
        const QString share = ws.mount("h");
        const QString longName = QString(bytes - 4, QLatin1Char('n')) + ".xml";
        QCOMPARE(QFile::encodeName(longName).size(), bytes);
        // Sorted around the long one: a folder before it, a file after it in its folder, and a
        // large file in a folder after it.
        const QStringList below{"DB/before.bin", "IC/" + longName, "IC/zz-after.xml", "Resources/large.bin"};
        const QList<QByteArray> contents{"before", "long", "after",
                                         QByteArray(int(2 * ModuleSynchronization::kChunkBytes + 7), 'L')};
        for (int i = 0; i < below.size(); ++i) {
            ws.write(ws.project + "/" + below.at(i), contents.at(i));
            QVERIFY2(QFileInfo::exists(ws.project + "/" + below.at(i)), qPrintable(below.at(i)));
        }
        SynchroFileLists lists;
        synchro::scanProject("h", {ws.project}, "Projects", lists);
        QCOMPARE(lists.sourceFiles.size(), below.size());
        ModuleSynchronization module;
        QSignalSpy warnings(&module, &ModuleSynchronization::signal_showMsgBoxWarn);
        QVERIFY2(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks),
                 qPrintable(log.lines().join('\n')));
        QVERIFY(warnings.isEmpty());
        QStringList expected{share + "/Alpha"};
        for (int i = 0; i < below.size(); ++i) {
            QCOMPARE(SynchroWorkspace::read(share + "/Alpha/" + below.at(i)), contents.at(i));
            expected << share + "/Alpha/" + below.at(i);
        }
        // The copies and their folders, nothing else (no temporary file left).
        QStringList entries = SynchroWorkspace::allEntries(share);
        entries.removeAll(share + "/Alpha/DB");
        entries.removeAll(share + "/Alpha/IC");
        entries.removeAll(share + "/Alpha/Resources");
        entries.sort();
        expected.sort();
        QCOMPARE(entries, expected);
        synchro::scanProject("h", {ws.project}, "Projects", lists);
        QVERIFY(!lists.anyCopyMark(SynchroStatus::Failed));
    }

    void destinationHeldOpen_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::newRow("released soon") << 300;
        QTest::newRow("held throughout") << -1;
    }
    void destinationHeldOpen()
    {
        QFETCH(int, holdMs);
        SynchroWorkspace ws;
        RecordingLog log;
        const QString share = ws.mount("h");
        const QString source = ws.project + "/IC/start.xml";
        ws.write(source, "new content");
        const QString copy = share + "/Alpha/IC/start.xml";
        ws.write(copy, "old", QDateTime::fromSecsSinceEpoch(1500000000));
        HeldOpen viewer(copy);
        QVERIFY(viewer.isOpen());
        std::thread releaser([&] {
            if (holdMs >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                viewer.release();
            }
        });
        ModuleSynchronization module;
        QSignalSpy warnings(&module, &ModuleSynchronization::signal_showMsgBoxWarn);
        const bool copied = module.copyFile(source, "//h/Projects/Alpha/IC/start.xml");
        releaser.join();
        viewer.release();
#ifdef Q_OS_WIN
        const bool refused = holdMs < 0;
#else
        const bool refused = false; // the move replaces a file that is open
#endif
        QCOMPARE(copied, !refused);
        QCOMPARE(SynchroWorkspace::read(copy), refused ? QByteArray("old") : QByteArray("new content"));
        QCOMPARE(SynchroWorkspace::allEntries(share + "/Alpha/IC"), QStringList{copy});
        if (refused) {
            const QStringList errors = log.lines().filter(QStringLiteral("E Не удалось удалить существующий файл: "));
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.at(0).contains(QStringLiteral("открыт другой программой")), qPrintable(errors.at(0)));
            QCOMPARE(warnings.size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TstSynchroNames)
#include "tst_synchro_names.moc"
