/*
 * Drives a run through its states, from the choice of a project and an initial condition over
 * loading to pause and run. Operator calls, station changes and partner packets mostly just set
 * the state in StatePort; diagnosticsStep(), which has to be called repeatedly, then notices the
 * change, adjusts the controls and the exchange, and recognises a finished load. Load passes
 * through an optional file check and a synchronisation decision before proceedLoad() enters init.
 * What the window should show is gathered in m_view and handed out by publish().
 */
#include "model/RunController.h"

#include "common/GuardedXml.h"
#include "common/Journal.h"
#include "config/ModuleSettings.h"
#include "contracts/HostInterface.h"
#include "state/ModuleConfig.h"
#include "state/StatePort.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

RunController::RunController(ComplexPort &complex, StatePort &state, ModuleConfig *config, QObject *parent)
    : QObject(parent), m_complex(complex), m_state(state), m_config(config)
{
    connect(&m_complex, &ComplexPort::ddPacket, this, &RunController::handleDdPacket);
    connect(&m_complex, &ComplexPort::stationsChanged, this, &RunController::updateStations);
    // The synchronisation has just compared every file: the Load goes on without another check.
    connect(&m_complex, &ComplexPort::loadMayContinue, this, &RunController::decideLoad);
    connect(&m_complex, &ComplexPort::loadDropped, this, &RunController::dropLoad);
    connect(&m_complex, &ComplexPort::controlsHeld, this, &RunController::holdControls);
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, &RunController::loadTimedOut);
    m_state.setState(RunState::Preinit);

    // A remembered project counts only while its IC folder exists.
    m_projectDir = m_state.settings().projectDir;
    if (!m_projectDir.isEmpty()) {
        if (QDir(icFolder()).exists()) {
            m_view.projectName = QDir(m_projectDir).dirName();
            m_view.icEnabled = true;
        } else {
            m_projectDir.clear();
            // The remembered folder is dropped from the settings in memory as well; the settings
            // file is not written here.
            m_state.settings().projectDir.clear();
        }
    }
}

QString RunController::icShortName(const QString &fileName)
{
    // Cuts at the first dot, not the last: "start.v2.xml" becomes "start".
    return fileName.section(QLatin1Char('.'), 0, 0);
}

int32_t RunController::modelTime() const
{
    return m_state.currentModelTime();
}

QString RunController::projectName() const
{
    return QDir(m_projectDir).dirName();
}

QString RunController::icFolder() const
{
    if (m_projectDir.isEmpty())
        return QString();
    // Relative to the project folder; without a project the result is empty rather than the bare
    // IC folder name, which would resolve against the working directory.
    return QDir(m_projectDir).filePath(m_state.settings().initCondDir);
}

QString RunController::icFolderName() const
{
    return m_state.settings().initCondDir;
}

QString RunController::projectDialogStart() const
{
    // Starts in the parent of the current project, so its sibling projects are on view; cleanPath
    // drops a trailing slash that would otherwise make the project itself the result.
    if (!m_projectDir.isEmpty())
        return QFileInfo(QDir::cleanPath(m_projectDir)).absolutePath();
#if defined(Q_OS_WIN)
    return QStringLiteral("C:/Tarvik");
#else
    return QDir::homePath();
#endif
}

// ------------------------------------------------------------------------------ the operator

