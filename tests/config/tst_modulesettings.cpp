// ORVEX.conf: reading every key with its defaults, and the four write-backs byte for byte.
#include "config/ModuleSettings.h"

#include "common/Journal.h"
#include "tests/support/HostDouble.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The marker text keeps a missing file distinct from an empty one in a comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Comparing the written count catches a short write before a test draws conclusions from the file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

/// The DOM writes attributes in hash order; sort them within each line so files compare exactly.
QByteArray sortedAttributes(const QByteArray &xml)
{
    // The leading space belongs to the match, so sorted attributes can be joined with no
    // separator.
    static const QRegularExpression attribute(QStringLiteral(" (\\w+)=\"([^\"]*)\""));
    QByteArrayList out;
    for (const QByteArray &line : xml.split('\n')) {
        const QString text = QString::fromUtf8(line);
        QStringList attributes;
        auto it = attribute.globalMatch(text);
        while (it.hasNext())
            attributes.append(it.next().captured(0));
        // Nothing to reorder with fewer than two attributes; the original bytes pass through
        // untouched.
        if (attributes.size() < 2) {
            out.append(line);
            continue;
        }
        // Both positions must be taken before the sort, which changes what first() and last()
        // refer to. For a line with z="150" x="0.1" y="-2.5", start is the space before z and end
        // is just past the y value; the part between is replaced by x, y, z and the closing tag is
        // kept.
        const int start = text.indexOf(attributes.first());
        const int end = text.indexOf(attributes.last()) + attributes.last().size();
        attributes.sort();
        out.append((text.left(start) + attributes.join(QString()) + text.mid(end)).toUtf8());
    }
    return out.join('\n');
}

// Compares bytes, which is stricter than comparing numbers: a negative zero would not pass.
bool allZero(const C1_MTM::Init_SK &r)
{
    static const C1_MTM::Init_SK zero{};
    return std::memcmp(&r, &zero, sizeof r) == 0;
}

// Mixes good values with bad ones (z="abc", flag 257) to show that a bad value falls back alone
// and does not fail the whole read. Half of this text also serves as the truncated file in
// defaultsOnBadFile.
const QByteArray kFull = R"(<?xml version="1.0" encoding="UTF-8"?>
<Settings>
 <SettingsConfName>launcher.xml</SettingsConfName>
 <SettingsConfDir>/opt/orvex</SettingsConfDir>
 <RLSport>4000</RLSport>
 <Language>en</Language>
 <InitCondDir>IC</InitCondDir>
 <ProjectDir>/home/op/Проект</ProjectDir>
 <ComplexSection>Стенд 1</ComplexSection>
 <VistorExe>C:/Tools/Vistor</VistorExe>
 <VistorExeName>vistor.exe</VistorExeName>
 <ModulesDir>ignored</ModulesDir>
 <TimeManager>True</TimeManager>
 <Init_SK>
  <TSt x="0.5" y="-1.25" z="100"/>
  <TP x="0.75" y="1e-3" z="abc"/>
  <Pel>0.125</Pel>
  <flag_Pel>257</flag_Pel>
 </Init_SK>
</Settings>
)";

} // namespace

