// The archive: file names, the writer's lines, both readers, and round trips for both viewers.
// Data library only: no window system, no dialogs.

#include "tests/viewer/ViewerFixtures.h"
#include "viewer/ArchiveReader.h"
#include "viewer/ArchiveSink.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/CatalogueRef.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace viewer;

namespace {
// Wraps the bytes in an open QBuffer that the caller hands over to ArchiveReader::readHeader, so a
// test can feed a reader without a file on disk. The data is set before the buffer is opened
// because QBuffer ignores setData() once it is open.
std::unique_ptr<QIODevice> device(const QByteArray &bytes)
{
    auto b = std::make_unique<QBuffer>();
    b->setData(bytes);
    b->open(QIODevice::ReadOnly);
    return b;
}

// Builds a Plotter header by hand: the line of names, two parameter lines with a range and the
// closing "Time;" line. The caller passes the names with their separators, such as "A;B;", and no
// line end. Two parameter lines are enough although the data lines carry seven values for an
// object: Plotter's reader counts seven slots per object whichever ids the header lists.
QByteArray plotterHeader(const QByteArray &names)
{
    return names + encodeText("\r\n"
                              "Lat;Широта;double;d;град;-90,000000;90,000000\r\n"
                              "Lon;Долгота;double;d;град;-180,000000;180,000000\r\n"
                              "Time;x\r\n",
                              "Windows-1251");
}

// Makes count data lines of the given number of fields, the time included, so one Plotter object
// takes 8 and one built-in object 23. Line i has the time i * 10 and i + 0.5 in the other fields:
// dataLines(2, 3) gives "0;0,500000;0,500000;" and "10;1,500000;1,500000;". A wrong number of
// fields is how the tests make a line the reader must refuse.
QByteArray dataLines(int count, int fields)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += QByteArray::number(i * 10);
        // Starts at 1 because the time is already the first field.
        for (int f = 1; f < fields; ++f)
            out += ';' + QByteArray::number(i) + ",500000";
        // The last field is closed with ";" as well, so a line has as many semicolons as fields.
        out += ";\r\n";
    }
    return out;
}

// Marks every parameter of every object for loading. The marks take their shape from the
// catalogue, one list per object and one number per descriptor, so this is called after
// readHeader() has filled the objects.
SelectionMarks allMarked(const Catalogue &objects)
{
    SelectionMarks m;
    for (const SceneObjectRecord &o : objects)
        m.append(QVector<int>(o.descriptors.size(), 1));
    return m;
}

/// The writer's own header for one object "A" of the viewer's kind.
QByteArray writtenHeader(bool builtIn)
{
    // The object and the variant have to be chosen together: the built-in viewer's parameter lines
    // end after the unit, while Plotter's go on with the minimum and the maximum.
    const Catalogue objects{builtIn ? ddObject("A") : fixtures::object("A")};
    return ArchiveWriter::header(objects, builtIn ? builtInVariant() : plotterVariant());
}
} // namespace

// Qt Test runs these private slots one by one; a slot ending in _data fills the table for the slot
// it is named after, which then runs once per row. The tests share no members: each builds its own
// feed, sink or reader. Most writing tests follow one path: an archiveStep() in the Init state
// names the file, samples and further steps in the Run state fill it, and the result is checked as
// raw lines or through an ArchiveReader, header first and data after.
class ArchiveTest : public QObject {
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void descriptorLineEndsWithRange();
    void numbersAsPrintfWritesThem_data();
    void numbersAsPrintfWritesThem();
    void pauseAndRunAppendWithoutSecondHeader();
    void newInitStartsNewFile();
    void archiveFolderCreatedWhereFilesGo();
    void unwritableFileKeepsHeaderForLater();
    void stepIsInTheFileWhenItReturns();
    void twoWritersNamedInTheSameSecondKeepApart();
    void builtInNamesFileWhenPathChanges();
    void ddPacketFeedsNamedObject();
    void loadsOneLineInTwenty();
    void refusesWrongFieldCount();
    void unknownIdDroppedSlotStaysEmpty();
    void parseNumber_data();
    void parseNumber();
    void writtenNumbersReadExactly();
    void malformed_data();
    void malformed();
    void builtInParameterLinesBounded();
    void longTextsCut();
    void roundTrip_data();
    void roundTrip();
    void unsampledObjectKeepsLineShape();
    void readErrorReported_data();
    void readErrorReported();
    void largeFileReadsEveryLine_data();
    void largeFileReadsEveryLine();
    void fileReadOnceWhateverTheLineLengths_data();
    void fileReadOnceWhateverTheLineLengths();
    void cutLastLineSkipped_data();
    void cutLastLineSkipped();
    void lowFreeSpaceToldOnce_data();
    void lowFreeSpaceToldOnce();
    void separatorsInNamesKeepTheFormat_data();
    void separatorsInNamesKeepTheFormat();
};

// The archive is named after the IC file without its folder and extensions, then the time. Each
// row has the same time, so just the first part of the name differs.
void ArchiveTest::fileName_data()
{
    QTest::addColumn<QByteArray>("icPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows path") << QByteArray("D:/Proj/IC/scene1.ic") << "../ORVEX/Archive/scene1_2024-03-05_14-07-09.csv";
    // Backslashes have to separate folders on Linux too, where the system itself takes them as
    // ordinary characters of a name.
    QTest::newRow("backslashes") << QByteArray("D:\\Proj\\IC\\scene1.ic") << "../ORVEX/Archive/scene1_2024-03-05_14-07-09.csv";
    // The name is cut at the first dot, not the last: "a.b.xml" gives "a", not "a.b".
    QTest::newRow("two dots") << QByteArray("/p/IC/a.b.xml") << "../ORVEX/Archive/a_2024-03-05_14-07-09.csv";
    QTest::newRow("empty") << QByteArray() << "../ORVEX/Archive/none_2024-03-05_14-07-09.csv";
}

void ArchiveTest::fileName()
{
    QFETCH(QByteArray, icPath);
    QFETCH(QString, expected);
    // The time is fixed, with one-digit month, day, hour-free minutes and seconds, so the
    // comparison also shows that they are padded: 7 minutes 9 seconds become "07-09".
    QCOMPARE(ArchiveWriter::makeFileName(icPath, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), expected);
}

// Checks the form of Plotter's header on one object: the line of names, seven parameter lines
// ending with their range, and the "Time;" line, which titles a column with the object's and the
// parameter's name.
void ArchiveTest::descriptorLineEndsWithRange()
{
    Catalogue objects{fixtures::object("A")};
    const QList<QByteArray> lines = ArchiveWriter::header(objects, plotterVariant()).split('\n');
    QCOMPARE(lines.size(), 10); // nine lines and the empty rest after the last CR LF
    QVERIFY(lines[1].startsWith("Lat;"));
    // The text was split at LF, so the CR of each line end is still there and is part of what is
    // compared.
    QVERIFY2(lines[1].endsWith(";-90,000000;90,000000\r"), lines[1].constData());
    QCOMPARE(lines[0], QByteArray("A;\r"));
    QVERIFY(lines[8].startsWith("Time;A, " + encodeText("Широта", "Windows-1251") + ';'));
    QCOMPARE(ArchiveWriter::formatNumber(-90.5), QByteArray("-90,500000"));
}

