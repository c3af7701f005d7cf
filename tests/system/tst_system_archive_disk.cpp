// Both archives of a run on a disk that fills: Plotter's, written from its 1 kHz tick through its
// archive worker, and ORVEX's DD archive, written from 1 kHz DD packets on the GUI thread, both on
// a 20 MB tmpfs that already holds other files. The disk fills, the operator is told, the run goes
// on, the other files are deleted, both archives go on; then both open whole in the table and the
// chart window. The code paths are the plug-ins' own: Plotter's module with its menu, and the
// built-in feed, its live selection window and its operator notices as ORVEX's parts make them.

#include "contracts/SharedFieldNames.h"
#include "plotter/PlotterModule.h"
#include "tests/support/HostDouble.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/viewer/ArchiveViewing.h"
#include "tests/support/SmallDisk.h"
#include "viewer/ArchiveNotices.h"
#include "viewer/WindowSelectParams.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <thread>
#include <vector>

using namespace plotterfields;

namespace {

constexpr int kObjects = 12;
const QString kObjectName = QStringLiteral("Изделие");

/// The host's side of Plotter: its fields and a tick thread at 1 kHz.
class PlotterHost {
public:
    hostdouble::HostObjectDouble host;
    hostdouble::LogDouble log;
    hostdouble::RealTimeDouble fields;
    plotter::PlotterModule module;

    PlotterHost()
    {
        module.initialize(&host, &log);
        module.initializeRt(nullptr, &fields);
        DescriptorTable table{};
        const char *ids[] = {"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"};
        for (int j = 0; j < 7; ++j) {
            records::copyText(table.parameters[j].id, 32, ids[j], std::strlen(ids[j]));
            records::copyText(table.parameters[j].name, 32, ids[j], std::strlen(ids[j]));
            table.parameters[j].minimum = -1000;
            table.parameters[j].maximum = 1000;
        }
        fields.write(sharedfields::kSceneObjectDesc.name, table);
        QByteArray names;
        for (int i = 0; i < kObjects; ++i)
            names += QByteArray("Obj" + QByteArray::number(i)).leftJustified(32, '\0', true);
        fields.setContent(sharedfields::kSceneObjectNames.name, names.constData(), names.size());
        setState(RunState::Init);
    }
    ~PlotterHost() { stop(); }

    void setState(RunState state)
    {
        TORVEX_CM main{};
        main.mode = 1;
        main.state = int32_t(state);
        const char *ic = "D:/Stand/IC/stand.xml";
        records::copyText(main.icPath, sizeof main.icPath, ic, std::strlen(ic));
        fields.write(sharedfields::kMainStruct.name, main);
    }

    /// The tick: the host's time, every object's values, then Plotter's Run.
    void start()
    {
        // One handle per field for the whole run, as a publishing module holds them (a host's
        // handles are finite).
        int32_t timeField = -1;
        fields.CreateField(sharedfields::kModelTime.name, sharedfields::kFieldKind, 4, 0, &timeField);
        std::vector<int32_t> valueFields(kObjects, -1);
        for (int i = 0; i < kObjects; ++i)
            fields.CreateField(("Obj" + std::to_string(i)).c_str(), sharedfields::kFieldKind, int32_t(sizeof(ObjectValues)),
                               0, &valueFields[size_t(i)]);
        m_thread = std::thread([this, timeField, valueFields] {
            auto next = std::chrono::steady_clock::now();
            for (int32_t ms = 0; !m_stop.load(); ++ms) {
                fields.WriteField(timeField, &ms, 4);
                for (int i = 0; i < kObjects; ++i) {
                    ObjectValues v{};
                    for (int j = 0; j < 7; ++j)
                        v.values[j] = ms * 0.001 + i * 10 + j;
                    fields.WriteField(valueFields[size_t(i)], &v, int32_t(sizeof v));
                }
                const auto before = std::chrono::steady_clock::now();
                module.run(uint32_t(ms));
                const qint64 took = std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - before).count();
                if (took > longestTick.load())
                    longestTick.store(took);
                ticks.fetch_add(1);
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        });
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        module.archive().drain();
        module.release();
    }
    QStringList journal() const
    {
        QStringList out;
        for (const hostdouble::LogLine &l : log.lines())
            out << (l.error ? QStringLiteral("E ") : QStringLiteral("I ")) + l.text();
        return out;
    }

