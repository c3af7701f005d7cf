#pragma once
// A radar station's four flags (IC_Got, IC_Izl, IC_NM, IC_AO) as four lights in a row. Each light's
// object name is the status text it stands for, which the diagnosis compares against.

#include "contracts/ExchangeRecords.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

class DeviceStatusPanel : public QWidget {
    Q_OBJECT

public:
    enum Flag { Got = 0, Izl = 1, NM = 2, AO = 3 };
    static constexpr int kNewStationMask = 12;

    DeviceStatusPanel(const QString &connectedText, const QString &notConnectedText, const QString &errorText,
                      QWidget *parent = nullptr);

    /// bit 0 IC_Got ... bit 3 IC_AO.
    void setMask(int mask);
    /// Four grey lights: the station is gone.
    void setDisconnected();
    int mask() const { return m_mask; }
    /// The lights as the diagnosis reads them (object names are status texts).
    QList<QLabel *> lights() const { return m_lights; }
    QString lightName(Flag flag) const;

    /// IC_Got + 2 IC_Izl + 4 (IC_NM is 0) + 8 (IC_AO is 0).
    static int maskOf(const C1_IC::IC &ic);

private:
    QString m_connected;
    QString m_notConnected;
    QString m_error;
    QList<QLabel *> m_lights;
    int m_mask = -1;
};
