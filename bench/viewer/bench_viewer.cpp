// Viewer benchmarks, each against its reference measured in the same run:
//   - Plotter's archive (4 objects × 7 parameters, one line in 20 loaded) and ORVEX's DD archive
//     (22 parameters, every line) read against `wc -l` on the same file; the DD read's memory in a
//     process of its own against the bytes of the values chosen;
//   - a header of 200 000 lines of unknown ids opened from the selection window: the longest time
//     the GUI thread's event loop waited;
//   - ORVEX's DD archive read as a whole process from 128 MB to 2 GiB against the page-cache
//     read of the same file by as many parallel `dd` streams as the reader has threads (the limit)
//     and `wc -l`, each a whole process too, and beside them the floor: a process whose threads
//     read the file and write the read's payload into fresh memory without parsing;
//   - a live chart tick with paint, 8 series × 96 000 points, at 1, 60 and 999 minutes, median and
//     99th percentile, named after the platform it ran on (offscreen, xcb);
//   - the table model's memory per row in a process of its own against its payload;
//   - the archive step with 100 objects and drawing a large archive (Google Benchmark figures).
//
//   ORVEX_BENCH_ARCHIVE_MB  size of each generated archive (default 256; the full figure: 1024)
//   BENCH_SCALE             the DD read's growth sizes scaled (default 1: 128 MB to 2 GiB)
//   ORVEX_BENCH_VIEWER_ONLY chart, header, archive, growth or memory: that group alone
//   bench/viewer/run.sh runs the chart group on an X server of its own as well.

#include "common/PositionedRead.h"
#include "contracts/ExchangeRecords.h"
#include "viewer/ArchiveReader.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/ChartModel.h"
#include "viewer/ChartView.h"
#include "viewer/ChartWindow.h"
#include "viewer/TableModelValues.h"
#include "viewer/ViewerFeed.h"
#include "viewer/WindowSelectParams.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace viewer;

namespace {

void aim(const char *name, const QString &figure, const char *target, bool met)
{
    std::printf("AIM %s: %s vs aim %s %s\n", name, qPrintable(figure), target, met ? "MET" : "MISSED");
    std::fflush(stdout);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The value below which the fraction q of v lies (nearest rank).
double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(std::ceil(q * double(v.size()))) - 1)];
}

void printLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    std::printf("load %s\n", f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().constData() : "unknown");
}

QVector<ParameterDescriptor> seven()
{
    QVector<ParameterDescriptor> d;
    const char *ids[] = {"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"};
    for (const char *id : ids)
        d.append({id, id, "double", "bench", "u", -100, 100});
    return d;
}

SceneObjectRecord object(const QString &name, const QVector<ParameterDescriptor> &d)
{
    SceneObjectRecord o;
    o.name = name;
    o.descriptors = d;
    o.resetLists();
    return o;
}

/// Resident set of this process now, kB.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

qint64 archiveBytes()
{
    const qint64 mb = qEnvironmentVariableIsSet("ORVEX_BENCH_ARCHIVE_MB") ? qEnvironmentVariableIntValue("ORVEX_BENCH_ARCHIVE_MB")
                                                                          : 256;
    return mb * 1024 * 1024;
}

QTemporaryDir &dataDir()
{
    static QTemporaryDir dir;
    return dir;
}