RunController::ProjectChoice RunController::chooseProject(const QString &folder)
{
    // Both refusals come before the first change, so a rejected folder leaves the current project,
    // IC and state as they were.
    if (folder.isEmpty() || !QDir(folder).exists())
        return ProjectChoice::Ignored;
    const QString dir = QDir::cleanPath(folder);
    if (!QDir(QDir(dir).filePath(m_state.settings().initCondDir)).exists())
        return ProjectChoice::NoIcFolder;
    m_projectDir = dir;
    m_view.projectName = QDir(dir).dirName();
    // The IC of the old project is no choice any more; its path stays in the main structure
    // until another IC is chosen.
    m_view.icChosen = false;
    m_view.icName.clear();
    m_icPath.clear();
    m_state.setState(RunState::Preinit);
    // The timeout belongs to a load from the old project and must not report a failure against the
    // new one.
    m_loadTimer.stop();
    m_checkingChanges = false; // a Load waiting for its change check is dropped with the old project
    const SettingsWrite saved = m_state.settings().saveProjectDir(dir);
    m_state.settings().projectDir = dir; // kept in memory even when the file could not be rewritten
    m_complex.startChangeCheck(-1);
    publish();
    if (!saved) {
        journal::error(QStringLiteral("Папка проекта не сохранена в ORVEX.conf: ") + saved.reason);
        emit operatorWarning(tr("Настройки не сохранены"),
                             tr("Папка проекта не сохранена: %1. После перезапуска она не будет выбрана.")
                                 .arg(saved.reason));
    }
    return ProjectChoice::Chosen;
}

RunController::IcChoice RunController::chooseIc(const QString &path, const QString &fileName)
{
    // Checked before anything is touched: a path that does not fit leaves the run and the earlier
    // choice alone.
    if (!StatePort::icPathFits(path))
        return IcChoice::PathTooLong;
    StatePort &state = m_state;
    if (state.state() == RunState::Run)
        toggleWork(); // to pause first, as the operator would
    // Read again because toggleWork() may just have changed it. A choice made during run therefore
    // goes from run to pause and on to preinit within this call.
    const RunState now = state.state();
    if (now == RunState::Init || now == RunState::Pause) {
        state.setState(RunState::Preinit);
        // The old path is cleared after leaving init or pause and before the new one is set below.
        state.clearIcPath();
    }
    m_loadTimer.stop();
    state.setIcPath(path);
    m_icPath = path;
    m_view.icChosen = true;
    m_view.icName = icShortName(fileName);
    emit clockReset();
    m_view.loadEnabled = !m_held && !m_checkingChanges; // a synchronisation holds Load off until it ends
    // Pending from the choice on, not only from Load: until completeLoad() clears it, a live
    // Scenelink is taken to hold the previous scene.
    m_loadPending = true;
    publish();
    return IcChoice::Chosen;
}

bool RunController::dropMissingIc()
{
    // In init the file is already being loaded, so its absence is left to the load and its timeout
    // to report.
    if (!m_view.icChosen || m_state.state() == RunState::Init || QFileInfo(m_icPath).isFile())
        return false;
    const QString path = m_icPath;
    journal::info(QStringLiteral("Файл выбранного исходного состояния удалён, выбор снят: ") + path);
    m_view.icChosen = false;
    m_view.icName.clear();
    m_icPath.clear();
    m_loadPending = false;
    // Without this Load would stay enabled in pause, where handleState() does nothing until the
    // state changes.
    m_view.loadEnabled = false;
    emit chosenIcGone(path);
    publish();
    return true;
}

void RunController::requestLoad()
{
    // A check is already under way and its answer will carry on; a second request would decide the
    // same Load twice.
    if (m_checkingChanges)
        return;
    if (!m_hooks.checkChanges) {
        decideLoad();
        return;
    }
    // Files may have changed since the last check: the rows must show it before Load decides.
    m_checkingChanges = true;
    m_view.loadEnabled = false;
    publish();
    QPointer<RunController> self(this);
    // The answer may come late. The guarded pointer covers a controller deleted meanwhile, and the
    // cleared flag covers a project change, after which the old Load must not continue.
    m_hooks.checkChanges([self] {
        if (!self || !self->m_checkingChanges)
            return;
        self->m_checkingChanges = false;
        self->m_view.loadEnabled = !self->m_held;
        self->publish();
        if (!self->m_held) // a synchronisation started meanwhile: it carries the Load on
            self->decideLoad();
    });
}

void RunController::decideLoad()
{
    // With a target out of step the flow stops here until continueLoad() brings the operator's
    // choice. The same test runs after a synchronisation, so a target still out of step leads to
    // the question again.
    if (m_complex.hasUnsynchronisedTarget()) {
        emit loadDecisionNeeded(projectName());
        return;
    }
    proceedLoad();
}