// Each test writes its own small file into the shared temporary folder, builds a ModuleSettings on
// that path, and then checks the fields in memory, the bytes on disk, or both. Tests with a _data
// twin run once per row and take a fresh file name from m_counter. A second ModuleSettings on the
// same path is used where a value must be shown to survive the trip through the file.
class ModuleSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so none goes on without a usable folder.
    void init() { QVERIFY(m_dir.isValid()); }

    void readsEveryKey()
    {
        const QString path = m_dir.filePath("full.conf");
        writeFile(path, kFull);
        ModuleSettings s(path);
        QVERIFY(s.read());
        QCOMPARE(s.settingsConfName, QStringLiteral("launcher.xml"));
        QCOMPARE(s.settingsConfDir, QStringLiteral("/opt/orvex"));
        QCOMPARE(s.rlsPort, quint16(4000));
        QCOMPARE(s.language, QStringLiteral("en"));
        QCOMPARE(s.initCondDir, QStringLiteral("IC"));
        QCOMPARE(s.projectDir, QStringLiteral("/home/op/Проект"));
        QCOMPARE(s.complexSection, QStringLiteral("Стенд 1"));
        // Forward slashes and no trailing separator: a backslash is appended as read.
        QCOMPARE(s.vistorExe, QStringLiteral("C:/Tools/Vistor\\"));
        // The backslash appended to vistorExe does not show up here: folder and program name are
        // joined by a forward slash.
        QCOMPARE(s.vistorProgramPath(), QStringLiteral("C:/Tools/Vistor/vistor.exe"));
        QVERIFY(s.timeManager);
        QCOMPARE(double(s.initSk.TSt.x), 0.5);
        QCOMPARE(double(s.initSk.TSt.y), -1.25);
        QCOMPARE(double(s.initSk.TSt.z), 100.0);
        QCOMPARE(double(s.initSk.TP.x), 0.75);
        // Exponent notation is accepted for the numbers.
        QCOMPARE(double(s.initSk.TP.y), 0.001);
        QCOMPARE(double(s.initSk.TP.z), 0.0); // not a number
        QCOMPARE(double(s.initSk.Pel), 0.125);
        // Cut to eight bits 257 would become 1, a valid yes, so the range has to be judged before
        // the value is narrowed.
        QCOMPARE(int(s.initSk.flag_Pel), 0); // 257 is no yes/no: invalid, the default
    }

    void defaultsOnBadFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<none>": no file at all
        QTest::newRow("missing") << QByteArray("<none>");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("not well-formed") << QByteArray("<Settings><RLSport>4000</Settings>");
        // Cutting at half the length leaves the root element unclosed.
        QTest::newRow("truncated") << kFull.left(kFull.size() / 2);
        // This text is well-formed XML, yet the read must still fail: a document that declares its
        // own entities is refused.
        QTest::newRow("entity bomb") << QByteArray(
            "<!DOCTYPE s [<!ENTITY a \"aaaa\">]><Settings><RLSport>&a;</RLSport></Settings>");
    }
    void defaultsOnBadFile()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QStringLiteral("bad%1.conf").arg(m_counter++));
        // For the marker no file is written, so read() meets a path that does not exist.
        if (content != "<none>")
            writeFile(path, content);
        ModuleSettings s(path);
        // Values other than the defaults are planted first; otherwise the checks below would pass
        // even if read() changed nothing.
        s.rlsPort = 99; // read() starts from the defaults
        s.timeManager = true;
        // Filled beforehand so that the isNull() check at the end proves a failed read empties the
        // caller's document.
        QDomDocument launcherDoc;
        launcherDoc.setContent(QByteArray("<Old/>"));
        QVERIFY(!s.read(&launcherDoc));
        QCOMPARE(s.rlsPort, quint16(0));
        QVERIFY(!s.timeManager);
        QVERIFY(s.projectDir.isEmpty());
        QVERIFY(s.language.isEmpty());
        QVERIFY(s.vistorExe.isEmpty());
        QVERIFY(allZero(s.initSk));
        QVERIFY(launcherDoc.isNull());
    }

    void valueRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("timeManager");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("project");
        QTest::newRow("lowercase true is not the time manager")
            << QByteArray("<TimeManager>true</TimeManager>") << false << 0 << QString();
        QTest::newRow("padded True is not the time manager")
            << QByteArray("<TimeManager> True</TimeManager>") << false << 0 << QString();
        // Repeated elements overwrite each other in document order: port 2, project "b", and the
        // final No switches the time manager off again.
        QTest::newRow("last one wins")
            << QByteArray("<RLSport>1</RLSport><ProjectDir>a</ProjectDir><RLSport>2</RLSport>"
                          "<ProjectDir>b</ProjectDir><TimeManager>True</TimeManager><TimeManager>No</TimeManager>")
            << false << 2 << QStringLiteral("b");
        // The largest 16-bit port is 65535. Plain truncation would give 70000 - 65536 = 4464; the
        // rule is to fall back to 0.
        QTest::newRow("port out of range") << QByteArray("<RLSport>70000</RLSport>") << false << 0 << QString();
        // The leading digits are not used: the result is 0, not 12.
        QTest::newRow("port not a number") << QByteArray("<RLSport>12ab</RLSport>") << false << 0 << QString();
        QTest::newRow("tags are case-sensitive")
            << QByteArray("<rlsport>5</rlsport><projectdir>x</projectdir>") << false << 0 << QString();
        // Only direct children of the root element count.
        QTest::newRow("nested elements are not settings")
            << QByteArray("<Group><RLSport>5</RLSport></Group>") << false << 0 << QString();
    }
    void valueRules()
    {
        QFETCH(QByteArray, body);
        const QString path = m_dir.filePath(QStringLiteral("rules%1.conf").arg(m_counter++));
        // The root is called Root here and Settings or S in other tests; its name does not matter
        // to read().
        writeFile(path, "<Root>" + body + "</Root>");
        ModuleSettings s(path);
        QVERIFY(s.read());
        // QTEST compares with the named column of the current row. The port is cast to int because
        // both sides must have the column's type.
        QTEST(s.timeManager, "timeManager");
        QTEST(int(s.rlsPort), "port");
        QTEST(s.projectDir, "project");
    }

    void loadsTheLauncherDocument()
    {
        const QString launcher = m_dir.filePath("launcher.xml");
        writeFile(launcher, "<Launcher><Load ModuleName=\"Scenelink\"/></Launcher>");
        const QString path = m_dir.filePath("withlauncher.conf");
        // The full path stands in SettingsConfName and there is no SettingsConfDir, so the name
        // alone is enough to find the document.
        writeFile(path, QByteArray("<S><SettingsConfName>") + launcher.toUtf8() + "</SettingsConfName></S>");
        ModuleSettings s(path);
        QDomDocument doc;
        QVERIFY(s.read(&doc));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("Launcher"));

        // A broken Launcher document leaves the document empty.
        writeFile(launcher, "<Launcher><Load>");
        // The settings file itself is still good, so read() succeeds. doc held the Launcher tree
        // from the first read, so a null document shows that it was cleared and not left stale.
        QVERIFY(s.read(&doc));
        QVERIFY(doc.isNull());
    }

    void saveProjectDirKeepsOrderWithTwoSpaceIndent()
    {
        const QString path = m_dir.filePath("save.conf");
        writeFile(path, "<Settings><Language>ru</Language><ProjectDir>old</ProjectDir>"
                        "<RLSport>10</RLSport><ProjectDir/><ComplexSection>A</ComplexSection></Settings>");
        ModuleSettings s(path);
        QVERIFY(s.read());
        QVERIFY(s.saveProjectDir(QStringLiteral("/data/Проект 2")));
        QCOMPARE(s.projectDir, QStringLiteral("/data/Проект 2"));
        // Every ProjectDir element gets the value, even the empty one.
        QCOMPARE(readAll(path), QByteArray("<Settings>\n"
                                           "  <Language>ru</Language>\n"
                                           "  <ProjectDir>/data/Проект 2</ProjectDir>\n"
                                           "  <RLSport>10</RLSport>\n"
                                           "  <ProjectDir>/data/Проект 2</ProjectDir>\n"
                                           "  <ComplexSection>A</ComplexSection>\n"
                                           "</Settings>\n"));
        // A second save through the same object works on the file the first one wrote. The
        // ampersand is escaped on disk and comes back plain when read.
        QVERIFY(s.saveComplexSection(QStringLiteral("B&C")));
        QVERIFY(readAll(path).contains("  <ComplexSection>B&amp;C</ComplexSection>\n"));
        ModuleSettings again(path);
        QVERIFY(again.read());
        QCOMPARE(again.complexSection, QStringLiteral("B&C"));
    }

    void saveLanguageOnlyChangesExistingText()
    {
        const QString path = m_dir.filePath("lang.conf");
        // One element has text and one is empty. Only the first is changed, unlike ProjectDir,
        // where the empty element is filled too.
        writeFile(path, "<S><Language>ru</Language><Language/></S>");
        ModuleSettings s(path);
        // No read() comes first: the save loads the current file by itself, so other elements
        // survive even if this object never read them.
        QVERIFY(s.saveLanguage(QStringLiteral("en")));
        QCOMPARE(s.language, QStringLiteral("en"));
        QCOMPARE(readAll(path), QByteArray("<S>\n  <Language>en</Language>\n  <Language/>\n</S>\n"));
    }

    void saveDoesNotCreateAbsentElement()
    {
        const QString path = m_dir.filePath("absent.conf");
        writeFile(path, "<S><RLSport>1</RLSport></S>");
        ModuleSettings s(path);
        // Success here means that the file was written, not that the value is in it. The element
        // is absent, so only the indentation changes and the new folder lives in memory alone.
        QVERIFY(s.saveProjectDir(QStringLiteral("/x")));
        QCOMPARE(readAll(path), QByteArray("<S>\n  <RLSport>1</RLSport>\n</S>\n"));
    }

    void saveInitSkMovesItToTheEnd()
    {
        const QString path = m_dir.filePath("sk.conf");
        // Init_SK comes first and holds an old Pel of 9. After the save the old element must be
        // gone and the new one must stand last.
        writeFile(path, "<S><Init_SK><Pel>9</Pel></Init_SK><RLSport>1</RLSport></S>");
        ModuleSettings s(path);
        // Value-initialised so that fields not set below are zero.
        C1_MTM::Init_SK r{};
        r.TSt = {0.1, -2.5, 150};
        // One third has no finite decimal form; it is written with 16 digits, enough for the read
        // below to restore the same double.
        r.TP = {1.0 / 3.0, 0, -7.25};
        r.Pel = 3.14159265358979;
        r.flag_Pel = 1;
        QVERIFY(s.saveInitSk(r));
        QCOMPARE(std::memcmp(&s.initSk, &r, sizeof r), 0);
        // This save indents by one space per level, while the text saves indent by two. Both
        // widths are part of the expected bytes.
        QCOMPARE(sortedAttributes(readAll(path)), QByteArray("<S>\n"
                                           " <RLSport>1</RLSport>\n"
                                           " <Init_SK>\n"
                                           "  <TSt x=\"0.1\" y=\"-2.5\" z=\"150\"/>\n"
                                           "  <TP x=\"0.3333333333333333\" y=\"0\" z=\"-7.25\"/>\n"
                                           "  <Pel>3.14159265358979</Pel>\n"
                                           "  <flag_Pel>1</flag_Pel>\n"
                                           " </Init_SK>\n"
                                           "</S>\n"));
        // Every value comes back exactly.
        ModuleSettings again(path);
        QVERIFY(again.read());
        QCOMPARE(double(again.initSk.TP.x), 1.0 / 3.0);
        QCOMPARE(double(again.initSk.TSt.x), 0.1);
        QCOMPARE(double(again.initSk.Pel), 3.14159265358979);
        QCOMPARE(int(again.initSk.flag_Pel), 1);
    }

    // A missing or unreadable file is never replaced by an empty document; the in-memory values
    // still change.
    void failedSavesLeaveTheFileAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray("<none>");
        QTest::newRow("malformed") << QByteArray("<Settings><ProjectDir>keep me</Settings>");
    }
    void failedSavesLeaveTheFileAlone()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QStringLiteral("fail%1.conf").arg(m_counter++));
        if (content != "<none>")
            writeFile(path, content);
        ModuleSettings s(path);
        // Each setter reports failure on its own, and an earlier failure does not stop the later
        // ones from being tried.
        QVERIFY(!s.saveProjectDir(QStringLiteral("/new")));
        QVERIFY(!s.saveLanguage(QStringLiteral("en")));
        QVERIFY(!s.saveComplexSection(QStringLiteral("X")));
        C1_MTM::Init_SK r{};
        r.Pel = 1;
        QVERIFY(!s.saveInitSk(r));
        // The field changes even though the write failed, so memory and disk may differ after a
        // false result.
        QCOMPARE(s.projectDir, QStringLiteral("/new"));
        QCOMPARE(double(s.initSk.Pel), 1.0);
        // A failed save must not create the missing file either, and a malformed one must keep its
        // bytes.
        if (content == "<none>")
            QVERIFY(!QFile::exists(path));
        else
            QCOMPARE(readAll(path), content);
        // Looks for leftovers whose names continue after ".conf", such as a temporary file written
        // beside the target. Hidden files are included so that none is missed.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.conf.*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Values that are no finite number, and a flag other than 0 or 1, are invalid: a journal line,
    // the default (0), and such a record is neither kept nor written.
    void invalidInitSkValues_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("named");
        QTest::newRow("nan") << QByteArray("<TSt x=\"nan\" y=\"1\" z=\"2\"/>") << "Init_SK/TSt/x";
        QTest::newRow("inf") << QByteArray("<TP x=\"1\" y=\"inf\" z=\"2\"/>") << "Init_SK/TP/y";
        QTest::newRow("-inf") << QByteArray("<TP x=\"1\" y=\"2\" z=\"-inf\"/>") << "Init_SK/TP/z";
        // The largest double is about 1.8e308, so this text has the form of a number but no finite
        // value.
        QTest::newRow("overflow") << QByteArray("<Pel>1e999</Pel>") << "Init_SK/Pel";
        // In eight bits 300 would become 44. The next row uses 2, which fits in the byte and is
        // still invalid, so the check has to be on 0 and 1, not on the width.
        QTest::newRow("flag 300") << QByteArray("<flag_Pel>300</flag_Pel>") << "Init_SK/flag_Pel";
        QTest::newRow("flag 2") << QByteArray("<flag_Pel>2</flag_Pel>") << "Init_SK/flag_Pel";
    }
    void invalidInitSkValues()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, named);
        hostdouble::LogDouble log;
        // Attached before read() so that the journal lines it causes land in the double.
        journal::attach(&log, "[ORVEX] ");
        const QString path = m_dir.filePath(QStringLiteral("inv%1.conf").arg(m_counter++));
        // A valid Pel follows the bad element in every row, so reading must carry on after the bad
        // value.
        writeFile(path, "<S><Init_SK>" + element + "<Pel>0.5</Pel></Init_SK></S>");
        ModuleSettings s(path);
        QVERIFY(s.read());
        journal::attach(nullptr, "[ORVEX] ");
        const QStringList lines = log.texts();
        // Exactly one line: the bad value is reported once, by its path inside Init_SK, and its
        // valid neighbours cause no line.
        QVERIFY2(lines.size() == 1 && lines.first().startsWith(QStringLiteral("E [ORVEX] ORVEX.conf: ")) &&
                     lines.first().contains(named),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        const double values[] = {s.initSk.TSt.x, s.initSk.TSt.y, s.initSk.TSt.z, s.initSk.TP.x,
                                 s.initSk.TP.y,  s.initSk.TP.z,  s.initSk.Pel};
        for (double v : values)
            QVERIFY(std::isfinite(v));
        QVERIFY(s.initSk.flag_Pel <= 1);
    }

    void nonFiniteRecordIsNeitherKeptNorSaved_data()
    {
        // Index into the fields array of the test: 0 to 2 are TSt, 3 to 5 are TP, 6 is Pel, and 7
        // stands for flag_Pel, which is not a double.
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("value");
        QTest::newRow("start x nan") << 0 << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("aim z inf") << 5 << std::numeric_limits<double>::infinity();
        QTest::newRow("bearing -inf") << 6 << -std::numeric_limits<double>::infinity();
        QTest::newRow("flag 44") << 7 << 44.0;
    }
    void nonFiniteRecordIsNeitherKeptNorSaved()
    {
        QFETCH(int, field);
        QFETCH(double, value);
        const QString path = m_dir.filePath(QStringLiteral("nf%1.conf").arg(m_counter++));
        const QByteArray before = "<S><Init_SK><Pel>0.5</Pel></Init_SK></S>";
        writeFile(path, before);
        ModuleSettings s(path);
        QVERIFY(s.read());
        // Taken after read(), so it holds the Pel of 0.5 that must still be there after the
        // refused save.
        const C1_MTM::Init_SK kept = s.initSk;
        C1_MTM::Init_SK r{};
        double *fields[] = {&r.TSt.x, &r.TSt.y, &r.TSt.z, &r.TP.x, &r.TP.y, &r.TP.z, &r.Pel};
        if (field < 7)
            *fields[field] = value;
        else
            r.flag_Pel = uint8_t(value);
        // Unlike a save that fails at the file, an invalid record is refused before memory is
        // touched: the fields and the file both stay as they were, and the result carries a
        // reason.
        const SettingsWrite written = s.saveInitSk(r);
        QVERIFY(!written);
        QVERIFY(!written.reason.isEmpty());
        QCOMPARE(std::memcmp(&s.initSk, &kept, sizeof kept), 0);
        QCOMPARE(readAll(path), before);
    }

    // A write that fails says why: no file, an unreadable file, a folder that refuses the new file.
    void failedWritesNameTheReason_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no ORVEX.conf") << "missing" << "не найден";
        QTest::newRow("malformed") << "malformed" << "не читается";
        QTest::newRow("read-only folder") << "read-only" << "не записывается";
    }
    void failedWritesNameTheReason()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        const QString folder = m_dir.filePath(QStringLiteral("ro%1").arg(m_counter++));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/ORVEX.conf");
        if (situation != QLatin1String("missing"))
            writeFile(path, situation == QLatin1String("malformed") ? QByteArray("<S><Language>ru</S>")
                                                                     : QByteArray("<S><Language>ru</Language></S>"));
        // The owner can still list the folder and read the existing file, but cannot create a new
        // one in it, so the load succeeds and the write is what fails.
        if (situation == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        ModuleSettings s(path);
        // The results are stored and checked only after the permissions are back. A failed check
        // returns at once and would otherwise leave a folder that the temporary directory cannot
        // clean up.
        const SettingsWrite language = s.saveLanguage(QStringLiteral("en"));
        const SettingsWrite project = s.saveProjectDir(QStringLiteral("/p"));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A save that succeeded in the read-only folder means the process ignores permission bits,
        // as root does, so the row cannot show anything.
        if (situation == QLatin1String("read-only") && QFileInfo(folder).isWritable() && language)
            QSKIP("running with rights that ignore folder permissions");
        for (const SettingsWrite &w : {language, project}) {
            QVERIFY(!w);
            // The text must name the file as well as the cause.
            QVERIFY2(w.reason.contains(reason) && w.reason.contains(QStringLiteral("ORVEX.conf")), qPrintable(w.reason));
        }
        QVERIFY(s.saveComplexSection(QStringLiteral("x")).reason.contains(reason));
    }

    void loadTimeout_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("journalled");
        // A null byte array means no LoadTimeout element at all, which is different from a bad
        // value: the default of 60 applies silently.
        QTest::newRow("absent") << QByteArray() << 60.0 << false;
        QTest::newRow("90") << QByteArray("90") << 90.0 << false;
        QTest::newRow("fraction") << QByteArray("1.5") << 1.5 << false;
        QTest::newRow("one second") << QByteArray("1") << 1.0 << false;
        // 86400 is 24 * 60 * 60. Both ends of the range are allowed: 1 and 86400 are kept, while
        // 0.5 and 86401 fall back to 60.
        QTest::newRow("a day") << QByteArray("86400") << 86400.0 << false;
        // Below a second every Load would fail before any engine could report the scene.
        QTest::newRow("half a second") << QByteArray("0.5") << 60.0 << true;
        QTest::newRow("sub-millisecond") << QByteArray("0.0004") << 60.0 << true;
        QTest::newRow("over a day") << QByteArray("86401") << 60.0 << true;
        QTest::newRow("zero") << QByteArray("0") << 60.0 << true;
        QTest::newRow("negative") << QByteArray("-5") << 60.0 << true;
        QTest::newRow("nan") << QByteArray("nan") << 60.0 << true;
        QTest::newRow("overflow") << QByteArray("1e999") << 60.0 << true;
        QTest::newRow("words") << QByteArray("soon") << 60.0 << true;
    }
    void loadTimeout()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, seconds);
        QFETCH(bool, journalled);
        hostdouble::LogDouble log;
        journal::attach(&log, "[ORVEX] ");
        const QString path = m_dir.filePath(QStringLiteral("lt%1.conf").arg(m_counter++));
        writeFile(path, text.isNull() ? QByteArray("<S/>") : "<S><LoadTimeout>" + text + "</LoadTimeout></S>");
        ModuleSettings s(path);
        QVERIFY(s.read());
        journal::attach(nullptr, "[ORVEX] ");
        QCOMPARE(s.loadTimeoutSeconds, seconds);
        // A journal line is expected exactly when a given value was rejected.
        QCOMPARE(!log.texts().isEmpty(), journalled);
    }

private:
    // Shared by all tests of the class and deleted with its content when the test object goes.
    QTemporaryDir m_dir;
    // Makes file names unique, so no row sees a file left by an earlier one.
    int m_counter = 0;
};

QTEST_GUILESS_MAIN(ModuleSettingsTest)
#include "tst_modulesettings.moc"
