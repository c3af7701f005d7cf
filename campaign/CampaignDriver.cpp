#include "campaign/CampaignDriver.h"

#include "campaign/ArchiveSeries.h"
#include "campaign/CampaignHistory.h"
#include "campaign/StationPort.h"
#include "common/AtomicWrite.h"
#include "model/RunController.h"
#include "state/StatePort.h"

#include <QDir>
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
    return QString::number(int(state));
}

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
    m_timer.setInterval(m_setup.pollMs);
    connect(&m_timer, &QTimer::timeout, this, &CampaignDriver::poll);
    // The controller says when a Load ends without loading (its own time-out, a failed
    // synchronisation): the run records why at once instead of waiting out the load time-out.
    if (m_setup.run) {
        connect(m_setup.run, &RunController::loadFailed, this, [this](const QString &reason) {
            if (m_step == Step::Loading)
                finishRun(QStringLiteral("the load did not complete: %1").arg(reason));
        });
    }
}

CampaignDriver::~CampaignDriver()
{
    stopDdSource();
}

void CampaignDriver::say(const QString &line)
{
    if (m_setup.progress)
        m_setup.progress(line);
    QFile log(QDir(m_folder).filePath(QStringLiteral("progress.log")));
    const QByteArray text = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")).toUtf8() + line.toUtf8() + '\n';
    if ((!log.open(QIODevice::Append) || log.write(text) != text.size()) && !m_logFailed && m_setup.progress) {
        // Said once: the lines still reach the progress callback.
        m_logFailed = true;
        m_setup.progress(QStringLiteral("  cannot append to %1: %2").arg(log.fileName(), log.errorString()));
    }
}

bool CampaignDriver::keep(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (atomicwrite::replaceFile(path, bytes, &error))
        return true;
    say(QStringLiteral("  cannot write %1: %2").arg(path, error));
    return false;
}

void CampaignDriver::start()
{
    m_result = CampaignResult();
    m_result.name = m_campaign.name;
    m_result.file = m_campaign.filePath;
    m_result.start = QDateTime::currentDateTime();
    m_folder = QDir(m_setup.resultsRoot).filePath(resultsFolderName(m_campaign.name, m_result.start));
    describeOrigin(m_result, m_folder);
    m_logFailed = false;
    QString refused;
    folderNamePart(m_campaign.name, false, &refused);
    // A folder that cannot be made shows in the writes that fail below it.
    QDir().mkpath(m_folder);
    say(QStringLiteral("campaign %1: %2 runs, results in %3").arg(m_campaign.name, QString::number(m_campaign.runs.size()), m_folder));
    if (!refused.isEmpty())
        say(QStringLiteral("  %1: the results folder is named %2").arg(refused, QDir::toNativeSeparators(m_folder)));
    m_index = -1;
    QTimer::singleShot(0, this, &CampaignDriver::beginRun);
}