// Values where a quick number formatter could part from printf: signed zeros, values near a
// rounding border, very large and very small numbers, infinities and NaN, and a wide pseudo-random
// spread.
void ArchiveTest::numbersAsPrintfWritesThem_data()
{
    QTest::addColumn<QVector<double>>("values");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("zeros and signs") << QVector<double>{0.0, -0.0, -1e-9, 1e-9, -0.5, 0.5};
    // None of these decimals is exact in binary, so each stored value lies slightly above or below
    // the half it is written as. printf rounds the stored value; scaling by a million and rounding
    // the product can land on the other side.
    QTest::newRow("halves at the sixth decimal")
        << QVector<double>{5e-7, 2.5e-7, 1.5e-6, 1.0000005, 2.0000025, 123456.1234565, -0.0000015};
    QTest::newRow("range ends") << QVector<double>{-6471000.0, 6471000.0, -90.5, 1e15 + 0.3, 1e300, -1e300,
                                                   std::numeric_limits<double>::max(),
                                                   std::numeric_limits<double>::lowest(),
                                                   std::numeric_limits<double>::min(),
                                                   std::numeric_limits<double>::denorm_min()};
    QTest::newRow("not finite") << QVector<double>{inf, -inf, nan};
    QVector<double> spread;
    // A fixed seed makes the spread the same on every run, so a failure can be repeated. It must
    // not be zero: the shifts and XORs below would then give zero for ever.
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Every magnitude the parameters take, and raw bit patterns beside them.
        const double scaled = double(qint64(x >> 11) - (qint64(1) << 52)) / double(qint64(1) << (x % 60));
        // x >> 11 leaves 53 bits, so the numerator lies between -2^52 and 2^52 - 1 and is exact in
        // a double. Dividing by a power of two from 2^0 to 2^59 then changes the magnitude without
        // rounding.
        spread << scaled;
        double raw;
        // Copying the bytes reads the 64 bits as a double without breaking the language's aliasing
        // rules, which a pointer cast would.
        std::memcpy(&raw, &x, sizeof raw);
        // Patterns that happen to be an infinity or a NaN are left out; the row "not finite"
        // covers those.
        if (std::isfinite(raw))
            spread << raw;
    }
    QTest::newRow("spread") << spread;
}

void ArchiveTest::numbersAsPrintfWritesThem()
{
    // Archives hold what "%f" writes, with "," for ".": every reader of the format expects that.
    QFETCH(QVector<double>, values);
    for (double v : values) {
        // The longest text "%f" can give here is that of the lowest double: a sign, 309 digits,
        // the point and six decimals, 317 characters in all, so 400 leave room for the terminator.
        char text[400];
        const int n = std::snprintf(text, sizeof text, "%f", v);
        QByteArray expected(text, n);
        // Infinities and NaN have no point and stay as printf spells them, so the writer has to
        // use the same words.
        expected.replace('.', ',');
        const QByteArray got = ArchiveWriter::formatNumber(v);
        // Compared by hand rather than with QCOMPARE so that the message can name the value, with
        // 17 significant digits, which are enough to tell any double from its neighbours.
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3")
                                 .arg(QString::number(v, 'g', 17), QString::fromLatin1(got), QString::fromLatin1(expected))));
    }
}

