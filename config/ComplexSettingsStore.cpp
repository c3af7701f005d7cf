/*
 * Holds the whole settings file as one DOM tree in memory and finds everything in it by section
 * name, then by tag. Loading fills the tree or records why it could not, and that recorded reason
 * is also the lock that makes writing refuse. The elements handed out are handles on the tree's
 * own nodes, so an edit through them changes the document at once but reaches the disk only with a
 * save. Before a load the tree is empty and lookups give null elements or zero counts.
 */
#include "config/ComplexSettingsStore.h"

#include "common/AtomicWrite.h"
#include "common/GuardedXml.h"
#include "common/Journal.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace {
// These strings are the file format: changing one makes the matching parts of existing files
// invisible to the lookups below.
const QString kRoot = QStringLiteral("ComplexSettings");
const QString kSection = QStringLiteral("Section");
const QString kName = QStringLiteral("Name");
const QString kExternal = QStringLiteral("ExternalConnections");
const QString kProjectsPath = QStringLiteral("ExternalProjectsPath");
const QString kFolderName = QStringLiteral("ProjectsFolderName");
const QString kExternalTcp = QStringLiteral("ExternalTCP");
const QString kProtocols = QStringLiteral("ProtocolConnections");
const QString kDefaultFolder = QStringLiteral("Projects");

} // namespace

ComplexSettingsStore &ComplexSettingsStore::instance()
{
    // Built on the first call and not loaded here; the caller runs loadComplexSettings() before
    // reading from it.
    static ComplexSettingsStore store;
    return store;
}

ComplexSettingsStore::ComplexSettingsStore(const QString &filePath) : m_filePath(filePath) {}

void ComplexSettingsStore::loadComplexSettings()
{
    // Cleared first because write() refuses while it is set: after a failed load, a file since
    // deleted could otherwise not be created anew.
    m_loadProblem.clear();
    if (!QFile::exists(m_filePath)) {
        // The result may be dropped: a failed write is already in the journal, and the defaults
        // stay usable in memory.
        createDefaultComplexSettings();
        return;
    }
    QDomDocument doc;
    QString reason;
    if (!xmlguard::load(m_filePath, doc, &reason))
        doc = QDomDocument();
    else if (doc.documentElement().tagName() != kRoot) {
        // Well-formed XML with another root counts as unreadable too, so it gets the same
        // protection from being overwritten.
        reason = QStringLiteral("корневой элемент \"%1\" вместо \"%2\"").arg(doc.documentElement().tagName(), kRoot);
        doc = QDomDocument();
    }
    // Elements handed out before a reload belong to the old tree; edits through them no longer
    // reach the file.
    m_doc = doc;
    if (doc.isNull()) {
        // The fallback text matters: an empty m_loadProblem means "no problem" and would unlock
        // writing over the file.
        m_loadProblem = reason.isEmpty() ? QStringLiteral("неизвестная ошибка") : reason;
        journal::error(QStringLiteral("Файл настроек комплекса %1 не читается (%2): конфигурации не показаны, "
                                      "файл не перезаписывается без согласия оператора")
                           .arg(m_filePath, m_loadProblem));
    }
}

bool ComplexSettingsStore::saveComplexSettings(QString *reason)
{
    // With a problem still set, this goes straight to write(), which refuses. Once the operator
    // has consented, the tree is still empty, so the defaults are built and the unreadable file
    // moves to the backup.
    if (m_loadProblem.isEmpty() && (m_doc.isNull() || m_doc.documentElement().isNull()))
        return createDefaultComplexSettings(reason);
    return write(reason);
}