/// An archive of the variant's shape: header, then data lines of values that change along the
/// file (a few hundred distinct value sets, each with its own time) up to the given size.
QString makeArchive(const QString &name, const Catalogue &objects, const ViewerVariant &variant, qint64 bytes)
{
    const QString path = dataDir().filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ArchiveWriter::header(objects, variant));
    int values = 0;
    for (const SceneObjectRecord &o : objects)
        values += o.descriptors.size();
    QVector<QByteArray> bodies;
    for (int b = 0; b < 509; ++b) {
        QByteArray body;
        for (int i = 0; i < values; ++i)
            body += ArchiveWriter::formatNumber(std::sin(b * 0.01 + i) * 1000.0) + ';';
        bodies.append(body + "\r\n");
    }
    QByteArray chunk;
    qint64 t = 0;
    qint64 written = f.size();
    while (written < bytes) {
        chunk += QByteArray::number(t);
        chunk += ';';
        chunk += bodies[int((t / 10) % bodies.size())];
        t += 10;
        if (chunk.size() > (1 << 22)) {
            written += f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return path;
}

QString plotterArchive()
{
    static QString path;
    if (path.isEmpty()) {
        Catalogue objects;
        for (int i = 0; i < 4; ++i)
            objects.append(object(QStringLiteral("Объект %1").arg(i + 1), seven()));
        path = makeArchive(QStringLiteral("plotter.csv"), objects, plotterVariant(), archiveBytes());
    }
    return path;
}

QString ddArchive()
{
    static QString path;
    if (path.isEmpty())
        path = makeArchive(QStringLiteral("dd.csv"), {ddObject(QStringLiteral("Изделие"))}, builtInVariant(), archiveBytes());
    return path;
}

double secondsOfWcL(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess wc;
    wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    wc.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

/// Header and data read of path with the chosen marks; seconds, and the lines loaded.
double readArchive(const QString &path, const ViewerVariant &variant, int chosenPerObject, qint64 *loaded)
{
    QElapsedTimer timer;
    timer.start();
    ArchiveReader reader(variant);
    Catalogue objects;
    reader.readHeader(path, objects);
    SelectionMarks marks;
    for (const SceneObjectRecord &o : objects) {
        QVector<int> m(o.descriptors.size(), 0);
        for (int j = 0; j < chosenPerObject && j < m.size(); ++j)
            m[j] = 1;
        marks.append(m);
    }
    const bool ok = reader.readData(objects, marks);
    const double s = timer.nsecsElapsed() / 1e9;
    *loaded = ok && !objects.isEmpty() ? objects[0].times.size() : -1;
    return s;
}

double wholeProcesses(const QList<QStringList> &commands);

/// The read as a whole process of its own (this program with --read), against `wc -l`, also a
/// whole process: both include a process's start.
void archiveReadAim(const char *name, const QString &path, const char *variantName, const ViewerVariant &variant,
                    int chosen, double target, const char *targetText)
{
    qint64 loaded = 0;
    readArchive(path, variant, chosen, &loaded); // the page cache holds the file for both alike; the lines loaded
    const QList<QStringList> ours{{QCoreApplication::applicationFilePath(), QStringLiteral("--read"),
                                   QString::fromLatin1(variantName), path, QString::number(chosen)}};
    std::vector<double> wc;
    std::vector<double> mine;
    for (int i = 0; i < 3; ++i) {
        wc.push_back(secondsOfWcL(path));
        mine.push_back(wholeProcesses(ours));
    }
    std::printf("%s: %.0f MB, %lld lines loaded, read %.3f s, wc -l %.3f s (median of 3, whole processes)\n", name,
                QFileInfo(path).size() / 1048576.0, qlonglong(loaded), median(mine), median(wc));
    const double ratio = median(mine) / median(wc);
    aim(name, QStringLiteral("%1x wc -l").arg(ratio, 0, 'f', 2), targetText, loaded > 0 && ratio <= target);
}

/// Runs this program again with args; its last output line.
QByteArray child(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    return lines.isEmpty() ? QByteArray() : lines.last();
}

/// In its own process: growth of the resident set while reading path with the chosen values.
int childDdMemory(const QString &path, int chosen)
{
    const long before = rssKb();
    qint64 loaded = 0;
    readArchive(path, builtInVariant(), chosen, &loaded);
    std::printf("%ld %lld\n", maxRssKb() - before, qlonglong(loaded));
    return 0;
}

/// In its own process: what any read of path does at least, without parsing a byte: streams
/// threads read their shares of the file into a buffer each (as the dd streams do), and lists of
/// rows values, one thread each, are written into fresh memory (the payload a read keeps) and
/// freed with the process.
int childDdFloor(const QString &path, int streams, int rows, int lists)
{
    QFile f(path);
    if (streams < 1 || rows < 0 || lists < 0 || !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 1;
    const int fd = f.handle();
    const qint64 size = f.size();
    const qint64 per = (size + streams - 1) / streams;
    std::vector<QVector<double>> payload(static_cast<size_t>(lists));
    std::vector<std::thread> threads;
    for (int t = 0; t < streams; ++t)
        threads.emplace_back([&, t] {
            std::vector<char> buffer(1 << 20);
            const qint64 end = std::min(size, (t + 1) * per);
            for (qint64 at = t * per; at < end;) {
                const qint64 got = positioned::read(fd, buffer.data(), std::min<qint64>(qint64(buffer.size()), end - at), at);
                if (got <= 0)
                    break;
                at += got;
            }
            for (int k = t; k < lists; k += streams)
                payload[size_t(k)].resize(rows);
        });
    for (std::thread &t : threads)
        t.join();
    return 0;
}

void ddMemoryAim()
{
    // The read keeps the times and the chosen values, 8 bytes each per line (the payload). What
    // it takes is judged against that payload at each choice, the worst of the two: with one value
    // chosen the payload is smallest, so what does not depend on the choice (the threads' read
    // buffers, room taken ahead in the lists) weighs most there. The cost of each value chosen
    // more is printed beside it.
    double grown[2] = {0, 0};
    double payload[2] = {0, 0};
    double lines = 0;
    const int chosen[2] = {1, 4};
    double worst = 0;
    for (int i = 0; i < 2; ++i) {
        const QList<QByteArray> r = child({QStringLiteral("--dd-memory"), ddArchive(), QString::number(chosen[i])}).split(' ');
        grown[i] = r.value(0).toDouble() * 1024.0;
        lines = r.value(1).toDouble();
        payload[i] = lines * 8.0 * (1 + chosen[i]);
        const double ratio = lines > 0 ? grown[i] / payload[i] : 1e9;
        worst = std::max(worst, ratio);
        std::printf("dd-archive-memory: %d chosen, %.0f lines, grew %.1f MB, payload %.1f MB, %.2fx the payload, %.1f MB beside it\n",
                    chosen[i], lines, grown[i] / 1048576.0, payload[i] / 1048576.0, ratio,
                    (grown[i] - payload[i]) / 1048576.0);
    }
    if (lines > 0)
        std::printf("dd-archive-memory: %.2fx 8 bytes a line for each value chosen more\n",
                    (grown[1] - grown[0]) / ((chosen[1] - chosen[0]) * 8.0 * lines));
    aim("dd-archive-memory",
        QStringLiteral("%1x the payload (worst of %2 and %3 values chosen)")
            .arg(worst, 0, 'f', 2)
            .arg(chosen[0])
            .arg(chosen[1]),
        "<= 2x", lines > 0 && worst <= 2.0);
}

/// Seconds from starting every command at once until the last has exited.
double wholeProcesses(const QList<QStringList> &commands)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QStringList &c : commands) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setStandardOutputFile(QProcess::nullDevice());
        running.back()->start(c.first(), c.mid(1));
    }
    for (auto &p : running)
        p->waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

/// The DD archive read (a process of its own, four values chosen) from 128 MB to 2 GiB, against
/// the page-cache read of the same file by N parallel dd streams, N the reader's threads (the
/// machine's limit), and against `wc -l`; median of three of each, taken in turn.
void ddReadGrowthAims()
{
    const int streams = std::min(8, QThread::idealThreadCount());
    const double scale = qEnvironmentVariableIsSet("BENCH_SCALE") ? qgetenv("BENCH_SCALE").toDouble() : 1.0;
    printLoad();
    std::printf("dd-archive-read growth (%d dd streams = the reader's threads; median of 3; whole processes):\n", streams);
    std::printf("  floor: the same threads only read the file and write the payload (times and 4 values a line) into\n"
                "  fresh memory, no parsing; \"of limit\" is dd x N s over ours s or over floor s\n");
    std::printf("  %9s %10s %10s %10s %9s %9s %10s %10s %9s\n", "MB", "ours s", "dd x N s", "wc -l s", "of limit", "ours/wc",
                "ours MB/s", "floor s", "of limit");
    const int sizes[] = {128, 512, 1024, 2048};
    double atGiB = 0, wcAtGiB = 0, floorAtGiB = 0, firstPerMb = 0, lastPerMb = 0;
    int firstMb = 0, lastMb = 0;
    for (const int fullMb : sizes) {
        const int mb = std::max(8, int(fullMb * scale));
        const QString path = makeArchive(QStringLiteral("dd-growth.csv"), {ddObject(QStringLiteral("Изделие"))},
                                         builtInVariant(), qint64(mb) * 1048576);
        const qint64 bytes = QFileInfo(path).size();
        const qint64 blocks = (bytes + 1048575) / 1048576, per = (blocks + streams - 1) / streams;
        QList<QStringList> dd;
        for (int k = 0; k < streams; ++k)
            dd.append({QStringLiteral("dd"), QStringLiteral("if=") + path, QStringLiteral("of=/dev/null"),
                       QStringLiteral("bs=1M"), QStringLiteral("skip=%1").arg(k * per), QStringLiteral("count=%1").arg(per),
                       QStringLiteral("status=none")});
        const QList<QStringList> ours{{QCoreApplication::applicationFilePath(), QStringLiteral("--dd-memory"), path,
                                       QStringLiteral("4")}};
        const QList<QStringList> wc{{QStringLiteral("wc"), QStringLiteral("-l"), path}};
        wholeProcesses(wc); // the page cache holds the file for every reader alike
        // The lines the read loads, for the floor's payload.
        const QByteArray lines = child(ours.first().mid(1)).split(' ').value(1);
        const QList<QStringList> floor{{QCoreApplication::applicationFilePath(), QStringLiteral("--dd-floor"), path,
                                        QString::number(streams), QString::fromLatin1(lines), QStringLiteral("5")}};
        std::vector<double> tOurs, tDd, tWc, tFloor;
        for (int i = 0; i < 3; ++i) {
            tDd.push_back(wholeProcesses(dd));
            tWc.push_back(wholeProcesses(wc));
            tOurs.push_back(wholeProcesses(ours));
            tFloor.push_back(wholeProcesses(floor));
        }
        const double o = median(tOurs), l = median(tDd), w = median(tWc), fl = median(tFloor);
        std::printf("  %9.0f %10.3f %10.3f %10.3f %8.1f%% %8.2fx %10.0f %10.3f %8.1f%%\n", bytes / 1048576.0, o, l, w,
                    100 * l / o, o / w, bytes / 1048576.0 / o, fl, 100 * l / fl);
        std::fflush(stdout);
        if (fullMb == 1024) {
            atGiB = l / o;
            wcAtGiB = o / w;
            floorAtGiB = l / fl;
        }
        if (!firstMb) {
            firstMb = mb;
            firstPerMb = o / mb;
        }
        lastMb = mb;
        lastPerMb = o / mb;
        QFile::remove(path);
    }
    std::printf("  seconds per MB at %d MB / at %d MB: %.2fx\n", lastMb, firstMb, lastPerMb / firstPerMb);
    aim("dd-archive-read-limit",
        QStringLiteral("%1 % of %2 dd streams at %3 MB (%4x wc -l; the floor without parsing %5 %)")
            .arg(100 * atGiB, 0, 'f', 1)
            .arg(streams)
            .arg(std::max(8, int(1024 * scale)))
            .arg(wcAtGiB, 0, 'f', 2)
            .arg(100 * floorAtGiB, 0, 'f', 1),
        ">= 50 %", atGiB >= 0.5);
}

/// The DD archive read, then handed to a chart and a table window of four of its values: how
/// long each window's take-over holds the GUI thread (what the loader's thread made of the
/// objects is shown there).
void archiveLoadedAim()
{
    auto feed = std::make_shared<ViewerFeed>(builtInVariant());
    auto source = std::make_shared<ArchiveSource>(feed->variant);
    source->reader.readHeader(ddArchive(), source->objects);
    SelectionMarks marks{QVector<int>(22, 0)};
    ParameterPairs pairs;
    for (int j = 0; j < 4; ++j) {
        marks[0][j] = 1;
        pairs.append({0, j});
    }
    source->reader.readData(source->objects, marks);
    std::vector<double> chart;
    std::vector<double> table;
    for (int i = 0; i < 10; ++i) {
        {
            ChartWindow window(CatalogueRef::archive(source), pairs, nullptr, Mode::Archive, feed);
            window.resize(1400, 800);
            window.show();
            QApplication::processEvents();
            // The loader's thread makes the fill; the GUI thread takes it over and draws.
            ChartModel::ArchiveFill fill = window.model()->archiveFiller()(source->objects);
            QElapsedTimer timer;
            timer.start();
            window.model()->takeArchive(std::move(fill));
            window.view()->viewport()->repaint();
            chart.push_back(timer.nsecsElapsed() / 1e6);
        }
        {
            TableModelValues model(CatalogueRef::archive(source), pairs, Mode::Archive, feed);
            TableModelValues::ArchiveRows rows = model.archiveFiller()(source->objects);
            QElapsedTimer timer;
            timer.start();
            model.takeArchive(std::move(rows));
            table.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    const double chartWorst = *std::max_element(chart.begin(), chart.end());
    const double tableWorst = *std::max_element(table.begin(), table.end());
    std::printf("archive-loaded: %d lines, chart median %.1f ms worst %.1f ms, table median %.1f ms worst %.1f ms (10 runs)\n",
                source->objects[0].times.size(), median(chart), chartWorst, median(table), tableWorst);
    const double med = std::max(median(chart), median(table)), worst = std::max(chartWorst, tableWorst);
    aim("archive-loaded-gui-stall", QStringLiteral("median %1 ms, worst %2 ms").arg(med, 0, 'f', 1).arg(worst, 0, 'f', 1),
        "both < 50 ms", med < 50 && worst < 50);
}

/// A header of 200 000 parameter lines with ids no slot takes, opened from the selection window
/// while a 5 ms timer measures how long the GUI thread's loop waited.
void headerStallAim()
{
    const QString path = dataDir().filePath(QStringLiteral("unknown-ids.csv"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray text = "Объект 1;\r\n";
        for (int i = 0; i < 200000; ++i)
            text += "Id" + QByteArray::number(i) + ";Имя параметра;double;Описание параметра;ед;-1,000000;1,000000\r\n";
        text += "Time;\r\n";
        f.write(text);
    }
    std::vector<double> stalls;
    std::vector<double> totals;
    for (int i = 0; i < 10; ++i) {
        auto feed = std::make_shared<ViewerFeed>(plotterVariant());
        WindowSelectParams window(Mode::Archive, feed);
        QElapsedTimer gap;
        double worst = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        tick.start(5);
        QApplication::processEvents();
        QElapsedTimer total;
        total.start();
        gap.start();
        window.loadArchiveHeader(path);
        worst = std::max(worst, gap.nsecsElapsed() / 1e6);
        totals.push_back(total.nsecsElapsed() / 1e6);
        stalls.push_back(worst);
    }
    const double worst = *std::max_element(stalls.begin(), stalls.end());
    std::printf("header-unknown-ids: read %.0f ms (median of 10)\n", median(totals));
    aim("archive-header-gui-stall", QStringLiteral("median %1 ms, worst %2 ms").arg(median(stalls), 0, 'f', 1).arg(worst, 0, 'f', 1),
        "both < 50 ms", median(stalls) < 50 && worst < 50);
}

/// A live chart window with 8 series holding hours of points each.
struct LiveCharts {
    std::shared_ptr<ViewerFeed> feed = std::make_shared<ViewerFeed>(plotterVariant());
    std::unique_ptr<ChartWindow> window;
    explicit LiveCharts(int points, int minutes)
    {
        feed->objects.append(object("A", seven()));
        feed->objects.append(object("B", seven()));
        feed->lastState.store(int(RunState::Run));
        ParameterPairs pairs;
        for (int k = 0; k < 8; ++k)
            pairs.append({k / 7, k % 7});
        window = std::make_unique<ChartWindow>(CatalogueRef::live(feed), pairs, nullptr, Mode::Live, feed);
        window->resize(1400, 800);
        window->show();
        QApplication::processEvents();
        ChartModel *chart = window->model();
        chart->slotSetNewDifAxisX(minutes);
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < points; ++i)
                chart->appendPoint(k, chart->xOf(qint64(i) * 300), std::sin(i * 0.001 + k) * 50 + std::sin(i * 0.7) * 5);
        sample(qint64(points) * 300);
        chart->liveTick();
        window->view()->viewport()->repaint();
    }
    void sample(qint64 t)
    {
        std::lock_guard<std::mutex> locker(feed->lock);
        for (SceneObjectRecord &o : feed->objects) {
            o.times = {t};
            for (QVector<double> &v : o.values)
                v = {std::cos(t * 1e-3) * 40};
        }
        feed->currentTime.store(t);
    }
};

void chartTickAims()
{
    const QString platform = QGuiApplication::platformName();
    const int points = 96000;
    for (int minutes : {1, 60, 999}) {
        LiveCharts charts(points, minutes);
        qint64 t = qint64(points) * 300;
        std::vector<double> ticks;
        // A minute of ticks first: the value axes settle on the live values' range.
        for (int i = 0; i < 500; ++i) {
            t += 300;
            charts.sample(t);
            QElapsedTimer timer;
            timer.start();
            charts.window->model()->liveTick();
            charts.window->view()->viewport()->repaint();
            if (i >= 200)
                ticks.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double p99 = percentile(ticks, 0.99);
        std::printf("chart-tick %d min on %s: median %.2f ms, p99 %.2f ms, longest %.2f ms of %zu ticks, %d points in "
                    "series 0 of %d\n",
                    minutes, qPrintable(platform), median(ticks), p99, *std::max_element(ticks.begin(), ticks.end()),
                    ticks.size(), charts.window->model()->drawnPoints(0).size(), charts.window->model()->history(0).size());
        const QByteArray name = "chart-tick-" + QByteArray::number(minutes) + "min-" + platform.toLatin1();
        aim(name.constData(), QStringLiteral("median %1 ms, p99 %2 ms").arg(median(ticks), 0, 'f', 2).arg(p99, 0, 'f', 2),
            "median and p99 < 16 ms", median(ticks) < 16 && p99 < 16);
    }
}

/// In its own process: growth of the resident set for a million rows of 8 values.
int childTableMemory()
{
    auto feed = std::make_shared<ViewerFeed>(plotterVariant());
    feed->objects.append(object("A", seven()));
    ParameterPairs chosen;
    for (int k = 0; k < 8; ++k)
        chosen.append({0, k % 7});
    const long before = rssKb();
    TableModelValues model(CatalogueRef::live(feed), chosen, Mode::Live, feed);
    QVector<double> row(chosen.size(), 1.5);
    for (int r = 0; r < 1000000; ++r)
        model.appendRow(qint64(r) * 300, row.constData());
    benchmark::DoNotOptimize(model.index(999999, 1).data());
    std::printf("%ld\n", maxRssKb() - before);
    return 0;
}

void tableMemoryAim()
{
    const double grownKb = child({QStringLiteral("--table-memory")}).toDouble();
    const double perRow = grownKb * 1024.0 / 1e6;
    const double payload = 8.0 + 8.0 * 8;
    std::printf("table-memory: %.1f B/row, payload %.0f B/row\n", perRow, payload);
    aim("table-memory", QStringLiteral("%1x payload").arg(perRow / payload, 0, 'f', 2), "<= 1.5x",
        perRow >= payload * 0.9 && perRow <= payload * 1.5);
}

void BM_ArchiveStep(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir(dir.path()).mkpath("ORVEX");
    QDir::setCurrent(dir.path() + "/ORVEX");
    ViewerFeed feed(plotterVariant());
    for (int i = 0; i < 100; ++i)
        feed.objects.append(object(QStringLiteral("Объект %1").arg(i), seven()));
    int runState = int(RunState::Init);
    feed.runState = [&] { return runState; };
    feed.archiveStep();
    runState = int(RunState::Run);
    qint64 t = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (SceneObjectRecord &o : feed.objects) {
            o.times.append(t);
            for (QVector<double> &v : o.values)
                v.append(t * 0.001);
        }
        t += 10;
        state.ResumeTiming();
        feed.archiveStep();
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_ArchiveStep)->Unit(benchmark::kMicrosecond);

void BM_ArchiveDraw(benchmark::State &state)
{
    const int points = 200000;
    auto feed = std::make_shared<ViewerFeed>(plotterVariant());
    auto source = std::make_shared<ArchiveSource>(feed->variant);
    source->objects = {object("A", seven()), object("B", seven())};
    for (SceneObjectRecord &o : source->objects) {
        for (int i = 0; i < points; ++i) {
            o.times.append(qint64(i) * 200);
            for (int j = 0; j < 7; ++j)
                o.values[j].append(std::sin(i * 0.0005 + j) * 100);
        }
    }
    ParameterPairs pairs;
    for (int k = 0; k < 8; ++k)
        pairs.append({k / 7, k % 7});
    for (auto _ : state) {
        ChartWindow window(CatalogueRef::archive(source), pairs, nullptr, Mode::Archive, feed);
        window.resize(1400, 800);
        window.show();
        QApplication::processEvents();
        window.model()->slotSetNewDifAxisX(999);
        window.model()->slotArchiveLoaded();
        window.view()->viewport()->repaint(); // the first complete frame
    }
}
BENCHMARK(BM_ArchiveDraw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--table-memory") == 0) {
        QCoreApplication app(argc, argv);
        return childTableMemory();
    }
    if (argc > 4 && std::strcmp(argv[1], "--read") == 0) {
        QCoreApplication app(argc, argv);
        qint64 loaded = 0;
        readArchive(QString::fromLocal8Bit(argv[3]), std::strcmp(argv[2], "plotter") == 0 ? plotterVariant() : builtInVariant(),
                    std::atoi(argv[4]), &loaded);
        return loaded > 0 ? 0 : 1;
    }
    if (argc > 5 && std::strcmp(argv[1], "--dd-floor") == 0)
        return childDdFloor(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (argc > 3 && std::strcmp(argv[1], "--dd-memory") == 0) {
        QCoreApplication app(argc, argv);
        return childDdMemory(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // ORVEX_BENCH_VIEWER_ONLY=chart|header|archive|memory runs one group.
    const QByteArray only = qgetenv("ORVEX_BENCH_VIEWER_ONLY");
    auto wanted = [&](const char *group) { return only.isEmpty() || only == group; };
    printLoad();
    if (wanted("chart"))
        chartTickAims();
    if (wanted("header"))
        headerStallAim();
    if (wanted("archive")) {
        archiveReadAim("plotter-archive-read", plotterArchive(), "plotter", plotterVariant(), 7, 1.5, "<= 1.5x");
        archiveReadAim("dd-archive-read", ddArchive(), "dd", builtInVariant(), 4, 3.0, "<= 3x");
        archiveLoadedAim();
    }
    if (wanted("growth"))
        ddReadGrowthAims();
    if (wanted("memory")) {
        ddMemoryAim();
        tableMemoryAim();
    }
    // The verdicts decide; a non-zero exit is kept for a benchmark that could not run.
    return 0;
}
