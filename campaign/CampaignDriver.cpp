/*
 * Takes the complex through a campaign's runs one after another and keeps what each run left in a
 * results folder. start makes that folder and queues beginRun, attemptRun prepares the run and
 * starts the timer, and poll then moves m_step through Connecting, Loading, Running and Pausing. A
 * run ends in finishRun, which queues a new attempt or the next beginRun, or in interrupt, which
 * ends the campaign. A result that cannot be written sets m_unkept, which stops the campaign
 * before its next run and replaces its exit status. The steps follow one another through timers,
 * so a running event loop is needed.
 */
#include "campaign/CampaignDriver.h"

#include "campaign/ArchiveSeries.h"
#include "campaign/BoundProcess.h"
#include "campaign/CampaignHistory.h"
#include "campaign/StationPort.h"
#include "common/AtomicWrite.h"
#include "common/GuardedXml.h"
#include "model/RunController.h"
#include "state/StatePort.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace campaign {

namespace {

QString stateName(RunState state)
{
    switch (state) {
    case RunState::Preinit: return QStringLiteral("preinit");
    case RunState::Init: return QStringLiteral("init");
    case RunState::Pause: return QStringLiteral("pause");
    case RunState::Run: return QStringLiteral("run");
    case RunState::Closed: return QStringLiteral("closed");
    }
    // Reached only by a value outside the cases above; its number is shown, so a message never
    // lacks the state.
    return QString::number(int(state));
}

// The system's word on why path cannot be made: a file is tried in its place (ENAMETOOLONG,
// EACCES, ENOSPC, EROFS each have their own text) below the deepest folder that exists.
QString whyNotMade(const QString &path)
{
    // Climbs from path until a folder exists, keeping the last name that did not. With /a present
    // and /a/b/c wanted, missing goes from c to b and parent ends at /a, so the probe is /a/b, the
    // first name that mkpath would have had to make.
    QString parent = QDir::cleanPath(QDir(path).absolutePath());
    QString missing;
    while (!QFileInfo(parent).exists()) {
        const QFileInfo info(parent);
        // A root is its own parent: without this test the climb would never end on a drive that is
        // not there.
        if (info.path() == parent)
            return QStringLiteral("no such drive");
        missing = info.fileName();
        parent = info.path();
    }
    if (!QFileInfo(parent).isDir())
        return QStringLiteral("%1 is a file, not a folder").arg(parent);
    // missing is empty when path itself exists, as the loop then never ran; the probe needs a name
    // of its own in that case.
    QFile probe(QDir(parent).filePath(missing.isEmpty() ? QStringLiteral(".orvex-probe") : missing));
    // NewOnly makes the open fail where the name is already taken, so the probe can neither empty
    // nor, further down, remove a file that was there before.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return probe.errorString();
    probe.close();
    probe.remove();
    return QStringLiteral("the file system refused it");
}

// Taken once before a run and again when its archives are copied: the difference between the two
// maps tells which files are new and which have grown.
QMap<QString, qint64> archiveSizes(const QString &folder)
{
    QMap<QString, qint64> sizes;
    for (const QFileInfo &info : QDir(folder).entryInfoList({QStringLiteral("*.csv")}, QDir::Files))
        sizes.insert(info.fileName(), info.size());
    return sizes;
}

} // namespace

CampaignDriver::CampaignDriver(Campaign campaign, DriverSetup setup, QObject *parent)
    : QObject(parent), m_campaign(std::move(campaign)), m_setup(std::move(setup))
{
    // Only the interval is set here. attemptRun starts the timer once there is a current run, as
    // poll reads the run at m_index without checking it.
    m_timer.setInterval(m_setup.pollMs);
    connect(&m_timer, &QTimer::timeout, this, &CampaignDriver::poll);
    // The controller says when a Load ends without loading (its own time-out, a failed
    // synchronisation): the run records why at once instead of waiting out the load time-out.
    if (m_setup.run) {
        connect(m_setup.run, &RunController::loadFailed, this, [this](const QString &reason) {
            // A load that fails in another step is not the one this run waits for, such as a Load
            // someone else started while the run was going; it must not end the run.
            if (m_step != Step::Loading)
                return;
            // An IC the engine cannot read stays unreadable when tried again; a synchronisation
            // or an engine that did not answer is the stand's.
            QDomDocument doc;
            // The IC was readable when attemptRun checked it, but it is read afresh here because
            // the file may have changed since. The answer decides between a retry and a final
            // error.
            const bool icReadable = xmlguard::load(m_setup.run->icPath(), doc, nullptr);
            finishRun(QStringLiteral("the load did not complete: %1").arg(reason), icReadable ? Fault::Stand : Fault::Run);
        });
    }
}

CampaignDriver::~CampaignDriver()
{
    // Destroyed under a campaign still running (its station went without a word): what it did is
    // written all the same; the station may be half gone, so it is not asked.
    m_stationGone = true;
    interrupt(QStringLiteral("the station ended during the campaign"), kResultsNotWritten);
    stopDdSource();
}