bool ComplexSettingsStore::write(QString *reason)
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Checked here because both saving and creating defaults end in this method.
    if (!m_loadProblem.isEmpty())
        return refuse(QCoreApplication::translate("ComplexSettingsStore", "файл %1 не читается (%2) и не заменяется без "
                                                                          "согласия оператора")
                          .arg(m_filePath, m_loadProblem));
    // The previous file becomes the one backup. The backup is replaced whole, as the file is: a
    // backup that cannot be written leaves the old one and the file itself untouched, so the
    // previous content is never lost (it may be an unreadable file the operator agreed to replace).
    if (QFile::exists(m_filePath)) {
        // One generation is kept: after saving A, B and C in turn, the file holds C, the backup
        // holds B, and A is gone.
        const QString backup = backupPath();
        QString error;
        QFile previous(m_filePath);
        bool backedUp = false;
        if (!previous.open(QIODevice::ReadOnly)) {
            error = previous.errorString();
        } else {
            const QByteArray bytes = previous.readAll();
            // readAll() returns whatever it got before a read error, so without this check a
            // cut-off copy could replace a good backup.
            if (previous.error() != QFileDevice::NoError)
                error = previous.errorString();
            else
                backedUp = atomicwrite::replaceFile(backup, bytes, &error);
        }
        if (!backedUp) {
            journal::error(QStringLiteral("Не удалось сохранить резервную копию %1: %2; файл настроек комплекса %3 "
                                          "не перезаписан")
                               .arg(backup, error, m_filePath));
            return refuse(QCoreApplication::translate("ComplexSettingsStore", "резервная копия %1 не записана: %2")
                              .arg(backup, error));
        }
    }
    QString error;
    // On failure the tree keeps its edits, so the save can be repeated.
    if (!atomicwrite::replaceFile(m_filePath, m_doc.toByteArray(2), &error)) {
        journal::error(QStringLiteral("Не удалось записать файл настроек комплекса %1: %2").arg(m_filePath, error));
        return refuse(QCoreApplication::translate("ComplexSettingsStore", "файл %1 не записан: %2").arg(m_filePath, error));
    }
    return true;
}

QDomElement ComplexSettingsStore::appendElement(QDomElement parent, const QString &tag)
{
    // The parent comes by value but still refers to the node in the tree. It must not be null, or
    // the new element stays outside the document.
    QDomElement element = m_doc.createElement(tag);
    parent.appendChild(element);
    return element;
}

QDomElement ComplexSettingsStore::appendSection(const QString &name)
{
    // Needs a root element and does not look for an existing section of that name; addSection()
    // checks both first.
    QDomElement section = appendElement(m_doc.documentElement(), kSection);
    section.setAttribute(kName, name);
    QDomElement external = appendElement(section, kExternal);
    appendElement(external, kProjectsPath).setAttribute(kFolderName, kDefaultFolder);
    return section;
}

