#pragma once
// The complex's peers played by sockets on loopback: a radar station (TCP, 14-byte answers) and the
// DD partner (UDP: object-state datagrams out, ORVEX's status datagrams in).

#include "contracts/ExchangeRecords.h"
#include "tests/support/FreePorts.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace loopback {

inline constexpr int kTimeoutMs = 30000;

/// A radar station on its own loopback address.
struct Station {
    QTcpSocket client;
    QTcpSocket *serverSide = nullptr;
    QByteArray received;

    /// The station's 14-byte answer with its four flags.
    static C1_IC::IC record(int got, int izl, int nm, int ao, int id = 5)
    {
        return C1_IC::IC{C1_IC::kPacketId, 14, quint16(id), quint16(got), quint16(izl), quint16(nm), quint16(ao)};
    }
    void answer(int got, int izl, int nm, int ao, int id = 5) { answer(record(got, izl, nm, ao, id)); }
    void answer(const C1_IC::IC &ic)
    {
        QByteArray bytes;
        records::append(bytes, ic);
        client.write(bytes);
        client.flush();
    }
    /// Waits until at least n bytes have arrived.
    bool receive(int n)
    {
        return QTest::qWaitFor(
            [&] {
                received += client.readAll();
                return received.size() >= n;
            },
            loopback::kTimeoutMs);
    }
};

/// The DD partner: sends object-state datagrams, reads the status datagrams.
struct DdPartner {
    QUdpSocket socket;
    quint16 orvexPort = 0; // where ORVEX receives

    DdPartner() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    void send(int32_t state = C1_PEVM_DD::kPauseState, double time = 1.5)
    {
        C1_PEVM_DD::kpm_pack packet{};
        packet.time = time;
        packet.kpmState = state;
        QByteArray bytes;
        records::append(bytes, packet);
        socket.writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), orvexPort);
    }
    /// Reads status datagrams until one carries the four flags; the last one read otherwise.
    QByteArray statusUntil(const QByteArray &flags)
    {
        QByteArray last;
        (void)QTest::qWaitFor(
            [&] {
                while (socket.hasPendingDatagrams()) {
                    last.resize(int(socket.pendingDatagramSize()));
                    socket.readDatagram(last.data(), last.size());
                }
                return last.mid(4) == flags;
            },
            loopback::kTimeoutMs);
        return last;
    }
};

using testports::freeUdpPort;

} // namespace loopback