// A line goes to up to three places: the progress callback, the current run's own record while
// m_inRun is set, and progress.log once the results folder exists. The file is opened and closed
// for each line, so the lines before a sudden end are already handed over.
void CampaignDriver::say(const QString &line)
{
    if (m_setup.progress)
        m_setup.progress(line);
    if (m_inRun && !m_result.runs.isEmpty())
        m_result.runs.last().progress.append(line);
    if (m_folder.isEmpty() || m_logFailed)
        return;
    QFile log(QDir(m_folder).filePath(QStringLiteral("progress.log")));
    const QByteArray text = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")).toUtf8() + line.toUtf8() + '\n';
    // A short write counts as a failure too, hence the comparison with the full size of the text.
    // The flush brings out an error that buffering would otherwise hide until the file closes.
    if (!log.open(QIODevice::Append) || log.write(text) != text.size() || !log.flush()) {
        // Said once: the lines still reach the progress callback.
        m_logFailed = true;
        unkept(QStringLiteral("cannot append to %1: %2").arg(log.fileName(), log.errorString()));
    }
}

// Calls the callback directly and not say: say itself reports a failed log through here. A
// non-empty m_unkept is also the flag that beginRun and endCampaign test, so the first reason
// stands and later ones are only shown.
void CampaignDriver::unkept(const QString &why)
{
    if (m_setup.progress)
        m_setup.progress(QStringLiteral("  ") + why);
    if (m_unkept.isEmpty())
        m_unkept = why;
}

// Result files made from bytes in memory go through here, so a failed write is noted in m_unkept
// whether or not the caller looks at the returned value.
bool CampaignDriver::keep(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (atomicwrite::replaceFile(path, bytes, &error))
        return true;
    unkept(QStringLiteral("cannot write %1: %2").arg(path, error));
    return false;
}

bool CampaignDriver::makeResultsFolder(QString &error)
{
    const QString root = QDir::cleanPath(QDir(m_setup.resultsRoot).absolutePath());
    if (!QDir().mkpath(root)) {
        error = QStringLiteral("cannot create the results folder %1: %2").arg(root, whyNotMade(root));
        return false;
    }
    const QString base = QDir(root).filePath(resultsFolderName(m_campaign.name, m_result.start));
    // mkdir, not mkpath: it fails where the folder exists, so two campaigns never share one.
    for (int n = 1; n < 1000; ++n) {
        // The first try is the plain name and the next ones carry a number: with base taken the
        // folder is base-2, then base-3, up to base-999.
        const QString candidate = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        if (QDir().mkdir(candidate)) {
            m_folder = candidate;
            return true;
        }
        // mkdir failed although nothing has that name, so the cause is not a name already taken,
        // and another number would fare no better.
        if (!QFileInfo::exists(candidate)) {
            error = QStringLiteral("cannot create the results folder %1: %2").arg(candidate, whyNotMade(candidate));
            return false;
        }
    }
    error = QStringLiteral("cannot create the results folder %1: 999 folders of that name exist").arg(base);
    return false;
}

QString CampaignDriver::currentRun() const
{
    if (!m_inRun || m_index < 0 || m_index >= m_campaign.runs.size())
        return QString();
    return QStringLiteral("%1/%2 \"%3\"").arg(m_index + 1).arg(m_campaign.runs.size()).arg(m_campaign.runs.at(m_index).name);
}

// Adds to what was already noted, parted by a semicolon, so one run can carry several
// interferences. Outside a run there is no result to hold the note and it is dropped.
void CampaignDriver::noteInterference(const QString &what)
{
    if (!m_inRun || m_result.runs.isEmpty())
        return;
    RunResult &result = m_result.runs.last();
    result.interfered += (result.interfered.isEmpty() ? QString() : QStringLiteral("; ")) + what;
    say(QStringLiteral("  INTERFERED: %1").arg(what));
}

void CampaignDriver::start()
{
    m_result = CampaignResult();
    m_result.name = m_campaign.name;
    m_result.file = m_campaign.filePath;
    // Set before makeResultsFolder, which builds the folder's name from the campaign's name and
    // this time.
    m_result.start = QDateTime::currentDateTime();
    m_folder.clear();
    m_logFailed = false;
    m_unkept.clear();
    QString refused;
    // Only the refusal text is wanted here; the folder's name itself comes from makeResultsFolder.
    // It is said further down, once there is a log to take it.
    folderNamePart(m_campaign.name, false, &refused);
    QString error;
    if (!makeResultsFolder(error)) {
        unkept(error);
        say(QStringLiteral("campaign %1: nothing run, the results could not be kept").arg(m_campaign.name));
        m_step = Step::Done;
        // The end is reported from the event loop, after start has returned, just as a campaign
        // that gets going reports its end later.
        QTimer::singleShot(0, this, [this] {
            if (m_finished)
                m_finished(kResultsNotWritten);
        });
        return;
    }
    describeOrigin(m_result, m_folder);
    say(QStringLiteral("campaign %1: %2 runs, results in %3").arg(m_campaign.name, QString::number(m_campaign.runs.size()), m_folder));
    if (!refused.isEmpty())
        say(QStringLiteral("  %1: the results folder is named %2").arg(refused, QDir::toNativeSeparators(m_folder)));
    // beginRun counts up before it reads the run, so -1 makes the first one index 0.
    m_index = -1;
    QTimer::singleShot(0, this, &CampaignDriver::beginRun);
}

