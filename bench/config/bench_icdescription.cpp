// Opening the IC menu: 100 IC files, one of them 60 MB, all just changed (nothing kept). An open
// lists the folder, takes the kept descriptions, reads small unread files at once and leaves the
// large one to the worker thread, then builds the menu. Measured while the 60 MB file is still
// being read on the worker and after it was, and how long until the 60 MB IC can be picked (its
// menu item enabled) from the moment the folder is warmed or the menu opened with nothing read
// ahead; against reading every byte of the folder once (and, for the record, the DOM reader this
// replaced), all in this run. Every figure is judged on the median and the worst of 10 runs.
#include "bench/protocols/BenchSupport.h"
#include "common/GuardedXml.h"
#include "config/IcDescription.h"
#include "config/IcDescriptionWarmer.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
namespace {

constexpr int kFiles = 100;
constexpr qint64 kLargeBytes = 60ll << 20;

QByteArray header(int i)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VistorSettings>\n  <Pipeline ItemHeader=\"Конвейер_1\">\n"
           "    <PipelineID>0</PipelineID>\n    <Description>Исходное состояние " +
        QByteArray::number(i) + "</Description>\n  </Pipeline>\n";
}

QByteArray object(int i)
{
    return "  <Object ItemHeader=\"Объект_" + QByteArray::number(i) +
        "\">\n    <Position><X>59.93</X><Y>30.3</Y><Z>500</Z></Position>\n"
        "    <Rotation><Yaw>0</Yaw><Pitch>-15</Pitch><Roll>0</Roll></Rotation>\n  </Object>\n";
}

QStringList makeFolder(const QString &dir)
{
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("IC_%1.xml").arg(i, 3, 10, QLatin1Char('0')));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(header(i));
        const qint64 target = i == 0 ? kLargeBytes : 3000;
        QByteArray chunk;
        for (int n = 0; f.size() + chunk.size() < target; ++n) {
            chunk += object(n);
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
        f.write("</VistorSettings>\n");
        paths << path;
    }
    return paths;
}

/// The reader this one replaced: the whole file through the guarded DOM loader.
QString domDescription(const QString &path)
{
    QDomDocument doc;
    if (!xmlguard::load(path, doc))
        return QString();
    const QDomElement root = doc.documentElement();
    for (QDomElement p = root.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        if (p.tagName() != QLatin1String("Pipeline"))
            continue;
        for (QDomNode n = p.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.firstChildElement(QStringLiteral("PipelineID")).text().toInt() == 0 && n.isElement() &&
                n.toElement().tagName() == QLatin1String("Description"))
                return n.toElement().text();
        }
    }
    return QString();
}

double timedMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

