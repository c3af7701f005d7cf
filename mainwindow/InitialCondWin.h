#pragma once
// The list of the project's initial-condition files with their descriptions: open one in the
// scene editor (or the text editor), or delete the selected ones.

#include <QDialog>
#include <QFileInfoList>

namespace Ui {
class InitialCondWin;
}
class QTableWidget;

class InitialCondWin : public QDialog {
    Q_OBJECT
public:
    /// icFolder: the project's IC folder (empty without a project); editorProgram: the scene
    /// editor's full path.
    InitialCondWin(const QString &icFolder, const QString &editorProgram, QWidget *parent = nullptr);
    ~InitialCondWin() override;

    /// The IC files of a folder in listing order ("*.xml", files only).
    static QFileInfoList icFiles(const QString &icFolder);

    QTableWidget *table() const;

signals:
    /// IC files this window has deleted (absolute paths).
    void filesDeleted(const QStringList &paths);

public slots:
    void FillTableIC();
    void OpnVistorIC();
    void OkBtnClicked();
    void DelBtnClicked();

private:
    /// Rows selected, in ascending order.
    QList<int> selectedRows() const;
    /// The absolute path of the file the row shows (empty for a row without one).
    QString rowFilePath(int row) const;
    /// The file is gone: says so, lists the folder afresh and returns true.
    bool refuseIfGone(const QString &path, const QString &title);

    static constexpr int kFileNameRole = Qt::UserRole + 1;

    Ui::InitialCondWin *m_ui;
    QString m_icFolder;
    QString m_editorProgram;
};