void CampaignDriver::beginRun()
{
    // An interrupt may have ended the campaign between the moment this call was queued and now.
    if (m_step == Step::Done)
        return;
    if (!m_unkept.isEmpty()) {
        // Going on would run the complex for results nobody gets.
        m_result.interrupted = QStringLiteral("the results could not be kept: %1").arg(m_unkept);
        return endCampaign(kResultsNotWritten);
    }
    ++m_index;
    if (m_index >= m_campaign.runs.size()) {
        m_result.interrupted.clear();
        return endCampaign(m_result.exitStatus());
    }
    const Run &run = m_campaign.runs.at(m_index);
    RunResult result;
    result.name = run.name;
    result.configuration = run.configuration;
    result.ic = run.ic;
    result.mode = run.mode;
    result.plannedSeconds = run.durationSeconds;
    result.start = QDateTime::currentDateTime();
    result.folder = runFolderName(m_index + 1, run.name);
    // Until it ends the run stands as interrupted: the files written now say so if the station
    // dies under it.
    result.interrupted = QStringLiteral("the campaign stopped during this run");
    // The list holds a copy: from here on changes must go to m_result.runs.last(), and the local
    // result serves only for its folder name.
    m_result.runs.append(result);
    m_result.interrupted = QStringLiteral("the campaign has not ended: these files were written when run %1 of %2 began")
                               .arg(m_index + 1).arg(m_campaign.runs.size());
    m_inRun = true;
    const QString runDir = QDir(m_folder).filePath(result.folder);
    if (!QDir().mkpath(runDir)) {
        unkept(QStringLiteral("cannot create the run's folder %1: %2").arg(runDir, whyNotMade(runDir)));
        m_inRun = false;
        // Nothing of this run exists, so it leaves the list again and is not counted among the
        // runs begun. The call that follows finds m_unkept set and ends the campaign, so it does
        // not go on to the next run.
        m_result.runs.removeLast();
        return beginRun();
    }
    if (!writeResults()) {
        // Here the run stays in the list, still marked as interrupted, and beginRun again ends the
        // campaign because keep has set m_unkept.
        m_inRun = false;
        return beginRun();
    }
    QString refused;
    folderNamePart(run.name, true, &refused);
    if (!refused.isEmpty())
        say(QStringLiteral("  %1: the run's folder is named %2").arg(refused, result.folder));
    say(QStringLiteral("run %1/%2 \"%3\": configuration \"%4\", IC %5, %6 mode, %7 s")
            .arg(QString::number(m_index + 1), QString::number(m_campaign.runs.size()), run.name, run.configuration, run.ic,
                 run.mode == RunMode::Human ? QStringLiteral("human's") : QStringLiteral("protocol's"),
                 QString::number(run.durationSeconds)));
    attemptRun();
}

// Serves the first attempt and each retry alike. All that one attempt notes is reset here, and the
// journal position and archive sizes are taken anew, so collect later picks up only what the last
// attempt wrote. What can be checked without the engine is checked before the load.
void CampaignDriver::attemptRun()
{
    const Run &run = m_campaign.runs.at(m_index);
    m_journalStart = QFileInfo(m_setup.journalPath).size();
    m_runStart = QDateTime::currentDateTime();
    m_haveRunStations = false;
    m_haveRunPrograms = false;
    m_programsNotRunning.clear();
    m_sawRun = false;
    m_pausedByOther = false;
    m_sawOtherLoad = false;
    m_otherIc.clear();
    m_archivesBefore = archiveSizes(m_setup.archiveDir);

    RunController &controller = *m_setup.run;
    StationPort &station = *m_setup.station;
    // From a run the next IC pauses first; the previous run ended paused anyway.
    const int index = station.configurationNames().indexOf(run.configuration);
    if (index < 0)
        return finishRun(QStringLiteral("configuration \"%1\" is not in the complex settings").arg(run.configuration));
    // Selecting the configuration that is already current is skipped, so its connections are left
    // as they are.
    if (index != station.currentConfiguration()) {
        say(QStringLiteral("  configuration \"%1\"").arg(run.configuration));
        station.selectConfiguration(index);
    }
    // A campaign that names no project uses the one the controller already has; the test below
    // catches the case where there is none either.
    if (!m_campaign.project.isEmpty() && QDir::cleanPath(controller.projectDir()) != m_campaign.project) {
        say(QStringLiteral("  project %1").arg(m_campaign.project));
        if (controller.chooseProject(m_campaign.project) != RunController::ProjectChoice::Chosen)
            return finishRun(QStringLiteral("project folder %1 has no IC folder").arg(m_campaign.project));
    }
    if (controller.projectDir().isEmpty())
        return finishRun(QStringLiteral("no project folder: give \"project\" in the campaign"));
    // Asked only after the project has been settled, so that the IC is looked for in the right
    // project.
    const QString icPath = QDir(controller.icFolder()).filePath(run.ic);
    if (!QFileInfo(icPath).isFile())
        return finishRun(QStringLiteral("IC %1 does not exist").arg(icPath));
    // The engine reads the IC with this same guarded reading and, when it cannot, says so only in
    // its journal: the run ends now with that reason instead of after the whole load time-out.
    QDomDocument doc;
    QString unreadable;
    if (!xmlguard::load(icPath, doc, &unreadable))
        return finishRun(QStringLiteral("the engine cannot read IC %1: %2").arg(icPath, unreadable));
    say(QStringLiteral("  IC %1").arg(run.ic));
    if (controller.chooseIc(icPath, run.ic) != RunController::IcChoice::Chosen)
        return finishRun(QStringLiteral("IC path %1 is too long").arg(icPath));
    // Read back from the state and not taken from icPath: watchForInterference compares against
    // the same source later, so a different spelling of the path is not mistaken for another IC.
    m_runIc = m_setup.state->icPath();
    m_runConfiguration = station.currentConfiguration();
    // A configuration just selected connects to its computers first: a Load before they answer
    // would find them unsynchronised only because nothing was checked yet.
    m_step = Step::Connecting;
    m_stepClock.start();
    m_timer.start();
}