// One archive must go on through Run, Pause and Run again, with a single header at its top. The
// samples added at 1000, 1300 and 1600 ms also show which of them a step writes.
void ArchiveTest::pauseAndRunAppendWithoutSecondHeader()
{
    fixtures::ArchiveFolder folder;
    auto feed = fixtures::plotterFeed({"A", "B"});
    // The feed asks for the state through a lambda holding a reference to this variable, so
    // assigning to it is all that is needed to change what the next archiveStep() sees.
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->icPath = [] { return QByteArray("D:/Proj/IC/scene1.ic"); };
    feed->archiveStep();
    state = int(RunState::Run);
    fixtures::addSample(*feed, 1000, 1);
    feed->archiveStep();
    state = int(RunState::Pause);
    // No sample has come since the last step, and this one in Pause adds no line: the count of
    // lines below would be 13 if it did.
    feed->archiveStep();
    state = int(RunState::Run);
    fixtures::addSample(*feed, 1300, 2);
    fixtures::addSample(*feed, 1600, 3);
    feed->archiveStep();

    QCOMPARE(folder.files().size(), 1);
    QFile f(folder.archiveDir() + '/' + folder.files().first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    QCOMPARE(all.count("Time;"), 1);
    QList<QByteArray> lines = all.split('\n');
    // Nine header lines, two data lines and the empty rest after the last line end. The seven
    // parameter lines stand once for both objects, not once per object.
    QCOMPARE(lines.size(), 12);
    QVERIFY(lines[9].startsWith("1000;1,000000;2,000000;"));
    // The second write takes the newest sample and cuts the lists back to it.
    QVERIFY(lines[10].startsWith("1600;3,000000;"));
    QVERIFY(lines[10].endsWith(";\r"));
    // One time and two objects of seven values make 15 fields, each closed by a semicolon.
    QCOMPARE(lines[10].count(';'), 15);
    // The step leaves the newest sample in the lists and drops the older ones, so a long run does
    // not make them grow without end.
    QCOMPARE(feed->objects[0].times.size(), 1);
    QCOMPARE(feed->objects[1].values[6].size(), 1);
}

void ArchiveTest::archiveFolderCreatedWhereFilesGo()
{
    // A working folder not named ORVEX: the archive still lands in ../ORVEX/Archive.
    fixtures::ArchiveFolder folder(QStringLiteral("run"));
    auto feed = fixtures::plotterFeed({"A"});
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->icPath = [] { return QByteArray("/p/IC/scene1.xml"); };
    feed->archiveStep();
    state = int(RunState::Run);
    fixtures::addSample(*feed, 1000, 1);
    feed->archiveStep();
    QCOMPARE(folder.files().size(), 1);
    // No clock is set here, so the name carries the real time and just its beginning can be
    // compared.
    QVERIFY(folder.files().first().startsWith(QStringLiteral("scene1_")));
}

// A return to Init after a run has to close the old archive's life: the next samples go to a file
// with a new name. No icPath is set, which gives the name "none".
void ArchiveTest::newInitStartsNewFile()
{
    fixtures::ArchiveFolder folder;
    auto feed = fixtures::plotterFeed({"A"});
    QDateTime clock(QDate(2024, 3, 5), QTime(14, 7, 9));
    feed->writer.setClock([&] { return clock; });
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->archiveStep();
    state = int(RunState::Run);
    fixtures::addSample(*feed, 1000, 1);
    feed->archiveStep();
    state = int(RunState::Init);
    // Five seconds on, the second name becomes 14-07-14 instead of 14-07-09, so the two files can
    // be told apart by their time.
    clock = clock.addSecs(5);
    feed->archiveStep();
    state = int(RunState::Run);
    fixtures::addSample(*feed, 2000, 1);
    feed->archiveStep();
    QCOMPARE(folder.files(), QStringList({"none_2024-03-05_14-07-09.csv", "none_2024-03-05_14-07-14.csv"}));
}

// When the first write fails, the header must not be taken as written, or the file that can be
// opened later would begin with data lines and no reader would accept it.
void ArchiveTest::unwritableFileKeepsHeaderForLater()
{
    fixtures::ArchiveFolder folder;
    auto feed = fixtures::plotterFeed({"A"});
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->archiveStep();
    // The step in Init has already settled the name but has not created the file, so the name can
    // be taken here and the place blocked before the first write.
    const QString path = feed->writer.fileName();
    // A folder where the file should be: the step's data are lost (a journal line says so).
    QVERIFY(QDir().mkpath(path));
    state = int(RunState::Run);
    fixtures::addSample(*feed, 1000, 1);
    feed->archiveStep();
    // This flag is what makes the next step that succeeds begin with the header.
    QVERIFY(!feed->writer.headerWritten());
    QVERIFY(QDir().rmdir(path));
    fixtures::addSample(*feed, 1300, 2);
    feed->archiveStep();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Nine header lines, one data line and the empty rest: the sample at 1000 ms is gone, and the
    // archive starts with the one at 1300.
    QCOMPARE(lines.size(), 11);
    QVERIFY(lines[0].startsWith("A;"));
    QVERIFY(lines[9].startsWith("1300;2,000000;"));
}

void ArchiveTest::stepIsInTheFileWhenItReturns()
{
    // The sink keeps the archive open between steps. Nothing waits in the process: a reader (or
    // what a kill leaves) finds every step that has returned. A file deleted under the writer is
    // written again by name once the file has been open a second.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    ArchiveSink sink;
    // The sink's time in milliseconds, moved by hand, so the test decides when a second has passed
    // and needs no waiting.
    qint64 now = 0;
    sink.setClock([&] { return now; });
    sink.setFreeSpace([](const QString &) { return qint64(-1); });
    ArchiveWriter::Append append;
    append.fileName = path;
    // Set for the first write to a newly named file and cleared once that write is done; the later
    // steps append to the file already claimed.
    append.claim = true;
    QByteArray expected;
    for (int i = 0; i < 5; ++i) {
        append.bytes = QByteArray::number(i) + ";1,000000;\r\n";
        QVERIFY(sink.write(append));
        append.claim = false;
        expected += append.bytes;
        // Opens the file anew while the sink still holds it. Bytes left in a buffer of the process
        // would be missing here, and the comparison with everything written so far would fail at
        // once.
        QFile reader(path);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QCOMPARE(reader.readAll(), expected);
        // Five steps of 100 ms stay below the second after which the sink looks for its file by
        // name again.
        now += 100;
    }
    if (!QFile::remove(path)) {
        // A failed removal is accepted on Windows alone; on another system it fails the test
        // instead of skipping it.
        QCOMPARE(QSysInfo::productType(), QStringLiteral("windows"));
        QSKIP("Windows does not delete a file while it is open: the archive cannot go from under the writer there");
    }
    append.bytes = "5;1,000000;\r\n";
    // Takes the file past the second it has been open, so this write has to notice that the name
    // no longer leads to the open file. Without the wait the bytes could go to the deleted file.
    now += 1000;
    QVERIFY(sink.write(append));
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    // Just the last line is there: the five earlier ones went with the deleted file and are not
    // written again.
    QCOMPARE(reader.readAll(), append.bytes);
}

void ArchiveTest::twoWritersNamedInTheSameSecondKeepApart()
{
    // Plotter's and ORVEX's archives of one IC, named in the same second: two files, each
    // readable on its own, the second with "_2".
    fixtures::ArchiveFolder folder;
    const QDateTime clock(QDate(2024, 3, 5), QTime(14, 7, 9));
    auto plotter = fixtures::plotterFeed({"A"});
    auto builtIn = viewer::makeBuiltInFeed(QStringLiteral("Главный"), nullptr, nullptr);
    int state = int(RunState::Init);
    // Both feeds get the same clock, state and IC path, so both ask for the same file name.
    for (ViewerFeed *feed : {plotter.get(), builtIn.get()}) {
        feed->writer.setClock([&] { return clock; });
        feed->runState = [&] { return state; };
        feed->icPath = [] { return QByteArray("/p/IC/scene1.xml"); };
    }
    plotter->archiveStep();
    builtIn->archiveStep();
    state = int(RunState::Run);
    for (int i = 0; i < 3; ++i) {
        fixtures::addSample(*plotter, 1000 + 100 * i, i);
        plotter->archiveStep();
        C1_PEVM_DD::kpm_pack packet{};
        // The packet's time is in seconds and is stored in milliseconds, so these packets come at
        // 1000, 1100 and 1200 ms, give or take the rounding of 0.1.
        packet.time = 1 + i * 0.1;
        packet.kpmState = 1;
        QVERIFY(feedKpm(*builtIn, packet, QStringLiteral("Главный")));
        builtIn->archiveStep();
    }
    QCOMPARE(folder.files(), QStringList({"scene1_2024-03-05_14-07-09.csv", "scene1_2024-03-05_14-07-09_2.csv"}));
    for (const QString &name : folder.files()) {
        // Which of the two writers got "_2" is left open, and the built-in one is asked for its
        // final name. If that ends with "_2", the plain file compares false == true and is read as
        // Plotter's, and the other true == true and is read as built-in; if not, the roles are
        // swapped.
        const bool isBuiltIn = name.endsWith(QStringLiteral("_2.csv")) == (builtIn->writer.fileName().endsWith(QStringLiteral("_2.csv")));
        ArchiveReader reader(isBuiltIn ? builtInVariant() : plotterVariant());
        Catalogue objects;
        QVERIFY2(reader.readHeader(folder.archiveDir() + '/' + name, objects), qPrintable(name));
        QVERIFY(reader.readData(objects, allMarked(objects)));
        // The three lines are not counted because the variants load different shares of them:
        // Plotter takes one line in twenty, here just the first.
        QVERIFY(!objects.first().times.isEmpty());
    }
}

// The built-in viewer names its file by the IC path, with no need of an Init state: the state here
// stays Pause throughout. A first path starts a file, and a change of the path, even to an empty
// one, starts the next.
void ArchiveTest::builtInNamesFileWhenPathChanges()
{
    fixtures::ArchiveFolder folder;
    auto feed = std::make_shared<ViewerFeed>(builtInVariant());
    feed->objects.append(ddObject("Изделие"));
    QByteArray path;
    int seconds = 0;
    feed->writer.setClock([&] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, seconds)); });
    feed->icPath = [&] { return path; };
    feed->runState = [] { return int(RunState::Pause); };
    C1_PEVM_DD::kpm_pack p{};
    p.time = 1.5;
    QVERIFY(feedKpm(*feed, p, "Изделие"));
    QVERIFY(folder.files().isEmpty()); // no IC chosen yet: nothing is written
    path = "D:/P/IC/first.xml";
    // feedKpm() also writes the archive: no archiveStep() is called in this test, yet each of
    // these two packets leaves a line.
    feedKpm(*feed, p, "Изделие");
    feedKpm(*feed, p, "Изделие");
    seconds = 9;
    // An empty path after a chosen one is a change and opens a file named "none", unlike the empty
    // path at the start, with which nothing was written.
    path.clear();
    feedKpm(*feed, p, "Изделие");
    QCOMPARE(folder.files(), QStringList({"first_2024-03-05_14-07-00.csv", "none_2024-03-05_14-07-09.csv"}));
    QFile f(folder.archiveDir() + "/first_2024-03-05_14-07-00.csv");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The names, 22 parameters, the "Time;" line, two data lines and the empty rest. The packet
    // that came before a path was chosen is not among them.
    QCOMPARE(lines.size(), 1 + 22 + 1 + 2 + 1);
    QVERIFY(lines[1].startsWith("Xo;"));
    QVERIFY(lines[1].endsWith(";\r"));
    // Id, name, type, description and unit, each closed by a semicolon, with no range after them.
    QCOMPARE(lines[1].count(';'), 5);
    QVERIFY(lines[24].startsWith("1500;"));
}

