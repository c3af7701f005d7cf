// Opening the IC menu: 100 IC files, one of them 60 MB, all just changed (nothing kept). An open
// lists the folder, takes the kept descriptions, reads small unread files at once and leaves the
// large one to the worker thread, then builds the menu. Measured while the 60 MB file is still
// being read on the worker and after it was, against reading every byte of the folder once (and,
// for the record, the DOM reader this replaced), all in this run. Best of three.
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

    double bytesMs = 1e300, readAllMs = 1e300, duringMs = 1e300, afterMs = 1e300, warmedMs = 1e300, unwarmedMs = 1e300;
    for (int run = 0; run < 3; ++run) {
        bytesMs = std::min(bytesMs, timedMs(readBytes));

        // How an open went before the worker: every changed file read on the GUI thread.
        touchAll();
        readAllMs = std::min(readAllMs, timedMs([&] {
            for (const QString &p : paths)
                checksum += IcDescription::read(p).size();
        }));

        // The project is chosen (or the folder changed): the worker starts; the operator opens
        // the menu at once, with the 60 MB file still being read.
        touchAll();
        QElapsedTimer sinceWarm;
        sinceWarm.start();
        warmer.warmFolder(dir.path());
        duringMs = std::min(duringMs, timedMs([&] { open(&pendingDuring); }));
        while (!allKept()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        warmedMs = std::min(warmedMs, sinceWarm.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        afterMs = std::min(afterMs, timedMs([&] { open(&pendingAfter); }));

        // Nothing warmed ahead: the open itself queues the large file.
        touchAll();
        int pendingUnwarmed = 0;
        unwarmedMs = std::min(unwarmedMs, timedMs([&] { open(&pendingUnwarmed); }));
        if (pendingUnwarmed != 1)
            std::fprintf(stderr, "expected the 60 MB file alone pending, %d were\n", pendingUnwarmed);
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

    const double worst = std::max({duringMs, afterMs, unwarmedMs});
    std::printf("100 IC files, one of 60 MB, all changed before each open (checksum %d)\n", checksum);
    std::printf("  reference, every byte read once:           %9.1f ms\n", bytesMs);
    std::printf("  reference, DOM reader replaced (GUI thread): %7.1f ms\n", domMs);
    std::printf("  before: open reading every changed file:   %9.1f ms = %.2fx reading the bytes\n", readAllMs,
                readAllMs / bytesMs);
    std::printf("  open while the worker reads (%d pending):    %8.2f ms = %.4fx reading the bytes\n", pendingDuring,
                duringMs, duringMs / bytesMs);
    std::printf("  open, nothing read ahead (1 pending):       %8.2f ms = %.4fx reading the bytes\n", unwarmedMs,
                unwarmedMs / bytesMs);
    std::printf("  open after the worker finished (%d pending): %8.2f ms = %.4fx reading the bytes\n", pendingAfter,
                afterMs, afterMs / bytesMs);
    std::printf("  worker: every description known after     %9.1f ms = %.2fx reading the bytes (off the GUI thread)\n",
                warmedMs, warmedMs / bytesMs);
    std::printf("  slowest open now / before:                  %.5fx\n", worst / readAllMs);
    std::printf("AIM ic-menu-open: %.2f ms (slowest open, %.4fx reading every byte once) vs aim < 50 ms %s\n", worst,
                worst / bytesMs, worst < 50.0 && pendingAfter == 0 ? "MET" : "MISSED");
    return 0;
}
