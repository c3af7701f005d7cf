// Fuzzes the remote-control message decoder the way a connection uses it: the input is a stream
// of messages, decoded message after message until more bytes are needed or the data is corrupt.
// Every decoded message must re-encode to exactly the bytes it was read from, and must equal what
// Qt's own stream reader makes of those bytes.

#include "protocols/RemoteControlMessage.h"

#include <QDataStream>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    qint64 offset = 0;
    const qint64 total = qint64(size);
    while (offset < total) {
        const remotecontrol::Decoded d = remotecontrol::decode(bytes + offset, total - offset);
        if (d.status != remotecontrol::DecodeStatus::Complete)
            break;
        if (d.consumed <= 0 || d.consumed > total - offset || d.consumed > remotecontrol::kMaxMessageBytes)
            abort();
        if (quint32(d.texts.size()) > remotecontrol::kMaxTexts)
            abort();
        const QByteArray original(bytes + offset, int(d.consumed));
        if (remotecontrol::encode(d.texts) != original)
            abort();
        // Within the bounds Qt's reader is safe to run, and must agree.
        QDataStream in(original);
        in.setVersion(QDataStream::Qt_5_13);
        QStringList qt;
        in >> qt;
        if (in.status() != QDataStream::Ok || qt != d.texts)
            abort();
        offset += d.consumed;
    }
    return 0;
}