// Follows a packet into the feed: its 22 numbers go to the parameters in order, and its time,
// turned into milliseconds, to the object and to the feed's current time.
void ArchiveTest::ddPacketFeedsNamedObject()
{
    auto feed = makeBuiltInFeed("Изделие", [] { return int(RunState::Run); }, {});
    QCOMPARE(feed->objects[0].descriptors.size(), 22);
    QCOMPARE(feed->objects[0].descriptors[21].id, QString("epsy"));
    QCOMPARE(feed->objects[0].descriptors[0].minimum, -6471000.0);
    C1_PEVM_DD::kpm_pack p{};
    p.time = 12.3456;
    for (int k = 0; k < 22; ++k)
        p.params[k] = k * 1.5;
    QVERIFY(feedKpm(*feed, p, "Изделие"));
    QVERIFY(feedKpm(*feed, p, "Другое")); // another name feeds no object
    // 12.3456 s are 12345.6 ms, and the fraction is cut off, not rounded. A single entry also
    // proves that the packet for the other name, although accepted, added nothing.
    QCOMPARE(feed->objects[0].times, QVector<qint64>({12345}));
    QCOMPARE(feed->currentTime.load(), qint64(12345));
    for (int k = 0; k < 22; ++k)
        QCOMPARE(feed->objects[0].values[k], QVector<double>({k * 1.5}));
    // A time that is no number of ms is dropped.
    p.time = qQNaN();
    QVERIFY(!feedKpm(*feed, p, "Изделие"));
    p.time = 1e300;
    // Finite, but far beyond what a qint64 of milliseconds can hold, so it has to be refused
    // before it is converted.
    QVERIFY(!feedKpm(*feed, p, "Изделие"));
    QCOMPARE(feed->objects[0].times.size(), 1);
}

void ArchiveTest::loadsOneLineInTwenty()
{
    ArchiveReader reader(plotterVariant());
    Catalogue objects;
    QVERIFY(reader.readHeader(device(plotterHeader("A;") + dataLines(45, 8)), objects));
    QCOMPARE(objects.size(), 1);
    QVERIFY(reader.readData(objects, allMarked(objects)));
    QCOMPARE(objects[0].times, QVector<qint64>({0, 200, 400}));
    QCOMPARE(objects[0].values[0], QVector<double>({0.5, 20.5, 40.5}));
}

// Two objects need 1 + 2 * 7 = 15 fields, and these lines have 14. The header itself is good, so
// the fault comes out in readData().
void ArchiveTest::refusesWrongFieldCount()
{
    ArchiveReader reader(plotterVariant());
    Catalogue objects;
    QVERIFY(reader.readHeader(device(plotterHeader("A;B;") + dataLines(3, 14)), objects));
    QCOMPARE(objects.size(), 2);
    QVERIFY(!reader.readData(objects, allMarked(objects)));
    // The file is closed after the error: a second read has nothing to read.
    QVERIFY(!reader.readData(objects, allMarked(objects)));
    // A refused file leaves no rows behind in the catalogue.
    QVERIFY(objects[0].times.isEmpty());
}

// Plotter's reader puts a parameter into the slot its id stands for, not where its line comes in
// the file. Roll is the first line here and lands in the last slot, 6; the unknown id is passed
// over without failing the header, and the six slots with no line stay empty.
void ArchiveTest::unknownIdDroppedSlotStaysEmpty()
{
    ArchiveReader reader(plotterVariant());
    Catalogue objects;
    const QByteArray file = encodeText("A;\r\nRoll;Крен;double;d;град;-1,000000;1,000000\r\nXyz;?;double;d;u;0;1\r\nTime;x\r\n",
                                       "Windows-1251");
    QVERIFY(reader.readHeader(device(file), objects));
    QCOMPARE(objects[0].descriptors.size(), 7);
    QCOMPARE(objects[0].descriptors[6].id, QString("Roll"));
    QCOMPARE(objects[0].descriptors[6].name, QString("Крен"));
    for (int i = 0; i < 6; ++i)
        QVERIFY(objects[0].descriptors[i].isEmpty());
}

// Accepted and refused spellings of a number. Both "," and "." may separate the decimals, but the
// whole text has to be one number: an empty text, a second comma or a stray letter refuses it.
void ArchiveTest::parseNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << QByteArray("-0,500000") << true << -0.5;
    QTest::newRow("point") << QByteArray("12.25") << true << 12.25;
    QTest::newRow("integer") << QByteArray("90") << true << 90.0;
    // More digits than a double can hold are no fault; the nearest value is taken.
    QTest::newRow("long") << QByteArray("6471000,123456789012345") << true << 6471000.123456789012345;
    QTest::newRow("empty") << QByteArray("") << false << 0.0;
    QTest::newRow("word") << QByteArray("abc") << false << 0.0;
    QTest::newRow("two commas") << QByteArray("1,2,3") << false << 0.0;
    QTest::newRow("sign only") << QByteArray("-") << false << 0.0;
    // The writer's own form around the edges of its quick reading.
    QTest::newRow("minus zero") << QByteArray("-0,000000") << true << -0.0;
    QTest::newRow("nine whole digits") << QByteArray("-999999999,999999") << true << -999999999.999999;
    QTest::newRow("ten whole digits") << QByteArray("1234567890,000001") << true << 1234567890.000001;
    QTest::newRow("five decimals") << QByteArray("12,00005") << true << 12.00005;
    // A letter or a sign among the digits has to be refused, not worked into the value as if its
    // character code were a digit.
    QTest::newRow("letter in decimals") << QByteArray("12,0000x5") << false << 0.0;
    QTest::newRow("letter in whole") << QByteArray("1x,000005") << false << 0.0;
    QTest::newRow("sign in decimals") << QByteArray("12,-00005") << false << 0.0;
    QTest::newRow("point form") << QByteArray("+7.250000") << true << 7.25;
}

// QCOMPARE allows doubles a small relative difference, so this test checks what is accepted and
// roughly which value comes out; writtenNumbersReadExactly() compares the bits. After a refusal
// the value is not looked at.
void ArchiveTest::parseNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double v = 0;
    QCOMPARE(ArchiveReader::parseNumber(text.constData(), text.constData() + text.size(), v), ok);
    if (ok)
        QCOMPARE(v, value);
}