void RunController::continueLoad(LoadChoice choice)
{
    switch (choice) {
    case LoadChoice::Cancel:
        return;
    case LoadChoice::SynchroniseFirst:
        // The wish to continue is registered before the synchronisation is asked for, since a
        // directly connected slot may start it inside the emit. The Load then resumes through
        // loadMayContinue or ends in dropLoad().
        m_complex.continueLoadAfterSynchronisation(true);
        emit synchronisationRequested();
        return;
    case LoadChoice::WithoutSynchronisation:
        proceedLoad();
        return;
    }
}

void RunController::proceedLoad()
{
    m_complex.restartAllPrograms();
    m_complex.resetStationPanels();

    StatePort &state = m_state;
    // The mode is fixed here for the whole run: with a DD connection the partner's state word
    // switches between pause and run, without one the operator does. It must be set before pause
    // is handled, because the work button depends on it.
    if (m_complex.ddConnectionCount() > 0) {
        m_humanMode = false;
        state.setMode(0);
        journal::info(QStringLiteral("Начало работы в режиме Протоколы (protocol's mode)"));
    } else {
        m_humanMode = true;
        state.setMode(1);
        journal::info(QStringLiteral("Начало работы в режиме Человек (human's mode)"));
    }
    m_loadPending = true;
    // The state word of the last run's DD partner says nothing about this one.
    m_protocolState = C1_PEVM_DD::kPauseState;
    state.setState(RunState::Init);
    const double seconds = m_state.settings().loadTimeoutSeconds;
    // The limit is applied before the conversion, so a very large setting cannot overflow the
    // timer's int. A setting of 2.5 s gives 2500 ms.
    m_loadTimer.start(int(std::lround(std::min(seconds, ModuleSettings::kMaxLoadTimeoutSeconds) * 1000.0)));
    warnIfRemoteProgramsGetNoProject();
}

void RunController::dropLoad(const QString &reason)
{
    journal::error(QStringLiteral("Загрузка не продолжится, синхронизация не удалась: ") + reason);
    emit loadFailed(tr("синхронизация не удалась: %1").arg(reason));
    emit operatorWarning(tr("Загрузка не выполнена"),
                         tr("Синхронизация не удалась, загрузка не продолжится: %1").arg(reason));
}

void RunController::warnIfRemoteProgramsGetNoProject()
{
    // The remote programs find the project only below the network folder "/Projects".
    const QStringList computers = m_hooks.remoteComputers ? m_hooks.remoteComputers() : QStringList();
    // The search is case sensitive and expects forward slashes, so a path with "/projects" still
    // brings the warning. It is only a warning: init has already been entered and the load goes
    // on.
    if (computers.isEmpty() || m_icPath.contains(QLatin1String("/Projects")))
        return;
    emit operatorWarning(tr("Программы без проекта"),
                         tr("Путь исходного состояния %1 не содержит \"/Projects\": программы на компьютерах "
                            "%2 запускаются без проекта.")
                             .arg(QDir::toNativeSeparators(m_icPath), computers.join(QStringLiteral(", "))));
}

void RunController::loadTimedOut()
{
    StatePort &state = m_state;
    // Ignores a timeout that was overtaken by a finished load or a change of state.
    if (state.state() != RunState::Init || !m_loadPending)
        return;
    // The engine reports an unreadable IC only in the journal; the same guarded reading names why.
    QDomDocument doc;
    QString error;
    // If the file reads well here, the IC is not to blame and the reason names the engine's
    // missing report instead; otherwise the reader's own error is passed on.
    const QString reason = xmlguard::load(m_icPath, doc, &error)
        ? tr("движок не сообщил о загрузке сцены")
        : tr("исходное состояние не читается (%1)").arg(error);
    const double seconds = m_state.settings().loadTimeoutSeconds;
    // One arg() each: the path and the reason may hold "%" themselves.
    const QString secondsText = QString::number(seconds);
    journal::error(QStringLiteral("Загрузка %1 не завершилась за %2 с: %3").arg(m_icPath, secondsText, reason));
    state.setState(RunState::Preinit);
    // Handled at once instead of at the next diagnostics step, so the controls are usable again
    // and the programs are told to stop before the failure is announced. m_loadPending stays set,
    // since the chosen IC is still not loaded.
    handleState();
    emit loadFailed(reason);
    emit operatorWarning(tr("Загрузка не завершена"),
                         tr("Исходное состояние %1 не загрузилось за %2 с: %3.\nВыберите другое исходное "
                            "состояние или повторите загрузку.")
                             .arg(m_view.icName, secondsText, reason));
}