void CampaignDriver::startLoad()
{
    say(QStringLiteral("  load"));
    // Step and clock are set before the request: a loadFailed that comes from within requestLoad
    // is ignored unless the step is already Loading.
    m_step = Step::Loading;
    m_stepClock.start();
    m_setup.run->requestLoad();
}

void CampaignDriver::poll()
{
    // The state is read once for each tick, so the decisions below that use it agree with each
    // other even if it changes meanwhile.
    const RunState state = m_setup.state->state();
    const Run &run = m_campaign.runs.at(m_index);
    switch (m_step) {
    case Step::Connecting:
        // When the wait runs out the load is tried all the same; whether the computers are really
        // missing is then for the load to show.
        if (m_setup.station->agentsSettled() || m_stepClock.elapsed() > m_setup.connectWaitMs)
            startLoad();
        return;
    case Step::Loading:
        if (state == RunState::Pause) {
            m_result.runs.last().loadSeconds = m_stepClock.elapsed() / 1000.0;
            say(QStringLiteral("  loaded in %1 s").arg(m_stepClock.elapsed() / 1000.0, 0, 'f', 1));
            startRunPhase();
        } else if (m_stepClock.elapsed() > m_setup.loadTimeoutMs) {
            finishRun(QStringLiteral("load time-out: not loaded after %1 s (state %2)")
                          .arg(QString::number(m_setup.loadTimeoutMs / 1000.0), stateName(state)),
                      Fault::Stand);
        }
        return;
    case Step::Running:
        // Called before m_sawRun is updated: the first sight of run comes from the campaign itself
        // and must not be told as a change by someone else.
        watchForInterference(state);
        if (state == RunState::Run) {
            if (!m_sawRun)
                say(QStringLiteral("  running"));
            m_sawRun = true;
            // Taken again at each tick in run, so the last answer from before the pause is what
            // checkExpectations judges; after the pause it would be too late to ask.
            m_lastRunStations = m_setup.run->generalIC();
            m_haveRunStations = true;
            m_programsNotRunning = m_setup.station->programsNotRunning();
            m_haveRunPrograms = true;
        }
        // The planned time is compared in milliseconds, so 1.5 s ends the phase at the first tick
        // from 1500 on. The clock does not stop while someone has the run paused. Time is tested
        // first: a run that has had its full time ends normally even if the state has just left
        // run.
        if (m_runClock.elapsed() >= qint64(run.durationSeconds * 1000))
            endRunPhase();
        else if (state == RunState::Preinit || state == RunState::Closed)
            finishRun(QStringLiteral("the run left pause and run (state %1) after %2 s")
                          .arg(stateName(state))
                          .arg(m_runClock.elapsed() / 1000.0, 0, 'f', 1));
        else if (m_statusClock.elapsed() >= m_setup.statusEveryMs)
            sayStatus();
        return;
    case Step::Pausing:
        // Either way the run ends without an error: a complex that is still in run after the wait
        // does not spoil the result.
        if (state != RunState::Run || m_stepClock.elapsed() > m_setup.pausingWaitMs)
            finishRun(QString());
        return;
    case Step::Idle:
    case Step::Done:
        return;
    }
}

void CampaignDriver::watchForInterference(RunState state)
{
    const Run &run = m_campaign.runs.at(m_index);
    const QString at = QStringLiteral("%1 s").arg(m_runClock.elapsed() / 1000.0, 0, 'f', 1);
    // In human's mode only the campaign moves the run between run and pause.
    if (run.mode == RunMode::Human && m_sawRun && (state == RunState::Pause) != m_pausedByOther) {
        // m_pausedByOther holds what was last told, so each change is noted once: pause turns it
        // true and says paused, the return to run turns it false and says resumed. m_sawRun is
        // required because a loaded run stands in pause before the campaign starts it.
        m_pausedByOther = !m_pausedByOther;
        noteInterference(QStringLiteral("the run was %1 at %2, not by the campaign").arg(m_pausedByOther ? QStringLiteral("paused") : QStringLiteral("resumed"), at));
    }
    // Each said once a run: the poll sees them again and again.
    if (state == RunState::Init && !m_sawOtherLoad) {
        m_sawOtherLoad = true;
        noteInterference(QStringLiteral("a Load was started at %1").arg(at));
    }
    const int configuration = m_setup.station->currentConfiguration();
    if (configuration != m_runConfiguration) {
        // The new choice becomes the one to compare with, so it is told once and a further change
        // is told again.
        m_runConfiguration = configuration;
        noteInterference(QStringLiteral("the configuration \"%1\" was selected at %2")
                             .arg(m_setup.station->configurationNames().value(configuration), at));
    }
    const QString ic = m_setup.state->icPath();
    if (QDir::cleanPath(ic) != QDir::cleanPath(m_runIc) && ic != m_otherIc) {
        // m_runIc stays the run's own IC while m_otherIc remembers the one last told. A third IC
        // is therefore noted as well, but going back to the run's own is not.
        m_otherIc = ic;
        noteInterference(QStringLiteral("another IC was chosen at %1: %2").arg(at, ic));
    }
}

