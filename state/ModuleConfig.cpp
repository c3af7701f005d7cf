/*
 * Collects the module names from the launcher document and turns them into a list of liveness
 * entries, each with a shared field handle. The names must be set before buildLiveness() runs,
 * because the list is built from them once. The finished list is handed to other threads through
 * an atomic pointer, which this object owns.
 */
#include "state/ModuleConfig.h"

#include "contracts/HostInterface.h"
#include "common/Journal.h"
#include "contracts/LauncherDocument.h"
#include "contracts/SharedFieldNames.h"

ModuleConfig::ModuleConfig() = default;

ModuleConfig::~ModuleConfig()
{
    delete m_liveness.load();
}

QStringList ModuleConfig::moduleNamesOf(const QDomDocument &launcherDocument)
{
    QStringList names;
    for (const QDomElement &e : launcherdoc::moduleElements(launcherDocument)) {
        const QString name = launcherdoc::moduleName(e);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    // ORVEX does not watch itself; the real-time service writes no liveness field.
    names.removeAll(QStringLiteral("ORVEX"));
    names.removeAll(QString::fromLatin1(launcherdoc::kRealTimeModule));
    return names;
}

void ModuleConfig::buildLiveness(host::IRealTimeObject *realTime)
{
    // The check and the later store are separate steps, so building belongs to a single thread.
    if (m_liveness.load(std::memory_order_acquire))
        return;
    auto *list = new std::vector<ModuleLiveness>();
    list->reserve(static_cast<std::size_t>(m_moduleNames.size()));
    if (m_moduleNames.isEmpty())
        journal::error(QStringLiteral("Количество Alive модулей 0"));
    for (const QString &name : m_moduleNames) {
        list->emplace_back(name);
        const QString field = name + QLatin1String(sharedfields::kAliveSuffix);
        journal::info(QStringLiteral("Создание поля в Shared Memory: ") + field);
        // Stays -1 without a real-time object, and the tick skips such entries.
        int32_t handle = -1;
        if (realTime)
            realTime->CreateField(field.toLocal8Bit().constData(), sharedfields::kFieldKind,
                                  sharedfields::kAlive.size, sharedfields::kAlive.flag, &handle);
        list->back().handle = handle;
    }
    // Published once complete: the tick sees either no list or the whole one.
    m_liveness.store(list, std::memory_order_release);
}

const std::vector<ModuleLiveness> &ModuleConfig::liveness() const
{
    // Lets callers hold a valid reference before anything is published.
    static const std::vector<ModuleLiveness> none;
    const auto *list = m_liveness.load(std::memory_order_acquire);
    return list ? *list : none;
}

void ModuleConfig::reset()
{
    // References obtained from liveness() dangle after this, so no reader may still hold one.
    delete m_liveness.exchange(nullptr);
    m_launcherDocument.clear();
    m_moduleNames.clear();
    m_remoteAgents.clear();
}
