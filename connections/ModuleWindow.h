#pragma once
// The connections window ("Соединения"): a view of the complex model. It shows the current
// configuration as three tables (remote computers with their control agents, radar stations, the
// DD partner) with the live state of every row, passes the operator's edits and commands to the
// model, asks the operator's questions and hosts the project synchronisation controls. What it
// shows is computed from the model; nothing is decided from its own cells.

#include "connections/SynchroQuestions.h"
#include "model/ComplexRows.h"
#include "model/GlobalDiagnosticState.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTimer>

class ComplexModel;
class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class QTableWidget;
class QTableWidgetItem;

namespace Ui {
class ModuleWindow;
}

class ModuleWindow : public QDialog {
    Q_OBJECT

public:
    // Columns of the three tables.
    enum ExternalColumn { ExtPcLight = 0, ExtModuleLight, ExtCopied, ExtChecked, ExtName, ExtIp, ExtPort, ExtExec,
                          ExtColumnCount };
    enum RlsColumn { RlsLight = 0, RlsPanel, RlsId, RlsIp, RlsPort, RlsColumnCount };
    enum DdColumn { DdLight = 0, DdName, DdIp, DdPort1, DdPort2, DdInterval, DdObjectName, DdColumnCount };
    enum Tab { ExternalTab = 0, RlsTab = 1, DdTab = 2 };

    /// model: shown and edited by the window; it must outlive the window.
    explicit ModuleWindow(ComplexModel *model, QWidget *parent = nullptr);
    ~ModuleWindow() override;

    ComplexModel *model() const { return m_model; }
    /// The operator's questions around a synchronisation (tests replace the settings dialog).
    SynchroQuestions &synchroQuestions() { return m_questions; }

    // What the window shows, for tests.
    const QString &connectedText() const { return m_connectedText; }
    const QString &notConnectedText() const { return m_notConnectedText; }
    const QString &errorText() const { return m_errorText; }
    QTableWidget *externalTable() const;
    QTableWidget *rlsTable() const;
    QTableWidget *ddTable() const;
    /// The status text of a light cell (its tooltip's first line; further lines say why), empty
    /// when the cell has none.
    QString lightText(const QTableWidget *table, int row, int column) const;

public slots:
    void AddNewSection();
    void DeleteSection();
    void AddNewConnection();
    void DeleteConnection();
    void OnTabChanged(int index);
    /// Applies and saves; the window closes only when everything was saved, else it tells why.
    void ok_clicked();
    /// Discards every edit since the window was opened (or last saved) and closes.
    void cancel_clicked();
    /// Also Esc and the title bar's close: as "Отмена" (not while a synchronisation holds
    /// "Отмена" off).
    void reject() override;
    void done(int result) override;
    void saveNetFolderName();
    /// Remote commands to the selected computers.
    void StartExecCommand();
    void StopExecCommand();
    void RebootComp();
    void TurnOffComp();
    void OnReconnect();

    // Project synchronisation
    /// "Синхронизировать проекты" (also the main window's Load): the options, then the run.
    void synchroSettings_clicked();
    void slotCancel_synchro();
    void setStateWidgets_synchro(bool enabled);
    void setButtonSynchroEnabled(bool enabled);
    void showMsgBoxWarn(const QString &msg);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    /// Opening the window starts the operator's edits that "Отмена" discards.
    void showEvent(QShowEvent *event) override;
    /// Closed by the program (the module closes): hidden, nothing discarded and nothing asked.
    void closeEvent(QCloseEvent *event) override;
    /// Asks for a new configuration's name; false when the operator cancelled. Tests override it.
    virtual bool askSectionName(QString &name);

private:
    void buildTables();
    void connectModel();
    QTableWidget *tableOf(ComplexTable table) const;
    QTableWidget *currentTable() const;
    QList<int> selectedRows(const QTableWidget *table) const;

    // Showing the model.
    void showConfigurations();
    void showTable(ComplexTable table);
    void insertRow(ComplexTable table, int row);
    void showRow(ComplexTable table, int row);
    void showAgentRow(int row);
    void showStationRow(int row);
    void showDdRow(int row);
    void setLight(QTableWidget *table, int row, int column, GlobalDiagnosticState light, const QString &text);
    void setLinkLight(QTableWidget *table, int row, int column, LinkState link, const QString &detail = QString());
    /// False when the complex settings file could not be read and the operator does not agree to
    /// replace it.
    bool mayWriteSettings();
    /// Another configuration is about to be selected: while the complex is loading or loaded the
    /// operator is asked, and on consent the run is left in order; false when it stays.
    bool mayLeaveRun();
    /// The operator chose a configuration in the combo box.
    void configurationChosen(int index);
    void setText(QTableWidget *table, int row, int column, const QString &text);
    /// The operator edited a cell: the value goes to the model.
    void cellEdited(QTableWidgetItem *item);

    // The synchronisation's end of copying, as the model reports it.
    void copyingEnded(bool allSucceeded);

    Ui::ModuleWindow *m_ui;
    ComplexModel *m_model;
    SynchroQuestions m_questions;
    /// Columns whose cells changed since their width was last fitted: fitted once per turn of
    /// the event loop, not once per cell (a table of hundreds of rows is filled cell by cell).
    QSet<QPair<QTableWidget *, int>> m_unfittedColumns;
    QTimer m_columnFit;
    void fitColumns();
    QString m_connectedText;
    QString m_notConnectedText;
    QString m_errorText;
    int m_currentTab = 0;
    int m_showing = 0; ///< > 0 while the window writes cells itself (no edit to report)
    bool m_editing = false; ///< open since the operator's edits began (showing it again keeps them)
};
