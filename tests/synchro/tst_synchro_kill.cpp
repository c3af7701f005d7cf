// The copying process killed (SIGKILL) in the middle of a large file: the destination holds the
// whole old file or nothing, never a piece of the new one; the next copy into that folder removes
// the temporary file the killed one left.

#include "synchro/SynchroModule.h"
#include "synchro/SynchroReplacingFile.h"
#include "synchro/SynchroStatus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstSynchroKill : public QObject {
    Q_OBJECT

private slots:
    void killedMidFile_data();
    void killedMidFile();
};

void TstSynchroKill::killedMidFile_data()
{
    QTest::addColumn<bool>("hadOldCopy");
    QTest::newRow("new file") << false;
    QTest::newRow("replacing an old copy") << true;
}

void TstSynchroKill::killedMidFile()
{
    QFETCH(bool, hadOldCopy);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("big.bin");
    const QString destination = dir.filePath("share/big.bin");
    QVERIFY(QDir().mkpath(dir.filePath("share")));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'n');
        for (int i = 0; i < 32; ++i)
            QCOMPARE(file.write(block), qint64(block.size()));
    }
    const QByteArray old(1 << 20, 'o');
    if (hadOldCopy) {
        QFile file(destination);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }

    QProcess copier;
    copier.start(QStringLiteral(SYNCHRO_COPY_HELPER), {source, destination});
    QVERIFY(copier.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(copier.canReadLine() || (copier.waitForReadyRead(100) && copier.canReadLine()), 60000);
    QCOMPARE(copier.readLine().trimmed(), QByteArray("chunk")); // one chunk written, more to come
    copier.kill(); // SIGKILL
    QVERIFY(copier.waitForFinished(30000));
    QCOMPARE(copier.exitStatus(), QProcess::CrashExit);

    QFile result(destination);
    if (hadOldCopy) {
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), old);
    } else {
        QVERIFY(!result.exists());
    }
    result.close();

    // The killed copy's temporary file is there, hidden, under a name only ours have.
    const auto hiddenEntries = [&] {
        return QDir(dir.filePath("share")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    QStringList left = hiddenEntries();
    left.removeAll(QStringLiteral("big.bin"));
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.at(0).startsWith(QLatin1String(".synchro.")) && SynchroReplacingFile::isTemporaryName(left.at(0)),
             qPrintable(left.at(0)));
    // The next run of that destination copies the file and takes the leftover away.
    std::atomic<bool> cancel{false};
    ModuleSynchronization module(&cancel);
    QVERIFY(module.copyChangedFiles({source}, {destination}, {int(SynchroStatus::Failed)}));
    QCOMPARE(hiddenEntries(), QStringList{QStringLiteral("big.bin")});
    QCOMPARE(QFileInfo(destination).size(), qint64(32 << 20));
}

QTEST_MAIN(TstSynchroKill)
#include "tst_synchro_kill.moc"
