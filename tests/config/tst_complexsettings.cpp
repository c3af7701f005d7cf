// The complex settings document: the default file, foreign files, every lookup and edit.

#include "config/ComplexSettingsStore.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The tests share one temporary directory and one file path, which init() clears. Many of them
// save through one store and then load the same path into a second one, so the comparison is with
// what reached the disk and not with the first store's memory.
class TestComplexSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("ComplexSettings.xml")); }
    // The file is closed when f goes out of scope, so the bytes are on disk before a test lets a
    // store load them.
    void write(const QByteArray &bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The marker keeps a missing file apart from an empty one, because an empty array is real
    // content in the "empty file" row.
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    // The directory outlives the single test, so the document and its backup are removed before
    // each test and each data row. A backup left by an earlier row would break the check that a
    // refused save makes none. Removing a file that is not there does no harm.
    void init()
    {
        QFile::remove(path());
        QFile::remove(path() + ComplexSettingsStore::kBackupSuffix);
    }

    void missingFileGivesTheDefaultDocument()
    {
        ComplexSettingsStore store(path());
        // Loading a missing file is not a failure: the default document is built and written to
        // the path at once, as the next line checks.
        store.loadComplexSettings();
        QVERIFY(QFile::exists(path()));
        const QStringList expected{"Local", "Протокол ДД", "Протокол ХОР", "Протокол с комплексом 102"};
        QCOMPARE(store.sectionNames(), expected);

        QFile f(path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The document starts directly with its root element, without an XML declaration, and is
        // indented by two spaces.
        QVERIFY(!bytes.startsWith("<?xml"));
        QVERIFY(bytes.startsWith("<ComplexSettings>\n  <Section"));

        // The written file reads back the same.
        ComplexSettingsStore again(path());
        again.loadComplexSettings();
        QCOMPARE(again.sectionNames(), expected);

        const QString exec = ComplexSettingsStore::kDefaultExecCommand;
        QCOMPARE(again.externalConnectionCount("Local"), 1);
        const QDomElement local = again.externalConnection("Local", 0);
        QCOMPARE(local.attribute("Name"), QString("Local connection"));
        QCOMPARE(local.attribute("IP"), QString("127.0.0.1"));
        QCOMPARE(local.attribute("Port1"), QString("35828"));
        QCOMPARE(local.attribute("ExecCommand"), exec);
        QCOMPARE(local.attribute("ProjectsFolderName"), QString("Projects"));
        // "Local" has no protocol part at all. "Протокол ДД" below does have one, with no RLS
        // connection and one DD connection in it; a count of zero alone would not show the
        // difference.
        QVERIFY(again.findSection("Local").firstChildElement("ProtocolConnections").isNull());

        QCOMPARE(again.externalConnectionCount("Протокол ДД"), 0);
        QCOMPARE(again.protocolConnectionCount("Протокол ДД", ComplexSettingsStore::kRlsProtocol), 0);
        QCOMPARE(again.protocolConnectionCount("Протокол ДД", ComplexSettingsStore::kDdProtocol), 1);
        const QDomElement dd = again.protocolConnection("Протокол ДД", ComplexSettingsStore::kDdProtocol, 0);
        QCOMPARE(dd.attribute("Name"), QString("Local connection"));
        QCOMPARE(dd.attribute("IP"), QString("127.0.0.1"));
        QCOMPARE(dd.attribute("Port1"), QString("11001"));
        QCOMPARE(dd.attribute("Port2"), QString("11002"));
        QCOMPARE(dd.attribute("SendingFrequency"), QString("30"));
        QCOMPARE(dd.attribute("ControlledObjectName"), QString("Главный_объект"));

        QCOMPARE(again.externalConnectionCount("Протокол ХОР"), 0);
        QVERIFY(again.findSection("Протокол ХОР").firstChildElement("ProtocolConnections").isNull());
        const QDomElement c102 = again.externalConnection("Протокол с комплексом 102", 0);
        // QDomElement::attribute() returns an empty string for a missing attribute too, so these
        // two lines accept an empty attribute as well as none.
        QCOMPARE(c102.attribute("Name"), QString());
        QCOMPARE(c102.attribute("IP"), QString());
        QCOMPARE(c102.attribute("Port1"), QString("35828"));
        QCOMPARE(c102.attribute("ExecCommand"), exec);
        for (const QString &name : expected)
            QCOMPARE(again.projectsPathElement(name).attribute("ProjectsFolderName"), QString("Projects"));
    }

    void foreignOrBrokenFilesAreEmptyAndReplacedOnSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Well-formed, and it even holds a section "X", but the root has another name; that is why
        // the test looks for "X" and expects not to find it.
        QTest::newRow("foreign root") << QByteArray("<Other><Section Name=\"X\"/></Other>");
        QTest::newRow("malformed") << QByteArray("<ComplexSettings><Section Name=\"X\">");
        // The root element is the right one here. The document type with its entity is enough to
        // have the file refused.
        QTest::newRow("entity") << QByteArray("<!DOCTYPE a [<!ENTITY e \"x\">]><ComplexSettings/>");
        // An empty file counts as a broken one, not as a missing one: it is kept and reported,
        // where a missing file would be replaced by the default document.
        QTest::newRow("empty file") << QByteArray();
    }
    void foreignOrBrokenFilesAreEmptyAndReplacedOnSave()
    {
        QFETCH(QByteArray, bytes);
        write(bytes);
        ComplexSettingsStore store(path());
        store.loadComplexSettings();
        QVERIFY(store.sectionNames().isEmpty());
        QVERIFY(store.findSection("X").isNull());
        QCOMPARE(store.externalConnectionCount("X"), 0);
        // Said why, and kept: no save writes over it until the operator agrees.
        QVERIFY(!store.loadProblem().isEmpty());
        // While the load problem stands, both ways of writing return false, the bytes on disk stay
        // as they were and no backup appears.
        QVERIFY(!store.saveComplexSettings());
        QVERIFY(!store.createDefaultComplexSettings());
        QCOMPARE(read(path()), bytes);
        QVERIFY(!QFile::exists(store.backupPath()));

        store.allowOverwrite();
        // The saved document has the four default sections, although loading left the store empty.
        // As unwritableFileIsLeftAlone shows, createDefaultComplexSettings() leaves them in memory
        // even when it cannot write them.
        QVERIFY(store.saveComplexSettings());
        ComplexSettingsStore again(path());
        again.loadComplexSettings();
        QCOMPARE(again.sectionNames().size(), 4);
        QVERIFY(again.loadProblem().isEmpty());
        // The file written over is the backup.
        QCOMPARE(read(store.backupPath()), bytes);
    }

    void everyRewriteKeepsOneBackup()
    {
        ComplexSettingsStore store(path());
        store.loadComplexSettings(); // the default file
        QVERIFY(store.loadProblem().isEmpty());
        const QByteArray first = read(path());
        QVERIFY(store.addSection(QStringLiteral("Новая")));
        QVERIFY(store.saveComplexSettings());
        // The backup is the content just before the latest save. After the first save it equals
        // the default file, after the second it equals the file with "Новая" in it, so older
        // states are not kept.
        QCOMPARE(read(store.backupPath()), first);
        const QByteArray second = read(path());
        QVERIFY(second.contains("Новая"));
        QVERIFY(store.addSection(QStringLiteral("Ещё одна")));
        QVERIFY(store.saveComplexSettings());
        QCOMPARE(read(store.backupPath()), second);
        // The pattern matches the document and anything named after it with a suffix. Two files
        // mean one document and one backup, with no numbered backups and no temporary files under
        // that name.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("ComplexSettings.xml*")}, QDir::Files).size(), 2);
    }

    // The rows choose which of the two writes runs out of space: the backup, which is written
    // first, or the document after it.
    void fullDiskKeepsTheFileAndItsBackupWhole_data()
    {
        QTest::addColumn<bool>("roomForTheBackup");
        QTest::newRow("no room at all") << false;
        QTest::newRow("room for the backup, not for the larger file") << true;
    }
    void fullDiskKeepsTheFileAndItsBackupWhole()
    {
        QFETCH(bool, roomForTheBackup);
        testsupport::SmallDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString file = disk.filePath(ComplexSettingsStore::kFileName);
        ComplexSettingsStore store(file);
        store.loadComplexSettings(); // the default file
        // This change is saved while there is still room, so that the document and its backup both
        // exist and differ: only the document contains "Вторая". Later comparisons can then tell
        // which of the two a file holds.
        QVERIFY(store.addSection(QStringLiteral("Вторая")));
        QVERIFY(store.saveComplexSettings()); // and its backup
        const QByteArray content = read(file);
        const QByteArray backup = read(store.backupPath());
        QVERIFY(content.contains("Вторая") && !backup.contains("Вторая"));
        constexpr qint64 kPage = 4096;
        // The counting below works in whole pages: the present content has to fit into one, so
        // that a copy of it needs exactly the page that is set free.
        QVERIFY(content.size() < kPage);

        QVERIFY(disk.fill());
        if (roomForTheBackup) {
            // One page free: the backup's new copy takes it and the old copy's comes free again,
            // but the file has grown past one page.
            QFile filler(disk.fillerPath());
            // Making the filler 4096 bytes shorter gives back one page.
            QVERIFY(filler.resize(filler.size() - kPage));
            // Sections are added until the text is longer than 4096 bytes and needs a second page.
            // The number keeps the names different, because addSection() refuses a duplicate.
            for (int n = 0; store.document().toByteArray(2).size() <= kPage; ++n)
                QVERIFY(store.addSection(QStringLiteral("Секция %1").arg(n)));
        } else {
            // With no free page even the backup cannot be written, so the size of the change does
            // not matter here.
            QVERIFY(store.addSection(QStringLiteral("Третья")));
        }
        // Taken before the failing save. The later retry has to write exactly this text, which
        // shows that the failure did not alter the document in memory.
        const QByteArray wanted = store.document().toByteArray(2);
        QString reason;
        QVERIFY(!store.saveComplexSettings(&reason));
        QVERIFY2(reason.contains(testsupport::noSpaceText()), qPrintable(reason));
        // The reason names the file that could not be written: the backup when there was no room
        // at all, the document when the backup had already gone through.
        QVERIFY2(reason.contains(roomForTheBackup ? file : store.backupPath()), qPrintable(reason));
        QCOMPARE(read(file), content);
        // With one page free the backup was already renewed and equals the current document;
        // without it the older backup is still there. In both rows each file is complete.
        QCOMPARE(read(store.backupPath()), roomForTheBackup ? content : backup);
        // No temporary file is left behind to take the space.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

        QVERIFY(disk.free());
        // The same store can simply save again once there is room. The backup then holds the
        // content from before the failure, since the document on disk had not changed.
        QVERIFY(store.saveComplexSettings(&reason));
        QCOMPARE(read(file), wanted);
        QCOMPARE(read(store.backupPath()), content);
    }

    void sectionsAddedAndRemoved()
    {
        ComplexSettingsStore store(path());
        store.loadComplexSettings();
        QVERIFY(store.addSection("Стенд №2"));
        QVERIFY(!store.addSection("Стенд №2"));   // exact duplicate refused
        QVERIFY(!store.addSection("Local"));
        QVERIFY(store.addSection("local"));       // comparison is case-sensitive
        // The first four names are the default sections; new ones follow them in the order they
        // were added.
        QCOMPARE(store.sectionNames().mid(4), (QStringList{"Стенд №2", "local"}));
        // New sections have an empty RLS and DD part, so connections can be added.
        QCOMPARE(store.projectsPathElement("Стенд №2").attribute("ProjectsFolderName"), QString("Projects"));
        // A DD connection added by hand starts with other values than the one in the default file:
        // ports 5950 and 5741 instead of 11001 and 11002, and a frequency of 12.5 instead of 30.
        const QDomElement udp =
            store.addProtocolConnection("Стенд №2", ComplexSettingsStore::kDdProtocol, ComplexSettingsStore::kUdpKind);
        QCOMPARE(udp.attribute("Name"), QString("ДД"));
        QCOMPARE(udp.attribute("Port1"), QString("5950"));
        QCOMPARE(udp.attribute("Port2"), QString("5741"));
        QCOMPARE(udp.attribute("SendingFrequency"), QString("12.5"));
        QCOMPARE(udp.attribute("ControlledObjectName"), QString("Главный_объект"));
        const QDomElement tcp =
            store.addProtocolConnection("Стенд №2", ComplexSettingsStore::kRlsProtocol, ComplexSettingsStore::kTcpKind);
        QVERIFY(!tcp.isNull());
        QCOMPARE(store.protocolConnectionCount("Стенд №2", ComplexSettingsStore::kRlsProtocol), 1);
        // A kind the store does not know gives a null element, even though the section and its DD
        // part exist.
        QVERIFY(store.addProtocolConnection("Стенд №2", ComplexSettingsStore::kDdProtocol, "ProtocolXYZ").isNull());
        const QDomElement ext = store.addExternalConnection("Стенд №2");
        QCOMPARE(ext.attribute("ExecCommand"), ComplexSettingsStore::kDefaultExecCommand);
        QCOMPARE(ext.attribute("IP"), QString());

        store.saveComplexSettings();
        ComplexSettingsStore again(path());
        again.loadComplexSettings();
        QCOMPARE(again.sectionNames(), store.sectionNames());   // Cyrillic survives
        QCOMPARE(again.externalConnectionCount("Стенд №2"), 1);

        // A QDomElement is a handle to a node of the document, so removing it through the passed
        // copy changes the document inside the store.
        ComplexSettingsStore::removeElement(again.findSection("Стенд №2"));
        ComplexSettingsStore::removeElement(QDomElement());      // ignored
        QVERIFY(again.findSection("Стенд №2").isNull());
    }

    void missingLevelsGiveNullsAndZeros()
    {
        // "Hand" has an empty list of external connections, but neither a protocol part nor a
        // projects folder, so the lookups below stop at different levels.
        write("<ComplexSettings><Section Name=\"Hand\"><ExternalConnections/></Section>"
              "<Section Name=\"\"/><Section/></ComplexSettings>");
        ComplexSettingsStore store(path());
        store.loadComplexSettings();
        // An empty Name and a missing one are treated alike.
        QCOMPARE(store.sectionNames(), QStringList{"Hand"});   // nameless sections left out
        QCOMPARE(store.protocolConnectionCount("Hand", ComplexSettingsStore::kDdProtocol), 0);
        QVERIFY(store.protocolConnection("Hand", ComplexSettingsStore::kDdProtocol, 0).isNull());
        // No "ProtocolConnections": adding a DD connection adds nothing.
        QVERIFY(store.addProtocolConnection("Hand", ComplexSettingsStore::kDdProtocol, ComplexSettingsStore::kUdpKind)
                    .isNull());
        QVERIFY(store.addExternalConnection("Nowhere").isNull());
        QCOMPARE(store.externalConnectionCount("Nowhere"), 0);
        // The list is there but empty, so index 0 is already past its end. A negative index gives
        // a null element in the same way.
        QVERIFY(store.externalConnection("Hand", 0).isNull());
        QVERIFY(store.externalConnection("Hand", -1).isNull());
        QVERIFY(store.projectsPathElement("Hand").isNull());
        QVERIFY(store.protocolConnection("Hand", "Bogus", 0).isNull());
        // The network folder element is created on demand, with an empty name.
        const QDomElement created = store.projectsPathElementCreating("Hand");
        QVERIFY(!created.isNull());
        // The default value "absent" would come back if the attribute were missing, so this shows
        // that it exists and is empty.
        QCOMPARE(created.attribute("ProjectsFolderName", "absent"), QString());
        // Only the folder element is created on demand; an unknown section is not.
        QVERIFY(store.projectsPathElementCreating("Nowhere").isNull());
    }

    void attributeHelpers()
    {
        QDomDocument doc;
        QDomElement e = doc.createElement("E");
        QCOMPARE(ComplexSettingsStore::attributeOrEmpty(e, "A"), QString());
        // The result says whether the attribute was there before, not whether the value was set:
        // false here still means that "1" was stored.
        QCOMPARE(ComplexSettingsStore::setAttributeCreating(e, "A", "1"), false);   // added
        QCOMPARE(ComplexSettingsStore::setAttributeCreating(e, "A", "2"), true);    // existed
        QCOMPARE(e.attribute("A"), QString("2"));
        // A null element also gives false, so the result alone does not tell an added attribute
        // from an ignored call.
        QCOMPARE(ComplexSettingsStore::setAttributeCreating(QDomElement(), "A", "3"), false);
        QCOMPARE(ComplexSettingsStore::attributeOrEmpty(QDomElement(), "A"), QString());
    }

    void unwritableFileIsLeftAlone()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("blocked"));
        // A directory at the file's path makes writing fail for any user, where a read-only file
        // would not stop one with full rights.
        ComplexSettingsStore store(m_dir.filePath(QStringLiteral("blocked")));   // a directory: cannot be written
        store.createDefaultComplexSettings();
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("blocked"))).isDir());
        // The default sections are available in memory although nothing could be written, so the
        // program can go on with them.
        QCOMPARE(store.sectionNames().size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestComplexSettings)
#include "tst_complexsettings.moc"