bool ComplexSettingsStore::createDefaultComplexSettings(QString *reason)
{
    // The old tree is gone before anything is written, so a refused write leaves the defaults in
    // memory.
    m_doc = QDomDocument();
    m_doc.appendChild(m_doc.createElement(kRoot));

    auto addExternal = [this](QDomElement section, const QString &name, const QString &ip) {
        // Relies on appendSection() having just created the section's "ExternalConnections".
        QDomElement tcp = appendElement(firstDescendant(section, kExternal), kExternalTcp);
        tcp.setAttribute(kName, name);
        tcp.setAttribute(QStringLiteral("IP"), ip);
        tcp.setAttribute(QStringLiteral("Port1"), QStringLiteral("35828"));
        tcp.setAttribute(QStringLiteral("ExecCommand"), kDefaultExecCommand);
        tcp.setAttribute(kFolderName, kDefaultFolder);
    };

    addExternal(appendSection(QStringLiteral("Local")), QStringLiteral("Local connection"),
                QStringLiteral("127.0.0.1"));

    QDomElement dd = appendSection(QStringLiteral("Протокол ДД"));
    // Built from the inside out: section, "ProtocolConnections", "DDProtocol", "ProtocolUDP". No
    // "RLSProtocol" is made, so addProtocolConnection() returns null for it in this section.
    QDomElement udp = appendElement(appendElement(appendElement(dd, kProtocols), kDdProtocol), kUdpKind);
    udp.setAttribute(kName, QStringLiteral("Local connection"));
    udp.setAttribute(QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    udp.setAttribute(QStringLiteral("Port1"), QStringLiteral("11001"));
    udp.setAttribute(QStringLiteral("Port2"), QStringLiteral("11002"));
    udp.setAttribute(QStringLiteral("SendingFrequency"), QStringLiteral("30"));
    udp.setAttribute(QStringLiteral("ControlledObjectName"), QStringLiteral("Главный_объект"));

    // These names are translated once and stored as text, so a later change of language does not
    // rename them. Neither section gets "ProtocolConnections".
    appendSection(QCoreApplication::translate("ComplexSettingsStore", "Протокол ХОР"));
    addExternal(appendSection(QCoreApplication::translate("ComplexSettingsStore", "Протокол с комплексом 102")), QString(), QString());

    return write(reason);
}

int ComplexSettingsStore::startSection(const QStringList &names, const QString &named)
{
    // An unknown name gives index -1, which max() raises to 0: for A and B, "B" gives 1 and "X"
    // gives 0.
    return names.isEmpty() ? -1 : std::max(0, int(names.indexOf(named)));
}

QStringList ComplexSettingsStore::sectionNames() const
{
    QStringList names;
    const QDomElement root = m_doc.documentElement();
    for (QDomElement s = root.firstChildElement(kSection); !s.isNull(); s = s.nextSiblingElement(kSection)) {
        const QString name = s.attribute(kName);
        // Nameless sections are left out, so a position in this list need not be the section's
        // position in the file.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QDomElement ComplexSettingsStore::findSection(const QString &name) const
{
    const QDomElement root = m_doc.documentElement();
    for (QDomElement s = root.firstChildElement(kSection); !s.isNull(); s = s.nextSiblingElement(kSection)) {
        // The match is exact, letter case included, and the first of several equal names wins. A
        // missing attribute reads as empty, so hasAttribute() keeps a search for "" from hitting a
        // section without a name.
        if (s.hasAttribute(kName) && s.attribute(kName) == name)
            return s;
    }
    return QDomElement();
}

QDomElement ComplexSettingsStore::nthElement(const QDomElement &parent, const QString &tag, int n)
{
    if (parent.isNull() || n < 0)
        return QDomElement();
    // Searches all depths below the parent, in document order, counting from 0: with two matches,
    // n = 2 gives null. descendantCount() searches the same way, so each n below its count is
    // valid.
    const QDomNodeList list = parent.elementsByTagName(tag);
    return n < list.count() ? list.at(n).toElement() : QDomElement();
}

QDomElement ComplexSettingsStore::firstDescendant(const QDomElement &parent, const QString &tag)
{
    // A null parent gives null, which lets callers chain lookups and test only the last result.
    return nthElement(parent, tag, 0);
}

int ComplexSettingsStore::descendantCount(const QDomElement &parent, const QString &tag)
{
    return parent.isNull() ? 0 : parent.elementsByTagName(tag).count();
}

QString ComplexSettingsStore::attributeOrEmpty(const QDomElement &element, const QString &attribute)
{
    return element.isNull() ? QString() : element.attribute(attribute);
}

bool ComplexSettingsStore::setAttributeCreating(QDomElement element, const QString &attribute, const QString &value)
{
    if (element.isNull())
        return false;
    // Read before the value is set, since afterwards the attribute is there in either case.
    const bool existed = element.hasAttribute(attribute);
    element.setAttribute(attribute, value);
    return existed;
}

void ComplexSettingsStore::removeElement(QDomElement element)
{
    // An element already removed has no parent, so a second call does nothing. Removal shifts the
    // numbers of later elements: number 1 becomes number 0.
    if (element.isNull() || element.parentNode().isNull())
        return;
    element.parentNode().removeChild(element);
}

bool ComplexSettingsStore::addSection(const QString &name)
{
    if (!findSection(name).isNull())
        return false;
    // The root is missing after a failed load or before any load. The section is then added in
    // memory, but a recorded load problem still blocks the save.
    if (m_doc.documentElement().isNull())
        m_doc.appendChild(m_doc.createElement(kRoot));
    QDomElement section = appendSection(name);
    QDomElement protocols = appendElement(section, kProtocols);
    // Both protocol elements are created empty because addProtocolConnection() only adds to an
    // existing one.
    appendElement(protocols, kRlsProtocol);
    appendElement(protocols, kDdProtocol);
    return true;
}

int ComplexSettingsStore::externalConnectionCount(const QString &section) const
{
    return descendantCount(firstDescendant(findSection(section), kExternal), kExternalTcp);
}

QDomElement ComplexSettingsStore::externalConnection(const QString &section, int n) const
{
    return nthElement(firstDescendant(findSection(section), kExternal), kExternalTcp, n);
}

QDomElement ComplexSettingsStore::addExternalConnection(const QString &section)
{
    QDomElement external = firstDescendant(findSection(section), kExternal);
    if (external.isNull())
        return QDomElement();
    QDomElement tcp = appendElement(external, kExternalTcp);
    // The attributes are created empty, so a later setAttributeCreating() on them reports true. No
    // "ProjectsFolderName" is set, unlike in the default connections.
    tcp.setAttribute(kName, QString());
    tcp.setAttribute(QStringLiteral("IP"), QString());
    tcp.setAttribute(QStringLiteral("Port1"), QString());
    tcp.setAttribute(QStringLiteral("ExecCommand"), kDefaultExecCommand);
    return tcp;
}

QString ComplexSettingsStore::connectionTag(const QString &protocol)
{
    if (protocol == kRlsProtocol)
        return kTcpKind;
    if (protocol == kDdProtocol)
        return kUdpKind;
    // The empty tag marks an unknown protocol; protocolElement() relies on it to reject names that
    // are not protocols.
    return QString();
}

QDomElement ComplexSettingsStore::protocolElement(const QString &section, const QString &protocol) const
{
    if (connectionTag(protocol).isEmpty())
        return QDomElement();
    return firstDescendant(firstDescendant(findSection(section), kProtocols), protocol);
}

int ComplexSettingsStore::protocolConnectionCount(const QString &section, const QString &protocol) const
{
    return descendantCount(protocolElement(section, protocol), connectionTag(protocol));
}

QDomElement ComplexSettingsStore::protocolConnection(const QString &section, const QString &protocol, int n) const
{
    return nthElement(protocolElement(section, protocol), connectionTag(protocol), n);
}

QDomElement ComplexSettingsStore::addProtocolConnection(const QString &section, const QString &protocol,
                                                        const QString &kind)
{
    // Checked before anything is appended, so a refusal leaves the tree unchanged. The kind must
    // be the one connectionTag() gives for the protocol, since counting and lookup search for that
    // tag alone.
    if (kind != kTcpKind && kind != kUdpKind)
        return QDomElement();
    QDomElement parent = protocolElement(section, protocol);
    if (parent.isNull())
        return QDomElement();
    QDomElement element = appendElement(parent, kind);
    if (kind == kTcpKind) {
        element.setAttribute(kName, QString());
        element.setAttribute(QStringLiteral("IP"), QString());
        element.setAttribute(QStringLiteral("Port1"), QString());
    } else {
        // A new connection starts with its own ports and frequency, not those of the default
        // configuration.
        element.setAttribute(kName, QStringLiteral("ДД"));
        element.setAttribute(QStringLiteral("IP"), QString());
        element.setAttribute(QStringLiteral("Port1"), QStringLiteral("5950"));
        element.setAttribute(QStringLiteral("Port2"), QStringLiteral("5741"));
        element.setAttribute(QStringLiteral("SendingFrequency"), QStringLiteral("12.5"));
        element.setAttribute(QStringLiteral("ControlledObjectName"), QStringLiteral("Главный_объект"));
    }
    return element;
}

QDomElement ComplexSettingsStore::projectsPathElement(const QString &section) const
{
    return firstDescendant(firstDescendant(findSection(section), kExternal), kProjectsPath);
}

QDomElement ComplexSettingsStore::projectsPathElementCreating(const QString &section)
{
    QDomElement element = projectsPathElement(section);
    if (!element.isNull())
        return element;
    QDomElement external = firstDescendant(findSection(section), kExternal);
    if (external.isNull())
        return QDomElement();
    // Appended after any connections already there; lookups go by tag, so the order does not
    // matter.
    element = appendElement(external, kProjectsPath);
    element.setAttribute(kFolderName, QString());
    return element;
}