/// What the IC button does with the folder's items (the menu is built, not shown).
int buildMenu(IcDescriptionWarmer &warmer, const QList<IcDescriptionWarmer::Item> &items, std::unique_ptr<QMenu> &menu)
{
    menu = std::make_unique<QMenu>();
    int pending = 0;
    for (const IcDescriptionWarmer::Item &entry : items) {
        QAction *item = menu->addAction(entry.file.completeBaseName() + QStringLiteral(" - ") + entry.description);
        item->setEnabled(!entry.pending && !IcDescription::isInvalid(entry.description));
        const QString path = entry.file.absoluteFilePath();
        QObject::connect(&warmer, &IcDescriptionWarmer::described, item, [item, path](const QString &done) {
            if (done == path)
                item->setEnabled(true);
        });
        pending += entry.pending ? 1 : 0;
    }
    return pending;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList paths = makeFolder(dir.path());
    if (paths.size() != kFiles) {
        std::fprintf(stderr, "cannot build the IC folder\n");
        return 2;
    }
    int checksum = 0;
    qint64 bump = 0;
    // A new modification time on every file: the kept descriptions no longer count.
    const auto touchAll = [&] {
        const QDateTime when = QDateTime::currentDateTime().addSecs(-1000 + ++bump);
        for (const QString &p : paths) {
            QFile f(p);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(when, QFileDevice::FileModificationTime);
        }
    };
    const auto allKept = [&] {
        for (const QString &p : paths)
            if (!IcDescription::kept(p))
                return false;
        return true;
    };
    const auto readBytes = [&] {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (const QString &p : paths) {
            QFile f(p);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            while (f.read(buffer.data(), buffer.size()) > 0)
                ++checksum;
        }
    };

    IcDescriptionWarmer warmer;
    std::unique_ptr<QMenu> menu;
    int pendingDuring = 0, pendingAfter = 0;
    const auto open = [&](int *pending) {
        *pending = buildMenu(warmer, warmer.list(dir.path()), menu);
        checksum += menu->actions().size();
    };

    struct Series {
        std::vector<double> v;
        void add(double x) { v.push_back(x); }
        double med() const { return bench::percentile(v, 50); }
        double top() const { return *std::max_element(v.begin(), v.end()); }
    };
    Series bytesMs, readAllMs, duringMs, afterMs, warmedMs, unwarmedMs, pickWarmMs, pickOpenMs;
    const QString large = QFileInfo(paths.at(0)).absoluteFilePath();
    // Until the worker says the 60 MB file is described (its item is enabled by the same signal).
    const auto untilLargePickable = [&](const QElapsedTimer &since) {
        bool done = false;
        const QMetaObject::Connection c = QObject::connect(&warmer, &IcDescriptionWarmer::described,
                                                           [&](const QString &path) { done = done || path == large; });
        // The description kept and the signal seen: a late signal of an earlier read alone is not it.
        while (!(done && IcDescription::kept(large)) && since.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = since.nsecsElapsed() / 1e6;
        QObject::disconnect(c);
        return ms;
    };
    constexpr int kRuns = 10;
    for (int run = 0; run < kRuns; ++run) {
        bytesMs.add(timedMs(readBytes));

        // How an open went before the worker: every changed file read on the GUI thread.
        touchAll();
        readAllMs.add(timedMs([&] {
            for (const QString &p : paths)
                checksum += IcDescription::read(p).size();
        }));

        // The project is chosen (or the folder changed): the worker starts; the operator opens
        // the menu at once, with the 60 MB file still being read.
        touchAll();
        QElapsedTimer sinceWarm;
        sinceWarm.start();
        warmer.warmFolder(dir.path());
        duringMs.add(timedMs([&] { open(&pendingDuring); }));
        pickWarmMs.add(untilLargePickable(sinceWarm));
        while (!allKept()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        warmedMs.add(sinceWarm.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        afterMs.add(timedMs([&] { open(&pendingAfter); }));

        // Nothing warmed ahead: the open itself queues the large file.
        touchAll();
        int pendingUnwarmed = 0;
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        unwarmedMs.add(timedMs([&] { open(&pendingUnwarmed); }));
        if (pendingUnwarmed != 1)
            std::fprintf(stderr, "expected the 60 MB file alone pending, %d were\n", pendingUnwarmed);
        pickOpenMs.add(untilLargePickable(sinceOpen));
        while (!allKept()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }
    // The reader this replaced, once (seconds and a DOM of the whole 60 MB file).
    const double domMs = timedMs([&] {
        for (const QString &p : paths)
            checksum += domDescription(p).size();
    });

    const double bytes = bytesMs.med();
    bench::printLoad();
    std::printf("100 IC files, one of 60 MB, all changed before each open (checksum %d); median / worst of %d runs\n",
                checksum, kRuns);
    const auto row = [&](const char *what, const Series &s) {
        std::printf("  %-50s %9.2f / %9.2f ms = %.4fx reading the bytes\n", what, s.med(), s.top(), s.med() / bytes);
    };
    row("reference, every byte read once:", bytesMs);
    std::printf("  %-50s %9.1f ms (once)\n", "reference, DOM reader replaced (GUI thread):", domMs);
    row("before: open reading every changed file:", readAllMs);
    row("open while the worker reads:", duringMs);
    row("open, nothing read ahead (1 pending):", unwarmedMs);
    row("open after the worker finished:", afterMs);
    row("worker: every description known after:", warmedMs);
    row("60 MB IC pickable, from the warm:", pickWarmMs);
    row("60 MB IC pickable, from an open nothing read ahead:", pickOpenMs);
    const double openMed = std::max({duringMs.med(), afterMs.med(), unwarmedMs.med()});
    const double openTop = std::max({duringMs.top(), afterMs.top(), unwarmedMs.top()});
    std::printf("AIM ic-menu-open: slowest open median %.2f ms, worst %.2f ms (%.4fx reading every byte once) vs aim both < 50 ms %s\n",
                openMed, openTop, openMed / bytes, openTop < 50.0 && pendingAfter == 0 ? "MET" : "MISSED");
    const double pickMed = std::max(pickWarmMs.med(), pickOpenMs.med());
    const double pickTop = std::max(pickWarmMs.top(), pickOpenMs.top());
    std::printf("AIM ic-menu-60mb-pickable: median %.1f ms, worst %.1f ms (%.2fx reading every byte once) vs aim both < 200 ms %s\n",
                pickMed, pickTop, pickMed / bytes, pickTop < 200.0 ? "MET" : "MISSED");
    return 0;
}
