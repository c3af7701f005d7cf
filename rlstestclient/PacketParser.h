#pragma once
// Reading of the RLS data packet by the test station: every count is checked against the bytes
// received, nothing is read past the packet, and a stream is cut into whole packets.

#include "contracts/ExchangeRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace rlsclient {

/// One MTM entry as the station reads it: the entry head, the model's 24-byte head, and where the
/// model's two blocks lie in the packet (n records of 24 bytes, n*p*q records of 16 bytes).
struct MtmEntry {
    C1_RLS::MtmEntryHead head;
    uint8_t modelHead[24];
    uint32_t n = 0;
    uint32_t p = 0;
    int32_t q = 0;
    uint64_t recordsOffset = 0;
    uint64_t cellsOffset = 0;
    uint64_t cellsCount = 0;
};

struct Packet {
    C1_RLS::PacketHeader header{};
    std::vector<MtmEntry> mtm;
    std::vector<TypeLib::RLI> rli;
    QString error; // empty when the packet was read whole
};

inline constexpr int kEntryReadSize = int(sizeof(C1_RLS::MtmEntryHead)) + 24;

/// Reads one packet of exactly size bytes. false when it is not whole: what was read before the
/// fault stays in packet, and packet.error tells why.
bool parsePacket(const char *data, std::size_t size, Packet &packet);

/// The log's lines for a packet (without line breaks).
QStringList logLines(const Packet &packet);

/// Cuts a byte stream into packets by their announced length; bytes past one packet start the
/// next. A length that cannot be a packet (shorter than the header, or past the limit) stops the
/// stream: everything after it is discarded.
class PacketStream {
public:
    static constexpr uint32_t kMaxPacketBytes = 1u << 30;

    /// Appends bytes and returns every packet completed by them, in order.
    std::vector<QByteArray> append(const char *data, qint64 size);
    int bufferedBytes() const { return m_buffer.size(); }
    bool failed() const { return !m_failure.isEmpty(); }
    QString failure() const { return m_failure; }

private:
    QByteArray m_buffer;
    QString m_failure;
};

} // namespace rlsclient