void ArchiveTest::writtenNumbersReadExactly()
{
    // Every number the writer makes reads back as the nearest double to its digits, the value the
    // standard conversion gives, bit for bit, over the magnitudes a parameter takes.
    for (int e = -7; e <= 9; ++e)
        for (int k = 0; k < 400; ++k) {
            // The sine changes the sign and the digits, the power of ten the magnitude: from
            // 10^-7, where six decimals leave nothing but zeros, up to 10^9, with as many as nine
            // whole digits.
            const double x = std::sin(k * 0.731 + e) * std::pow(10.0, e);
            const QByteArray text = ArchiveWriter::formatNumber(x);
            double v = 0;
            QVERIFY2(ArchiveReader::parseNumber(text.constData(), text.constData() + text.size(), v), text.constData());
            bool ok = false;
            const double expected = QByteArray(text).replace(',', '.').toDouble(&ok);
            QVERIFY(ok);
            // Comparing the bytes finds a difference in the last bit, and also tells -0.0 from
            // 0.0, which == takes as equal.
            if (std::memcmp(&v, &expected, sizeof v) != 0)
                QFAIL(qPrintable(QString("%1 read as %2, not %3").arg(QString(text)).arg(v, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        }
}

// headerOk and dataOk are the results of the two reading steps and rows the samples loaded. dataOk
// says nothing when the header is refused, since the test stops there.
void ArchiveTest::malformed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("headerOk");
    QTest::addColumn<bool>("dataOk");
    QTest::addColumn<int>("rows");
    QTest::newRow("empty file") << QByteArray() << false << false << 0;
    // The end of the file also ends the header, so a missing "Time;" line is no fault; the archive
    // simply has no rows.
    QTest::newRow("only names, no end") << QByteArray("A;\r\n") << true << true << 0;
    QTest::newRow("only a header") << plotterHeader("A;") << true << true << 0;
    // A Plotter parameter line has seven fields, the last two being the range; this one lacks the
    // maximum.
    QTest::newRow("six fields") << QByteArray("A;\r\nLat;a;b;c;d;1\r\nTime;\r\n") << false << false << 0;
    QTest::newRow("minimum not a number") << QByteArray("A;\r\nLat;a;b;c;d;x;1\r\nTime;\r\n") << false << false << 0;
    QTest::newRow("value not a number") << plotterHeader("A;") + "0;1;2;3;x;5;6;7;\r\n" << true << false << 0;
    QTest::newRow("time not a number") << plotterHeader("A;") + "t;1;2;3;4;5;6;7;\r\n" << true << false << 0;
    // The semicolon after the last value shows that the line is whole, so it counts without its
    // line end.
    QTest::newRow("no final CR LF") << plotterHeader("A;") + "0;1;2;3;4;5;6;7;" << true << true << 1;
    // There are no parameter lines at all, yet the data line needs eight fields: its width follows
    // from the number of objects, not from the parameters listed.
    QTest::newRow("bare LF") << QByteArray("A;\nTime;\n5;1;2;3;4;5;6;7;\n") << true << true << 1;
    // A line of names is short, the catalogue it asks for is not: more objects than an archive
    // can list are refused.
    QTest::newRow("4096 names") << plotterHeader(QByteArray("A;").repeated(4096)) << true << true << 0;
    QTest::newRow("4097 names") << plotterHeader(QByteArray("A;").repeated(4097)) << false << false << 0;
}

void ArchiveTest::malformed()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, headerOk);
    QFETCH(bool, dataOk);
    QFETCH(int, rows);
    ArchiveReader reader(plotterVariant());
    Catalogue objects;
    QCOMPARE(reader.readHeader(device(file), objects), headerOk);
    if (!headerOk)
        return;
    QCOMPARE(reader.readData(objects, allMarked(objects)), dataOk);
    if (dataOk)
        QCOMPARE(objects[0].times.size(), rows);
}

void ArchiveTest::builtInParameterLinesBounded()
{
    // ORVEX's viewer keeps its parameter lines in file order: their number is bounded too.
    const QByteArray line("id;name;double;description;unit;\r\n");
    // The limit itself must still be read and one line more must be refused, so a limit moved by
    // one either way is noticed.
    for (int lines : {ArchiveReader::kMaxDescriptors, ArchiveReader::kMaxDescriptors + 1}) {
        ArchiveReader reader(builtInVariant());
        Catalogue objects;
        const bool ok = reader.readHeader(device("A;\r\n" + line.repeated(lines) + "Time;\r\n"), objects);
        QCOMPARE(ok, lines <= ArchiveReader::kMaxDescriptors);
        if (ok)
            QCOMPARE(objects[0].descriptors.size(), lines);
    }
}

// Texts that are too long are shortened and the file is still read: a name of 40 characters comes
// back with 32, a parameter's name of 50 with 31.
void ArchiveTest::longTextsCut()
{
    const QByteArray longName(40, 'N');
    const QByteArray longText(50, 'x');
    const QByteArray file = longName + ";\r\nLat;" + longText + ";double;d;u;0;1\r\nTime;\r\n";
    ArchiveReader reader(plotterVariant());
    Catalogue objects;
    QVERIFY(reader.readHeader(device(file), objects));
    QCOMPARE(objects[0].name.size(), 32);
    QCOMPARE(objects[0].descriptors[0].name.size(), 31);
}

void ArchiveTest::roundTrip_data()
{
    QTest::addColumn<bool>("builtIn");
    QTest::newRow("Plotter") << false;
    QTest::newRow("built-in") << true;
}

// What the writer puts into a file, the reader of the same variant has to give back: names, units,
// times and values, and for Plotter the ranges too.
void ArchiveTest::roundTrip()
{
    QFETCH(bool, builtIn);
    fixtures::ArchiveFolder folder;
    const ViewerVariant variant = builtIn ? builtInVariant() : plotterVariant();
    auto feed = std::make_shared<ViewerFeed>(variant);
    if (builtIn) {
        feed->objects = {ddObject("Изделие"), ddObject("Цель")};
    } else {
        feed->objects = {fixtures::object("Объект 1"), fixtures::object("Объект 2")};
    }
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->icPath = [] { return QByteArray("/p/IC/trip.xml"); };
    feed->archiveStep();
    state = int(RunState::Run);
    QVector<QVector<double>> written;
    // Each sample gets its own step, because a step writes just the newest one. With 41 lines, a
    // reader that keeps one in twenty ends exactly on the last line, 40.
    for (int line = 0; line < 41; ++line) {
        // Steps of 0.125 from -3.25 are exact in binary and need three decimals, so the six
        // written lose nothing and the values can be compared directly.
        fixtures::addSample(*feed, 1000 + line * 300, -3.25 + line * 0.125);
        feed->archiveStep();
    }
    QCOMPARE(folder.files().size(), 1);

    ArchiveReader reader(variant);
    Catalogue objects;
    QVERIFY(reader.readHeader(folder.archiveDir() + '/' + folder.files().first(), objects));
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects[0].name, feed->objects[0].name);
    QCOMPARE(objects[1].descriptors.size(), feed->objects[1].descriptors.size());
    for (int j = 0; j < objects[1].descriptors.size(); ++j) {
        QCOMPARE(objects[1].descriptors[j].name, feed->objects[1].descriptors[j].name);
        QCOMPARE(objects[1].descriptors[j].unit, feed->objects[1].descriptors[j].unit);
        // The built-in format has no range in its parameter lines, so there is none to compare.
        if (!builtIn)
            QCOMPARE(objects[1].descriptors[j].minimum, feed->objects[1].descriptors[j].minimum);
    }
    QVERIFY(reader.readData(objects, allMarked(objects)));
    const int stride = variant.dataStride;
    const int expected = (41 + stride - 1) / stride;
    QCOMPARE(objects[1].times.size(), expected);
    for (int r = 0; r < expected; ++r) {
        const int line = r * stride;
        QCOMPARE(objects[1].times[r], qint64(1000 + line * 300));
        // addSample() adds 10 per object and 1 per parameter, so parameter 2 of object 1 is the
        // line's base value plus 12. A value put into the wrong column would be off by a whole
        // number.
        QCOMPARE(objects[1].values[2][r], -3.25 + line * 0.125 + 10 + 2);
    }
}

// Object B has no sample yet. Its seven fields are written as zeros rather than left out, because
// a line with fewer than 15 fields would make the reader refuse the file.
void ArchiveTest::unsampledObjectKeepsLineShape()
{
    auto feed = fixtures::plotterFeed({"A", "B"});
    {
        std::lock_guard<std::mutex> locker(feed->lock);
        feed->objects[0].times.append(5);
        for (auto &v : feed->objects[0].values)
            v.append(1);
    }
    const QByteArray line = ArchiveWriter::dataLine(feed->objects);
    QCOMPARE(line.count(';'), 15);
    QVERIFY(line.endsWith("0,000000;\r\n"));
}