void RunController::toggleWork()
{
    StatePort &state = m_state;
    // Init goes straight to run as well; preinit and closed are left as they are.
    switch (state.state()) {
    case RunState::Init:
    case RunState::Pause:
        state.setState(RunState::Run);
        break;
    case RunState::Run:
        state.setState(RunState::Pause);
        break;
    default:
        break;
    }
}

void RunController::holdControls(bool held)
{
    // Stored besides switching the buttons, because handleState() and the change check set them
    // again later and must respect the hold.
    m_held = held;
    setButtonsEnabled(!held);
    publish();
}

void RunController::setButtonsEnabled(bool enabled)
{
    m_view.loadEnabled = enabled;
    m_view.projectEnabled = enabled;
    m_view.icEnabled = enabled;
    // A checksum step owns the synchronisation controls until it ends.
    if (!m_complex.verificationRunning())
        emit synchroControlsEnabled(enabled);
}

// ------------------------------------------------------------------------------ state machine

void RunController::handleState()
{
    const RunState state = m_state.state();
    // The first call takes the state it finds as already handled, so starting up in preinit does
    // not stop programs or reset the clock.
    if (!m_handledOnce) {
        m_handledOnce = true;
        m_lastHandled = state;
    }
    const bool changed = state != m_lastHandled;
    // Preinit passes even when unchanged, which keeps the IC and Load buttons in step with the
    // choice and the hold; the other states are handled once per change.
    if (!changed && state != RunState::Preinit)
        return;

    // Only init is limited in time, so leaving it by any path handled here ends the timeout.
    if (state != RunState::Init)
        m_loadTimer.stop();
    switch (state) {
    case RunState::Preinit:
        // A synchronisation takes the state to preinit and holds these off while it copies.
        if (!m_held) {
            m_view.icEnabled = !m_projectDir.isEmpty();
            m_view.loadEnabled = m_view.icChosen && !m_checkingChanges;
        }
        m_view.sceneSettingsItemEnabled = false;
        if (changed) {
            m_view.status = RunStatus::None;
            emit clockReset();
            m_view.work = WorkAction::Run;
            m_complex.resetStationPanels();
            m_view.projectEnabled = !m_held;
            m_view.icBorder = IcBorder::Preinit;
            m_view.workEnabled = false;
            m_complex.stopDdSend();
            emit ddSendStopped();
            m_view.clockRunning = false; // else it would put the old run's time back over "00:00:00"
            journal::info(QStringLiteral("Изменение на состояние preinit было обработано"));
            m_complex.stopAllPrograms();
        }
        break;
    case RunState::Init:
        // Off for the whole load; the handling of pause, or of preinit after a failure, gives the
        // buttons back.
        setButtonsEnabled(false);
        m_view.workEnabled = false;
        m_complex.startDdExchange();
        m_view.icBorder = IcBorder::Loaded;
        m_view.status = RunStatus::None;
        emit clockReset();
        m_view.work = WorkAction::Run;
        m_complex.stopDdSend();
        emit ddSendStopped();
        m_view.clockRunning = false;
        journal::info(QStringLiteral("Изменение на состояние init было обработано"));
        break;
    case RunState::Pause:
    case RunState::Run: {
        const bool running = state == RunState::Run;
        setButtonsEnabled(!running && !m_held); // a synchronisation still holds them
        if (!m_view.icChosen)
            m_view.loadEnabled = false; // the loaded IC's file is gone: nothing to load again
        m_view.workEnabled = m_humanMode; // in protocol's mode only the DD state word switches
        m_view.icBorder = IcBorder::Loaded;
        m_view.status = running ? RunStatus::Running : RunStatus::Paused;
        m_view.work = running ? WorkAction::Pause : WorkAction::Run;
        m_complex.startDdSend();
        m_view.clockRunning = running;
        journal::info(QStringLiteral("Изменение на состояние %1 было обработано")
                          .arg(QLatin1String(running ? "run" : "pause")));
        break;
    }
    default:
        break;
    }
    // Recorded before runStateHandled goes out: a slot that calls handleState() again then finds
    // no change and does not repeat the work.
    m_lastHandled = state;
    if (changed)
        emit runStateHandled(state);
    publish();
}

