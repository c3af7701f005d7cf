#pragma once
// A radar station's four flags (IC_Got, IC_Izl, IC_NM, IC_AO) as four lights in a row, shown from
// the station's mask. Each light's object name is the status text it stands for.

#include "model/ConnectionStates.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

class DeviceStatusPanel : public QWidget {
    Q_OBJECT

public:
    enum Flag { Got = stationmask::Got, Izl = stationmask::Izl, NM = stationmask::NM, AO = stationmask::AO };

    DeviceStatusPanel(const QString &connectedText, const QString &notConnectedText, const QString &errorText,
                      QWidget *parent = nullptr);

    /// bit 0 IC_Got ... bit 3 IC_AO; stationmask::kDisconnected shows four grey lights.
    void setMask(int mask);
    int mask() const { return m_mask; }
    QList<QLabel *> lights() const { return m_lights; }
    /// The status text a light stands for.
    QString lightName(Flag flag) const;

private:
    QString m_connected;
    QString m_notConnected;
    QString m_error;
    QList<QLabel *> m_lights;
    int m_mask = -1;
};
