// File selection, destination paths, the scan, the copy and the checksum step on temporary
// project and share folders.

#include "common/NetworkPath.h"
#include "synchro/SynchroFiles.h"
#include "synchro/SynchroHash.h"
#include "synchro/SynchroModule.h"
#include "synchro/SynchroParallel.h"
#include "synchro/SynchroReplacingFile.h"
#include "synchro/SynchroState.h"
#include "tests/support/SmallDisk.h"
#include "tests/synchro/SynchroTestSupport.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <thread>

// Checks how a project's files are chosen, mapped to a network address, compared, copied and
// checksummed, using real files in a temporary folder where a subfolder stands in for the mounted
// shares. The larger tests follow the order of a run: scanProject fills a SynchroFileLists,
// copyChangedFiles takes its paths and check marks, and checksumStep then writes the ".hash" files
// that the next scan reads. The share root, the journal and the cancel flag are shared by the
// whole process, so a SynchroWorkspace or RecordingLog sets the first two for one test and its
// destructor resets them. The "_data" slots supply the rows that the slot of the same name
// fetches.
class TstSynchroFiles : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so a cancel flag left set
    // by one cannot stop the copies of the next.
    void init() { synchro::cancelFlag().store(false); }
    void selectionRules();
    void allProjectsAreTheFoldersBesideTheProject();
    void destinationPath();
    void resolverMapsShares_data();
    void resolverMapsShares();
    void copyThenScanAndChecksums();
    void bigFolderWholeAndInOrder();
    void scanAfterPartOfTheCopyIsGone_data();
    void scanAfterPartOfTheCopyIsGone();
    void sameSizeAndTimeChangeNeedsHashes_data();
    void sameSizeAndTimeChangeNeedsHashes();
    void cancelKeepsDestination_data();
    void cancelKeepsDestination();
    void unwritableDestination();
    void unreadableSideNeverMatches();
    void shareOfNetworkPath_data();
    void shareOfNetworkPath();
    void temporaryNames_data();
    void temporaryNames();
    void leftoversGoWhereTheCopyWrites();
    void aFileNotCopiedLeavesTheRest();
    void fullShareNamesTheFile();
    void shareLostInTheMiddle();
    void stretchesDoEveryItemOnce_data();
    void stretchesDoEveryItemOnce();
};

void TstSynchroFiles::selectionRules()
{
    SynchroWorkspace ws;
    const QString p = ws.project;
    // The list serves twice, as files to create and as the exact expected result, so its order
    // matters. "/Projects" is a plain file here, taken because its own path holds the network
    // folder's name, and "/ResourcesX" shows that a longer folder name is enough.
    const QStringList taken = {p + "/DB/data.bin", p + "/DB/sub/deep.bin", p + "/IC/a.xml", p + "/IC/B.xml",
                               p + "/Projects", p + "/Resources/pic.png", p + "/ResourcesX/t.txt"};
    // Near misses: a ".hash" at the end or in the middle of a name inside IC, a hidden file in IC,
    // an IC below a hidden folder, and "db2" in small letters, which does not count as "DB".
    const QStringList left = {p + "/notes.txt", p + "/Models/m.mtm", p + "/IC/a.xml.hash",
                              p + "/IC/a.hash.bak", p + "/IC/.hidden.xml", p + "/.git/IC/x", p + "/db2/low.bin"};
    for (const QString &file : taken + left)
        ws.write(file, "x");
#ifndef Q_OS_WIN
    // A folder link back into the tree is not followed (Windows makes a ".lnk" shortcut file instead).
    QVERIFY(QFile::link(p, p + "/DB/loop"));
#endif

    // Depth first, names in order ignoring case (a.xml before B.xml).
    QCOMPARE(synchro::listProjectFiles(p, QStringLiteral("Projects")), taken);
    // A file given instead of a folder is the list.
    QCOMPARE(synchro::listProjectFiles(p + "/notes.txt", "Projects"), QStringList{p + "/notes.txt"});
}

void TstSynchroFiles::allProjectsAreTheFoldersBesideTheProject()
{
    SynchroWorkspace ws;
    const QString gamma = ws.addThirdProject();
    // With "all projects" the run takes every folder beside the project, in name order.
    QCOMPARE(synchro::sourceFolders(ws.project, true), (QStringList{ws.project, ws.other, gamma}));
    // Without the flag the neighbours Beta and gamma stay out, although they exist on the disk.
    QCOMPARE(synchro::sourceFolders(ws.project, false), QStringList{ws.project});
}

void TstSynchroFiles::destinationPath()
{
    QCOMPARE(synchro::destinationPath("10.0.0.5", "Projects", "/work/Projects/Alpha",
                                      "/work/Projects/Alpha/IC/start.xml"),
             QStringLiteral("//10.0.0.5/Projects/Alpha/IC/start.xml"));
}