    std::atomic<int> ticks{0};
    std::atomic<qint64> longestTick{0}; ///< microseconds

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

int lineCount(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
}

bool endsWhole(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().endsWith(";\r\n");
}

/// Runs the GUI thread's events until done() or the time is up (QTest::qWait sleeps between
/// its rounds, which would hold the 1 ms DD timer to a hundred packets a second).
bool runUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done && done())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done && done();
}

} // namespace

class SystemArchiveDiskTest : public QObject {
    Q_OBJECT
private slots:
    void fullDiskRunGoesOnAndArchivesStayReadable();
};

void SystemArchiveDiskTest::fullDiskRunGoesOnAndArchivesStayReadable()
{
    testsupport::SmallDisk disk(QStringLiteral("20m"));
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString previous = QDir::currentPath();
    const QString work = disk.path() + QStringLiteral("/ORVEX");
    QVERIFY(QDir().mkpath(work));
    QVERIFY(QDir::setCurrent(work));
    struct Back {
        QString to;
        ~Back() { QDir::setCurrent(to); }
    } back{previous};
    // Earlier runs' files on the stand's disk: what the operator deletes when told.
    const QString ballast = disk.path() + QStringLiteral("/earlier-run.bin");
    {
        QFile f(ballast);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray mb(1024 * 1024, 'x');
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.write(mb), qint64(mb.size()));
    }

    ScriptedDialogs operatorBoxes;
    PlotterHost plotterHost;
    QMenu toolsMenu;
    QCOMPARE(plotterHost.module.addMenuItem(&toolsMenu), 0);
    // ORVEX's built-in viewer as its parts make it: the feed, its notices, the live window.
    auto ddFeed = viewer::makeBuiltInFeed(
        kObjectName, [] { return int(RunState::Run); }, [] { return QByteArray("D:/Stand/IC/stand.xml"); });
    viewer::tellOperatorAboutArchive(*ddFeed);
    auto *live = new WindowSelectParams(viewer::Mode::Live, ddFeed);

    plotterHost.start();
    for (int i = 0; i < 50 && plotterHost.ticks.load() < 20; ++i)
        QTest::qWait(10);
    plotterHost.setState(RunState::Run);
    // DD packets at 1 kHz on the GUI thread, as the DD exchange hands them to the main window.
    double ddTime = 0;
    int packets = 0;
    QTimer dd;
    dd.setTimerType(Qt::PreciseTimer);
    dd.setInterval(1);
    QObject::connect(&dd, &QTimer::timeout, [&] {
        C1_PEVM_DD::kpm_pack packet{};
        ddTime += 0.001;
        packet.time = ddTime;
        packet.kpmState = 1;
        for (int k = 0; k < C1_PEVM_DD::kParameterCount; ++k)
            packet.params[k] = ddTime * (k + 1) - 100.5;
        live->handleKPM(packet, kObjectName);
        ++packets;
    });
    dd.start();

    viewer::ArchiveSink &plotterSink = plotterHost.module.feed()->sink;
    auto bothStopped = [&] { return plotterSink.isStopped() && ddFeed->sink.isStopped(); };
    QElapsedTimer clock;
    clock.start();
    const bool filled = runUntil(bothStopped, 180000);
    const qint64 fillMs = clock.elapsed();
    QVERIFY2(filled, "the disk never filled");
    // The run goes on with the disk full: ticks and packets keep coming.
    const int ticksAtFull = plotterHost.ticks.load();
    const int packetsAtFull = packets;
    runUntil(nullptr, 1000);
    const int ticksWhileFull = plotterHost.ticks.load() - ticksAtFull;
    const int packetsWhileFull = packets - packetsAtFull;
    QVERIFY2(ticksWhileFull > 200, qPrintable(QString::number(ticksWhileFull)));
    QVERIFY2(packetsWhileFull > 100, qPrintable(QString::number(packetsWhileFull)));
    QString plotterFile;
    {
        std::lock_guard<std::mutex> lock(plotterHost.module.feed()->lock);
        plotterFile = plotterHost.module.feed()->writer.fileName();
    }
    const QString ddFile = ddFeed->writer.fileName();
    QVERIFY(plotterFile != ddFile);
    const int plotterLinesFull = lineCount(plotterFile);
    const int ddLinesFull = lineCount(ddFile);
    QVERIFY(endsWhole(plotterFile));
    QVERIFY(endsWhole(ddFile));

    // The operator frees the disk; both archives go on by themselves.
    QVERIFY(QFile::remove(ballast));
    auto bothGoing = [&] { return !plotterSink.isStopped() && !ddFeed->sink.isStopped(); };
    QVERIFY(runUntil(bothGoing, 20000));
    runUntil(nullptr, 1000);
    dd.stop();
    plotterHost.stop();
    QCoreApplication::processEvents();
    delete live;

    const int plotterLinesAfter = lineCount(plotterFile);
    const int ddLinesAfter = lineCount(ddFile);
    QVERIFY(plotterLinesAfter > plotterLinesFull);
    QVERIFY(ddLinesAfter > ddLinesFull);

    // What the operator saw: per archive one warning that the disk runs short and one that the
    // archive stopped, however many ticks met the full disk.
    QStringList titles;
    for (const DialogCall &c : operatorBoxes.calls) {
        QCOMPARE(c.kind, QString("message"));
        QCOMPARE(c.icon, int(QMessageBox::Warning));
        titles << c.title;
        // The operator reads why and what to do: the disk is full, or how long its space lasts.
        QVERIFY2(c.text.contains(QStringLiteral("нет места")) || c.text.contains(QStringLiteral(" мин.")), qPrintable(c.text));
        qInfo().noquote() << "operator box:" << c.title << "|" << c.text;
    }
    QCOMPARE(titles.count(QStringLiteral("Мало места для архива")), 2);
    QCOMPARE(titles.count(QStringLiteral("Архив не записывается")), 2);
    QCOMPARE(titles.size(), 4);
    const QStringList journal = plotterHost.journal();
    for (const QString &line : journal)
        if (line.contains(QStringLiteral("архив")) || line.contains(QStringLiteral("Архив")))
            qInfo().noquote() << "journal:" << line;
    QCOMPARE(journal.filter(QStringLiteral("E [Plotter] Не удалось записать архив ")).size(), 2);
    QCOMPARE(journal.filter(QStringLiteral("I [Plotter] Запись архива ")).filter(QStringLiteral("продолжена")).size(), 2);
    qInfo().noquote() << QStringLiteral("filled after %1 ms; ticks %2 (%3 in the second the disk was full), DD "
                                        "packets %4 (%5); longest tick %6 us")
                             .arg(fillMs)
                             .arg(plotterHost.ticks.load())
                             .arg(ticksWhileFull)
                             .arg(packets)
                             .arg(packetsWhileFull)
                             .arg(plotterHost.longestTick.load());
    qInfo().noquote() << QStringLiteral("Plotter archive %1: %2 lines when full, %3 at the end; DD archive %4: %5, %6")
                             .arg(QFileInfo(plotterFile).fileName())
                             .arg(plotterLinesFull)
                             .arg(plotterLinesAfter)
                             .arg(QFileInfo(ddFile).fileName())
                             .arg(ddLinesFull)
                             .arg(ddLinesAfter);

    // Both archives open whole in both windows, with no box.
    struct Case {
        QString path;
        viewer::ViewerVariant variant;
        int dataLines;
    };
    const QList<Case> cases{{plotterFile, viewer::plotterVariant(), plotterLinesAfter - 9},
                            {ddFile, viewer::builtInVariant(), ddLinesAfter - 24}};
    for (const Case &c : cases) {
        for (bool charts : {false, true}) {
            auto viewerFeed = std::make_shared<viewer::ViewerFeed>(c.variant);
            viewerFeed->lastState.store(int(RunState::Pause));
            const fixtures::ViewedArchive seen = fixtures::viewArchive(c.path, viewerFeed, charts);
            const QString what = QFileInfo(c.path).fileName() + (charts ? QStringLiteral(", charts") : QStringLiteral(", table"));
            QVERIFY2(seen.opened && seen.loaded && seen.settled, qPrintable(what));
            QVERIFY2(seen.boxes.isEmpty(), qPrintable(what + ": " + (seen.boxes.isEmpty() ? QString() : seen.boxes[0].text)));
            const int rows = (c.dataLines + c.variant.dataStride - 1) / c.variant.dataStride;
            // A chart keeps a point only where the value changes; every one does here.
            QVERIFY2(seen.rows == rows, qPrintable(what + QStringLiteral(": %1 rows of %2").arg(seen.rows).arg(rows)));
        }
    }
}

QTEST_MAIN(SystemArchiveDiskTest)
#include "tst_system_archive_disk.moc"
