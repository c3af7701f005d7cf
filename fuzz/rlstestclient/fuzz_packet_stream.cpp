// The test station's reading of a byte stream: framing into packets, the checked reader and the
// log lines, with reads cut where the input says.

#include "rlstestclient/PacketParser.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t cut = data[0];
    const char *stream = reinterpret_cast<const char *>(data + 1);
    const size_t length = size - 1;
    rlsclient::PacketStream framing;
    size_t at = 0;
    while (at < length) {
        const size_t n = std::min(length - at, cut + 1);
        // Each read in its own buffer, so the sanitizer sees a read past it.
        const QByteArray read(stream + at, int(n));
        for (const rlsclient::StreamPiece &piece : framing.append(read.constData(), read.size())) {
            // Each piece is a packet or a reason, never both; a packet announces its own length.
            if (piece.packet.isEmpty() == piece.error.isEmpty())
                std::abort();
            if (piece.packet.isEmpty())
                continue;
            const QByteArray &packet = piece.packet;
            uint32_t announced = 0;
            std::memcpy(&announced, packet.constData() + 2, sizeof(announced));
            if (announced != uint32_t(packet.size()))
                std::abort();
            rlsclient::Packet parsed;
            const bool whole = rlsclient::parsePacket(packet.constData(), std::size_t(packet.size()), parsed);
            if (whole != parsed.error.isEmpty())
                std::abort();
            (void)rlsclient::logLines(parsed);
        }
        at += n;
        // Only what may still begin a packet is held.
        if (framing.bufferedBytes() > int(rlsclient::PacketStream::kMaxPacketBytes))
            std::abort();
    }
    // Each packet alone, too: the reader must hold on any bytes, framed or not.
    rlsclient::Packet parsed;
    const QByteArray all(stream, int(length));
    rlsclient::parsePacket(all.constData(), std::size_t(all.size()), parsed);
    (void)rlsclient::logLines(parsed);
    return 0;
}
