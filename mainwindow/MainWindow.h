#pragma once
// The operator's main window: the four buttons, the clock, the run status, the indicators and the
// menus. It shows the run controller's view and forwards the operator's clicks to it; it owns the
// connections window and the built-in viewer, and asks the operator the questions the controller
// raises.

#include "model/GlobalDiagnosticState.h"
#include "contracts/ExchangeRecords.h"

#include "mainwindow/InitialCondWin.h"
#include "mainwindow/RunParts.h"

#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <memory>

class ComplexPort;
class ModuleConfig;
class StatePort;
class ModuleSettings;
class QAction;
class QLabel;
class QTimer;
class QTranslator;
class RunController;
class Info;
class InitSKwindow;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    /// The window over its parts (the plug-in's real ones, or tests' doubles); parts must outlive
    /// the window.
    MainWindow(StatePort &state, ModuleConfig *config, RunParts &parts, QWidget *parent = nullptr);
    ~MainWindow() override;

    /// Builds the Tools menu: every extension's items (separated), then the window's own three
    /// data-view items and the situation window's, and puts it into the menu bar. Once; later
    /// calls do nothing.
    void installToolsMenu();

    /// Where the compiled translations are looked for, in order.
    static QStringList translationFolders();

    // Read by tests and by the parts the window owns.
    QMenu *toolsMenu() const { return m_toolsMenu; }
    ConnectionsPort *connections() const { return m_connections; }
    RunController *runController() const { return m_run; }
    InitSKwindow *initSkWindow() const { return m_initSk; }
    Info *infoDialog() const { return m_info; }
    InitialCondWin *icWindow() const { return m_icWindow; }
    QMenu *icMenu() const { return m_icMenu; }
    bool humanMode() const;
    int32_t protocolState() const;
    bool loadPending() const;
    const C1_IC::IC &generalIC() const;
    bool clockRunning() const;
    QString icPlaceholder() const { return m_icPlaceholder; }

    static const char *const kNeutralStyle;
    static const char *const kRunStyle;
    static const char *const kPreinitBorder;
    static const char *const kLoadedBorder;

    /// A campaign drives the station: the banner names it and the run under way (empty: between
    /// runs), and the controls the campaign owns (project, IC, Load, Work) are held. An empty
    /// campaign takes the banner away and gives the controls back.
    void showCampaign(const QString &campaign, const QString &run);
    QLabel *campaignBanner() const { return m_campaignBanner; }

    /// Load. A plain member (not a slot) so the form's auto-connection does not look for a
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
    QLabel *m_campaignBanner = nullptr;
    bool m_campaignHolds = false;
    ModuleSettings &settings() const;
    void loadTranslations(const QString &language);
    void buildMenus();
    void appendDataViewItems();
    void connectParts();
    /// Sets every control from the controller's view.
    void render();
    void setStatus(const QString &text, bool running);
    void showClock(qint64 ms);
    void askLoadDecision(const QString &projectName);
    void showStationDropped(const QString &address, int unconfirmedAnswers);
    void showRlsListenFailed(quint16 port, const QString &reason, quint16 listeningPort);
    /// Enables or disables the Tools items (also inside submenus) whose text is text.
    void setToolsItemEnabled(const QString &source, const QString &translated, bool enabled);
    /// The model clock (the form's "label_3").
    QLabel *clockLabel() const;
    static void setIndicator(QLabel *label, GlobalDiagnosticState state);

    Ui::MainWindow *m_ui;
    StatePort &m_state;
    ModuleConfig *m_config;
    RunParts &m_parts;
    QPointer<ConnectionsPort> m_connections;
    ComplexPort *m_complex = nullptr; ///< the connections part's complex; lives as long as it
    RunController *m_run = nullptr;
    std::unique_ptr<DataViewsPort> m_views;
    std::unique_ptr<SituationPort> m_situation;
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
};
