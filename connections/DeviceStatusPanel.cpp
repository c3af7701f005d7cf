/*
 * Turns a station's bit mask into the colours of four lights. The constructor creates the lights
 * in bit order, so an index in the list is also the flag's bit number, and setMask walks the list
 * by that number. Each pass updates both the colour and the object name, which lightName later
 * reads back as the status text.
 */
#include "connections/DeviceStatusPanel.h"

#include "connections/StatusLights.h"

#include <QHBoxLayout>
#include <QLabel>

DeviceStatusPanel::DeviceStatusPanel(const QString &connectedText, const QString &notConnectedText,
                                     const QString &errorText, QWidget *parent)
    : QWidget(parent), m_connected(connectedText), m_notConnected(notConnectedText), m_error(errorText)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The order is the bit order: moving a name here would put it on another flag's light.
    static const char *const names[] = {"IC_Got", "IC_Izl", "IC_NM", "IC_AO"};
    for (const char *name : names) {
        QLabel *light = statuslight::create(GlobalDiagnosticState::Inactive, QString::fromLatin1(name), this);
        light->setObjectName(m_notConnected);
        light->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(light);
        m_lights.append(light);
    }
    // m_mask starts at -1, so this first call passes the equality test and paints every light.
    setMask(0);
}

void DeviceStatusPanel::setMask(int mask)
{
    // A repeated mask returns here and leaves the lights untouched.
    if (m_mask == mask)
        return;
    m_mask = mask;
    for (int bit = 0; bit < m_lights.size(); ++bit) {
        QLabel *light = m_lights[bit];
        // The tooltip holds the flag's name; it is handed back to each set call so that a colour
        // change keeps it.
        const QString tip = light->toolTip();
        const auto flag = stationmask::Flag(bit);
        // Tested before the single flags because this value describes the whole mask, not one bit.
        if (mask == stationmask::kDisconnected) {
            statuslight::set(light, GlobalDiagnosticState::Inactive, tip);
            light->setObjectName(m_notConnected);
        } else if (stationmask::isGood(mask, flag)) {
            statuslight::set(light, GlobalDiagnosticState::Ok, tip);
            light->setObjectName(m_connected);
        } else if (stationmask::isFault(mask, flag)) {
            statuslight::set(light, GlobalDiagnosticState::Error, tip);
            light->setObjectName(m_error);
        } else {
            // IC_Got not taken yet: yellow; not radiating: grey.
            statuslight::set(light, flag == stationmask::Got ? GlobalDiagnosticState::Warning
                                                             : GlobalDiagnosticState::Inactive,
                             tip);
            light->setObjectName(m_notConnected);
        }
    }
}

QString DeviceStatusPanel::lightName(Flag flag) const
{
    // value() gives null for an index outside the list, which yields an empty string.
    return m_lights.value(flag) ? m_lights.value(flag)->objectName() : QString();
}
