// DD datagrams of any length and content, from the partner or from a stranger, through the
// exchange's intake: no read past the datagram, no undefined conversion of the time.

#include "protocols/DD_UDP_Communication.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {
DD_UDP_Communication *g_dd = nullptr;
qint32 g_sink = 0;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    g_dd = new DD_UDP_Communication;
    g_dd->startServer(QStringLiteral("127.0.0.1"), 0, 9, 30.0f);
    QObject::connect(g_dd, &DD_UDP_Communication::kpmReady, [](C1_PEVM_DD::kpm_pack &p) {
        // What a consumer does with the time: it must always convert.
        if (!DD_UDP_Communication::toModelMilliseconds(p.time, &g_sink))
            std::abort();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QHostAddress from = (data[0] & 1) ? QHostAddress(QStringLiteral("127.0.0.1"))
                                            : QHostAddress(quint32(0x0A000000u | data[0]));
    // A copy of exactly the datagram's bytes, so a read past them is caught.
    QByteArray datagram(reinterpret_cast<const char *>(data + 1), int(size - 1));
    g_dd->intake(datagram.constData(), datagram.size(), from);
    return 0;
}