void CampaignDriver::startRunPhase()
{
    const Run &run = m_campaign.runs.at(m_index);
    m_step = Step::Running;
    m_runClock.start();
    m_statusClock.start();
    // In human's mode the campaign itself switches from pause to run; in protocol's mode it starts
    // the DD source and leaves the switching to that. The mode can only be checked now, after the
    // load, because the configuration decides it.
    if (run.mode == RunMode::Human) {
        if (!m_setup.run->humanMode())
            return finishRun(QStringLiteral("the configuration put ORVEX in protocol's mode; a human's-mode run needs one without DD connections"));
        say(QStringLiteral("  run for %1 s").arg(run.durationSeconds));
        m_setup.run->toggleWork();
    } else {
        startDdSource();
    }
}

void CampaignDriver::endRunPhase()
{
    const Run &run = m_campaign.runs.at(m_index);
    m_step = Step::Pausing;
    // Started before the DD source is stopped, so the time spent waiting for that program counts
    // towards pausingWaitMs.
    m_stepClock.start();
    if (run.mode == RunMode::Human) {
        // toggleWork flips the state: called on a run that someone has already paused, it would
        // set it going again.
        if (m_setup.state->state() == RunState::Run)
            m_setup.run->toggleWork();
        say(QStringLiteral("  pause"));
    } else {
        stopDdSource();
        say(QStringLiteral("  DD source stopped"));
    }
}

void CampaignDriver::startDdSource()
{
    const Run &run = m_campaign.runs.at(m_index);
    // The arguments from the setup come first and those of the run are added behind them.
    QStringList arguments = m_setup.ddArguments;
    if (run.dd.kind == DdSource::Kind::Replay) {
        arguments << QStringLiteral("--replay") << run.dd.replayPath << QStringLiteral("--speed") << QString::number(run.dd.speed);
        say(QStringLiteral("  DD replay of %1 at %2×, %3 s")
                .arg(QFileInfo(run.dd.replayPath).fileName(), QString::number(run.dd.speed), QString::number(run.durationSeconds)));
    } else {
        arguments << QStringLiteral("--schedule") << run.dd.schedule << QStringLiteral("-r") << QString::number(run.dd.rate);
        say(QStringLiteral("  DD schedule %1, %2 s").arg(run.dd.schedule, QString::number(run.durationSeconds)));
    }
    auto *process = new BoundProcess(this);
    // Both outputs go to one file in the run's folder, so nothing has to read a pipe while the
    // program runs, and a null input keeps it from waiting for keys.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(QDir(m_folder).filePath(m_result.runs.last().folder + QStringLiteral("/ddpartner.log")));
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(m_setup.ddPartner, arguments);
    // Blocks for up to five seconds. A failure counts as the stand's, so it is tried again while
    // the run has retries left.
    if (!process->waitForStarted(5000)) {
        // The text must be fetched before the process object that holds it is deleted.
        const QString why = process->errorString();
        delete process;
        return finishRun(QStringLiteral("the DD partner %1 did not start: %2").arg(m_setup.ddPartner, why), Fault::Stand);
    }
    // Set only after a successful start, so stopDdSource never has to deal with a process that did
    // not come up.
    m_ddSource = process;
    QString unbound;
    if (!process->bindToStation(&unbound))
        say(QStringLiteral("  the DD partner is not bound to the station (%1): a killed station leaves it running").arg(unbound));
}

void CampaignDriver::stopDdSource()
{
    if (!m_ddSource)
        return;
    QProcess *process = m_ddSource;
    // Cleared before the waits, so a second call finds nothing to do; finishRun does call again
    // after endRunPhase has stopped the source.
    m_ddSource = nullptr;
    process->terminate();
    // Asks first and kills only when the program has not ended in time. The calling thread is held
    // for at most about twice sourceStopMs.
    if (!process->waitForFinished(m_setup.sourceStopMs)) {
        process->kill();
        process->waitForFinished(m_setup.sourceStopMs);
    }
    delete process;
}

