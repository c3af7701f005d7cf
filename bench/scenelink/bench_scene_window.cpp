// Opening the scene settings window on an IC of 1 000 and of 4 000 scene objects: the time the GUI
// thread spends in the open (aim: under 100 ms at 4 000), how it scales from 1 000 to 4 000
// (aim: near-linear, at most 5x for 4x the objects), and its ratio to the fair reference measured
// in the same run, reading the same file into a DOM document (what any open must do).

#include "common/GuardedXml.h"
#include "scenelink/SynWindow.h"

#include <QApplication>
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
    double openMs;
    double parseMs;
};

Figures measure(const QString &path)
{
    Figures best{1e12, 1e12};
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        {
            QDomDocument doc;
            xmlguard::load(path, doc);
        }
        best.parseMs = std::min(best.parseMs, double(t.nsecsElapsed()) / 1e6);

        SynWindow window;
        t.restart();
        window.openFile(path.toLocal8Bit().toStdString());
        QApplication::processEvents(); // the first paint of the lists and the tree
        best.openMs = std::min(best.openMs, double(t.nsecsElapsed()) / 1e6);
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
        std::printf("%d objects: open %.1f ms, parse alone %.1f ms (%.1fx)\n", sizes[i], figures[i].openMs,
                    figures[i].parseMs, figures[i].openMs / figures[i].parseMs);
    }
    const double scaling = figures[1].openMs / figures[0].openMs;
    const double parseScaling = figures[1].parseMs / figures[0].parseMs;
    std::printf("AIM scene-window-4000: %.1f ms (%.1fx the parse) vs aim %.0f ms %s\n", figures[1].openMs,
                figures[1].openMs / figures[1].parseMs, kAimMs, figures[1].openMs < kAimMs ? "MET" : "MISSED");
    std::printf("AIM scene-window-scaling: 4000/1000 = %.2fx (parse %.2fx) vs aim %.1fx %s\n", scaling,
                parseScaling, kAimScaling, scaling <= kAimScaling ? "MET" : "MISSED");
    return 0;
}
