// The archive writer against the disk's limits: an archive path over 260 characters is written, an
// IC name the disk refuses gives an archive under a safe name with a journal line that says which
// name and why (where the disk is Windows'), and a file that cannot be written is told once.

#include "tests/support/SmallDisk.h"
#include "tests/viewer/ViewerFixtures.h"
#include "viewer/ArchiveReader.h"
#include "common/Journal.h"
#include "contracts/HostInterface.h"
#include "viewer/ArchiveWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

using namespace viewer;

namespace {
class RecordingLog : public host::ILogObject {
public:
    RecordingLog() { journal::attach(this, "[Plotter] "); }
    ~RecordingLog() { journal::attach(nullptr, ""); }
    void LogInfo(const char *line) override { add("I ", line); }
    void LogError(const char *line) override { add("E ", line); }
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    void add(const char *level, const char *line)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.append(QLatin1String(level) + QString::fromLocal8Bit(line).mid(10));
    }
    mutable std::mutex m_lock;
    QStringList m_lines;
};

/// One init and one run step of a feed for the IC path; the archive files made.
QStringList runOnce(const QByteArray &icPath, const QString &archiveDir)
{
    auto feed = fixtures::plotterFeed({"A"});
    int state = int(RunState::Init);
    feed->runState = [&] { return state; };
    feed->icPath = [&] { return icPath; };
    feed->archiveStep();
    state = int(RunState::Run);
    fixtures::addSample(*feed, 1000, 1);
    feed->archiveStep();
    return QDir(archiveDir).entryList({QStringLiteral("*.csv")}, QDir::Files);
}
} // namespace

class ArchiveNamesTest : public QObject {
    Q_OBJECT

private slots:
    void pathOverTheLimit()
    {
        // The working folder stays below the limit (Windows refuses a longer current folder); the
        // archive's path in it does not.
        QTemporaryDir root;
        QString work = root.path();
        while (work.size() < 180)
            work += QStringLiteral("/рабочая_папка_") + QString::number(work.size());
        work += QStringLiteral("/ORVEX");
        QVERIFY(QDir().mkpath(work));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        const QByteArray base(120, 's');
        const QStringList files = runOnce("D:/Proj/IC/" + base + ".xml", work + QStringLiteral("/Archive"));
        QDir::setCurrent(previous);
        QCOMPARE(files.size(), 1);
        const QString path = work + QStringLiteral("/Archive/") + files.first();
        QVERIFY2(path.size() > 260, qPrintable(QString::number(path.size())));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 11); // nine header lines, one data line, the end
        QVERIFY(lines[9].startsWith("1000;"));
    }

    void refusedBase_data()
    {
        QTest::addColumn<QByteArray>("icPath");
        QTest::addColumn<QString>("base");     // what the disk is given on Windows
        QTest::addColumn<QString>("refused");  // the name the journal names, empty when none
        // Letters outside the local code page come out of the IC path as "?".
        QTest::newRow("question marks") << QByteArray("D:/Proj/IC/??.xml") << "__" << "??";
        QTest::newRow("colon and star") << QByteArray("D:/Proj/IC/a:b*.xml") << "a_b_" << "a:b*";
        QTest::newRow("a device's name is taken before the stamp") << QByteArray("D:/Proj/IC/con.xml") << "con" << "";
        QTest::newRow("plain") << QByteArray("D:/Proj/IC/scene1.xml") << "scene1" << "";
    }
    void refusedBase()
    {
        QFETCH(QByteArray, icPath);
        QFETCH(QString, base);
        QFETCH(QString, refused);
        RecordingLog log;
        fixtures::ArchiveFolder folder;
        const QStringList files = runOnce(icPath, folder.archiveDir());
        QCOMPARE(files.size(), 1);
        const QStringList errors = log.lines().filter(QStringLiteral("E "));
#ifdef Q_OS_WIN
        QVERIFY2(files.first().startsWith(base + QLatin1Char('_')), qPrintable(files.first()));
        if (refused.isEmpty()) {
            QCOMPARE(errors, QStringList());
        } else {
            // Which name and why, and where the data went instead.
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(QStringLiteral("«") + refused + QStringLiteral("»"))
                         && errors.first().contains(files.first()),
                     qPrintable(errors.first()));
        }
#else
        // This disk takes every such name: the archive keeps the IC's name, as it always did.
        Q_UNUSED(base)
        Q_UNUSED(refused)
        QVERIFY2(files.first().startsWith(ArchiveWriter::baseName(icPath) + QLatin1Char('_')),
                 qPrintable(files.first()));
        QCOMPARE(errors, QStringList());