void TstSynchroFiles::resolverMapsShares_data()
{
    // An empty expected value means that a network path is refused. That differs from a path that
    // is not a network path, which comes back unchanged.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("share") << "//10.0.0.5/Projects/Alpha/IC/a.xml" << "/srv/shares/10.0.0.5/Projects/Alpha/IC/a.xml";
    QTest::newRow("backslashes") << "\\\\host\\share\\x" << "/srv/shares/host/share/x";
    // "./a/../b" folds to "b" before the root is put in front, so a path may contain dots as long
    // as it stays inside its share.
    QTest::newRow("dots folded") << "//host/share/./a/../b" << "/srv/shares/host/share/b";
    // Three steps up from the share would leave the share root, so the result must be empty and
    // not some local file outside it.
    QTest::newRow("climbs out") << "//host/share/../../../etc/passwd" << "";
    QTest::newRow("no share name") << "//host//Alpha/IC/a.xml" << "";
    QTest::newRow("host only") << "//host" << "";
    QTest::newRow("local path") << "/home/op/Alpha" << "/home/op/Alpha";
    // With nothing between the second and third slash there is no host, so the text is handed back
    // as a local path, not refused like "//host".
    QTest::newRow("no host") << "///etc" << "///etc";
}

void TstSynchroFiles::resolverMapsShares()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // The root is given with a slash at its end, while the expected paths have a single slash
    // there, so the resolver must not double it.
    netpath::setShareRoot(QStringLiteral("/srv/shares/"));
    QCOMPARE(netpath::resolve(path), expected);
    // An empty root withdraws the one set above. Only then does the environment variable count,
    // and after it the platform's default; the checks below go down this order one step at a time.
    netpath::setShareRoot(QString());
    qputenv(netpath::kRootVariable, "/mnt/x");
    QCOMPARE(netpath::shareRoot(), QStringLiteral("/mnt/x"));
    // The variable belongs to the whole process, so it is removed both to reach the default and to
    // keep it from later tests.
    qunsetenv(netpath::kRootVariable);
#ifdef Q_OS_WIN
    QCOMPARE(netpath::shareRoot(), QString()); // the shares are opened where they are
#else
    QCOMPARE(netpath::shareRoot(), QString::fromLatin1(netpath::kDefaultRoot));
#endif
}

