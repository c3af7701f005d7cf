#pragma once
// The remote-control message: one list of texts as a Qt 5.13 data stream writes a QStringList
// (big-endian count, then per text a big-endian byte length, FF FF FF FF for a null text, and the
// UTF-16 code units big-endian). No frame around it; messages follow each other on the stream.
//
// The decoder reads the count and each length itself and bounds them before anything is allocated:
// an agent's four bytes must never be able to reserve gigabytes.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace remotecontrol {

/// Largest message accepted, all its bytes counted.
inline constexpr qint64 kMaxMessageBytes = 1024 * 1024;
/// Most texts in one message.
inline constexpr quint32 kMaxTexts = 4096;
inline constexpr quint32 kNullText = 0xFFFFFFFFu;

QByteArray encode(const QStringList &texts);

enum class DecodeStatus {
    Complete,  // one message decoded; consumed tells its size
    NeedMore,  // the buffered bytes are a valid beginning; wait for more
    Corrupt,   // the bytes cannot be a message within the bounds; the stream cannot be trusted
};

struct Decoded {
    DecodeStatus status = DecodeStatus::NeedMore;
    QStringList texts;
    qint64 consumed = 0;
    QString reason; // for Corrupt
};

/// Decodes the first message of data[0..size). Never reads past size; allocates at most what the
/// bytes present hold.
Decoded decode(const char *data, qint64 size);
inline Decoded decode(const QByteArray &data)
{
    return decode(data.constData(), data.size());
}

} // namespace remotecontrol
