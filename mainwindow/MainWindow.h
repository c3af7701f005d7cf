#pragma once
// The operator's main window: project and IC choice, Load, the run state machine, the clock and
// the indicators, the menus. It owns the complex's connections (with their window) and the
// built-in viewer, and turns the shared run state into what the operator sees.

#include "model/GlobalDiagnosticState.h"
#include "contracts/ExchangeRecords.h"

#include "mainwindow/InitialCondWin.h"
#include "mainwindow/RunParts.h"

#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <memory>

class ModuleConfig;
class ModuleSettings;
class QAction;
class QTimer;
class QTranslator;
class RLS_Server;
class DD_UDP_Communication;
class Info;
class InitSKwindow;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    /// The window of the real complex (connections window, viewer windows).
    explicit MainWindow(ModuleConfig *config, QWidget *parent = nullptr);
    /// The window over other parts (tests). parts must outlive the window.
    MainWindow(ModuleConfig *config, RunParts &parts, QWidget *parent = nullptr);
    ~MainWindow() override;

    /// Builds the Tools menu: every extension's items (separated), then the window's own three
    /// data-view items, and puts it into the menu bar. Once; later calls do nothing.
    void installToolsMenu();

    /// Where the compiled translations are looked for, in order.
    static QStringList translationFolders();

    // Read by tests and by the parts the window owns.
    QMenu *toolsMenu() const { return m_toolsMenu; }
    RLS_Server *rlsServer() const;
    DD_UDP_Communication *ddExchange() const;
    ConnectionsPort *connections() const { return m_connections; }
    InitSKwindow *initSkWindow() const { return m_initSk; }
    Info *infoDialog() const { return m_info; }
    InitialCondWin *icWindow() const { return m_icWindow; }
    QMenu *icMenu() const { return m_icMenu; }
    bool humanMode() const { return m_humanMode; }
    int32_t protocolState() const { return m_protocolState; }
    bool loadPending() const { return m_loadPending; }
    const C1_IC::IC &generalIC() const { return m_generalIC; }
    bool clockRunning() const;
    QString icPlaceholder() const { return m_icPlaceholder; }

    static const char *const kNeutralStyle;
    static const char *const kRunStyle;
    static const char *const kPreinitBorder;
    static const char *const kLoadedBorder;

    /// Load: the unsynchronised-changes question, the restart of the remote programs, the mode,
    /// then init. A plain member (not a slot) so the form's auto-connection does not look for a
    /// "pBtn_Load" widget.
    void on_pBtn_Load_clicked();

signals:
    void All_modules_loaded();
    void signalSetButtonSynchroEnabled(bool state);
    void stopSendData();
    void generalICready(C1_IC::IC &ic);

public slots:
    void onWorkButtonClicked();
    void ShowInfo();
    void Connections();
    void InitSK();
    void handleState();
    void CloseWindows();
    void changeLanguageMS(QString lang);
    void IncrementClock();
    void DiagnosticsModules();
    void TurnOffPC();
    void ICWindow();
    void handleKpm(C1_PEVM_DD::kpm_pack &data);
    void setRlsState(GlobalDiagnosticState state);
    void setDDstate(GlobalDiagnosticState state);
    void onICbuttoonClicked();
    void pBtn_clicked_OpenProjectDir();
    void icselected(QString path, QString name);
    void Make_exchange();
    void Get_exchange_fco_data();

private:
    ModuleSettings &settings() const;
    void loadTranslations(const QString &language);
    void buildMenus();
    void appendDataViewItems();
    void connectParts();
    void setButtonsEnabled(bool enabled);
    void setStatus(const QString &text, bool running);
    void showClock(qint64 ms);
    void checkProtocolState();
    void onStationsChanged();
    void showStationDropped(const QString &address, int unconfirmed);
    /// Enables or disables the Tools items (also inside submenus) whose text is text.
    void setToolsItemEnabled(const QString &source, const QString &translated, bool enabled);
    QString icFolder() const;
    static QString shortName(const QString &fileName);
    static void setIndicator(class QLabel *label, GlobalDiagnosticState state);

    Ui::MainWindow *ui;
    ModuleConfig *m_config;
    RunParts &m_parts;
    QPointer<ConnectionsPort> m_connections;
    std::unique_ptr<DataViewsPort> m_views;
    Info *m_info = nullptr;
    InitSKwindow *m_initSk = nullptr;
    QPointer<InitialCondWin> m_icWindow;
    QPointer<QMenu> m_icMenu;
    QMenu *m_toolsMenu = nullptr;
    QAction *m_langRu = nullptr;
    QAction *m_langEn = nullptr;
    QTimer *m_clockTimer = nullptr;
    QTimer *m_diagnosticsTimer = nullptr;

    QString m_icPlaceholder;
    QString m_runText;
    QString m_pauseText;
    bool m_humanMode = true;
    int32_t m_protocolState = C1_PEVM_DD::kPauseState;
    C1_IC::IC m_generalIC = C1_IC::unknownState();
    bool m_loadPending = false;
    bool m_buttonsHeld = false; ///< a synchronisation holds Load, project and IC off until it ends
    bool m_handledOnce = false;
    RunState m_lastHandled = RunState::Preinit;
};
