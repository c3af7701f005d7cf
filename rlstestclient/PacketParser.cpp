#include "rlstestclient/PacketParser.h"

#include <cstring>

namespace rlsclient {

namespace {
/// a * b, false when it does not fit 64 bits.
bool multiply(uint64_t a, uint64_t b, uint64_t &out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

QString fixed(double v)
{
    return QString::number(v, 'f', 6);
}
} // namespace

bool parsePacket(const char *data, std::size_t size, Packet &packet)
{
    packet = Packet{};
    if (!records::read(data, size, packet.header)) {
        packet.error = QStringLiteral("%1 bytes cannot hold the packet header").arg(size);
        return false;
    }
    std::size_t at = sizeof(C1_RLS::PacketHeader);
    auto remaining = [&] { return uint64_t(size - at); };
    const uint16_t mtmCount = packet.header.mtmCount;
    const uint16_t rliCount = packet.header.rliCount;
    packet.mtm.reserve(std::min<std::size_t>(mtmCount, (size - at) / std::size_t(kEntryReadSize)));
    for (uint16_t i = 0; i < mtmCount; ++i) {
        MtmEntry e;
        if (remaining() < uint64_t(kEntryReadSize)) {
            packet.error = QStringLiteral("MTM object %1 of %2 is cut short").arg(i + 1).arg(mtmCount);
            return false;
        }
        records::readAt(data, size, at, e.head);
        std::memcpy(e.modelHead, data + at + sizeof(C1_RLS::MtmEntryHead), sizeof(e.modelHead));
        at += std::size_t(kEntryReadSize);
        std::memcpy(&e.n, e.modelHead + 4, 4);
        std::memcpy(&e.p, e.modelHead + 8, 4);
        std::memcpy(&e.q, e.modelHead + 12, 4);
        uint64_t recordsBytes = uint64_t(e.n) * 24u;
        if (recordsBytes > remaining()) {
            packet.error = QStringLiteral("MTM object %1: %2 records do not fit the packet").arg(i + 1).arg(e.n);
            return false;
        }
        e.recordsOffset = at;
        at += std::size_t(recordsBytes);
        uint64_t cells = 0, cellsBytes = 0;
        if (e.q < 0 || !multiply(e.n, e.p, cells) || !multiply(cells, uint64_t(e.q), cells) ||
            !multiply(cells, 16u, cellsBytes) || cellsBytes > remaining()) {
            packet.error = QStringLiteral("MTM object %1: %2 x %3 x %4 cells do not fit the packet")
                               .arg(i + 1)
                               .arg(e.n)
                               .arg(e.p)
                               .arg(e.q);
            return false;
        }
        e.cellsOffset = at;
        e.cellsCount = cells;
        at += std::size_t(cellsBytes);
        packet.mtm.push_back(e);
    }
    if (uint64_t(rliCount) * sizeof(TypeLib::RLI) > remaining()) {
        packet.error = QStringLiteral("%1 RLI records do not fit the packet").arg(rliCount);
        return false;
    }
    packet.rli.resize(rliCount);
    for (uint16_t k = 0; k < rliCount; ++k) {
        records::readAt(data, size, at, packet.rli[k]);
        at += sizeof(TypeLib::RLI);
    }
    return true;
}

QStringList logLines(const Packet &packet)
{
    const C1_RLS::PacketHeader &h = packet.header;
    QStringList lines{QStringLiteral("ID: %1").arg(h.packetId),
                      QStringLiteral("Size: %1").arg(h.packetLength),
                      QStringLiteral("Number of IC: %1").arg(h.stationCount),
                      QStringLiteral("Number of RLI: %1").arg(h.rliCount),
                      QStringLiteral("Number of MTM: %1").arg(h.mtmCount)};
    int i = 0;
    for (const MtmEntry &e : packet.mtm) {
        lines << QString() << QStringLiteral("Object: %1").arg(++i)
              << QStringLiteral("Carriage number: %1").arg(e.head.carriageNumber)
              << QStringLiteral("Point: %1 %2 %3").arg(fixed(e.head.x), fixed(e.head.y), fixed(e.head.z));
    }
    int k = 0;
    for (const TypeLib::RLI &r : packet.rli) {
        lines << QString() << QStringLiteral("RLI: %1").arg(++k)
              << QStringLiteral("Target point: %1 %2 %3").arg(fixed(r.x), fixed(r.y), fixed(r.z))
              << QStringLiteral("Radius: %1").arg(fixed(r.radius))
              << QStringLiteral("Start time: %1").arg(fixed(r.startTime))
              << QStringLiteral("End time: %1").arg(fixed(r.endTime))
              << QStringLiteral("Flag all IC: %1").arg(r.allIc)
              << QStringLiteral("IC: %1").arg(r.imitatorNumber);
    }
    if (!packet.error.isEmpty())
        lines << QString() << QStringLiteral("Packet error: ") + packet.error;
    return lines;
}

std::vector<QByteArray> PacketStream::append(const char *data, qint64 size)
{
    std::vector<QByteArray> packets;
    if (failed() || data == nullptr || size <= 0)
        return packets;
    m_buffer.append(data, int(size));
    constexpr int kLengthEnd = int(offsetof(C1_RLS::PacketHeader, packetLength) + sizeof(uint32_t));
    int start = 0;
    while (m_buffer.size() - start >= kLengthEnd) {
        uint32_t length = 0;
        std::memcpy(&length, m_buffer.constData() + start + offsetof(C1_RLS::PacketHeader, packetLength),
                    sizeof(length));
        if (length < sizeof(C1_RLS::PacketHeader) || length > kMaxPacketBytes) {
            m_failure = QStringLiteral("announced packet length %1 cannot be a packet").arg(length);
            m_buffer.clear();
            return packets;
        }
        if (uint64_t(m_buffer.size() - start) < length)
            break;
        packets.push_back(m_buffer.mid(start, int(length)));
        start += int(length);
    }
    m_buffer.remove(0, start);
    return packets;
}

} // namespace rlsclient