// Each row spoils one thing in an otherwise good archive. headerFails says which step has to
// notice it: readHeader(), or readData() after a good header.
void ArchiveTest::readErrorReported_data()
{
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("headerFails");
    const QByteArray plotter = writtenHeader(false);
    QByteArray sixFields = plotter;
    // Takes the maximum off, which leaves six fields. Lat and Pitch have the same range, so both
    // lines are changed; the reader has to stop at the first.
    sixFields.replace(";-90,000000;90,000000\r\n", ";-90,000000\r\n");
    QByteArray minimumWord = plotter;
    minimumWord.replace("-90,000000", "x");
    QByteArray timeWord = dataLines(1, 8);
    // The first character is the time's single digit, 0, so this spoils the time and leaves the
    // number of fields as it was.
    timeWord[0] = 't';
    QTest::newRow("empty file") << false << QByteArray() << true;
    QTest::newRow("descriptor line of six fields") << false << sixFields << true;
    QTest::newRow("minimum not a number") << false << minimumWord << true;
    QTest::newRow("data line one field short") << false << plotter + dataLines(1, 7) << false;
    QTest::newRow("time not a number") << false << plotter + timeWord << false;
    QTest::newRow("built-in: parameter line with a range")
        << true << QByteArray("A;\r\nXo;a;double;d;m;-1,000000;1,000000\r\nTime;\r\n") << true;
    // The built-in viewer has 22 values and a time, 23 fields; Plotter's line for one object has
    // 8.
    QTest::newRow("built-in: data line of Plotter's width") << true << writtenHeader(true) + dataLines(1, 8) << false;
}

// A fault has to leave the same text whichever step finds it, the text has to last through another
// attempt to read, and a new header has to clear it so that the reader can be used again.
void ArchiveTest::readErrorReported()
{
    QFETCH(bool, builtIn);
    QFETCH(QByteArray, file);
    QFETCH(bool, headerFails);
    const QString structure("Неверная структура архивного файла.");
    QCOMPARE(ArchiveReader::errorTitle(), QString("Ошибка чтения CSV"));

    ArchiveReader reader(builtIn ? builtInVariant() : plotterVariant());
    Catalogue objects;
    QCOMPARE(reader.readHeader(device(file), objects), !headerFails);
    if (!headerFails) {
        QVERIFY(reader.errorString().isEmpty());
        QVERIFY(!reader.readData(objects, allMarked(objects)));
    }
    QCOMPARE(reader.errorString(), structure);
    // The file was closed with the error: another data read has nothing to read and says so.
    QVERIFY(!reader.readData(objects, allMarked(objects)));
    QCOMPARE(reader.errorString(), structure);

    // A good archive afterwards reads without an error.
    QVERIFY(reader.readHeader(device(writtenHeader(builtIn) + dataLines(2, builtIn ? 23 : 8)), objects));
    QVERIFY(reader.errorString().isEmpty());
    QVERIFY(reader.readData(objects, allMarked(objects)));
    QVERIFY(reader.errorString().isEmpty());
    // Two lines were given: the built-in reader keeps both, Plotter's keeps the first of twenty.
    // Rows from the failed attempt would show as a larger number.
    QCOMPARE(objects[0].times.size(), builtIn ? 2 : 1);
}

void ArchiveTest::largeFileReadsEveryLine_data()
{
    // Files of several megabytes are read in parts at once: every line must be read once, in
    // order, the one-in-twenty choice counted over the whole file, a fault anywhere must fail it.
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QByteArray>("fault");
    for (bool builtIn : {false, true})
        for (bool fromFile : {false, true}) {
            const QByteArray name = QByteArray(builtIn ? "built-in" : "Plotter") + (fromFile ? ", file" : ", memory");
            QTest::newRow(name + ", good") << builtIn << fromFile << QByteArray();
            QTest::newRow(name + ", field short") << builtIn << fromFile << QByteArray("short");
            QTest::newRow(name + ", line too long") << builtIn << fromFile << QByteArray("long");
        }
}

