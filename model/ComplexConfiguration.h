#pragma once
// The configurations of the complex settings document as the model shows them: their names, the
// current one, and the current one's computers and DD connections as rows, read from the document
// when a configuration is selected and written back when the operator applies. The rows' live
// state is the model's; this class knows only the document. GUI thread.

#include "model/ComplexRows.h"

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>

class ModuleSettings;

class ComplexConfiguration {
public:
    /// settings: where the current configuration's name is saved ("ComplexSection").
    explicit ComplexConfiguration(ModuleSettings &settings) : m_settings(settings) {}

    /// Loads "ComplexSettings.xml" (writing the default one when it is missing) under the complex
    /// settings lock; the configurations' names.
    void load();

    QStringList names() const { return m_names; }
    /// -1 when none is selected.
    int currentIndex() const { return m_currentIndex; }
    QString current() const { return m_names.value(m_currentIndex); }
    /// Makes a configuration current (any index outside the list: none) and reads its computers,
    /// DD connections and network folder name; with none the rows are empty and the network
    /// folder name stays.
    void select(int index);
    /// Adds a configuration at the end of the document and of the names; false when the name is in use.
    bool add(const QString &name);
    /// Removes the current configuration from the document and the names; the index of the one
    /// that takes its place (or the new last one), -1 when none is left.
    int removeCurrent();

    QList<AgentRow> &agents() { return m_agents; }
    const QList<AgentRow> &agents() const { return m_agents; }
    QList<DdRow> &dd() { return m_dd; }
    const QList<DdRow> &dd() const { return m_dd; }
    /// A new computer / DD connection with its default values; false when the current
    /// configuration lacks the elements for it.
    bool appendAgent();
    bool appendDd();
    /// The element of a row goes from the document (the row itself is the caller's).
    void removeAgentElement(int row);
    void removeStationElement(int row);
    void removeDdElement(int row);
    /// Records a station seen for the first time in the current configuration as its row's
    /// element (the row-th "ProtocolTCP": one already there is taken, so the document holds one
    /// element per row and never grows with every new station); its row's values.
    StationRow newStation(int row);

    QString netFolderName() const { return m_netFolderName; }
    /// Writes the name into the current configuration (creating its element when missing); true
    /// when the attribute was there already, and only then it becomes the network folder name.
    bool writeNetFolderName(const QString &name);
    /// Writes the computers' and the DD connections' values as shown into the document; the
    /// computers' names become the applied ones.
    void writeRows();
    /// Saves the document and the current configuration's name into "ORVEX.conf"; false (nothing
    /// saved) while an unreadable file is kept or when the write fails, with why in reason (when
    /// given). An "ORVEX.conf" that is there but cannot be rewritten leaves the document saved
    /// and says so in warning (a station without one has nothing to remember the name in).
    bool save(QString *reason = nullptr, QString *warning = nullptr);

    /// The document and the configurations as they stand, to put back when the operator's edits
    /// since then are discarded.
    struct Snapshot {
        QDomDocument document;
        QStringList names;
        int currentIndex = -1;
        QString netFolderName;
        QList<AgentRow> agents;
        QList<DdRow> dd;
    };
    Snapshot snapshot() const;
    /// The snapshot's document, names and network folder name back; the current index and the
    /// rows are the caller's to put back (they carry live state).
    void restoreDocument(const Snapshot &snapshot);
    /// Why the complex settings file could not be read; empty when it was.
    QString loadProblem() const;
    /// The operator agreed to replace the unreadable file.
    void allowOverwrite();

private:
    AgentRow agentFrom(int n) const;
    DdRow ddFrom(int n) const;

    ModuleSettings &m_settings;
    QStringList m_names;
    int m_currentIndex = -1;
    QString m_netFolderName;
    QList<AgentRow> m_agents;
    QList<DdRow> m_dd;
};
