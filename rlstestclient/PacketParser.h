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

/// One piece of a framed stream: a whole packet by its announced length, or why bytes were skipped.
struct StreamPiece {
    QByteArray packet; // empty for an error
    QString error;     // empty for a packet
};

/// Cuts a byte stream into packets by their announced length; bytes past one packet start the
/// next. A start that cannot be a packet (another id, a length shorter than the header, past the
/// limit, or too short for the counts its header announces) is reported once and skipped: the
/// stream resynchronises on the next plausible packet start. Only bytes received are held, and
/// skipped bytes are dropped at once.
class PacketStream {
public:
    static constexpr uint32_t kMaxPacketBytes = 1u << 30;

    /// Appends bytes and returns every packet completed by them and every resynchronisation, in
    /// stream order.
    std::vector<StreamPiece> append(const char *data, qint64 size);
    int bufferedBytes() const { return m_buffer.size(); }
    /// Bytes dropped while looking for a packet start, since the stream began.
    qint64 skippedBytes() const { return m_skipped; }

    /// false when the bytes at the start of a buffer of size bytes cannot begin a packet (why, if
    /// asked, says why); true when they can, or when too few bytes are in to tell.
    static bool plausibleStart(const char *data, std::size_t size, QString *why = nullptr);

private:
    QByteArray m_buffer;
    qint64 m_skipped = 0;
    bool m_skipping = false; // inside a run of skipped bytes: reported once
};

} // namespace rlsclient