#endif
    }

    void unwritableFileToldOnce()
    {
        RecordingLog log;
        fixtures::ArchiveFolder folder;
        auto feed = fixtures::plotterFeed({"A"});
        int state = int(RunState::Init);
        feed->runState = [&] { return state; };
        feed->archiveStep();
        const QString path = feed->writer.fileName();
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        state = int(RunState::Run);
        for (int i = 0; i < 3; ++i) {
            fixtures::addSample(*feed, 1000 + i, 1);
            feed->archiveStep();
        }
        const QStringList errors = log.lines().filter(QStringLiteral("E Не удалось записать архив "));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(path), qPrintable(errors.first()));
    }

    void fullDiskCutsBackStopsAndGoesOn()
    {
        // A disk that fills while the archive is written: the file goes back to its last whole
        // line, the archive stops with one journal line and one notice, and once space is freed it
        // goes on in the same file, which the reader then reads whole.
        testsupport::SmallDisk disk(QStringLiteral("256k"));
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        RecordingLog log;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("/ORVEX")));
        QVERIFY(QDir::setCurrent(disk.path() + QStringLiteral("/ORVEX")));
        struct Back {
            QString to;
            ~Back() { QDir::setCurrent(to); }
        } back{previous};
        // Other files on the same disk, which the operator deletes to free it.
        QFile ballast(disk.path() + QStringLiteral("/old.bin"));
        QVERIFY(ballast.open(QIODevice::WriteOnly));
        QCOMPARE(ballast.write(QByteArray(96 * 1024, 'x')), qint64(96 * 1024));
        ballast.close();

        auto feed = fixtures::plotterFeed({"A", "B", "C"});
        QList<ArchiveNotice> told;
        feed->sink.setOperator([&](const ArchiveNotice &n) { told.append(n); });
        qint64 t = 0;
        feed->sink.setClock([&] { return t * 10; }); // a step every 10 ms
        int state = int(RunState::Init);
        feed->runState = [&] { return state; };
        feed->archiveStep();
        state = int(RunState::Run);
        int written = 0;
        auto step = [&] {
            fixtures::addSample(*feed, t, double(t) / 7.0);
            t += 1;
            feed->archiveStep();
        };
        while (feed->sink.stoppedFile().isEmpty() && t < 100000) {
            step();
            ++written;
        }
        --written; // the step that found the disk full
        const QString path = feed->writer.fileName();
        QCOMPARE(feed->sink.stoppedFile(), path);
        for (int i = 0; i < 50; ++i)
            step();
        QCOMPARE(feed->sink.droppedSteps(), qint64(51));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray full = file.readAll();
        file.close();
        QVERIFY(full.endsWith(";\r\n"));
        QCOMPARE(full.count('\n'), 9 + written);
        QCoreApplication::processEvents();
        QStringList titles;
        for (const ArchiveNotice &n : told)
            titles << n.title;
        QCOMPARE(titles, QStringList({"Мало места для архива", "Архив не записывается"}));
        QVERIFY2(told[1].text.contains(QFileInfo(path).fileName()) && told[1].text.contains(QStringLiteral("нет места")),
                 qPrintable(told[1].text));
        QCOMPARE(log.lines().filter(QStringLiteral("E Не удалось записать архив ")).size(), 1);

        QVERIFY(QFile::remove(ballast.fileName()));
        const qint64 resumedAt = t;
        for (int i = 0; i < 20; ++i)
            step();
        QVERIFY(feed->sink.stoppedFile().isEmpty());
        QCOMPARE(log.lines().filter(QStringLiteral("I Запись архива ")).size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 2);

        ViewerVariant every = feed->variant;
        every.dataStride = 1; // every line, to see the gap
        ArchiveReader reader(every);
        Catalogue objects;
        QVERIFY(reader.readHeader(path, objects));
        QVERIFY(reader.readData(objects, {QVector<int>(7, 1), QVector<int>(7, 1), QVector<int>(7, 1)}));
        QVERIFY(!reader.lastLineCut());
        const QVector<qint64> &times = objects[2].times;
        QCOMPARE(times.size(), written + 20);
        QCOMPARE(times[written - 1], qint64(written - 1));
        QCOMPARE(times[written], resumedAt);
        QCOMPARE(times.last(), resumedAt + 19);
        QVERIFY(qAbs(objects[2].values[6].last() - (double(resumedAt + 19) / 7.0 + 26)) < 1e-6);
    }
};

QTEST_GUILESS_MAIN(ArchiveNamesTest)
#include "tst_viewer_archive_names.moc"
