#pragma once
// The scene settings window's lists over the nested document: the observers that some channel
// shows, or the scene objects an observer can look at or from (with a first row "none").
// Edits of the selected observer go to the document; the look choices also reach the engine.

#include <QAbstractListModel>
#include <QDomDocument>
#include <QDomNode>
#include <QList>
#include <QStringList>

class SceneListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind {
        Observers,    ///< named observers referenced by at least one channel
        SceneObjects, ///< "none", then every named scene object
    };

    SceneListModel(const QDomDocument &document, Kind kind, QObject *parent = nullptr);
    /// Over rows taken beforehand with rowsOf() (on another thread, say).
    SceneListModel(const QDomDocument &document, QList<QDomNode> rows, QObject *parent = nullptr);

    /// The rows a list of that kind shows, in document order.
    static QList<QDomNode> rowsOf(const QDomDocument &document, Kind kind);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QDomNode nodeAt(int row) const;
    /// Row whose name is exactly name, -1 when none.
    int rowOf(const QString &name) const;
    QStringList names() const;
    QDomNode selectedObserver() const { return m_observer; }

public slots:
    void setSelectedObserver(const QDomNode &observer);
    void setXobs(const QString &text);
    void setYobs(const QString &text);
    void setZobs(const QString &text);
    void setYawObs(const QString &text);
    void setPitchObs(const QString &text);
    void setRollObs(const QString &text);
    void lookAtChangedDocument(const QString &object);
    void lookFromChangedDocument(const QString &object);

private:
    void setPosition(int index, const QString &text);
    void setOrientation(int index, const QString &text);
    /// at: true for "LookAtTarget", false for "LookFromTarget".
    void setLookTarget(bool at, const QString &object);

    QDomDocument m_document;
    QList<QDomNode> m_rows;
    QDomNode m_observer;
};