void TstSynchroFiles::copyThenScanAndChecksums()
{
    SynchroWorkspace ws;
    RecordingLog log;
    ws.write(ws.project + "/IC/start.xml", QByteArray(1000, 'a'));
    ws.write(ws.project + "/DB/data.bin", QByteArray(3000, 'b'));
    const QString ip = QStringLiteral("10.0.0.5");
    // The share's folder must exist beforehand, as a mounted one would; the project's folders
    // below it are left for the copy to make.
    ws.mount(ip);

    SynchroFileLists lists;
    // The scan returns the bytes still to be copied. Nothing is on the share yet, so both files
    // count: 1000 + 3000 = 4000.
    QCOMPARE(synchro::scanProject(ip, {ws.project}, "Projects", lists), quint64(4000));
    QCOMPARE(lists.destinationFiles,
             (QStringList{"//10.0.0.5/Projects/Alpha/DB/data.bin", "//10.0.0.5/Projects/Alpha/IC/start.xml"}));
    // In the scan's marks, Failed means that the copy is missing or differs, not that an operation
    // went wrong.
    QCOMPARE(lists.copyMarks, (QList<int>{int(SynchroStatus::Failed), int(SynchroStatus::Failed)}));

    ModuleSynchronization module;
    QSignalSpy loaded(&module, &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro);
    QVERIFY(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    qulonglong sum = 0;
    // The signal carries the bytes of one step, not a running total, so the progress is right when
    // the steps add up to the 4000 bytes the scan announced.
    for (const QList<QVariant> &call : loaded)
        sum += call.at(0).toULongLong();
    QCOMPARE(sum, qulonglong(4000));
    const QString copy = ws.share(ip) + "/Alpha/DB/data.bin";
    QCOMPARE(ws.read(copy), QByteArray(3000, 'b'));
    // The copy has to take over the source's time stamp. The scan compares size and time, so a
    // copy stamped with the moment of writing would look changed on every run.
    QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(ws.project + "/DB/data.bin").lastModified());

    // Same size and time, no ".hash" files: nothing to copy, not checked yet.
    QCOMPARE(synchro::scanProject(ip, {ws.project}, "Projects", lists), quint64(0));
    QCOMPARE(lists.copyMarks, (QList<int>{int(SynchroStatus::Succeeded), int(SynchroStatus::Succeeded)}));
    QCOMPARE(lists.checkMarks, (QList<int>{int(SynchroStatus::NotStarted), int(SynchroStatus::NotStarted)}));

    QVERIFY(synchro::checksumStep(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    QCOMPARE(lists.checkMarks, (QList<int>{int(SynchroStatus::Succeeded), int(SynchroStatus::Succeeded)}));
    // The digest is stored as 32 raw bytes, not as 64 hexadecimal characters; for the comparison
    // below it has to be turned into text first.
    QCOMPARE(QFileInfo(ws.project + "/DB/data.bin.hash").size(), qint64(32));
    QCOMPARE(ws.read(copy + ".hash"), ws.read(ws.project + "/DB/data.bin.hash"));
    // Equal files on both sides would also result from the same mistake made twice, so the digest
    // is compared with a fixed value as well.
    QCOMPARE(ws.read(copy + ".hash").toHex(),
             QByteArray("eb8b4d8da039a9fda06ddfdf6958259b8bc021341de313f54d81501b711a7726")); // sha256 of 3000 'b'
    QVERIFY(log.has("I Начало проверки хешей") && log.has("I Конец проверки хешей"));

    // The equal ".hash" files now let the scan set the check marks to Succeeded by itself, without
    // another checksum step. They are not listed as project files either, since there are still
    // two marks.
    QCOMPARE(synchro::scanProject(ip, {ws.project}, "Projects", lists), quint64(0));
    QCOMPARE(lists.checkMarks, (QList<int>{int(SynchroStatus::Succeeded), int(SynchroStatus::Succeeded)}));
}

void TstSynchroFiles::bigFolderWholeAndInOrder()
{
    // More entries than one read of a listing takes, folders among the files, names beyond ASCII:
    // listed whole, depth first in name order; the copies found again; every pair's digests equal.
    SynchroWorkspace ws;
    const QString db = ws.project + QStringLiteral("/DB/");
    // Sixty extra characters make each name 66 long, so that the 1500 entries need more room in a
    // directory listing.
    const QString tail(60, QLatin1Char('n'));
    QStringList names;
    for (int i = 0; i < 1500; ++i) {
        // Padding to four digits makes name order the same as number order; without it "f10_"
        // would sort before "f2_" and the expected list would be wrong.
        const QString name = QStringLiteral("f%1_").arg(i, 4, 10, QLatin1Char('0')) + tail;
        // The numbers 250, 750 and 1250 become folders with one file inside, so the listing has to
        // go down into a folder and then carry on at the right place.
        names << (i % 500 == 250 ? name + QStringLiteral("/inner.bin") : name);
    }
    // The Cyrillic names sort behind the Latin ones, and the second one adds a folder whose name
    // is not ASCII.
    names << QStringLiteral("Данные.bin") << QStringLiteral("ящик/файл.bin");
    QStringList files;
    for (const QString &name : qAsConst(names)) {
        // Each file holds its own name, so most files have the same size but no two have the same
        // content. A copy or digest that landed on the wrong file would show.
        ws.write(db + name, name.toUtf8());
        files << db + name;
    }
    QCOMPARE(synchro::listProjectFiles(ws.project, QStringLiteral("Projects")), files);

    ws.mount("h");
    SynchroFileLists lists;
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    ModuleSynchronization module;
    QVERIFY(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    QCOMPARE(synchro::scanProject("h", {ws.project}, "Projects", lists), quint64(0));
    QCOMPARE(lists.sourceFiles, files);
    QCOMPARE(lists.destinationFiles.first(), QStringLiteral("//h/Projects/Alpha/DB/") + names.first());
    QCOMPARE(lists.destinationFiles.last(), QStringLiteral("//h/Projects/Alpha/DB/ящик/файл.bin"));
    QCOMPARE(lists.copyMarks.count(int(SynchroStatus::Succeeded)), files.size());
    QVERIFY(synchro::checksumStep(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    QCOMPARE(ws.read(ws.share("h") + "/Alpha/DB/Данные.bin.hash"), ws.read(db + "Данные.bin.hash"));
    // The file's content is its name in UTF-8, so the expected digest can be worked out here
    // without the code under test.
    QCOMPARE(ws.read(db + "Данные.bin.hash"),
             QCryptographicHash::hash(QStringLiteral("Данные.bin").toUtf8(), QCryptographicHash::Sha256));
    QCOMPARE(synchro::scanProject("h", {ws.project}, "Projects", lists), quint64(0));
    QCOMPARE(lists.checkMarks.count(int(SynchroStatus::Succeeded)), files.size());
}

void TstSynchroFiles::scanAfterPartOfTheCopyIsGone_data()
{
    // Copies removed after a full copy (paths below the share's "Alpha") and the copy marks then.
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QList<int>>("copyMarks");
    // The marks follow the scan's order: IC/a.xml, IC/b.xml, IC/c.xml, Resources/r.bin.
    const int ok = int(SynchroStatus::Succeeded);
    const int bad = int(SynchroStatus::Failed);
    QTest::newRow("nothing") << QStringList() << QList<int>{ok, ok, ok, ok};
    QTest::newRow("a file in the middle of a folder") << QStringList{"IC/b.xml"} << QList<int>{ok, bad, ok, ok};
    QTest::newRow("two files of a folder") << QStringList{"IC/a.xml", "IC/c.xml"} << QList<int>{bad, ok, bad, ok};
    QTest::newRow("a whole folder") << QStringList{"IC"} << QList<int>{bad, bad, bad, ok};
    // The empty name leads to the copy's "Alpha" folder itself, so everything is removed,
    // including the folders.
    QTest::newRow("the whole project") << QStringList{""} << QList<int>{bad, bad, bad, bad};
}

void TstSynchroFiles::scanAfterPartOfTheCopyIsGone()
{
    QFETCH(QStringList, removed);
    QFETCH(QList<int>, copyMarks);
    SynchroWorkspace ws;
    for (const char *name : {"IC/a.xml", "IC/b.xml", "IC/c.xml", "Resources/r.bin"})
        ws.write(ws.project + "/" + name, "data");
    ws.mount("h");
    SynchroFileLists lists;
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    ModuleSynchronization module;
    QVERIFY(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    for (const QString &name : qAsConst(removed)) {
        const QString path = ws.share("h") + "/Alpha/" + name;
        // A row may name a file or a folder, and QFile::remove does not delete folders. The result
        // is checked because a removal that failed would make the marks below meaningless.
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    }
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    QCOMPARE(lists.copyMarks, copyMarks);
    // A file whose copy is gone has to be Failed in the check marks too, since copyChangedFiles is
    // given only those and not the copy marks.
    QCOMPARE(lists.checkMarks.count(int(SynchroStatus::Failed)), copyMarks.count(int(SynchroStatus::Failed)));
}

void TstSynchroFiles::sameSizeAndTimeChangeNeedsHashes_data()
{
    // The ".hash" files to remove are known from the scan (as a run copies) or found by the copy.
    QTest::addColumn<bool>("scanKnowsHashes");
    QTest::newRow("found by the copy") << false;
    QTest::newRow("known from the scan") << true;
}

void TstSynchroFiles::sameSizeAndTimeChangeNeedsHashes()
{
    QFETCH(bool, scanKnowsHashes);
    SynchroWorkspace ws;
    const QString file = ws.project + "/IC/start.xml";
    // SynchroWorkspace::write gives the same fixed time by default, and "version-1" and
    // "version-2" are both nine bytes long, so the later change shows in neither size nor time.
    ws.write(file, "version-1");
    ws.mount("h");
    SynchroFileLists lists;
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    ModuleSynchronization module;
    QVERIFY(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    // This leaves a ".hash" of "version-1" on both sides, the state in which the later change
    // stays hidden.
    QVERIFY(synchro::checksumStep(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));

    // One byte changed, same size and time: the scan trusts the equal ".hash" files.
    ws.write(file, "version-2");
    QCOMPARE(synchro::scanProject("h", {ws.project}, "Projects", lists), quint64(0));
    QCOMPARE(lists.checkMarks, QList<int>{int(SynchroStatus::Succeeded)});

    // A fresh local digest differs from the remote one: the file is copied again.
    QVERIFY(QFile::remove(file + ".hash"));
    // The digest of "version-2" is written beside the source, while the share keeps the one of
    // "version-1". The scan can now see the change, although size and time are still equal.
    synchro::sideDigest(file);
    QCOMPARE(synchro::scanProject("h", {ws.project}, "Projects", lists), quint64(9));
    // The two marks part here: size and time match, so the copy mark is Succeeded, but the digests
    // differ, so the check mark is Failed. That alone is enough to count the file's nine bytes as
    // work.
    QCOMPARE(lists.copyMarks, QList<int>{int(SynchroStatus::Succeeded)});
    QCOMPARE(lists.checkMarks, QList<int>{int(SynchroStatus::Failed)});
    QVERIFY(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks,
                                    scanKnowsHashes ? &lists.sourceHashFiles : nullptr));
    const QString copy = ws.share("h") + "/Alpha/IC/start.xml";
    QCOMPARE(ws.read(copy), QByteArray("version-2"));
    // Both digests must go with the new copy. If they stayed, the share's one would still describe
    // "version-1" and the next scan would ask for the same file again.
    QVERIFY(!QFile::exists(file + ".hash") && !QFile::exists(copy + ".hash"));
}

void TstSynchroFiles::cancelKeepsDestination_data()
{
    QTest::addColumn<bool>("hadOldCopy");
    QTest::newRow("new file") << false;
    QTest::newRow("replacing an old copy") << true;
}

void TstSynchroFiles::cancelKeepsDestination()
{
    QFETCH(bool, hadOldCopy);
    SynchroWorkspace ws;
    RecordingLog log;
    const QString source = ws.project + "/DB/big.bin";
    // Three full chunks and five bytes make four steps, so a cancel after the first one leaves
    // plenty of the file unwritten.
    ws.write(source, QByteArray(int(3 * ModuleSynchronization::kChunkBytes + 5), 'n'));
    const QString destination = "//h/Projects/Alpha/DB/big.bin";
    const QString local = ws.share("h") + "/Alpha/DB/big.bin";
    // The folder is made beforehand, so that listing it later shows exactly what the cancelled
    // copy left there.
    QVERIFY(QDir().mkpath(QFileInfo(local).absolutePath()));
    if (hadOldCopy)
        ws.write(local, "old copy");

    std::atomic<bool> cancel{false};
    ModuleSynchronization module(&cancel);
    int chunks = 0;
    // The direct connection runs the lambda inside the emitting call, so the flag is already set
    // when the copy goes on. A queued one would need an event loop, which does not run here.
    connect(&module, &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro, this, [&] {
        ++chunks;
        cancel.store(true); // the operator's "Да" arrives while the first chunks go
    }, Qt::DirectConnection);
    QVERIFY(!module.copyFile(source, destination));
    // One signal means that the flag was seen before the second chunk was reported.
    QCOMPARE(chunks, 1);
    QVERIFY(log.has("E Синхронизация отменена"));
    // Hidden entries are listed too, so a temporary file left by the cancelled copy would fail
    // this: the folder holds the old copy, or nothing.
    QCOMPARE(ws.allEntries(ws.share("h") + "/Alpha/DB"), hadOldCopy ? QStringList{local} : QStringList{});
    if (hadOldCopy)
        QCOMPARE(ws.read(local), QByteArray("old copy"));
}

void TstSynchroFiles::unwritableDestination()
{
    SynchroWorkspace ws;
    RecordingLog log;
    ws.write(ws.project + "/IC/start.xml", "x");
    // The share's folder cannot be made: a plain file stands where it should be.
    ws.write(ws.shares + "/h", "not a folder");
    SynchroFileLists lists;
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    ModuleSynchronization module;
    QSignalSpy warnings(&module, &ModuleSynchronization::signal_showMsgBoxWarn);
    // The file does not reach the share, and the caller learns it three ways: the return value, a
    // journal line and a message box.
    QVERIFY(!module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    QVERIFY(log.has("E Не удалось создать путь //h/Projects/Alpha/IC"));
    QCOMPARE(warnings.size(), 1);
    // The text gives the number of files first, then one line with the network path and the
    // reason. The path is the network one, not the local folder it resolves to.
    QCOMPARE(warnings.at(0).at(0).toString(),
             QStringLiteral("Не скопировано файлов: 1\n//h/Projects/Alpha/IC/start.xml: "
                            "Не удалось создать путь //h/Projects/Alpha/IC. Проверьте доступ к сетевой папке"));

    // A source that went away between the scan and the copy.
    QVERIFY(!module.copyFile(ws.project + "/IC/gone.xml", "//h2/Projects/Alpha/IC/gone.xml"));
    // The filter matches part of a line, so the text stops before the system's own error message,
    // and the journal is printed if nothing matches.
    QVERIFY2(!log.lines()
                  .filter("E Не удалось открыть файлы для выполнения копирования: " + ws.project
                          + "/IC/gone.xml //h2/Projects/Alpha/IC/gone.xml (исходный файл " + ws.project
                          + "/IC/gone.xml не открывается: ")
                  .isEmpty(),
             qPrintable(log.lines().join('\n')));
}

void TstSynchroFiles::unreadableSideNeverMatches()
{
    SynchroWorkspace ws;
    ws.write(ws.project + "/IC/a.xml", "a");
    QList<int> marks;
    // The first pair has a source but no copy, the second has neither side. Two sides that cannot
    // be read must not count as equal, so both pairs end as Failed, and the marks, empty at first,
    // get one entry for each pair.
    QVERIFY(!synchro::checksumStep({ws.project + "/IC/a.xml", ws.project + "/IC/none.xml"},
                                   {"//h/P/Alpha/IC/a.xml", "//h/P/Alpha/IC/none.xml"}, marks));
    QCOMPARE(marks, (QList<int>{int(SynchroStatus::Failed), int(SynchroStatus::Failed)}));
    // No ".hash" for a side that could not be read: an empty one would later pass as equal.
    QVERIFY(QFile::exists(ws.project + "/IC/a.xml.hash"));
    QVERIFY(!QFile::exists(ws.project + "/IC/none.xml.hash"));
    QVERIFY(!QFile::exists(ws.share("h", "P") + "/Alpha/IC/a.xml.hash"));
}

void TstSynchroFiles::shareOfNetworkPath_data()
{
    // An empty expected share means that the path does not name both a host and a share.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("share");
    QTest::newRow("file") << "//10.0.0.5/Projects/Alpha/IC/a.xml" << "//10.0.0.5/Projects";
    QTest::newRow("the share itself") << "//10.0.0.5/Projects" << "//10.0.0.5/Projects";
    // The result is written with forward slashes whatever the input used, so shares can be
    // compared as text.
    QTest::newRow("backslashes") << "\\\\host\\share\\x" << "//host/share";
    QTest::newRow("no share name") << "//host//Alpha" << "";
    QTest::newRow("host only") << "//host" << "";
    QTest::newRow("local path") << "/home/op/Alpha" << "";
}

void TstSynchroFiles::shareOfNetworkPath()
{
    QFETCH(QString, path);
    QFETCH(QString, share);
    QCOMPARE(netpath::shareOf(path), share);
}

void TstSynchroFiles::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    QTest::newRow("one a killed copy left") << ".huge.bin.1y0voph" << true;
    // The name comes from temporaryPath itself, so the function that makes names and the one that
    // recognises them are held to the same form.
    QTest::newRow("made now") << QFileInfo(SynchroReplacingFile::temporaryPath("/x/start.xml", 12345)).fileName() << true;
    QTest::newRow("highest number") << QFileInfo(SynchroReplacingFile::temporaryPath("/x/a", 0xFFFFFFFFu)).fileName() << true;
    QTest::newRow("a hash file's") << ".start.xml.hash.zik0zk" << true;
    QTest::newRow("the file itself") << "huge.bin" << false;
    QTest::newRow("not hidden") << "huge.bin.1y0voph" << false;
    // The suffix is a base 36 number with a lower limit: "zik0zj" is 2147483647 and is refused,
    // while "zik0zk" in the row above, 2147483648, is accepted.
    QTest::newRow("number too small") << ".huge.bin.zik0zj" << false;
    // "1z141z4" is 4294967296 in base 36, one more than the 0xFFFFFFFF of the highest accepted
    // name.
    QTest::newRow("number too large") << ".huge.bin.1z141z4" << false;
    QTest::newRow("capital letters") << ".huge.bin.1Y0VOPH" << false;
    // "backup" consists of valid base 36 digits, but it has six of them and starts below "z", so
    // it falls under the lower limit. This is how ordinary hidden files with a word as suffix are
    // kept apart.
    QTest::newRow("short suffix") << ".config.backup" << false;
    // Nothing stands between the two dots, so there is no file name that the temporary one could
    // belong to.
    QTest::newRow("no name") << "..1y0voph" << false;
    QTest::newRow("a hidden file") << ".gitignore" << false;
}

void TstSynchroFiles::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ours);
    QCOMPARE(SynchroReplacingFile::isTemporaryName(name), ours);
}

void TstSynchroFiles::leftoversGoWhereTheCopyWrites()
{
    SynchroWorkspace ws;
    RecordingLog log;
    ws.write(ws.project + "/IC/start.xml", "new");
    ws.write(ws.project + "/DB/data.bin", "data");
    const QString share = ws.mount("h");
    SynchroFileLists lists;
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    ModuleSynchronization module;
    QVERIFY(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    // What killed copies left: in a folder the next run writes (IC), in one it does not (DB: its
    // file is current), and a hidden file of someone else beside them.
    const QString ic = share + "/Alpha/IC";
    const QString leftover = ic + "/.start.xml.1y0voph";
    ws.write(leftover, QByteArray(4096, 'x'));
    ws.write(ic + "/.start.xml.keep", "not ours");
    // The name has the form of a temporary one and would be removed in IC; it has to survive
    // because the run has nothing to write in DB.
    ws.write(share + "/Alpha/DB/.data.bin.1y0voph", "in a folder not written");
    // Both size and time change, so the next scan finds this file outdated and the run writes into
    // IC.
    ws.write(ws.project + "/IC/start.xml", "newer", QDateTime::fromSecsSinceEpoch(1700000000));
    // A copy of this process still writing into the same folder (another row naming the same
    // computer) keeps its temporary file.
    SynchroReplacingFile writing(ic + "/other.xml");
    // Opening creates the temporary file in IC and keeps it there during the run below, while
    // "other.xml" itself does not exist before the commit.
    QVERIFY(writing.open(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    synchro::scanProject("h", {ws.project}, "Projects", lists);
    QVERIFY(module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    // The one entry left is the temporary file still open above. The run's own has already become
    // "start.xml".
    QCOMPARE(ws.allEntries(ic).filter("/.synchro.").size(), 1);
    // If the cleaning had taken the open file's temporary name away, the commit would have nothing
    // to put in place.
    QVERIFY(writing.write("x", 1) && writing.commit());
    QCOMPARE(ws.read(ic + "/other.xml"), QByteArray("x"));
    QCOMPARE(ws.read(ic + "/start.xml"), QByteArray("newer"));
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(QFile::exists(ic + "/.start.xml.keep"));
    QVERIFY(QFile::exists(share + "/Alpha/DB/.data.bin.1y0voph"));
    QVERIFY(log.has("I Удален оставшийся временный файл: " + leftover));
}

void TstSynchroFiles::aFileNotCopiedLeavesTheRest()
{
    SynchroWorkspace ws;
    RecordingLog log;
    const QString share = ws.mount("h");
    // The first file in the list goes away between the scan and the copy; many come after it.
    const QString gone = ws.project + "/DB/a-gone.bin";
    ws.write(gone, "gone");
    QStringList rest;
    // The content is the file's number, so a copy that ended up under another file's name would be
    // noticed below.
    for (int i = 0; i < 40; ++i) {
        rest << QStringLiteral("IC/file-%1.xml").arg(i, 2, 10, QLatin1Char('0'));
        ws.write(ws.project + "/" + rest.last(), QByteArray::number(i));
    }
    SynchroFileLists lists;
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    // The case depends on the missing file coming first, so that the other forty are still to be
    // done when it fails; the order is checked, not assumed.
    QCOMPARE(lists.sourceFiles.first(), gone);
    QVERIFY(QFile::remove(gone));

    ModuleSynchronization module;
    QSignalSpy warnings(&module, &ModuleSynchronization::signal_showMsgBoxWarn);
    QVERIFY(!module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    // The overall result is false, yet all forty files have to arrive: one bad file must not end
    // the run.
    for (int i = 0; i < rest.size(); ++i)
        QCOMPARE(ws.read(share + "/Alpha/" + rest.at(i)), QByteArray::number(i));
    // The file is named, with the reason, in the journal and in one box.
    const QString reason = "исходный файл " + gone + " не открывается: " + qt_error_string(ENOENT);
    QVERIFY2(log.has("E Не удалось открыть файлы для выполнения копирования: " + gone
                     + " //h/Projects/Alpha/DB/a-gone.bin (" + reason + ")"),
             qPrintable(log.lines().join('\n')));
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(), "Не скопировано файлов: 1\n//h/Projects/Alpha/DB/a-gone.bin: " + reason);
    // No empty file may stand in for the missing one, as it would look like a copy.
    QVERIFY(!QFileInfo::exists(share + "/Alpha/DB/a-gone.bin"));
}

void TstSynchroFiles::fullShareNamesTheFile()
{
#ifdef Q_OS_WIN
    QSKIP("a small disk for the share is a Linux tmpfs");
#endif
    SynchroWorkspace ws;
    RecordingLog log;
    // The disk goes over the share's folder before the old copy is written, since files put there
    // earlier would be hidden by the mount. Being declared after the workspace, it is also
    // destroyed before it.
    testsupport::SmallDisk disk(QStringLiteral("1m"), ws.share("h"));
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString copy = ws.share("h") + "/Alpha/DB/big.bin";
    ws.write(copy, "old copy", QDateTime::fromSecsSinceEpoch(1500000000));
    const QString big = ws.project + "/DB/big.bin";
    // 3 << 20 is 3145728 bytes, three times the one megabyte disk, so the copy runs out of space
    // however little the disk already holds.
    ws.write(big, QByteArray(3 << 20, 'b'));
    const QString small = ws.project + "/DB/small.bin";
    ws.write(small, QByteArray(10000, 's'));

    ModuleSynchronization module;
    QSignalSpy warnings(&module, &ModuleSynchronization::signal_showMsgBoxWarn);
    QVERIFY(!module.copyFile(big, "//h/Projects/Alpha/DB/big.bin"));
    // The file and the reason are named; the old copy stays whole under its name, and nothing of
    // the new one is left.
    QCOMPARE(warnings.size(), 1);
    const QString text = warnings.at(0).at(0).toString();
    // Only the start and the end of the text are fixed: the file with the number of failures, and
    // the system's message for a full disk.
    QVERIFY2(text.startsWith("Не скопировано файлов: 1\n//h/Projects/Alpha/DB/big.bin: ошибка ")
                 && text.endsWith(qt_error_string(ENOSPC)),
             qPrintable(text));
    const QStringList errors = log.lines().filter("E Неудачное копирование файла: //h/Projects/Alpha/DB/big.bin (");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.at(0).contains(qt_error_string(ENOSPC)), qPrintable(errors.at(0)));
    QCOMPARE(ws.read(copy), QByteArray("old copy"));
    // The list includes hidden entries, so a temporary file of the failed copy would show beside
    // the old one.
    QCOMPARE(ws.allEntries(ws.share("h") + "/Alpha/DB"), QStringList{copy});
    // The space the failed copy took is given back: a file that fits goes.
    QVERIFY(module.copyFile(small, "//h/Projects/Alpha/DB/small.bin"));
    QCOMPARE(QFileInfo(ws.share("h") + "/Alpha/DB/small.bin").size(), qint64(10000));
}

void TstSynchroFiles::shareLostInTheMiddle()
{
#ifdef Q_OS_WIN
    QSKIP("a folder that holds an open file cannot be renamed away on Windows");
#endif
    SynchroWorkspace ws;
    RecordingLog log;
    const QString share = ws.mount("h");
    for (int i = 0; i < 60; ++i)
        ws.write(ws.project + QStringLiteral("/IC/file-%1.xml").arg(i, 2, 10, QLatin1Char('0')), QByteArray(100, 'x'));
    SynchroFileLists lists;
    synchro::scanProject("h", {ws.project}, "Projects", lists);
    ModuleSynchronization module;
    QSignalSpy warnings(&module, &ModuleSynchronization::signal_showMsgBoxWarn);
    // The share goes away while the first files are written: none of them is done before.
    std::atomic<bool> gone{false};
    // Two flags are needed: "gone" picks the one thread that renames, and "renamed" tells the
    // others that it has been done.
    std::atomic<bool> renamed{false};
    connect(&module, &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro, this, [&] {
        // exchange returns the value before it, so exactly one thread gets false and renames the
        // folder, even if several arrive together.
        if (!gone.exchange(true)) {
            QDir().rename(share, share + "-gone");
            renamed.store(true);
        }
        // Threads that arrive during the rename wait here. Otherwise one could finish its file
        // while the share is still in place, and fewer than 60 would be reported.
        while (!renamed.load())
            std::this_thread::yield();
    }, Qt::DirectConnection);
    QVERIFY(!module.copyChangedFiles(lists.sourceFiles, lists.destinationFiles, lists.checkMarks));
    QVERIFY(gone.load());
    // Every file is listed as not copied, but only the few begun by then were tried.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).at(0).toString().startsWith("Не скопировано файлов: 60\n"),
             qPrintable(warnings.at(0).at(0).toString()));
    // The message names the share and not a file, since the loss concerns all that is left.
    QVERIFY(log.has("E Сетевая папка недоступна, копирование остановлено: //h/Projects"));
    // Either message marks a file that was really attempted: one whose files could not be opened,
    // or one that failed while being written.
    const int tried = log.lines().filter(QRegularExpression("^E (Не удалось открыть файлы|Неудачное копирование)")).size();
    // Each worker can have had one file in hand when the share went, so the number of workers is
    // the upper limit. A run that kept trying would come to 60.
    QVERIFY2(tried >= 1 && tried <= synchro::workerThreads(), qPrintable(QString::number(tried)));
}

void TstSynchroFiles::stretchesDoEveryItemOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("slowItems"); // the first ones take long: the others' threads take them over
    QTest::newRow("one item") << 1 << 8 << 0;
    QTest::newRow("fewer items than threads") << 3 << 8 << 0;
    QTest::newRow("one thread") << 50 << 1 << 0;
    QTest::newRow("even") << 1000 << 8 << 0;
    // 400 items over 4 threads give stretches of 100, so the 100 slow items fill the first
    // thread's stretch exactly.
    QTest::newRow("one thread's stretch slow") << 400 << 4 << 100;
    // 77 does not divide by 3, so the stretches cannot all have the same length, and an item at a
    // border could be missed or done twice.
    QTest::newRow("odd split, slow start") << 77 << 3 << 5;
}

void TstSynchroFiles::stretchesDoEveryItemOnce()
{
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(int, slowItems);
    // The vector gets its full size at once, because atomics can be neither copied nor moved and
    // it could not grow later.
    std::vector<std::atomic<int>> done(static_cast<size_t>(count));
    std::vector<std::atomic<int>> byThread(static_cast<size_t>(count));
    std::atomic<bool> threadOutOfRange{false};
    synchro::parallelStretches(count, threads, [&](int i, int thread) {
        // Two milliseconds an item keep the first thread busy while the others run out of work:
        // 100 slow items would take it 200 ms alone.
        if (i < slowItems)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        threadOutOfRange = threadOutOfRange || thread < 0 || thread >= threads;
        done[size_t(i)].fetch_add(1);
        byThread[size_t(i)].store(thread);
    });
    QVERIFY(!threadOutOfRange);
    // A count of 0 means that an item was lost when a stretch was split, and 2 that two threads
    // both took it.
    for (int i = 0; i < count; ++i)
        QVERIFY2(done[size_t(i)].load() == 1, qPrintable(QStringLiteral("item %1 done %2 times").arg(i).arg(done[size_t(i)].load())));
    // The slow stretch was shared: some of its items went to other threads.
    if (slowItems > 1) {
        // Item 0 is the reference: one slow item done by a different thread is enough to show that
        // the stretch was shared. With a single slow item there would be nothing to compare.
        bool shared = false;
        for (int i = 1; i < slowItems; ++i)
            shared = shared || byThread[size_t(i)].load() != byThread[0].load();
        QVERIFY(shared);
    }
}

// The guiless main sets up a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TstSynchroFiles)
#include "tst_synchro_files.moc"
