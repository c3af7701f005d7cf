// Opening the scene settings window on an IC of 1 000 and of 4 000 scene objects: the longest
// stretch the GUI thread is held from the call until the window shows the scene (aim: under
// 100 ms at 4 000), how the whole open scales from 1 000 to 4 000 objects (aim: near-linear, at
// most 5x for 4x the objects), each beside the fair reference measured in the same run: reading
// the same file into a DOM document, which any open must do once.

#include "common/GuardedXml.h"
#include "scenelink/SynWindow.h"

#include <QApplication>
#include <QTimer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
constexpr double kAimMs = 100.0;
constexpr double kAimScaling = 5.0;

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
    double stallMs;  // longest GUI-thread hold from openFile() to fileOpened()
    double openMs;   // openFile() to fileOpened()
    double parseMs;  // the reference: the file into a DOM document
};

Figures measure(const QString &path)
{
    Figures best{1e12, 1e12, 1e12};
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        {
            QDomDocument doc;
            xmlguard::load(path, doc);
        }
        best.parseMs = std::min(best.parseMs, double(t.nsecsElapsed()) / 1e6);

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
        const double openMs = double(t.nsecsElapsed()) / 1e6;
        QApplication::processEvents(); // the first paint of the lists and the tree
        longest = std::max(longest, t.nsecsElapsed() - last);
        tick.stop();
        best.openMs = std::min(best.openMs, openMs);
        best.stallMs = std::min(best.stallMs, double(longest) / 1e6);
        window.close();
    }
    return best;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Figures figures[2];
    const int sizes[2] = {1000, 4000};
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("scene%1.xml").arg(sizes[i]));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(sceneWith(sizes[i]));
        f.close();
        figures[i] = measure(path);
        std::printf("%d objects: GUI held at most %.1f ms, open %.1f ms, parse alone %.1f ms (open %.1fx)\n",
                    sizes[i], figures[i].stallMs, figures[i].openMs, figures[i].parseMs,
                    figures[i].openMs / figures[i].parseMs);
    }
    const double scaling = figures[1].openMs / figures[0].openMs;
    const double parseScaling = figures[1].parseMs / figures[0].parseMs;
    std::printf("AIM scene-window-4000: max stall %.1f ms (%.2fx the parse) vs aim %.0f ms %s\n",
                figures[1].stallMs, figures[1].stallMs / figures[1].parseMs, kAimMs,
                figures[1].stallMs < kAimMs ? "MET" : "MISSED");
    std::printf("AIM scene-window-scaling: 4000/1000 = %.2fx (parse %.2fx) vs aim %.1fx %s\n", scaling,
                parseScaling, kAimScaling, scaling <= kAimScaling ? "MET" : "MISSED");
    return 0;
}
