#pragma once
// The complex settings document ("ComplexSettings.xml"): per named configuration the remote
// computers, the radar stations and the DD partner. One document for the process, read and written
// whole; GUI thread only, so it has no lock.
//
// A file that is there but cannot be read is never written over unasked: it may be the operator's
// only copy of a large configuration with one broken character. Until the operator consents
// (allowOverwrite) every write is refused. Every rewrite keeps the previous file as the backup.

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

class ComplexSettingsStore {
public:
    static inline const QString kFileName = QStringLiteral("ComplexSettings.xml");
    /// Appended to the file's path for the one backup of the previous file.
    static inline const QString kBackupSuffix = QStringLiteral(".bak");
    static inline const QString kRlsProtocol = QStringLiteral("RLSProtocol");
    static inline const QString kDdProtocol = QStringLiteral("DDProtocol");
    static inline const QString kTcpKind = QStringLiteral("ProtocolTCP");
    static inline const QString kUdpKind = QStringLiteral("ProtocolUDP");
    static inline const QString kDefaultExecCommand =
        QStringLiteral("C:/Tarvik/Launcher/Launcher.exe -c Tellurn -s C:/Tarvik/Launcher/Settings.conf");

    /// The process's document, on the file in the current directory.
    static ComplexSettingsStore &instance();

    explicit ComplexSettingsStore(const QString &filePath = kFileName);

    QString filePath() const { return m_filePath; }
    QDomDocument &document() { return m_doc; }

    void loadComplexSettings();
    /// False, and nothing written, while an unreadable file is protected or when the write fails;
    /// reason (when given) then says why in the system's words. The file and its backup are each
    /// replaced whole or not at all: a full disk leaves both as they were.
    bool saveComplexSettings(QString *reason = nullptr);
    bool createDefaultComplexSettings(QString *reason = nullptr);

    /// Why the file that was there could not be read at the last load; empty when it was read
    /// (or there was none). While set, nothing is written.
    QString loadProblem() const { return m_loadProblem; }
    /// The operator agreed to replace the unreadable file (it goes to the backup first).
    void allowOverwrite() { m_loadProblem.clear(); }
    QString backupPath() const { return m_filePath + kBackupSuffix; }

    QStringList sectionNames() const;
    /// The configuration a station starts with: the one ORVEX.conf's "ComplexSection" names, else
    /// (empty or unknown) the first; -1 without any.
    static int startSection(const QStringList &names, const QString &named);
    QDomElement findSection(const QString &name) const;
    static QDomElement nthElement(const QDomElement &parent, const QString &tag, int n);
    static QString attributeOrEmpty(const QDomElement &element, const QString &attribute);
    /// False on a null element and when the attribute had to be added.
    static bool setAttributeCreating(QDomElement element, const QString &attribute, const QString &value);
    static void removeElement(QDomElement element);

    bool addSection(const QString &name);
    int externalConnectionCount(const QString &section) const;
    QDomElement externalConnection(const QString &section, int n) const;
    QDomElement addExternalConnection(const QString &section);
    int protocolConnectionCount(const QString &section, const QString &protocol) const;
    QDomElement protocolConnection(const QString &section, const QString &protocol, int n) const;
    QDomElement addProtocolConnection(const QString &section, const QString &protocol, const QString &kind);
    QDomElement projectsPathElement(const QString &section) const;
    /// The section's "ExternalProjectsPath", created (empty folder name) when missing; null when the
    /// section or its "ExternalConnections" is missing.
    QDomElement projectsPathElementCreating(const QString &section);

private:
    static QDomElement firstDescendant(const QDomElement &parent, const QString &tag);
    static int descendantCount(const QDomElement &parent, const QString &tag);
    static QString connectionTag(const QString &protocol);
    QDomElement protocolElement(const QString &section, const QString &protocol) const;
    QDomElement appendSection(const QString &name);
    QDomElement appendElement(QDomElement parent, const QString &tag);
    bool write(QString *reason);

    QString m_filePath;
    QString m_loadProblem;
    QDomDocument m_doc;
};