void RunController::diagnosticsStep()
{
    // Comes first so that a state set since the last step is reflected in the view published
    // below. A load completed further down sets pause after this call, so pause is handled one
    // step later.
    handleState();
    const ConnectionsDiagnosis diagnosis = m_complex.diagnose();
    m_view.rlsLight = diagnosis.rls;
    m_view.ddLight = diagnosis.dd;
    m_view.ddLightHint = diagnosis.ddHint;
    // Null without a configuration; the null and the empty list both skip load detection as well
    // as the global light.
    const std::vector<ModuleLiveness> *modules = m_config ? &m_config->liveness() : nullptr;
    // Without a liveness list the global light keeps its picture.
    if (modules && !modules->empty()) {
        StatePort &state = m_state;
        for (const ModuleLiveness &module : *modules) {
            if (!module.alive.load() || module.name != QLatin1String("Scenelink"))
                continue;
            // Scenelink alive in init means the engine holds the new scene. In preinit its counter
            // may still be fresh from the previous scene for up to a second: that is no load.
            if (m_loadPending && state.state() == RunState::Init)
                completeLoad();
            else if (!m_loadPending && state.currentModelTime() == -1)
                state.setModelTime(0);
        }
        updateGlobalLight(diagnosis);
    }
    publish();
}

void RunController::updateGlobalLight(const ConnectionsDiagnosis &diagnosis)
{
    // What a module writes into its liveness field while it holds nothing loaded.
    constexpr int32_t kNothingLoaded = -2;
    // Relies on the caller having checked m_config, which is dereferenced without a test here.
    const std::vector<ModuleLiveness> &modules = m_config->liveness();
    host::IRealTimeObject *rt = m_state.realTime();
    QStringList silent;
    for (const ModuleLiveness &module : modules) {
        const bool scenelink = module.name == QLatin1String("Scenelink");
        if (module.alive.load()) {
            // A chosen IC not yet loaded: what Scenelink still holds is the old scene.
            if (scenelink && m_loadPending)
                silent << tr("%1: выбранное исходное состояние не загружено").arg(module.name);
            continue;
        }
        // A module the launcher file names but that never wrote its field was not started at all;
        // one that says it holds nothing loaded is idle, not silent.
        int32_t size = 0;
        // Field size 0 from a successful query means nothing was ever written. Without a real-time
        // object or a handle this stays false, and the module is described as not responding.
        const bool neverHeard = rt && module.handle != -1 && rt->QueryField(module.handle, &size) == 0 && size == 0;
        int32_t counter = 0;
        // The size is tested before the read, so a field shorter than four bytes is never read as
        // a counter. A counter of -2 gives "not loaded", any other value "not responding".
        const bool idle = !neverHeard && rt && module.handle != -1 && size >= int32_t(sizeof counter)
                          && rt->ReadField(module.handle, &counter) >= 0 && counter == kNothingLoaded;
        silent << (neverHeard ? tr("%1: не запущен (нет отметок жизни)").arg(module.name)
                   : idle     ? tr("%1: не загружен").arg(module.name)
                              : tr("%1: не отвечает").arg(module.name));
    }

    // An unhealthy connection outranks the rest. With healthy connections a single silent module
    // or a single warning is enough for SomeSilent, and AllAlive needs both lists empty.
    if (!diagnosis.healthy)
        m_view.globalLight = GlobalLight::Fault;
    else if (silent.isEmpty() && diagnosis.warnings.isEmpty())
        m_view.globalLight = GlobalLight::AllAlive;
    else
        m_view.globalLight = GlobalLight::SomeSilent;

    // The headings follow the same three sources as the light, and the empty ones are left out; a
    // fault therefore does not hide silent modules from the hint.
    QStringList lines;
    if (!silent.isEmpty())
        lines << tr("Модули не в работе:") << silent;
    if (!diagnosis.healthy)
        lines << tr("Соединения с ошибкой:") << diagnosis.faults;
    if (!diagnosis.warnings.isEmpty())
        lines << tr("Предупреждения:") << diagnosis.warnings;
    m_view.globalLightHint = lines.isEmpty() ? tr("Все модули в работе, соединения в норме")
                                             : lines.join(QLatin1Char('\n'));
}

