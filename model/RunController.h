#pragma once
// The run of the complex below the windows: the five run states and their transitions, human's and
// protocol's mode, the project folder and the chosen IC, the Load with its unsynchronised-changes
// decision, the load completion from Scenelink's liveness, the DD packets and the stations' combined
// answer. It decides what each control of the main window shows (RunView) and asks the window's
// questions through signals; the window renders the view and forwards the operator's clicks.
// Widget-free; GUI thread.

#include "contracts/ExchangeRecords.h"
#include "model/ComplexPort.h"
#include "model/GlobalDiagnosticState.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class ModuleConfig;
class StatePort;

/// The run-status label: "-", the pause text or the run text (the last one in the run style).
enum class RunStatus { None, Paused, Running };
/// What pressing Work does, and so its text: the run text or the pause text.
enum class WorkAction { Run, Pause };
/// The IC button's border: yellow before a load, green once loaded.
enum class IcBorder { Preinit, Loaded };
/// The global diagnostics light; Unset keeps the form's own picture.
enum class GlobalLight { Unset, Fault, AllAlive, SomeSilent };

/// Everything the main window's controls show. The window sets its widgets from it whenever the
/// controller reports a change, and decides nothing itself.
struct RunView {
    bool projectEnabled = true;
    bool icEnabled = false;
    bool loadEnabled = false;
    bool workEnabled = false;
    WorkAction work = WorkAction::Run;
    RunStatus status = RunStatus::None;
    IcBorder icBorder = IcBorder::Preinit;
    bool clockRunning = false; ///< the clock follows the model time
    QString projectName;       ///< the project folder's own name; empty: none chosen (the form's text stays)
    bool icChosen = false;     ///< false: the IC button shows its placeholder
    QString icName;            ///< the chosen IC's short name (its file name up to the first ".")
    bool sceneSettingsItemEnabled = false;   ///< Tools "Настройки 3D cцены"
    std::optional<bool> dataViewItemEnabled; ///< Tools "Просмотр данных"; unset: as its extension made it
    GlobalDiagnosticState rlsLight = GlobalDiagnosticState::Inactive;
    GlobalDiagnosticState ddLight = GlobalDiagnosticState::Inactive;
    QString ddLightHint; ///< the DD light's tooltip: the partner's row and why the light is as it is
    GlobalLight globalLight = GlobalLight::Unset;
    /// Why the global light is not green: the modules not alive, each connection in error and
    /// each warning, one per line; empty while it keeps its picture.
    QString globalLightHint;
};

class RunController : public QObject {
    Q_OBJECT
public:
    enum class LoadChoice { SynchroniseFirst, WithoutSynchronisation, Cancel };
    enum class ProjectChoice { Chosen, Ignored, NoIcFolder };
    enum class IcChoice { Chosen, PathTooLong };

    /// What Load asks of the connections besides the complex's port; each may be left empty.
    struct LoadHooks {
        /// Re-runs the quick change check (sizes and times) against every connected target and
        /// calls done on the GUI thread when the rows show its result.
        std::function<void(std::function<void()> done)> checkChanges;
        /// The addresses of the remote computers whose programs a Load starts.
        std::function<QStringList()> remoteComputers;
    };

    /// Sets the state to preinit and takes the remembered project folder when its IC folder
    /// exists (else forgets it, in memory only). config: the liveness list (may be null). complex
    /// and state outlive the controller.
    RunController(ComplexPort &complex, StatePort &state, ModuleConfig *config, QObject *parent = nullptr);

    void setLoadHooks(LoadHooks hooks) { m_hooks = std::move(hooks); }

    const RunView &view() const { return m_view; }
    bool humanMode() const { return m_humanMode; }
    /// The last DD state word (3, pause, before any packet).
    int32_t protocolState() const { return m_protocolState; }
    bool loadPending() const { return m_loadPending; }
    bool controlsHeld() const { return m_held; }
    /// The stations' combined answer last computed.
    const C1_IC::IC &generalIC() const { return m_generalIC; }
    int32_t modelTime() const;

    QString projectDir() const { return m_projectDir; }
    /// The project folder's own name (as the Load question names it).
    QString projectName() const;
    /// The IC folder inside the project folder; empty without a project.
    QString icFolder() const;
    /// The IC folder's name ("InitCondDir").
    QString icFolderName() const;
    /// Where the project folder dialog starts: the current project's parent folder, else a default.
    QString projectDialogStart() const;
    bool icChosen() const { return m_view.icChosen; }
    QString icPath() const { return m_icPath; }
    /// An IC's short name: its file name up to the first ".".
    static QString icShortName(const QString &fileName);

