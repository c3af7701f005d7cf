#pragma once
// What the campaign driver asks of the complex it runs on besides the run controller: the
// configurations of the complex settings and the choice of one, the word of the configuration's
// remote computers and programs, and the packet the stations were sent last. The plug-in
// implements it over the complex model; the driver's tests pass a double. Widget-free; GUI thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace campaign {

class StationPort {
public:
    virtual ~StationPort() = default;

    /// The configurations of the complex settings, in their order.
    virtual QStringList configurationNames() const = 0;
    /// Index into configurationNames(); -1 when none is selected.
    virtual int currentConfiguration() const = 0;
    /// Selects a configuration; its computers are connected to from then on.
    virtual void selectConfiguration(int index) = 0;
    /// Every remote computer of the current configuration has answered (connected or in error).
    virtual bool agentsSettled() const = 0;
    /// The configuration's remote programs that do not run, by name (else address).
    virtual QStringList programsNotRunning() const = 0;
    /// The packet the stations were sent last as sent (header, then body); empty before the first.
    virtual QByteArray lastStationPacket() const = 0;
};

} // namespace campaign
