#include "protocols/RemoteControlMessage.h"

#include <QDataStream>
#include <QtEndian>

namespace remotecontrol {

QByteArray encode(const QStringList &texts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_13);
    out << texts;
    return bytes;
}

namespace {

quint32 readU32(const char *p)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(p));
}

Decoded corrupt(const QString &reason)
{
    Decoded d;
    d.status = DecodeStatus::Corrupt;
    d.reason = reason;
    return d;
}

} // namespace

Decoded decode(const char *data, qint64 size)
{
    Decoded result;
    if (size < 4)
        return result;
    const quint32 count = readU32(data);
    if (count > kMaxTexts)
        return corrupt(QStringLiteral("too many texts: %1").arg(count));
    // Every text needs at least its 4-byte length.
    if (4 + qint64(count) * 4 > kMaxMessageBytes)
        return corrupt(QStringLiteral("message over %1 bytes").arg(kMaxMessageBytes));

    qint64 pos = 4;
    QStringList texts;
    // Reserve no more than the bytes present can hold.
    texts.reserve(int(qMin<qint64>(count, (size - pos) / 4)));
    for (quint32 i = 0; i < count; ++i) {
        if (size - pos < 4)
            return result;
        const quint32 length = readU32(data + pos);
        pos += 4;
        if (length == kNullText) {
            texts.append(QString());
            continue;
        }
        if (length % 2 != 0)
            return corrupt(QStringLiteral("odd text length %1").arg(length));
        // What must still follow: this text and the length fields of the remaining texts.
        const qint64 remainingHeads = qint64(count - i - 1) * 4;
        if (pos + qint64(length) + remainingHeads > kMaxMessageBytes)
            return corrupt(QStringLiteral("text of %1 bytes over the message bound").arg(length));
        if (size - pos < qint64(length))
            return result;
        const int units = int(length / 2);
        QString text(units, Qt::Uninitialized);
        qFromBigEndian<quint16>(data + pos, units, text.data());
        texts.append(text);
        pos += length;
    }
    result.status = DecodeStatus::Complete;
    result.texts = texts;
    result.consumed = pos;
    return result;
}

} // namespace remotecontrol
