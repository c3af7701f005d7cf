// Viewer benchmarks: reading a large archive against `wc -l` on the same file, the archive step
// with 100 objects, a live chart tick after eight hours, drawing a large archive, and the table
// model's memory per row.
//
//   ORVEX_BENCH_ARCHIVE_MB  size of the generated archive (default 64; the note's figure: 1024)
//   Run under xvfb-run with QT_QPA_PLATFORM=xcb for the figures on a virtual display.

#include "contracts/ExchangeRecords.h"
#include "viewer/ArchiveReader.h"
#include "viewer/ArchiveWriter.h"
#include "viewer/ChartModel.h"
#include "viewer/ChartView.h"
#include "viewer/ChartWindow.h"
#include "viewer/TableModelValues.h"
#include "viewer/ViewerFeed.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

using namespace viewer;

namespace {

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

long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

/// The archive file shared by the reading benchmark: 4 objects, one line per 10 ms of model time.
QString archiveFile()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    const qint64 megabytes = qEnvironmentVariableIsSet("ORVEX_BENCH_ARCHIVE_MB")
                                 ? qEnvironmentVariableIntValue("ORVEX_BENCH_ARCHIVE_MB")
                                 : 64;
    path = dir.filePath("bench.csv");
    Catalogue objects;
    for (int i = 0; i < 4; ++i)
        objects.append(object(QStringLiteral("Объект %1").arg(i + 1), seven()));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ArchiveWriter::header(objects, plotterVariant()));
    QByteArray chunk;
    qint64 t = 0;
    while (f.size() + chunk.size() < megabytes * 1024 * 1024) {
        QByteArray line = QByteArray::number(t) + ';';
        for (int i = 0; i < 28; ++i)
            line += ArchiveWriter::formatNumber(std::sin(t * 1e-4 + i) * 1000.0) + ';';
        chunk += line + "\r\n";
        t += 10;
        if (chunk.size() > (1 << 22)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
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

void BM_ArchiveRead(benchmark::State &state)
{
    const QString path = archiveFile();
    secondsOfWcL(path); // warms the page cache for both readers alike
    double wc = 0;
    double ours = 0;
    qint64 loaded = 0;
    const long rssBefore = maxRssKb();
    for (auto _ : state) {
        wc += secondsOfWcL(path);
        QElapsedTimer timer;
        timer.start();
        ArchiveReader reader(plotterVariant());
        Catalogue objects;
        reader.readHeader(path, objects);
        SelectionMarks marks(objects.size(), QVector<int>(7, 1));
        reader.readData(objects, marks);
        ours += timer.nsecsElapsed() / 1e9;
        loaded = objects.isEmpty() ? 0 : objects[0].times.size();
        benchmark::DoNotOptimize(objects);
    }
    state.counters["file_MB"] = QFileInfo(path).size() / 1048576.0;
    state.counters["lines_loaded"] = double(loaded);
    state.counters["wc_l_s"] = wc / state.iterations();
    state.counters["read_s"] = ours / state.iterations();
    state.counters["ratio_to_wc_l"] = ours / wc;
    state.counters["max_rss_growth_MB"] = (maxRssKb() - rssBefore) / 1024.0;
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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

/// A live chart window with 8 series holding hours of points each.
struct LiveCharts {
    std::shared_ptr<ViewerFeed> feed = std::make_shared<ViewerFeed>(plotterVariant());
    std::unique_ptr<ChartWindow> window;
    explicit LiveCharts(int points)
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
        ChartModel *chart = window->model();
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < points; ++i)
                chart->appendPoint(k, chart->xOf(qint64(i) * 300), std::sin(i * 0.001 + k) * 50);
        sample(qint64(points) * 300);
        QApplication::processEvents();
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

void BM_LiveChartTick(benchmark::State &state)
{
    const int points = int(state.range(0));
    const bool paint = state.range(1) != 0;
    LiveCharts charts(points);
    qint64 t = qint64(points) * 300;
    for (auto _ : state) {
        t += 300;
        charts.sample(t);
        charts.window->model()->liveTick();
        // With paint set the tick's cost includes drawing the new picture.
        if (paint)
            charts.window->view()->viewport()->repaint();
    }
    state.counters["points_per_series"] = double(charts.window->model()->history(0).size());
    state.counters["points_in_series"] = double(charts.window->model()->lineSeries(0)->count());
}
BENCHMARK(BM_LiveChartTick)->Args({10000, 1})->Args({96000, 1})->Args({96000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_TableMillionRows(benchmark::State &state)
{
    auto feed = std::make_shared<ViewerFeed>(plotterVariant());
    feed->objects.append(object("A", seven()));
    const int pairs = int(state.range(0));
    ParameterPairs chosen;
    for (int k = 0; k < pairs; ++k)
        chosen.append({0, k % 7});
    double bytesPerRow = 0;
    for (auto _ : state) {
        const long before = maxRssKb();
        TableModelValues model(CatalogueRef::live(feed), chosen, Mode::Live, feed);
        QVector<double> row(pairs, 1.5);
        for (int r = 0; r < 1000000; ++r)
            model.appendRow(qint64(r) * 300, row.constData());
        benchmark::DoNotOptimize(model.index(999999, 1).data());
        bytesPerRow = (maxRssKb() - before) * 1024.0 / 1000000.0;
    }
    state.counters["rss_bytes_per_row"] = bytesPerRow;
    state.counters["payload_bytes_per_row"] = 8.0 + 8.0 * pairs;
}
BENCHMARK(BM_TableMillionRows)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
