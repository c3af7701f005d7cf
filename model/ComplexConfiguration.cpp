#include "model/ComplexConfiguration.h"

#include "common/Journal.h"
#include "config/ModuleSettings.h"
#include "config/ComplexSettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kName = QStringLiteral("Name");
const QString kIp = QStringLiteral("IP");
const QString kPort1 = QStringLiteral("Port1");
const QString kFolderName = QStringLiteral("ProjectsFolderName");
// The attributes in field order.
const QStringList kAgentAttributes = {kName, kIp, kPort1, QStringLiteral("ExecCommand")};
const QStringList kDdAttributes = {kName,
                                   kIp,
                                   kPort1,
                                   QStringLiteral("Port2"),
                                   QStringLiteral("SendingFrequency"),
                                   QStringLiteral("ControlledObjectName")};

ComplexSettingsStore &store()
{
    return ComplexSettingsStore::instance();
}

} // namespace

void ComplexConfiguration::load()
{
    store().loadComplexSettings();
    m_names = store().sectionNames();
}

AgentRow ComplexConfiguration::agentFrom(int n) const
{
    const QDomElement element = store().externalConnection(current(), n);
    AgentRow row;
    for (int field = 0; field < AgentRow::FieldCount; ++field)
        row.setText(AgentRow::Field(field), ComplexSettingsStore::attributeOrEmpty(element, kAgentAttributes[field]));
    return row;
}

DdRow ComplexConfiguration::ddFrom(int n) const
{
    const QDomElement element = store().protocolConnection(current(), ComplexSettingsStore::kDdProtocol, n);
    DdRow row;
    for (int field = 0; field < DdRow::FieldCount; ++field)
        row.setText(DdRow::Field(field), ComplexSettingsStore::attributeOrEmpty(element, kDdAttributes[field]));
    return row;
}

void ComplexConfiguration::select(int index)
{
    m_agents.clear();
    m_dd.clear();
    m_currentIndex = index >= 0 && index < m_names.size() ? index : -1;
    if (m_currentIndex < 0)
        return;
    const QString section = current();
    const int agentCount = store().externalConnectionCount(section);
    for (int n = 0; n < agentCount; ++n)
        m_agents.append(agentFrom(n));
    const int ddCount = store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol);
    for (int n = 0; n < ddCount; ++n)
        m_dd.append(ddFrom(n));
    m_netFolderName = ComplexSettingsStore::attributeOrEmpty(store().projectsPathElement(section), kFolderName);
}

bool ComplexConfiguration::add(const QString &name)
{
    if (!store().addSection(name))
        return false;
    m_names.append(name);
    return true;
}

int ComplexConfiguration::removeCurrent()
{
    const int index = m_currentIndex;
    if (index < 0)
        return -1;
    ComplexSettingsStore::removeElement(store().findSection(m_names.at(index)));
    m_names.removeAt(index);
    m_currentIndex = -1;
    return m_names.isEmpty() ? -1 : std::min(index, int(m_names.size()) - 1);
}

bool ComplexConfiguration::appendAgent()
{
    const QString section = current();
    if (store().addExternalConnection(section).isNull())
        return false;
    m_agents.append(agentFrom(store().externalConnectionCount(section) - 1));
    return true;
}

bool ComplexConfiguration::appendDd()
{
    const QString section = current();
    if (store().addProtocolConnection(section, ComplexSettingsStore::kDdProtocol, ComplexSettingsStore::kUdpKind).isNull())
        return false;
    m_dd.append(ddFrom(store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol) - 1));
    return true;
}

void ComplexConfiguration::removeAgentElement(int row)
{
    ComplexSettingsStore::removeElement(store().externalConnection(current(), row));
}

void ComplexConfiguration::removeStationElement(int row)
{
    ComplexSettingsStore::removeElement(store().protocolConnection(current(), ComplexSettingsStore::kRlsProtocol, row));
}

void ComplexConfiguration::removeDdElement(int row)
{
    ComplexSettingsStore::removeElement(store().protocolConnection(current(), ComplexSettingsStore::kDdProtocol, row));
}

StationRow ComplexConfiguration::newStation(int row)
{
    QDomElement element = store().protocolConnection(current(), ComplexSettingsStore::kRlsProtocol, row);
    if (element.isNull())
        element = store().addProtocolConnection(current(), ComplexSettingsStore::kRlsProtocol,
                                                ComplexSettingsStore::kTcpKind);
    StationRow station;
    station.id = ComplexSettingsStore::attributeOrEmpty(element, kName);
    station.ip = ComplexSettingsStore::attributeOrEmpty(element, kIp);
    station.port = ComplexSettingsStore::attributeOrEmpty(element, kPort1);
    return station;
}

bool ComplexConfiguration::writeNetFolderName(const QString &name)
{
    const QDomElement element = store().projectsPathElementCreating(current());
    if (!ComplexSettingsStore::setAttributeCreating(element, kFolderName, name))
        return false;
    m_netFolderName = name;
    return true;
}

void ComplexConfiguration::writeRows()
{
    const QString section = current();
    const int agentCount = store().externalConnectionCount(section);
    for (int n = 0; n < agentCount && n < m_agents.size(); ++n) {
        const QDomElement element = store().externalConnection(section, n);
        AgentRow &row = m_agents[n];
        for (int field = 0; field < AgentRow::FieldCount; ++field)
            ComplexSettingsStore::setAttributeCreating(element, kAgentAttributes[field], row.text(AgentRow::Field(field)));
        row.appliedName = row.name;
    }
    const int ddCount = store().protocolConnectionCount(section, ComplexSettingsStore::kDdProtocol);
    for (int n = 0; n < ddCount && n < m_dd.size(); ++n) {
        const QDomElement element = store().protocolConnection(section, ComplexSettingsStore::kDdProtocol, n);
        for (int field = 0; field < DdRow::FieldCount; ++field)
            ComplexSettingsStore::setAttributeCreating(element, kDdAttributes[field], m_dd.at(n).text(DdRow::Field(field)));
    }
}

bool ComplexConfiguration::save(QString *reason, QString *warning)
{
    if (!store().saveComplexSettings(reason))
        return false;
    // An empty document is written as the default one: its configurations are there now.
    if (m_names.isEmpty())
        m_names = store().sectionNames();
    if (current().isEmpty())
        return true;
    const SettingsWrite saved = m_settings.saveComplexSection(current());
    if (!saved) {
        journal::error(QStringLiteral("Текущая конфигурация \"%1\" не сохранена в ORVEX.conf: %2").arg(current(), saved.reason));
        if (warning && QFileInfo::exists(m_settings.filePath()))
            *warning = QCoreApplication::translate("ComplexConfiguration",
                                                   "Конфигурация \"%1\" не сохранена как текущая: %2. После "
                                                   "перезапуска будет выбрана прежняя.")
                           .arg(current(), saved.reason);
    }
    return true;
}

ComplexConfiguration::Snapshot ComplexConfiguration::snapshot() const
{
    return {store().document().cloneNode(true).toDocument(), m_names, m_currentIndex, m_netFolderName, m_agents, m_dd};
}

void ComplexConfiguration::restoreDocument(const Snapshot &snapshot)
{
    store().document() = snapshot.document.cloneNode(true).toDocument();
    m_names = snapshot.names;
    m_netFolderName = snapshot.netFolderName;
}

QString ComplexConfiguration::loadProblem() const
{
    return store().loadProblem();
}

void ComplexConfiguration::allowOverwrite()
{
    store().allowOverwrite();
}
