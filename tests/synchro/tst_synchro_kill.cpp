// The copying process killed (SIGKILL) in the middle of a large file: the destination holds the
// whole old file or nothing, never a piece of the new one; the next copy into that folder removes
// the temporary file the killed one left. A checksum step killed at any moment leaves only whole
// ".hash" files.

#include "synchro/SynchroModule.h"
#include "synchro/SynchroReplacingFile.h"
#include "synchro/SynchroStatus.h"

#include <QCryptographicHash>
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
    void killedMidChecksums();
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

void TstSynchroKill::killedMidChecksums()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList folders{dir.filePath("project"), dir.filePath("share")};
    constexpr int kFiles = 2000;
    for (const QString &folder : folders) {
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < kFiles; ++i) {
            QFile file(QStringLiteral("%1/f%2.dat").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(100 + i % 900, char('a' + i % 26))) > 0);
        }
    }
    QProcess checker;
    checker.start(QStringLiteral(SYNCHRO_COPY_HELPER), {QStringLiteral("--checksums"), folders.at(0), folders.at(1)});
    QVERIFY(checker.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(checker.canReadLine() || (checker.waitForReadyRead(100) && checker.canReadLine()), 60000);
    QCOMPARE(checker.readLine().trimmed(), QByteArray("checking"));
    QTest::qWait(300); // several steps along: the kill lands in one of them, wherever
    checker.kill();
    QVERIFY(checker.waitForFinished(30000));

    // Every ".hash" file there is holds the whole digest of its file; nothing else was left.
    for (const QString &folder : folders) {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            if (name.endsWith(QLatin1String(".dat")))
                continue;
#ifdef Q_OS_LINUX
            // (Elsewhere a kill may leave the temporary file a ".hash" file is written through.)
            QVERIFY2(name.endsWith(QLatin1String(".dat.hash")), qPrintable(name));
#endif
            if (!name.endsWith(QLatin1String(".dat.hash")))
                continue;
            QFile hash(folder + QLatin1Char('/') + name);
            QFile data(folder + QLatin1Char('/') + name.chopped(5));
            QVERIFY(hash.open(QIODevice::ReadOnly) && data.open(QIODevice::ReadOnly));
            QCOMPARE(hash.readAll(), QCryptographicHash::hash(data.readAll(), QCryptographicHash::Sha256));
        }
    }
}

QTEST_MAIN(TstSynchroKill)
#include "tst_synchro_kill.moc"
