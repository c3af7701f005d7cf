#pragma once
// What the engine takes from an IC file: the scene objects with their numbers, coordinates, LOD
// files and radar-target properties, the channels, the observers and the environment. The file
// format is described in the README ("IC scene format").

#include <QString>
#include <QStringList>
#include <QVector>

namespace tellurn::engine {

struct IcCoordinates {
    int type = 1; // 0 Cartesian (metres, Earth-centred), 1 spherical (degrees, degrees, metres)
    double latitude = 0, longitude = 0, altitude = 0;
    double x = 0, y = 0, z = 0;
};

struct IcRli {
    bool present = false;
    double x = 0, y = 0, z = 0;
    double radius = 0;
    double startTime = 0, endTime = 0;
    bool allIc = false;
    quint16 imitatorNumber = 0;
};

struct IcSceneObject {
    QString name;
    quint16 number = 0;
    IcCoordinates coordinates;
    double yaw = 0, pitch = 0, roll = 0; // degrees
    QStringList lods;                    // model file paths as written (relative to the IC folder)
    IcRli rli;
};

struct IcObserver {
    QString name;
    IcCoordinates coordinates;
    double yaw = 0, pitch = 0, roll = 0;
    QString lookAt;   // scene object name, empty when none
    QString lookFrom;
};

struct IcChannel {
    QString name;
    double x = 0, y = 0, z = 0;          // offset, metres
    double yaw = 0, pitch = 0, roll = 0; // degrees
    QString observer;
};

struct IcScene {
    QVector<IcSceneObject> objects;
    QVector<IcChannel> channels;
    QVector<IcObserver> observers;
    bool environmentEnabled = true;
    float timeOfDay = 12.0f; // hours
    bool wireframe = false;
    bool observerInfo = false;
    bool xorProtocolActive = false;
};

/// Reads the IC file through the guarded XML loader. False with the reason in errorText when the
/// file cannot be read or parsed.
bool readIcScene(const QString &path, IcScene &scene, QString *errorText);

/// The same from a document's bytes.
bool parseIcScene(const QByteArray &data, IcScene &scene, QString *errorText);

} // namespace tellurn::engine
