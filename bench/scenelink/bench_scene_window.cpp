// Opening the scene settings window on an IC of 1 000, 4 000 and 16 000 scene objects: the
// longest stretch the GUI thread is held from the call until the window shows the scene (aim:
// under 100 ms at 16 000, on the median and the worst of at least 10 runs), and how the hold grows
// with the objects (aim: linear, the exponent of the median hold from 1 000 to 16 000 at most
// 1.1), each beside the fair reference measured in the same run: reading the same file into a DOM
// document, which any open must do once.

#include "bench/protocols/BenchSupport.h"
#include "common/GuardedXml.h"
#include "scenelink/SynWindow.h"

#include <QApplication>
#include <QTimer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr double kAimMs = 100.0;
constexpr double kAimExponent = 1.1;
constexpr int kRuns = 10;

/// A flat IC like the demo's: one pipeline, window and two channels with their observers, a scene
/// that references every object, the objects themselves, observers looking at some of them.
QByteArray sceneWith(int objects)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VistorSettings>\n"
                   " <Pipeline ItemHeader=\"P\"><Window RefTo=\"Window::W\"/></Pipeline>\n"
                   " <Window ItemHeader=\"W\"><Channel RefTo=\"Channel::C1\"/><Channel RefTo=\"Channel::C2\"/></Window>\n";
    for (int c = 1; c <= 2; ++c)
        x += " <Channel ItemHeader=\"C" + QByteArray::number(c)
             + "\"><Offset><Position><X>0</X><Y>0</Y><Z>0</Z></Position><Rotation><Yaw>0</Yaw>"
               "<Pitch>0</Pitch><Roll>0</Roll></Rotation></Offset><Observer RefTo=\"Observer::O"
             + QByteArray::number(c) + "\"/></Channel>\n";
    for (int o = 1; o <= 2; ++o)
        x += " <Observer ItemHeader=\"O" + QByteArray::number(o)
             + "\"><Coordinates><CoordinatesType>1</CoordinatesType><CoordinatesSpherical><Latitude>55"
               "</Latitude><Longitude>37</Longitude><Altitude>400</Altitude></CoordinatesSpherical>"
               "</Coordinates><Orientation><Yaw>0</Yaw><Pitch>0</Pitch><Roll>0</Roll></Orientation>"
               "<LookAtTarget RefTo=\"SceneObject::Obj_"
             + QByteArray::number(objects / o - 1) + "\"/></Observer>\n";
    x += " <Scene ItemHeader=\"S\">\n";
    for (int i = 0; i < objects; ++i)
        x += "  <SceneObject RefTo=\"SceneObject::Obj_" + QByteArray::number(i) + "\"/>\n";
    x += " </Scene>\n";
    for (int i = 0; i < objects; ++i)
        x += " <SceneObject ItemHeader=\"Obj_" + QByteArray::number(i) + "\"><Number>" + QByteArray::number(i)
             + "</Number><Coordinates><CoordinatesType>1</CoordinatesType><CoordinatesSpherical>"
               "<Latitude>55.75</Latitude><Longitude>37.61</Longitude><Altitude>150</Altitude>"
               "</CoordinatesSpherical></Coordinates><Orientation><Yaw>90</Yaw><Pitch>0</Pitch>"
               "<Roll>0</Roll></Orientation><Lods><Lod><FileName>models/m.mtm</FileName></Lod></Lods>"
               "</SceneObject>\n";
    x += " <Environment><IsEnabled>true</IsEnabled><Time><Hour>12</Hour><Minute>0</Minute></Time>"
         "</Environment>\n</VistorSettings>\n";
    return x;
}

struct Figures {
    std::vector<double> stallMs; // longest GUI-thread hold from openFile() to the first paint
    std::vector<double> openMs;  // openFile() to fileOpened()
    std::vector<double> parseMs; // the reference: the file into a DOM document
};

double worst(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

Figures measure(const QString &path)
{
    Figures all;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        {
            QDomDocument doc;
            xmlguard::load(path, doc);
        }
        all.parseMs.push_back(double(t.nsecsElapsed()) / 1e6);

        SynWindow window;
        bool opened = false;
        QObject::connect(&window, &SynWindow::fileOpened, [&opened] { opened = true; });
        qint64 last = 0, longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = t.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        tick.start(1);
        QApplication::processEvents();
        t.restart();
        last = 0;
        window.openFile(path.toLocal8Bit().toStdString());
        last = std::max(last, t.nsecsElapsed()); // the call itself is held time
        longest = std::max(longest, last);
        while (!opened && t.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        all.openMs.push_back(double(t.nsecsElapsed()) / 1e6);
        QApplication::processEvents(); // the first paint of the lists and the tree
        longest = std::max(longest, t.nsecsElapsed() - last);
        tick.stop();
        all.stallMs.push_back(double(longest) / 1e6);
        window.close();
    }
    return all;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::printLoad();
    const int sizes[3] = {1000, 4000, 16000};
    Figures figures[3];
    std::printf("%8s %12s %12s %12s %12s (median and worst of %d)\n", "objects", "hold med", "hold worst",
                "open med", "parse med", kRuns);
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("scene%1.xml").arg(sizes[i]));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(sceneWith(sizes[i]));
        f.close();
        figures[i] = measure(path);
        const Figures &x = figures[i];
        std::printf("%8d %9.1f ms %9.1f ms %9.1f ms %9.1f ms (open %.1fx the parse)\n", sizes[i],
                    bench::percentile(x.stallMs, 50), worst(x.stallMs), bench::percentile(x.openMs, 50),
                    bench::percentile(x.parseMs, 50), bench::percentile(x.openMs, 50) / bench::percentile(x.parseMs, 50));
        std::fflush(stdout);
    }
    const auto exponent = [&](const std::vector<double> Figures::*v) {
        return std::log(bench::percentile(figures[2].*v, 50) / bench::percentile(figures[0].*v, 50)) / std::log(16.0);
    };
    const Figures &big = figures[2];
    const double med = bench::percentile(big.stallMs, 50), top = worst(big.stallMs);
    std::printf("AIM scene-window-16000: hold median %.1f ms, worst %.1f ms (%.2fx the parse) vs aim both < %.0f ms %s\n",
                med, top, med / bench::percentile(big.parseMs, 50), kAimMs, med < kAimMs && top < kAimMs ? "MET" : "MISSED");
    const double grows = exponent(&Figures::stallMs);
    std::printf("AIM scene-window-growth: hold grows as n^%.2f from 1000 to 16000 (open n^%.2f, parse n^%.2f) vs aim "
                "n^%.2f %s\n",
                grows, exponent(&Figures::openMs), exponent(&Figures::parseMs), kAimExponent,
                grows <= kAimExponent ? "MET" : "MISSED");
    return 0;
}