void CampaignDriver::beginRun()
{
    ++m_index;
    if (m_index >= m_campaign.runs.size()) {
        writeResults();
        return;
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
    m_result.runs.append(result);
    QDir(m_folder).mkpath(result.folder);
    QString refused;
    folderNamePart(run.name, true, &refused);
    if (!refused.isEmpty())
        say(QStringLiteral("  %1: the run's folder is named %2").arg(refused, result.folder));
    say(QStringLiteral("run %1/%2 \"%3\": configuration \"%4\", IC %5, %6 mode, %7 s")
            .arg(QString::number(m_index + 1), QString::number(m_campaign.runs.size()), run.name, run.configuration, run.ic,
                 run.mode == RunMode::Human ? QStringLiteral("human's") : QStringLiteral("protocol's"),
                 QString::number(run.durationSeconds)));

    m_journalStart = QFileInfo(m_setup.journalPath).size();
    m_runStart = QDateTime::currentDateTime();
    m_haveRunStations = false;
    m_haveRunPrograms = false;
    m_programsNotRunning.clear();
    m_sawRun = false;
    m_archivesBefore = archiveSizes(m_setup.archiveDir);

    RunController &controller = *m_setup.run;
    StationPort &station = *m_setup.station;
    // From a run the next IC pauses first; the previous run ended paused anyway.
    const int index = station.configurationNames().indexOf(run.configuration);
    if (index < 0)
        return finishRun(QStringLiteral("configuration \"%1\" is not in the complex settings").arg(run.configuration));
    if (index != station.currentConfiguration()) {
        say(QStringLiteral("  configuration \"%1\"").arg(run.configuration));
        station.selectConfiguration(index);
    }
    if (!m_campaign.project.isEmpty() && QDir::cleanPath(controller.projectDir()) != m_campaign.project) {
        say(QStringLiteral("  project %1").arg(m_campaign.project));
        if (controller.chooseProject(m_campaign.project) != RunController::ProjectChoice::Chosen)
            return finishRun(QStringLiteral("project folder %1 has no IC folder").arg(m_campaign.project));
    }
    if (controller.projectDir().isEmpty())
        return finishRun(QStringLiteral("no project folder: give \"project\" in the campaign"));
    const QString icPath = QDir(controller.icFolder()).filePath(run.ic);
    if (!QFileInfo(icPath).isFile())
        return finishRun(QStringLiteral("IC %1 does not exist").arg(icPath));
    say(QStringLiteral("  IC %1").arg(run.ic));
    if (controller.chooseIc(icPath, run.ic) != RunController::IcChoice::Chosen)
        return finishRun(QStringLiteral("IC path %1 is too long").arg(icPath));
    // A configuration just selected connects to its computers first: a Load before they answer
    // would find them unsynchronised only because nothing was checked yet.
    m_step = Step::Connecting;
    m_stepClock.start();
    m_timer.start();
}

void CampaignDriver::startLoad()
{
    say(QStringLiteral("  load"));
    m_step = Step::Loading;
    m_stepClock.start();
    m_setup.run->requestLoad();
}

void CampaignDriver::poll()
{
    const RunState state = m_setup.state->state();
    const Run &run = m_campaign.runs.at(m_index);
    switch (m_step) {
    case Step::Connecting:
        if (m_setup.station->agentsSettled() || m_stepClock.elapsed() > m_setup.connectWaitMs)
            startLoad();
        return;
    case Step::Loading:
        if (state == RunState::Pause) {
            say(QStringLiteral("  loaded in %1 s").arg(m_stepClock.elapsed() / 1000.0, 0, 'f', 1));
            startRunPhase();
        } else if (m_stepClock.elapsed() > m_setup.loadTimeoutMs) {
            finishRun(QStringLiteral("load time-out: not loaded after %1 s (state %2)")
                          .arg(QString::number(m_setup.loadTimeoutMs / 1000.0), stateName(state)));
        }
        return;
    case Step::Running:
        if (state == RunState::Run) {
            if (!m_sawRun)
                say(QStringLiteral("  running"));
            m_sawRun = true;
            m_lastRunStations = m_setup.run->generalIC();
            m_haveRunStations = true;
            m_programsNotRunning = m_setup.station->programsNotRunning();
            m_haveRunPrograms = true;
        }
        if (m_runClock.elapsed() >= qint64(run.durationSeconds * 1000))
            endRunPhase();
        else if (state == RunState::Preinit || state == RunState::Closed)
            finishRun(QStringLiteral("the run left pause and run (state %1) after %2 s")
                          .arg(stateName(state))
                          .arg(m_runClock.elapsed() / 1000.0, 0, 'f', 1));
        return;
    case Step::Pausing:
        if (state != RunState::Run || m_stepClock.elapsed() > m_setup.pausingWaitMs)
            finishRun(QString());
        return;
    case Step::Idle:
    case Step::Done:
        return;
    }
}

void CampaignDriver::startRunPhase()
{
    const Run &run = m_campaign.runs.at(m_index);
    m_step = Step::Running;
    m_runClock.start();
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
    m_stepClock.start();
    if (run.mode == RunMode::Human) {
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
    QStringList arguments = m_setup.ddArguments;
    if (run.dd.kind == DdSource::Kind::Replay) {
        arguments << QStringLiteral("--replay") << run.dd.replayPath << QStringLiteral("--speed") << QString::number(run.dd.speed);
        say(QStringLiteral("  DD replay of %1 at %2×, %3 s")
                .arg(QFileInfo(run.dd.replayPath).fileName(), QString::number(run.dd.speed), QString::number(run.durationSeconds)));
    } else {
        arguments << QStringLiteral("--schedule") << run.dd.schedule << QStringLiteral("-r") << QString::number(run.dd.rate);
        say(QStringLiteral("  DD schedule %1, %2 s").arg(run.dd.schedule, QString::number(run.durationSeconds)));
    }
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(QDir(m_folder).filePath(m_result.runs.last().folder + QStringLiteral("/ddpartner.log")));
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(m_setup.ddPartner, arguments);
    if (!process->waitForStarted(5000)) {
        const QString why = process->errorString();
        delete process;
        return finishRun(QStringLiteral("the DD partner %1 did not start: %2").arg(m_setup.ddPartner, why));
    }
    m_ddSource = process;
}

void CampaignDriver::stopDdSource()
{
    if (!m_ddSource)
        return;
    QProcess *process = m_ddSource;
    m_ddSource = nullptr;
    process->terminate();
    if (!process->waitForFinished(m_setup.sourceStopMs)) {
        process->kill();
        process->waitForFinished(m_setup.sourceStopMs);
    }
    delete process;
}

void CampaignDriver::finishRun(const QString &error)
{
    m_timer.stop();
    stopDdSource();
    RunResult &result = m_result.runs.last();
    result.error = error;
    result.durationSeconds = m_runClock.isValid() && m_step != Step::Loading ? m_runClock.elapsed() / 1000.0 : 0;
    m_step = Step::Idle;
    m_runClock.invalidate();
    collect(result);
    if (error.isEmpty())
        checkExpectations(result);
    if (!error.isEmpty())
        say(QStringLiteral("  ERROR: %1").arg(error));
    for (const LimitOutcome &o : result.limits)
        say(QStringLiteral("  limit %1: %2").arg(o.limit.parameter.label(),
                                                   o.result.passed ? QStringLiteral("held")
                                                   : o.result.noData ? QStringLiteral("no value recorded")
                                                                     : QStringLiteral("worst %1 at %2 s").arg(o.result.worst).arg(o.result.worstAt, 0, 'f', 2)));
    for (const ExpectationOutcome &e : result.expectations)
        say(QStringLiteral("  expect %1: %2 (%3)").arg(e.what, e.passed ? QStringLiteral("held") : QStringLiteral("not met"), e.detail));
    say(QStringLiteral("  verdict %1").arg(verdictName(result.verdict()).toUpper()));
    // A run that could not start may have left the complex loading: back to a known state.
    if (!error.isEmpty() && m_setup.state->state() == RunState::Run && m_setup.run->humanMode())
        m_setup.run->toggleWork();
    QTimer::singleShot(0, this, &CampaignDriver::beginRun);
}

void CampaignDriver::collect(RunResult &result)
{
    const QString runDir = QDir(m_folder).filePath(result.folder);
    // The journal lines written since the run began.
    QFile journal(m_setup.journalPath);
    if (!m_setup.journalPath.isEmpty() && journal.open(QIODevice::ReadOnly) &&
        journal.seek(std::min(m_journalStart, journal.size())))
        keep(QDir(runDir).filePath(QStringLiteral("journal.log")), journal.readAll());
    // The packet the stations were sent last, as sent and as the station logged it.
    const QByteArray packet = m_setup.station->lastStationPacket();
    if (!packet.isEmpty())
        keep(QDir(runDir).filePath(QStringLiteral("sent-to-stations.bin")), packet);
    if (!m_setup.stationLog.isEmpty() && QFileInfo(m_setup.stationLog).isFile()) {
        QFile stationLog(m_setup.stationLog);
        if (stationLog.open(QIODevice::ReadOnly))
            keep(QDir(runDir).filePath(QStringLiteral("station-last-packet.txt")), stationLog.readAll());
        else
            say(QStringLiteral("  cannot read %1: %2").arg(stationLog.fileName(), stationLog.errorString()));
    }

    // The archives written during the run: new files whole, grown ones from where they stood
    // (with their header, so each copy reads on its own).
    const QMap<QString, qint64> &before = m_archivesBefore;
    const QMap<QString, qint64> after = archiveSizes(m_setup.archiveDir);
    QString ddArchive, plotterArchive;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const qint64 from = before.value(it.key(), -1);
        if (from >= it.value())
            continue;
        const QString source = QDir(m_setup.archiveDir).filePath(it.key());
        const ArchiveKind kind = archiveKindOf(source);
        const QString target = QDir(runDir).filePath(QStringLiteral("%1-%2").arg(kind == ArchiveKind::Dd ? QStringLiteral("dd") : QStringLiteral("plotter"), it.key()));
        if (!copyArchivePart(source, from < 0 ? 0 : from, target))
            continue;
        (kind == ArchiveKind::Dd ? ddArchive : plotterArchive) = target;
    }

    const Run &run = m_campaign.runs.at(m_index);
    for (const ParameterRef &p : run.record) {
        const QString &archive = p.archive == ArchiveKind::Dd ? ddArchive : plotterArchive;
        result.labels.insert(p.key(), p.label());
        if (!archive.isEmpty())
            result.recorded.insert(p.key(), readSeries(archive, p));
    }
    for (const Limit &limit : run.limits)
        result.limits.append({limit, evaluateLimit(limit, result.recorded.value(limit.parameter.key()))});
}

void CampaignDriver::checkExpectations(RunResult &result)
{
    const Run &run = m_campaign.runs.at(m_index);
    if (run.expectStationsGot) {
        ExpectationOutcome e;
        e.what = QStringLiteral("stations IC_Got");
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
        if (!m_haveRunPrograms) {
            e.detail = QStringLiteral("the run state was never run");
        } else {
            e.passed = m_programsNotRunning.isEmpty();
            e.detail = e.passed ? QStringLiteral("every remote program ran")
                                : QStringLiteral("not running: ") + m_programsNotRunning.join(QStringLiteral(", "));
        }
        result.expectations.append(e);
    }
    if (run.mode == RunMode::Protocol && !m_sawRun && run.dd.kind != DdSource::Kind::None) {
        ExpectationOutcome e;
        e.what = QStringLiteral("DD source ran the complex");
        e.detail = QStringLiteral("no DD state word put ORVEX in run");
        result.expectations.append(e);
    }
}

void CampaignDriver::writeResults()
{
    m_step = Step::Done;
    m_result.end = QDateTime::currentDateTime();
    const QDir dir(m_folder);
    // Each file is tried: what could be written is there for the one who looks.
    bool written = keep(dir.filePath(QStringLiteral("summary.json")), summaryJson(m_result));
    written = keep(dir.filePath(QStringLiteral("junit.xml")), junitXml(m_result)) && written;
    if (m_setup.reportPage)
        written = keep(dir.filePath(QStringLiteral("report.html")), m_setup.reportPage(m_result)) && written;
    // The index lists every campaign below the results root; losing it loses no result.
    QString indexError;
    if (!writeCampaignIndex(m_setup.resultsRoot, &indexError))
        say(QStringLiteral("  cannot write the campaign index in %1: %2").arg(m_setup.resultsRoot, indexError));
    int passed = 0;
    for (const RunResult &r : m_result.runs)
        passed += r.verdict() == Verdict::Pass;
    say(QStringLiteral("campaign %1: %2 of %3 runs passed; report %4")
            .arg(m_campaign.name, QString::number(passed), QString::number(m_result.runs.size()),
                 dir.filePath(QStringLiteral("report.html"))));
    if (m_finished)
        m_finished(!written ? kResultsNotWritten : m_result.exitStatus());
}

} // namespace campaign