void ArchiveTest::largeFileReadsEveryLine()
{
    QFETCH(bool, builtIn);
    QFETCH(bool, fromFile);
    QFETCH(QByteArray, fault);
    const ViewerVariant variant = builtIn ? builtInVariant() : plotterVariant();
    const int values = builtIn ? 22 : 7;
    QByteArray file = writtenHeader(builtIn);
    // Lines of changing length, so that they end anywhere in the parts. Value f of line i is
    // (i % 97 + f) with 1 + (i + f) % 9 fives after the comma; the texts repeat every 873 lines.
    const int lines = 60000;
    // 60000 - 140 = 59860, a multiple of 20, near the end of the file, where a fault could be
    // missed if the last parts were not checked.
    const int faultLine = lines - 7 * 20; // a line Plotter loads too
    // Makes the values of a line, each with its semicolon before it, so the time can be put in
    // front and the closing ";" added after.
    auto body = [&](int i, int fields) {
        QByteArray out;
        for (int f = 0; f < fields; ++f)
            out += ';' + QByteArray::number(i % 97 + f) + ',' + QByteArray(1 + (i + f) % 9, '5');
        return out;
    };
    QVector<QByteArray> bodies;
    // 873 is 97 * 9, after which both the whole parts and the numbers of fives start over. Making
    // each text once keeps the building of 60000 lines quick.
    for (int i = 0; i < 873; ++i)
        bodies.append(body(i, values));
    for (int i = 0; i < lines; ++i) {
        file += QByteArray::number(qint64(i) * 10);
        file += fault == "short" && i == faultLine ? body(i, values - 1) : bodies[i % 873];
        if (fault == "long" && i == faultLine / 2)
            file += QByteArray(int(ArchiveReader::kMaxLine) + 10, '7');
        file += ";\r\n";
    }
    // Guards the test itself: a smaller file might not be read in parts, and the rows would then
    // prove nothing about how the parts are joined.
    QVERIFY(file.size() > 4 * 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath("large.csv");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    ArchiveReader reader(variant);
    Catalogue objects;
    QVERIFY(fromFile ? reader.readHeader(path, objects) : reader.readHeader(device(file), objects));
    // Just the first and the last parameter are marked, so the reader has to step over the fields
    // between them and still find the right column.
    SelectionMarks marks{QVector<int>(values, 0)};
    marks[0][0] = 1;
    marks[0][values - 1] = 1;
    const bool ok = reader.readData(objects, marks);
    QCOMPARE(ok, fault.isEmpty());
    if (!ok) {
        QCOMPARE(reader.errorString(), QString("Неверная структура архивного файла."));
        return;
    }
    const int stride = variant.dataStride;
    const int rows = (lines + stride - 1) / stride;
    const SceneObjectRecord &o = objects[0];
    QCOMPARE(o.times.size(), rows);
    QCOMPARE(o.values[0].size(), rows);
    QCOMPARE(o.values[values - 1].size(), rows);
    // A parameter without a mark gets no values, although its fields are there in each line.
    QVERIFY(o.values[1].isEmpty());
    for (int r = 0; r < rows; ++r) {
        const int i = r * stride;
        QCOMPARE(o.times[r], qint64(i) * 10);
        const int digits = 1 + (i + values - 1) % 9;
        const double last = (i % 97 + values - 1) + 5.0 / 9.0 * (1.0 - std::pow(10.0, -digits));
        if (std::fabs(o.values[values - 1][r] - last) > 1e-9)
            QFAIL(qPrintable(QString("row %1: %2 instead of %3").arg(r).arg(o.values[values - 1][r]).arg(last)));
    }
}

namespace {
/// Bytes this process has read from files so far (Linux); -1 where the system does not say.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // rchar counts the bytes that read calls handed to the process, whether they came from the
    // disk or from memory, so a second reading of a cached file is counted too.
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
} // namespace

void ArchiveTest::fileReadOnceWhateverTheLineLengths_data()
{
    // Many more parts than threads, and lines whose length changes along the file: the rows the
    // first parts foresee are too few (long lines first) or too many (short lines first). And
    // wide lines throughout (many objects, long numbers), each longer than a part's usual look
    // past its end, which must not make every part read again.
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<bool>("longFirst");
    QTest::addColumn<int>("longFives");
    QTest::addColumn<qint64>("longPart");
    for (bool builtIn : {false, true}) {
        const QByteArray variant = builtIn ? "built-in" : "Plotter";
        for (bool longFirst : {false, true})
            QTest::newRow(variant + (longFirst ? ", long lines first" : ", short lines first"))
                << builtIn << longFirst << 14 << qint64(8 << 20);
        // Each value has 12000 fives, so a Plotter line is about 84 KB and a built-in one about
        // 264 KB. The long part is as large as the whole file, so no short lines follow.
        QTest::newRow(variant + ", wide lines") << builtIn << true << 12000 << qint64(40 << 20);
    }
}

// Writes a file of about 40 MB, noting the number of fives in each line, then reads it and checks
// two things: how many bytes the reading took, and that each expected row is there with its own
// values.
void ArchiveTest::fileReadOnceWhateverTheLineLengths()
{
    QFETCH(bool, builtIn);
    QFETCH(bool, longFirst);
    QFETCH(int, longFives);
    QFETCH(qint64, longPart);
    const ViewerVariant variant = builtIn ? builtInVariant() : plotterVariant();
    const int values = builtIn ? 22 : 7;
    // Value f of line i is (i % 97 + f) with `fives` fives after the comma.
    auto body = [&](int i, int fives) {
        QByteArray out;
        for (int f = 0; f < values; ++f)
            out += ';' + QByteArray::number(i % 97 + f) + ',' + QByteArray(fives, '5');
        return out;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("lengths.csv");
    const qint64 total = 40 << 20;
    // The share of long lines depends on how many bytes came before, so the choice is kept per
    // line for the comparison at the end.
    QVector<int> fivesOf;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray chunk = writtenHeader(builtIn);
        qint64 written = 0;
        for (int i = 0; written + chunk.size() < total; ++i) {
            // written plus the chunk's size is where this line begins in the file. Long lines fill
            // the first longPart bytes or the last ones, so the change falls at a known place in
            // the file and not at a line number.
            const bool inLongPart = longFirst ? written + chunk.size() < longPart
                                              : written + chunk.size() >= total - longPart;
            fivesOf.append(inLongPart ? longFives : 1);
            chunk += QByteArray::number(qint64(i) * 10) + body(i, fivesOf.back()) + ";\r\n";
            // Written out in pieces of about 1 MB so that the whole file is not held in memory.
            if (chunk.size() > (1 << 20)) {
                QCOMPARE(f.write(chunk), qint64(chunk.size()));
                written += chunk.size();
                chunk.clear();
            }
        }
        QCOMPARE(f.write(chunk), qint64(chunk.size()));
    }
    const qint64 size = QFileInfo(path).size();
    ArchiveReader reader(variant);
    Catalogue objects;
    QVERIFY(reader.readHeader(path, objects));
    SelectionMarks marks{QVector<int>(values, 0)};
    marks[0][0] = 1;
    marks[0][values - 1] = 1;
    // Taken after readHeader(), so that the header's reading is not counted with the data's.
    const qint64 before = bytesReadSoFar();
    QVERIFY(reader.readData(objects, marks));
    const qint64 read = bytesReadSoFar() - before;
    // The data is read once: each part with a short look past its end, not counted first and
    // parsed after.
    if (before >= 0)
        QVERIFY2(read < size + size / 8, qPrintable(QString("%1 bytes read of %2").arg(read).arg(size)));
    // The header lines are not in fivesOf, so its size is the number of data lines.
    const int lines = fivesOf.size();
    const int stride = variant.dataStride;
    const int rows = (lines + stride - 1) / stride;
    const SceneObjectRecord &o = objects[0];
    QCOMPARE(o.times.size(), rows);
    QCOMPARE(o.values[0].size(), rows);
    QCOMPARE(o.values[values - 1].size(), rows);
    for (int r = 0; r < rows; ++r) {
        const int i = r * stride;
        // With 12000 fives the power is too small for a double and becomes zero, which leaves 5/9,
        // the right value well within the tolerance.
        const double first = (i % 97) + 5.0 / 9.0 * (1.0 - std::pow(10.0, -fivesOf[i]));
        const double last = (i % 97 + values - 1) + 5.0 / 9.0 * (1.0 - std::pow(10.0, -fivesOf[i]));
        if (o.times[r] != qint64(i) * 10 || std::fabs(o.values[0][r] - first) > 1e-9
            || std::fabs(o.values[values - 1][r] - last) > 1e-9)
            QFAIL(qPrintable(QString("row %1: time %2, values %3 and %4").arg(r).arg(o.times[r]).arg(o.values[0][r]).arg(o.values[values - 1][r])));
    }
}

void ArchiveTest::cutLastLineSkipped_data()
{
    // An archive whose writing was interrupted ends inside a line: everything before that line
    // is read, the line is skipped and the reader says so. cut: bytes taken off the file's end.
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("skipped");
    for (bool builtIn : {false, true}) {
        const QByteArray kind = builtIn ? "built-in, " : "Plotter, ";
        QTest::newRow(kind + "whole") << builtIn << 0 << 41 << false;
        // Only the line end lost: every value of the line is there.
        QTest::newRow(kind + "LF lost") << builtIn << 1 << 41 << false;
        QTest::newRow(kind + "CR LF lost") << builtIn << 2 << 41 << false;
        // All the digits are there, but without the closing ";" nothing tells a whole number from
        // one cut short, so the line is not used.
        QTest::newRow(kind + "last ; lost") << builtIn << 3 << 40 << true;
        QTest::newRow(kind + "inside a number") << builtIn << 7 << 40 << true;
        QTest::newRow(kind + "half a line") << builtIn << 60 << 40 << true;
        QTest::newRow(kind + "into the line before") << builtIn << (builtIn ? 260 : 100) << 39 << true;
    }
}

void ArchiveTest::cutLastLineSkipped()
{
    QFETCH(bool, builtIn);
    QFETCH(int, cut);
    QFETCH(int, lines);
    QFETCH(bool, skipped);
    fixtures::ArchiveFolder folder;
    const ViewerVariant variant = builtIn ? builtInVariant() : plotterVariant();
    auto feed = std::make_shared<ViewerFeed>(variant);
    feed->objects = {builtIn ? ddObject("Изделие") : fixtures::object("Объект")};
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->icPath = [] { return QByteArray("/p/IC/cut.xml"); };
    feed->archiveStep();
    state = int(RunState::Run);
    // 41 lines make the last one, number 40, a line that Plotter loads, so its loss shows in the
    // rows: 3 with it, 2 without.
    for (int line = 0; line < 41; ++line) {
        fixtures::addSample(*feed, 1000 + line * 10, 123.456789 + line);
        feed->archiveStep();
    }
    const QString path = folder.archiveDir() + '/' + folder.files().first();
    QFile file(path);
    QVERIFY(file.resize(file.size() - cut));

    ArchiveReader reader(variant);
    Catalogue objects;
    QVERIFY(reader.readHeader(path, objects));
    // A cut last line is no error: the reading succeeds, and lastLineCut() alone tells that
    // something was left out.
    QVERIFY(reader.readData(objects, allMarked(objects)));
    QCOMPARE(reader.lastLineCut(), skipped);
    const int stride = variant.dataStride;
    const int rows = (lines + stride - 1) / stride;
    QCOMPARE(objects[0].times.size(), rows);
    QCOMPARE(objects[0].times.last(), qint64(1000 + (rows - 1) * stride * 10));
    QCOMPARE(objects[0].values[0].last(), 123.456789 + (rows - 1) * stride);
}

void ArchiveTest::separatorsInNamesKeepTheFormat_data()
{
    // Scene object names come from IC files, ORVEX's object name is typed by the operator: a ";"
    // or a line break in them, or in a parameter's texts, is written so the file keeps its form.
    QTest::addColumn<bool>("builtIn");
    QTest::newRow("Plotter") << false;
    QTest::newRow("built-in") << true;
}

void ArchiveTest::separatorsInNamesKeepTheFormat()
{
    QFETCH(bool, builtIn);
    fixtures::ArchiveFolder folder;
    const ViewerVariant variant = builtIn ? builtInVariant() : plotterVariant();
    const QStringList names{"Цель;1", "Строка\r\nвторая", "a\nb;c\r"};
    // Each forbidden character is replaced by one other, ";" by "," and CR and LF by a space each,
    // so a CR LF becomes two spaces and the text keeps its length.
    const QStringList written{"Цель,1", "Строка  вторая", "a b,c "};
    auto feed = std::make_shared<ViewerFeed>(variant);
    for (const QString &name : names)
        feed->objects.append(builtIn ? ddObject(name) : fixtures::object(name));
    // All the objects are changed alike because Plotter's header lists the parameters once for all
    // of them.
    for (SceneObjectRecord &o : feed->objects) {
        ParameterDescriptor &d = o.descriptors[1];
        d.name = "Имя;с\nразрывом";
        d.description = "Описание;\r\nв две строки";
        d.unit = "м;с";
        d.type = "do;uble";
    }
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->icPath = [] { return QByteArray("/p/IC/names.xml"); };
    feed->archiveStep();
    state = int(RunState::Run);
    for (int line = 0; line < 21; ++line) {
        fixtures::addSample(*feed, line * 100, line);
        feed->archiveStep();
    }
    ArchiveReader reader(variant);
    Catalogue objects;
    QVERIFY(reader.readHeader(folder.archiveDir() + '/' + folder.files().first(), objects));
    QCOMPARE(objects.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(objects[i].name, written[i]);
    const ParameterDescriptor &d = objects[2].descriptors[1];
    QCOMPARE(d.id, feed->objects[2].descriptors[1].id);
    QCOMPARE(d.name, QString("Имя,с разрывом"));
    QCOMPARE(d.description, QString("Описание,  в две строки"));
    QCOMPARE(d.unit, QString("м,с"));
    QCOMPARE(d.type, QString("do,uble"));
    // The next parameter is untouched, which shows that the line breaks in the one before it did
    // not shift the lines that follow.
    QCOMPARE(objects[2].descriptors[2].name, feed->objects[2].descriptors[2].name);
    QVERIFY(reader.readData(objects, allMarked(objects)));
    QVERIFY(!reader.lastLineCut());
    const int rows = (21 + variant.dataStride - 1) / variant.dataStride;
    QCOMPARE(objects[2].times.size(), rows);
    // The last line, 20, is loaded by both variants; parameter 3 of object 2 is then 20 + 2 * 10 +
    // 3.
    QCOMPARE(objects[2].values[3].last(), 20.0 + 20 + 3);
}

void ArchiveTest::lowFreeSpaceToldOnce_data()
{
    // The warning's threshold: the setting when there is one, else ten minutes at the rate the
    // archive is written, at least 100 MB. rate: bytes written in the second before the check.
    QTest::addColumn<qint64>("setting");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("told");
    const qint64 mb = 1024 * 1024;
    QTest::newRow("slow, above 100 MB") << qint64(0) << qint64(1000) << 101 * mb << false;
    // At 1000 bytes a second ten minutes take about 0.6 MB, so the lower bound of 100 MB decides.
    QTest::newRow("slow, below 100 MB") << qint64(0) << qint64(1000) << 99 * mb << true;
    QTest::newRow("1 MB/s, above ten minutes") << qint64(0) << mb << 601 * mb << false;
    // 1 MB a second for 600 seconds is 600 MB, and the two rows lie one megabyte either side of
    // it.
    QTest::newRow("1 MB/s, below ten minutes") << qint64(0) << mb << 599 * mb << true;
    // The setting replaces both the estimate of 600 MB and the bound of 100 MB, so 99 MB free is
    // enough here.
    QTest::newRow("set 50 MB, 99 MB free") << 50 * mb << mb << 99 * mb << false;
    QTest::newRow("set 50 MB, 49 MB free") << 50 * mb << qint64(1000) << 49 * mb << true;
}

void ArchiveTest::lowFreeSpaceToldOnce()
{
    QFETCH(qint64, setting);
    QFETCH(qint64, rate);
    QFETCH(qint64, free);
    QFETCH(bool, told);
    QTemporaryDir dir;
    ArchiveSink sink;
    qint64 now = 0;
    // A terabyte free to begin with, so the first write gives no warning in any of the rows.
    qint64 freeNow = 1024LL * 1024 * 1024 * 1024;
    sink.setClock([&] { return now; });
    sink.setFreeSpace([&](const QString &) { return freeNow; });
    sink.setWarnBytes(setting);
    QList<ArchiveNotice> notices;
    sink.setOperator([&](const ArchiveNotice &n) { notices.append(n); });
    ArchiveWriter::Append step{dir.filePath("a.csv"), QByteArray("1;\r\n"), false, true};
    QVERIFY(sink.write(step));
    step.claim = false;
    // A second of writing at the rate, then the disk as the case has it, checked once a second.
    now = 1000;
    step.bytes = QByteArray(int(rate), 'x');
    freeNow = free;
    // The disk stays low over five checks, a second apart, and still a single notice is expected.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(sink.write(step));
        now += 1000;
    }
    // Lets notices that were queued for this thread arrive before they are counted.
    QCoreApplication::processEvents();
    QCOMPARE(notices.size(), told ? 1 : 0);
    if (!told)
        return;
    QCOMPARE(notices[0].title, QString("Мало места для архива"));
    // The operator has to learn which disk is meant, so the text names the archive's folder,
    // written as the system writes paths.
    QVERIFY2(notices[0].text.contains(QDir::toNativeSeparators(QFileInfo(dir.path()).absoluteFilePath())),
             qPrintable(notices[0].text));
    // Told again only after the disk has recovered.
    freeNow = 1024LL * 1024 * 1024 * 1024;
    QVERIFY(sink.write(step));
    // Without another second the sink would not look at the disk again, and the second shortage
    // would go unseen.
    now += 1000;
    freeNow = free;
    QVERIFY(sink.write(step));
    QCoreApplication::processEvents();
    QCOMPARE(notices.size(), 2);
}

// Starts the tests with a QCoreApplication, which gives processEvents() its event queue without
// needing a display.
QTEST_GUILESS_MAIN(ArchiveTest)
#include "tst_viewer_archive.moc"