void CampaignDriver::finishRun(const QString &error, Fault fault)
{
    // Stopped first, so no further tick can act on a run that is being closed; attemptRun starts
    // the timer again.
    m_timer.stop();
    stopDdSource();
    RunResult &result = m_result.runs.last();
    const Run &run = m_campaign.runs.at(m_index);
    // The list of retries doubles as the counter. With retry 2 the first two failures find sizes 0
    // and 1 and are tried again, the third finds 2 and is final: three attempts in all.
    if (fault == Fault::Stand && result.retries.size() < run.retry) {
        // The stand's fault, not the run's: tried again, and the attempt is recorded.
        result.retries.append(error);
        say(QStringLiteral("  ERROR: %1").arg(error));
        say(QStringLiteral("  retry %1 of %2").arg(result.retries.size()).arg(run.retry));
        m_step = Step::Idle;
        // Without this the clock of the failed attempt would still be valid, and a later attempt
        // that ends before its run phase could report a duration it never had.
        m_runClock.invalidate();
        result.loadSeconds = 0;
        // Leaves the complex paused for the next attempt, which starts with choosing the
        // configuration and the IC.
        if (m_setup.state->state() == RunState::Run && m_setup.run->humanMode())
            m_setup.run->toggleWork();
        QTimer::singleShot(0, this, [this] {
            if (m_step != Step::Done)
                attemptRun();
        });
        return;
    }
    result.interrupted.clear();
    result.error = error;
    // A load that never completed still took the time it was waited for.
    if (m_step == Step::Loading || m_step == Step::Connecting)
        result.loadSeconds = m_stepClock.isValid() ? m_stepClock.elapsed() / 1000.0 : 0;
    // Zero for a run that never reached its run phase. Otherwise it is counted up to this moment,
    // so it includes the wait in Pausing and can be a little above the planned time.
    result.durationSeconds = m_runClock.isValid() && m_step != Step::Loading ? m_runClock.elapsed() / 1000.0 : 0;
    m_step = Step::Idle;
    m_runClock.invalidate();
    collect(result);
    // After an error the expectations are left out: the error already explains the run. The limits
    // are still judged, since collect does that in either case.
    if (error.isEmpty())
        checkExpectations(result);
    if (!error.isEmpty())
        say(QStringLiteral("  ERROR: %1").arg(error));
    for (const LimitOutcome &o : result.limits)
        say(QStringLiteral("  %1: %2").arg(limitText(o.limit),
                                         o.result.noData ? QStringLiteral("FAIL, no value recorded")
                                                         : QStringLiteral("%1, worst %2 at %3 s")
                                                               .arg(o.result.passed ? QStringLiteral("held") : QStringLiteral("FAIL"))
                                                               .arg(o.result.worst)
                                                               .arg(o.result.worstAt, 0, 'f', 2)));
    for (const ExpectationOutcome &e : result.expectations)
        say(QStringLiteral("  expect %1: %2 (%3)").arg(e.what, e.passed ? QStringLiteral("held") : QStringLiteral("not met"), e.detail));
    say(QStringLiteral("  verdict %1").arg(verdictName(result.verdict()).toUpper()));
    // Cleared only after the verdict has been said, so that the lines above still enter the run's
    // own progress.
    m_inRun = false;
    // A run that could not start may have left the complex loading: back to a known state.
    if (!error.isEmpty() && m_setup.state->state() == RunState::Run && m_setup.run->humanMode())
        m_setup.run->toggleWork();
    // Queued and not called, so the stack does not grow from run to run and an interrupt can come
    // in between.
    QTimer::singleShot(0, this, &CampaignDriver::beginRun);
}

QPair<QString, QString> CampaignDriver::copyArchives(const QString &runDir)
{
    // The archives written during the run: new files whole, grown ones from where they stood
    // (with their header, so each copy reads on its own).
    const QMap<QString, qint64> &before = m_archivesBefore;
    const QMap<QString, qint64> after = archiveSizes(m_setup.archiveDir);
    QString ddArchive, plotterArchive;
    for (auto it = after.begin(); it != after.end(); ++it) {
        // -1 marks a name that was not there before, which keeps a new file apart from one that
        // stood at 0 bytes: a new file that is still empty is copied, an old one still at 0 is
        // not.
        const qint64 from = before.value(it.key(), -1);
        // A file of 500 bytes that now has 800 is copied from 500 on; one still at 500, or shorter
        // than before, brought nothing for this run.
        if (from >= it.value())
            continue;
        const QString source = QDir(m_setup.archiveDir).filePath(it.key());
        const ArchiveKind kind = archiveKindOf(source);
        const QString target = QDir(runDir).filePath(QStringLiteral("%1-%2").arg(kind == ArchiveKind::Dd ? QStringLiteral("dd") : QStringLiteral("plotter"), it.key()));
        if (!copyArchivePart(source, from < 0 ? 0 : from, target)) {
            // The other archives are still copied, but the campaign ends before its next run
            // because the reason is now in m_unkept.
            unkept(QStringLiteral("cannot copy the archive %1 to %2").arg(source, target));
            continue;
        }
        (kind == ArchiveKind::Dd ? ddArchive : plotterArchive) = target;
    }
    // If several archives of one kind grew, each is copied but the path returned is the last in
    // order of file name, as the map is walked by key. A kind without a copied archive gives an
    // empty path.
    return {ddArchive, plotterArchive};
}

