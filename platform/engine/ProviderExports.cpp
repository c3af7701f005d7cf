#include "platform/engine/TellurnEngine.h"

#include "common/Journal.h"
#include "platform/engine/CallLog.h"
#include "platform/engine/Engine.h"
#include "contracts/ExchangeRecords.h"

#include <cstring>

using tellurn::engine::engineInstance;

// The launcher calling these is not ours: no exception may unwind into it.
void HostProvider_Configure(const char *key, const char *value, host::ILogObject *log)
try {
    if (log != nullptr && journal::logObject() != log)
        journal::attach(log, "[Tellurn] ");
    if (key == nullptr) {
        journal::info(QStringLiteral("Движок готов, время загрузки сцены %1 мс")
                          .arg(engineInstance().loadingMs()));
        engineInstance().configured();
        return;
    }
    engineInstance().configure(QString::fromUtf8(key), QString::fromUtf8(value != nullptr ? value : ""));
} catch (...) {
}

void *HostProvider_GetInterface(const char *interfaceId, const char *classId,
                                const char *objectName)
try {
    return engineInstance().interfaceFor(interfaceId, classId, objectName);
} catch (...) {
    return nullptr;
}

std::size_t TellurnEngine_CallLog(char *dest, std::size_t capacity)
{
    QByteArray text;
    for (const QString &line : tellurn::engine::callLogLines())
        text += line.toUtf8() + '\n';
    if (dest != nullptr && capacity > 0)
        records::copyText(dest, capacity, text.constData(), std::size_t(text.size()));
    return std::size_t(text.size());
}

void TellurnEngine_ClearCallLog()
{
    tellurn::engine::callLogClear();
}

void TellurnEngine_Reset()
{
    engineInstance().reset();
}