    // ---- the operator
    /// A folder from the project dialog (empty: cancelled). Chosen: the state goes to preinit, the
    /// IC choice is dropped, the folder is saved and checked for changes against all targets.
    ProjectChoice chooseProject(const QString &folder);
    /// An IC file by path and file name. From run the run pauses first; from init or pause the
    /// state goes to preinit. The path goes into the main structure and a load is pending.
    IcChoice chooseIc(const QString &path, const QString &fileName);
    /// The chosen IC's file is gone (deleted from the IC list or from outside): the choice is
    /// dropped, the IC button shows its placeholder and Load stays off until another IC is chosen.
    /// A loaded scene keeps running; while a load runs nothing changes (its own end reports it).
    /// True when the choice was dropped (chosenIcGone() says so).
    bool dropMissingIc();
    /// Load: the quick change check runs first (Load is off meanwhile); with an unsynchronised
    /// target loadDecisionNeeded() asks; else the remote programs restart, the mode is chosen by
    /// the DD connections and the state goes to init. The engine has "LoadTimeout" seconds to
    /// report the scene loaded; else the state goes back to preinit and operatorWarning names why.
    void requestLoad();
    /// The operator's answer to loadDecisionNeeded().
    void continueLoad(LoadChoice choice);
    /// Work: init or pause to run, run to pause.
    void toggleWork();

    // ---- the 1 s diagnosis and the complex
    /// One diagnostics period: the state machine step, the connections' diagnosis, the load
    /// completion from Scenelink's liveness and the global light.
    void diagnosticsStep();
    /// The state machine step: acts once on a new state; in preinit re-evaluates IC and Load.
    void handleState();
    void handleDdPacket(const C1_PEVM_DD::kpm_pack &packet);
    /// The stations' combined answer to the DD partner, then the protocol's check.
    void updateStations();
    /// The scene to every station; the scene settings and data view items on.
    void sendSceneToStations();
    /// The main window is gone: the state becomes closed.
    void close();

signals:
    /// A step has acted on a state it had not handled before.
    void runStateHandled(RunState state);
    /// view() changed.
    void viewChanged();
    /// The clock shows "00:00:00" now (it may be following the model time still).
    void clockReset();
    /// Load found a connected target whose last copy did not succeed; answer with continueLoad().
    void loadDecisionNeeded(const QString &projectName);
    /// The operator chose to synchronise before loading; the load goes on with loadMayContinue.
    void synchronisationRequested();
    /// Scenelink has loaded the IC: the state is about to become pause.
    void loadCompleted();
    /// The Load ended without loading (its time-out, or the synchronisation it waited for failed);
    /// reason: why, in the operator's words. operatorWarning follows.
    void loadFailed(const QString &reason);
    /// The status datagrams to the DD partner stopped (init and preinit).
    void ddSendStopped();
    void stationStateReady(const C1_IC::IC &combined);
    /// The connections window's synchronisation controls follow Load, project and IC.
    void synchroControlsEnabled(bool enabled);
    /// The chosen IC's file was found gone and the choice dropped.
    void chosenIcGone(const QString &path);
    /// Something the operator must be told (a load that did not complete, a load whose remote
    /// programs get no project, a setting that was not saved); the window shows it.
    void operatorWarning(const QString &title, const QString &text);

private:
    void holdControls(bool held);
    void setButtonsEnabled(bool enabled);
    void decideLoad();
    void proceedLoad();
    void completeLoad();
    void loadTimedOut();
    void dropLoad(const QString &reason);
    void warnIfRemoteProgramsGetNoProject();
    void updateGlobalLight(const ConnectionsDiagnosis &diagnosis);
    void checkProtocolState();
    void publish() { emit viewChanged(); }

    ComplexPort &m_complex;
    StatePort &m_state;
    ModuleConfig *m_config;
    RunView m_view;

    QString m_projectDir;
    QString m_icPath;
    bool m_humanMode = true;
    int32_t m_protocolState = C1_PEVM_DD::kPauseState;
    C1_IC::IC m_generalIC = C1_IC::unknownState();
    bool m_loadPending = false;
    bool m_held = false; ///< a synchronisation holds Load, project and IC off until it ends
    bool m_checkingChanges = false; ///< Load waits for the quick change check
    LoadHooks m_hooks;
    QTimer m_loadTimer; ///< the engine's time to report the scene loaded
    bool m_handledOnce = false;
    RunState m_lastHandled = RunState::Preinit;
};