void CampaignDriver::sayStatus()
{
    // Restarted before the archives are read, so the interval runs from one status to the next and
    // does not stretch by the time the reading takes.
    m_statusClock.start();
    const Run &run = m_campaign.runs.at(m_index);
    const double elapsed = m_runClock.elapsed() / 1000.0;
    QString line = QStringLiteral("  %1 s of %2 s, %3 s left")
                       .arg(elapsed, 0, 'f', 0)
                       .arg(run.durationSeconds)
                       .arg(std::max(0.0, run.durationSeconds - elapsed), 0, 'f', 0);
    if (!run.limits.isEmpty()) {
        // The archives as far as they are written, read as the end of the run will read them.
        const auto [ddArchive, plotterArchive] = copyArchives(QDir(m_folder).filePath(m_result.runs.last().folder));
        for (const Limit &limit : run.limits) {
            const QString &archive = limit.parameter.archive == ArchiveKind::Dd ? ddArchive : plotterArchive;
            const Series series = archive.isEmpty() ? Series() : readSeries(archive, limit.parameter);
            const LimitResult so = evaluateLimit(limit, series);
            line += QStringLiteral("; ") + limitText(limit) + QStringLiteral(": ");
            // The cases go from the most to the least urgent: no value, limit broken, distance
            // from the reference, plain value. The distance is given only when both series end at
            // the same second, because otherwise the two last values belong to different moments.
            // With 10.5 against a reference of 10 the line says 0.5.
            if (series.values.isEmpty())
                line += QStringLiteral("no value yet");
            else if (!so.passed && !so.noData)
                line += QStringLiteral("FAIL, worst %1 at %2 s").arg(so.worst).arg(so.worstAt, 0, 'f', 2);
            else if (limit.reference && !so.reference.seconds.isEmpty() && so.reference.seconds.last() == series.seconds.last())
                // Against a reference the bound is on the deviation: that is what says how near it is.
                line += QStringLiteral("now %1, %2 from the reference").arg(series.values.last()).arg(series.values.last() - so.reference.values.last());
            else
                line += QStringLiteral("now %1").arg(series.values.last());
        }
    }
    say(line);
}

// Gathers the evidence of a run into its folder and then judges its limits. finishRun and
// interrupt both use it, so an interrupted run keeps what it had produced up to then. It has to
// come before the verdict is asked for.
void CampaignDriver::collect(RunResult &result)
{
    const QString runDir = QDir(m_folder).filePath(result.folder);
    // The journal lines written since the run began.
    QFile journal(m_setup.journalPath);
    // The smaller of the two positions is used: if the journal has become shorter than it was at
    // the start of the run, reading begins at its end and the copy is empty.
    if (!m_setup.journalPath.isEmpty() && journal.open(QIODevice::ReadOnly) &&
        journal.seek(std::min(m_journalStart, journal.size())))
        keep(QDir(runDir).filePath(QStringLiteral("journal.log")), journal.readAll());
    // The packet the stations were sent last, as sent and as the station logged it.
    const QByteArray packet = m_stationGone ? QByteArray() : m_setup.station->lastStationPacket();
    if (!packet.isEmpty())
        keep(QDir(runDir).filePath(QStringLiteral("sent-to-stations.bin")), packet);
    if (!m_setup.stationLog.isEmpty() && QFileInfo(m_setup.stationLog).isFile()) {
        QFile stationLog(m_setup.stationLog);
        // A station log that cannot be read is only mentioned and does not end the campaign,
        // unlike a copy that cannot be written, which goes through keep.
        if (stationLog.open(QIODevice::ReadOnly))
            keep(QDir(runDir).filePath(QStringLiteral("station-last-packet.txt")), stationLog.readAll());
        else
            say(QStringLiteral("  cannot read %1: %2").arg(stationLog.fileName(), stationLog.errorString()));
    }

    const auto [ddArchive, plotterArchive] = copyArchives(runDir);
    const Run &run = m_campaign.runs.at(m_index);
    // The label is stored even when there is no archive, so a parameter without values still has a
    // name.
    for (const ParameterRef &p : run.record) {
        const QString &archive = p.archive == ArchiveKind::Dd ? ddArchive : plotterArchive;
        result.labels.insert(p.key(), p.label());
        if (!archive.isEmpty())
            result.recorded.insert(p.key(), readSeries(archive, p));
    }
    // A limit finds its series by its parameter's key among those recorded just above. A parameter
    // that is not in run.record, or had no archive, is judged on an empty series.
    for (const Limit &limit : run.limits)
        result.limits.append({limit, evaluateLimit(limit, result.recorded.value(limit.parameter.key()))});
}

void CampaignDriver::checkExpectations(RunResult &result)
{
    const Run &run = m_campaign.runs.at(m_index);
    if (run.expectStationsGot) {
        ExpectationOutcome e;
        e.what = QStringLiteral("stations IC_Got");
        e.id = run.expectStationsId;
        // No tick saw the complex in run, so there is no answer to judge; the detail says this
        // instead of showing a value left from elsewhere.
        if (!m_haveRunStations) {
            e.detail = QStringLiteral("the run state was never run");
        } else {
            e.passed = m_lastRunStations.IC_Got == 1;
            e.detail = QStringLiteral("IC_Got %1 in the stations' combined answer").arg(m_lastRunStations.IC_Got);
        }
        result.expectations.append(e);
    }
    if (run.expectProgramsRunning) {
        ExpectationOutcome e;
        e.what = QStringLiteral("programs running");
        e.id = run.expectProgramsId;
        if (!m_haveRunPrograms) {
            e.detail = QStringLiteral("the run state was never run");
        } else {
            e.passed = m_programsNotRunning.isEmpty();
            e.detail = e.passed ? QStringLiteral("every remote program ran")
                                : QStringLiteral("not running: ") + m_programsNotRunning.join(QStringLiteral(", "));
        }
        result.expectations.append(e);
    }
    // Unlike the two above, this entry is made only when the source did not get the complex to
    // run; a run that did work has no such line. Without it, such a run could go by with nothing
    // that tells of it.
    if (run.mode == RunMode::Protocol && !m_sawRun && run.dd.kind != DdSource::Kind::None) {
        ExpectationOutcome e;
        e.what = QStringLiteral("DD source ran the complex");
        e.detail = QStringLiteral("no DD state word put ORVEX in run");
        result.expectations.append(e);
    }
}