void RunController::completeLoad()
{
    m_loadTimer.stop();
    StatePort &state = m_state;
    // Marks the new scene as not yet timed, which diagnosticsStep() later turns into 0.
    state.setModelTime(-1);
    m_complex.sendSceneToAllStations();
    m_view.sceneSettingsItemEnabled = true;
    m_view.dataViewItemEnabled = true;
    m_complex.startDdExchange();
    emit loadCompleted();
    // Cleared together with leaving init, otherwise the next step would count the still living
    // Scenelink as another unfinished load.
    m_loadPending = false;
    state.setState(RunState::Pause);
    journal::info(QStringLiteral("Scenelink загрузился"));
}

void RunController::sendSceneToStations()
{
    // Repeats the scene transfer and enables the two menu items as completeLoad() does, but leaves
    // the run state and the model time alone.
    m_complex.sendSceneToAllStations();
    m_view.sceneSettingsItemEnabled = true;
    m_view.dataViewItemEnabled = true;
    publish();
}

void RunController::close()
{
    m_state.setState(RunState::Closed);
}

// ------------------------------------------------------------------------------ DD and stations

void RunController::handleDdPacket(const C1_PEVM_DD::kpm_pack &packet)
{
    StatePort &state = m_state;
    // The partner's time is kept in every state, while its object parameters reach the engine only
    // in run.
    state.setDdTime(packet.time);
    host::IOrvexExtension *engine = state.engine();
    if (state.state() == RunState::Run && engine) {
        const QByteArray object = m_complex.controlledObjectName().toLocal8Bit();
        const int32_t answer = engine->SetObjectParams(object.constData(), packet.params[0], packet.params[1],
                                                       packet.params[2], packet.params[3], packet.params[4],
                                                       packet.params[5]);
        // Only the answer 0 counts as accepted. In pause nothing is reported, so waiting packets
        // do not count as refusals.
        m_complex.ddObjectFed(answer == 0);
    }
    // Taken over after the feeding above: the packet that switches pause to run is not fed itself,
    // and the one that asks for pause still is.
    m_protocolState = packet.kpmState;
    checkProtocolState();
}

void RunController::updateStations()
{
    // The combined state is kept in a member so that the stations and the signal get the same
    // value.
    m_generalIC = m_complex.generalStationState();
    m_complex.sendStationState(m_generalIC);
    emit stationStateReady(m_generalIC);
    // Applies the last state word again, which matters if it arrived during init and pause has
    // been reached since without a new packet.
    checkProtocolState();
}

void RunController::checkProtocolState()
{
    // With the operator in charge the partner's word is stored but never switches the run.
    if (m_humanMode)
        return;
    StatePort &state = m_state;
    const RunState now = state.state();
    // Acts only in pause and run, so a partner already running cannot pull a load out of init. Any
    // word other than kPauseState counts as running, and equal states on both sides change nothing
    // and write no journal line.
    if (now == RunState::Pause && m_protocolState != C1_PEVM_DD::kPauseState) {
        state.setState(RunState::Run);
        journal::info(QStringLiteral("Протоколы изменили состояние на: run"));
    } else if (now == RunState::Run && m_protocolState == C1_PEVM_DD::kPauseState) {
        state.setState(RunState::Pause);
        journal::info(QStringLiteral("Протоколы изменили состояние на: pause"));
    }
}
