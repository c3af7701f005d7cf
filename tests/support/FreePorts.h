#pragma once
// Loopback ports the system chooses, for tests that start servers of their own or hand ports to
// programs they start.

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

namespace testports {

inline quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

} // namespace testports