bool CampaignDriver::writeResults()
{
    // Set at each write, so the files written when a run begins carry the time of writing as their
    // end until a later write replaces it.
    m_result.end = QDateTime::currentDateTime();
    const QDir dir(m_folder);
    // Each file is tried: what could be written is there for the one who looks.
    bool written = keep(dir.filePath(QStringLiteral("summary.json")), summaryJson(m_result));
    // keep stands to the left of && on purpose: the other way round, one failed file would keep
    // the next from being tried.
    written = keep(dir.filePath(QStringLiteral("junit.xml")), junitXml(m_result)) && written;
    if (m_setup.reportPage)
        written = keep(dir.filePath(QStringLiteral("report.html")), m_setup.reportPage(m_result)) && written;
    return written;
}

void CampaignDriver::endCampaign(int exitStatus)
{
    // From here on a queued beginRun or retry returns at once, and a further interrupt does
    // nothing.
    m_step = Step::Done;
    m_timer.stop();
    m_inRun = false;
    // Settled before the files are written, so they are made from a result that already has its
    // exit code.
    m_result.exitCode = m_unkept.isEmpty() ? exitStatus : kResultsNotWritten;
    writeResults();
    // A file that failed just now counts as much as one that failed before.
    if (!m_unkept.isEmpty())
        m_result.exitCode = kResultsNotWritten;
    if (m_unkept.isEmpty()) {
        // The index lists every campaign below the results root; losing it loses no result.
        QString indexError;
        if (!writeCampaignIndex(m_setup.resultsRoot, &indexError))
            say(QStringLiteral("  cannot write the campaign index in %1: %2").arg(m_setup.resultsRoot, indexError));
    }
    int passed = 0;
    // A verdict of Pass adds 1 and another adds 0. The total given with it is the number of runs
    // begun, not planned: stopped in the second of five with the first passed, the line says 1 of
    // 2.
    for (const RunResult &r : m_result.runs)
        passed += r.verdict() == Verdict::Pass;
    const QString counts = QStringLiteral("campaign %1: %2 of %3 runs passed")
                               .arg(m_campaign.name, QString::number(passed), QString::number(m_result.runs.size()));
    // Lost results are named ahead of an interruption, since then the report may not be there to
    // point to.
    if (!m_unkept.isEmpty())
        say(counts + QStringLiteral("; the results could NOT be kept (%1)").arg(m_unkept));
    else if (!m_result.interrupted.isEmpty())
        say(counts + QStringLiteral("; interrupted (%1); report %2").arg(m_result.interrupted, QDir(m_folder).filePath(QStringLiteral("report.html"))));
    else
        say(counts + QStringLiteral("; report %1").arg(QDir(m_folder).filePath(QStringLiteral("report.html"))));
    // Comes last, when the files are written and the closing line is said, so whoever is told can
    // read the results at once.
    if (m_finished)
        m_finished(m_result.exitCode);
}

void CampaignDriver::interrupt(const QString &why, int exitStatus)
{
    // Makes a second interrupt, or the one from the destructor after a normal end, do nothing, so
    // the end is not reported twice.
    if (m_step == Step::Done)
        return;
    m_timer.stop();
    stopDdSource();
    if (m_folder.isEmpty()) {
        // Stopped before the first run: nothing ran, nothing to keep.
        say(QStringLiteral("campaign %1: interrupted before its first run (%2)").arg(m_campaign.name, why));
        m_step = Step::Done;
        if (m_finished)
            m_finished(exitStatus);
        return;
    }
    // Between two runs there is no open run to mark: the finished ones keep their verdicts and
    // only the campaign is noted as interrupted.
    if (m_inRun && !m_result.runs.isEmpty()) {
        RunResult &result = m_result.runs.last();
        result.interrupted = why;
        result.durationSeconds = m_runClock.isValid() && m_step != Step::Loading ? m_runClock.elapsed() / 1000.0 : 0;
        m_runClock.invalidate();
        // m_stationGone, set by the destructor, keeps collect from asking the station for its last
        // packet; the files on disk are still gathered.
        collect(result);
        // An attached station goes on: a run the campaign started by hand is paused, as its end
        // would have paused it.
        if (!m_stationGone && m_setup.state->state() == RunState::Run && m_setup.run->humanMode())
            m_setup.run->toggleWork();
        say(QStringLiteral("  INTERRUPTED: %1").arg(why));
        say(QStringLiteral("  verdict %1").arg(verdictName(result.verdict()).toUpper()));
    }
    // Runs that were begun are in the result, the interrupted one included. With five planned and
    // two begun the note ends in 3 of 5 runs not run.
    const int notRun = int(m_campaign.runs.size()) - int(m_result.runs.size());
    m_result.interrupted = notRun > 0 ? QStringLiteral("%1; %2 of %3 runs not run").arg(why).arg(notRun).arg(m_campaign.runs.size()) : why;
    // The given status holds only if everything could be kept; otherwise endCampaign puts
    // kResultsNotWritten in its place.
    endCampaign(exitStatus);
}

} // namespace campaign
