/*
 * Turns received bytes into packets and packets into log text. PacketStream::append collects
 * bytes, asks plausibleStart whether a packet can begin at the current position, and cuts out a
 * piece once its announced length has arrived. parsePacket then suits one such whole piece: it
 * walks the header, the MTM entries with their two data blocks, and the RLI records, checking
 * sizes before it moves on. logLines prints the result, including the part read before an error.
 */
#include "rlstestclient/PacketParser.h"

#include <cstring>

namespace rlsclient {

namespace {
/// a * b, false when it does not fit 64 bits.
bool multiply(uint64_t a, uint64_t b, uint64_t &out)
{
    // The builtin returns true on overflow and still stores the wrapped low bits, so out means
    // something only after a true result here.
    return !__builtin_mul_overflow(a, b, &out);
}

QString fixed(double v)
{
    // Six decimals in plain notation, so 1.5 becomes 1.500000 and large values get no exponent.
    return QString::number(v, 'f', 6);
}
} // namespace

bool parsePacket(const char *data, std::size_t size, Packet &packet)
{
    // Clears a reused packet first, so entries or an error from an earlier call cannot mix with
    // this one.
    packet = Packet{};
    if (!records::read(data, size, packet.header)) {
        packet.error = QStringLiteral("%1 bytes cannot hold the packet header").arg(size);
        return false;
    }
    // at is the offset of the next unread byte and must stay within size, or the unsigned
    // subtraction in remaining would wrap. Each step below therefore compares its length with
    // remaining before it adds to at.
    std::size_t at = sizeof(C1_RLS::PacketHeader);
    auto remaining = [&] { return uint64_t(size - at); };
    const uint16_t mtmCount = packet.header.mtmCount;
    const uint16_t rliCount = packet.header.rliCount;
    // The announced count is capped by what the bytes could hold: 65535 announced entries with
    // room for two reserve space for two.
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
        // The counts are copied out of the raw model head, n at byte 4, p at 8 and q at 12,
        // because memcpy has no alignment demands.
        std::memcpy(&e.n, e.modelHead + 4, 4);
        std::memcpy(&e.p, e.modelHead + 8, 4);
        std::memcpy(&e.q, e.modelHead + 12, 4);
        // Widening before the multiplication keeps the product exact: even the largest 32-bit n
        // gives 103079215080 bytes.
        uint64_t recordsBytes = uint64_t(e.n) * 24u;
        if (recordsBytes > remaining()) {
            packet.error = QStringLiteral("MTM object %1: %2 records do not fit the packet").arg(i + 1).arg(e.n);
            return false;
        }
        e.recordsOffset = at;
        at += std::size_t(recordsBytes);
        uint64_t cells = 0, cellsBytes = 0;
        // A negative q is refused before the cast would make it a huge unsigned number. The chain
        // stops at the first overflow, so later products are not built on wrapped values. With n
        // 2, p 3 and q 4 there are 24 cells, which take 384 bytes.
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
        // An entry is added only after both its blocks are known to fit, so a failed parse leaves
        // complete entries in the list.
        packet.mtm.push_back(e);
    }
    // One check covers the whole table before it is allocated, so the loop below needs none, and a
    // table that is cut short leaves packet.rli empty.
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
    // These counts are the announced ones, while the blocks below show what was read. For a broken
    // packet the two can differ, and the error line at the end tells why.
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

bool PacketStream::plausibleStart(const char *data, std::size_t size, QString *why)
{
    // The tests follow the bytes as they arrive: the id needs two, the length needs kLengthEnd,
    // the counts need the whole header. A start accepted early is therefore judged again when more
    // bytes are in.
    constexpr std::size_t kIdEnd = sizeof(uint16_t);
    constexpr std::size_t kLengthEnd = offsetof(C1_RLS::PacketHeader, packetLength) + sizeof(uint32_t);
    if (size < kIdEnd)
        return true;
    uint16_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    if (id != C1_RLS::kPacketId) {
        if (why)
            *why = QStringLiteral("packet id 0x%1 is not 0x%2")
                       .arg(id, 4, 16, QLatin1Char('0'))
                       .arg(C1_RLS::kPacketId, 4, 16, QLatin1Char('0'));
        return false;
    }
    if (size < kLengthEnd)
        return true;
    uint32_t length = 0;
    std::memcpy(&length, data + offsetof(C1_RLS::PacketHeader, packetLength), sizeof(length));
    // The lower bound makes append move forward by at least a header for each packet, and the
    // upper bound keeps the length within the int that QByteArray takes there.
    if (length < sizeof(C1_RLS::PacketHeader) || length > kMaxPacketBytes) {
        if (why)
            *why = QStringLiteral("announced packet length %1 cannot be a packet").arg(length);
        return false;
    }
    C1_RLS::PacketHeader header;
    if (!records::read(data, size, header))
        return true;
    // The fewest bytes the announced counts need: every MTM entry head and model head, every RLI.
    const uint64_t least = uint64_t(sizeof(C1_RLS::PacketHeader)) + uint64_t(header.mtmCount) * kEntryReadSize +
                           uint64_t(header.rliCount) * sizeof(TypeLib::RLI);
    if (least > length) {
        if (why)
            *why = QStringLiteral("announced packet length %1 is too short for %2 MTM objects and %3 RLI records")
                       .arg(length)
                       .arg(header.mtmCount)
                       .arg(header.rliCount);
        return false;
    }
    return true;
}

std::vector<StreamPiece> PacketStream::append(const char *data, qint64 size)
{
    std::vector<StreamPiece> pieces;
    if (data == nullptr || size <= 0)
        return pieces;
    m_buffer.append(data, int(size));
    // This pointer holds only while m_buffer is unchanged, which is why consumed bytes are removed
    // after the loop and not inside it.
    const char *bytes = m_buffer.constData();
    const std::size_t total = std::size_t(m_buffer.size());
    constexpr std::size_t kLengthEnd = offsetof(C1_RLS::PacketHeader, packetLength) + sizeof(uint32_t);
    std::size_t start = 0;
    while (start < total) {
        const std::size_t available = total - start;
        QString why;
        if (!plausibleStart(bytes + start, available, m_skipping ? nullptr : &why)) {
            if (!m_skipping)
                pieces.push_back({QByteArray(), why});
            m_skipping = true;
            // The next place the id's two bytes occur; a lone first byte at the end may begin one.
            const char *next = static_cast<const char *>(std::memchr(bytes + start + 1, char(C1_RLS::kPacketId & 0xFF),
                                                                    available - 1));
            const std::size_t to = next ? std::size_t(next - bytes) : total;
            // At least one byte is dropped per round because the search began at start + 1. If the
            // next candidate lies three bytes on, three are counted, and the loop tests that place
            // in full.
            m_skipped += qint64(to - start);
            start = to;
            continue;
        }
        if (available < kLengthEnd)
            break;
        uint32_t length = 0;
        std::memcpy(&length, bytes + start + offsetof(C1_RLS::PacketHeader, packetLength), sizeof(length));
        if (available < sizeof(C1_RLS::PacketHeader) || available < length)
            break;
        pieces.push_back({m_buffer.mid(int(start), int(length)), QString()});
        // Only a whole packet ends the skipping run. A candidate that looked plausible and fails
        // once more bytes arrive is still part of the same run and gives no second report.
        m_skipping = false;
        start += length;
    }
    // What stays is the unfinished tail, which the next append completes.
    m_buffer.remove(0, int(start));
    return pieces;
}

} // namespace rlsclient
