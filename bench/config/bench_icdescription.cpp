// Opening the IC list or menu: the descriptions of 100 IC files, one of them 60 MB, as the
// reader now does it (one streaming pass, then kept by size and time) against the DOM reading it
// replaced and against merely reading every byte once, all in this run. Best of three.
#include "common/GuardedXml.h"
#include "config/IcDescription.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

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

double bestMs(int runs, const std::function<void()> &before, const std::function<void()> &work)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        before();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
    const auto nothing = [] {};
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
    const auto openList = [&] {
        for (const QString &p : paths)
            checksum += IcDescription::read(p).size();
    };

    const double bytesMs = bestMs(3, nothing, readBytes);
    const double domMs = bestMs(1, nothing, [&] {
        for (const QString &p : paths)
            checksum += domDescription(p).size();
    });
    const double coldMs = bestMs(3, touchAll, openList);
    openList();
    const double warmMs = bestMs(3, nothing, openList);

    std::printf("100 IC files, one of 60 MB (checksum %d)\n", checksum);
    std::printf("  reference, DOM reader it replaced:   %9.1f ms\n", domMs);
    std::printf("  reference, every byte read once:     %9.1f ms\n", bytesMs);
    std::printf("  first open (streaming pass):         %9.1f ms  = %.3fx DOM, %.2fx reading the bytes\n", coldMs,
                coldMs / domMs, coldMs / bytesMs);
    std::printf("  next opens (kept by size and time):  %9.3f ms  = %.5fx DOM\n", warmMs, warmMs / domMs);
    std::printf("AIM ic-list-open: %.2f ms (%.5fx DOM reader) vs aim < 50 ms %s\n", warmMs, warmMs / domMs,
                warmMs < 50.0 ? "MET" : "MISSED");
    std::printf("AIM ic-list-first-open: %.3fx DOM reader vs aim < 0.5x %s\n", coldMs / domMs,
                coldMs / domMs < 0.5 ? "MET" : "MISSED");
    return 0;
}
