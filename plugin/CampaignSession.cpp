/*
 * Runs one unattended campaign at a time inside a station, with settings taken from the
 * environment or from a request file. startCampaignSession() replaces the operator's dialogs,
 * checks the campaign, and gives a CampaignDriver the station's parts. The close filter and the
 * session's polling timers are children of that driver and end with it. A refusal and the driver's
 * finish go through the same local function, which writes the status, frees the session flag, and
 * closes the window or hands it back. watchCampaignRequests() polls for a request and starts a
 * session that leaves the station open.
 */
#include "plugin/CampaignSession.h"

#include "plugin/OrvexPlugin.h"

#include "campaign/CampaignDriver.h"
#include "campaign/ReportPage.h"
#include "campaign/StationEnvironment.h"
#include "common/AtomicWrite.h"
#include "common/Journal.h"
#include "common/OperatorDialogs.h"
#include "state/OrvexState.h"
#include "mainwindow/RunParts.h"
#include "mainwindow/MainWindow.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace campaign {

namespace {

// The complex gets this long after the window is up (stations connect, agents answer) before the
// first run.
constexpr int kSettleMs = 3000;

// Where the step lines go besides the standard error (empty: nowhere else).
QString g_progressFile;
// One campaign at a time in a station.
bool g_running = false;


void progress(const QString &line)
{
    // The error stream gets the local 8-bit encoding, while the file below gets UTF-8.
    std::fprintf(stderr, "campaign: %s\n", qPrintable(line));
    std::fflush(stderr);
    if (g_progressFile.isEmpty())
        return;
    // Opened and closed for each line, so whoever follows the file sees a line as soon as the step
    // is reported. A file that cannot be opened costs only its line, not the campaign.
    QFile file(g_progressFile);
    if (file.open(QIODevice::Append))
        file.write("campaign: " + line.toUtf8() + '\n');
}

/// Nobody sits at the station: every question takes its default answer, every text is journalled.
class UnattendedDialogs : public ui::OperatorDialogs {
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget *, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        QMessageBox::StandardButton answer = defaultButton;
        // With no default named, the lowest button bit wins: between Yes (0x4000) and No (0x10000)
        // the answer is Yes. An empty set of buttons leaves NoButton.
        if (answer == QMessageBox::NoButton) {
            // The first button of the box, in the order a box lays them out.
            for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
                if (buttons & b) {
                    answer = QMessageBox::StandardButton(b);
                    break;
                }
        }
        // The answer is noted as the button's hexadecimal value, so Yes appears as 4000.
        note(title, text, QString::number(int(answer), 16));
        return answer;
    }
    int choice(QMessageBox::Icon, QWidget *, const QString &title, const QString &text, const QStringList &buttons,
               int) override
    {
        // value(0) gives an empty string for an empty list, so the note can be written before the
        // list is tested; the answer is then -1 instead of index 0.
        note(title, text, buttons.value(0));
        return buttons.isEmpty() ? -1 : 0;
    }
    QString textInput(QWidget *, const QString &title, const QString &label, const QString &) override
    {
        note(title, label, QStringLiteral("cancelled"));
        // A null string is what Qt's own dialogs return on cancel, so the caller goes the way it
        // would if an operator had declined. The three path questions below do the same.
        return QString();
    }
    QString existingDirectory(QWidget *, const QString &caption, const QString &) override
    {
        note(caption, QString(), QStringLiteral("cancelled"));
        return QString();
    }
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        note(caption, QString(), QStringLiteral("cancelled"));
        return QString();
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        note(caption, QString(), QStringLiteral("cancelled"));
        return QString();
    }

private:
    static void note(const QString &title, const QString &text, const QString &answer)
    {
        // Line breaks become spaces to keep one box on one line. The three-argument arg()
        // substitutes in a single pass, so a "%2" inside a title is not replaced in turn.
        const QString line = QStringLiteral("box \"%1\": %2 → %3").arg(title, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), answer);
        journal::info(QStringLiteral("Кампания: ") + line);
        progress(QStringLiteral("  ") + line);
    }
};

/// The status file: the exit status, the results folder (empty when the results could not be
/// kept), and why the campaign did not end as planned (empty when it did).
void writeStatus(const QString &path, int status, const QString &folder, const QString &why)
{
    // No path means nobody asked for a status, and nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    // The file is replaced as a whole, so a script waiting for it reads all three lines or none. A
    // failure is only reported: the campaign is already ending here.
    if (!atomicwrite::replaceFile(path, QByteArray::number(status) + '\n' + folder.toUtf8() + '\n' + why.toUtf8() + '\n', &error)) {
        progress(QStringLiteral("cannot write the status file %1: %2").arg(path, error));
        journal::error(QStringLiteral("Кампания: файл состояния не записан: ") + error);
    }
}

/// The main window closing stops the campaign first, while the station is whole: the run under
/// way is marked interrupted and the results are written before the complex goes.
class CloseWatch : public QObject {
public:
    // Being a child of the driver, the filter goes away with it, and Qt then drops it from the
    // window, so m_driver is not used after the driver's end.
    CloseWatch(QWidget *window, CampaignDriver *driver) : QObject(driver), m_driver(driver) { window->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            m_driver->interrupt(orvexplugin::stopRequested() ? QStringLiteral("the station was stopped (Ctrl+C, SIGTERM or the complex's stop)")
                                                             : QStringLiteral("the main window was closed"),
                                CampaignDriver::kResultsNotWritten);
        // The close is only observed: false passes the event on, and the window handles it after
        // the driver has been interrupted.
        return false;
    }

private:
    CampaignDriver *m_driver;
};

} // namespace

SessionSettings SessionSettings::fromEnvironment()
{
    SessionSettings s;
    s.file = qEnvironmentVariable("ORVEX_CAMPAIGN");
    // The default applies when the variable is not set; one that is set but empty gives an empty
    // path.
    s.resultsRoot = qEnvironmentVariable("ORVEX_CAMPAIGN_RESULTS", QStringLiteral("../campaigns"));
    s.journal = qEnvironmentVariable("ORVEX_CAMPAIGN_JOURNAL");
    s.stationLog = qEnvironmentVariable("ORVEX_CAMPAIGN_STATION_LOG");
    s.ddPartner = qEnvironmentVariable("ORVEX_CAMPAIGN_DDPARTNER", QStringLiteral("ddpartner"));
    s.ddArguments = qEnvironmentVariable("ORVEX_CAMPAIGN_DD_ARGS");
    s.statusFile = qEnvironmentVariable("ORVEX_CAMPAIGN_STATUS");
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("ORVEX_CAMPAIGN_LOAD_TIMEOUT", &ok);
    // An unset, malformed or non-positive value, such as "abc" or 0, leaves the structure's own
    // timeout.
    if (ok && timeout > 0)
        s.loadTimeoutS = timeout;
    return s;
}

bool SessionSettings::fromRequest(const QByteArray &text, SessionSettings &out)
{
    // Starts from fresh settings, so nothing the caller left in out survives into this request.
    out = SessionSettings();
    out.resultsRoot = QStringLiteral("../campaigns");
    out.ddPartner = QStringLiteral("ddpartner");
    // A request reaches a station that is already running, so it is handed back at the end and not
    // closed.
    out.closeAtEnd = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // The line is split at its first '=', so a value may contain more of them:
        // "ddArgs=--port=5" gives "--port=5". Spaces are trimmed only at the ends of the line, so
        // "file = a" has the key "file " and matches nothing. Unknown keys are ignored, and the
        // last of repeated keys wins.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("file"))
            out.file = value;
        else if (key == QLatin1String("results"))
            out.resultsRoot = value;
        else if (key == QLatin1String("journal"))
            out.journal = value;
        else if (key == QLatin1String("stationLog"))
            out.stationLog = value;
        else if (key == QLatin1String("ddPartner"))
            out.ddPartner = value;
        else if (key == QLatin1String("ddArgs"))
            out.ddArguments = value;
        else if (key == QLatin1String("status"))
            out.statusFile = value;
        else if (key == QLatin1String("progress"))
            out.progressFile = value;
        else if (key == QLatin1String("loadTimeout") && value.toInt() > 0)
            out.loadTimeoutS = value.toInt();
    }
    // The campaign file is the one required key; the rest have defaults or may stay empty.
    return !out.file.isEmpty();
}

bool startCampaignSession(MainWindow *window, const SessionSettings &settings)
{
    // False means that nothing was touched: no status is written and the dialogs stay as they
    // were.
    if (settings.file.isEmpty() || !window || g_running)
        return false;
    g_running = true;
    g_progressFile = settings.progressFile;
    // Static because the dialog layer is given its address and uses it long after this function
    // has returned.
    static UnattendedDialogs dialogs;
    ui::setDialogs(&dialogs);
    // Becomes null when the window is destroyed, which the callbacks below test before they use
    // it.
    QPointer<MainWindow> guard(window);
    // Captures by value, since the driver calls it long after this function's locals are gone.
    const auto stop = [guard, settings](int status, const QString &folder, const QString &why, bool windowWhole) {
        writeStatus(settings.statusFile, status, folder, why);
        g_running = false;
        // Called from the driver's destructor, the window may be half destroyed: it is not asked.
        if (!windowWhole) {
            ui::setDialogs(nullptr);
            return;
        }
        if (guard)
            guard->showCampaign(QString(), QString());
        if (!settings.closeAtEnd) {
            // Attached: the station is the operator's again.
            ui::setDialogs(nullptr);
            if (guard && guard->connections())
                guard->connections()->setUnattended(false);
            return;
        }
        // Closing the main window stops the complex (every module's Release runs).
        QTimer::singleShot(0, guard, [guard] {
            // Runs from the event loop, once the call that ended the session has returned, so the
            // window is not closed from inside the driver's own finish.
            if (guard)
                guard->close();
        });
    };

    Campaign c;
    QString error;
    Environment environment;
    QStringList errors;
    // Each check needs the one before it: the environment is looked up by the project that
    // readCampaign() filled in, and checkCampaign() needs both. The first failure therefore ends
    // the chain.
    if (!readCampaign(settings.file, QDir::currentPath(), c, error))
        errors << error;
    else if (!stationEnvironment(QDir::currentPath(), c.project, environment, error))
        errors << settings.file + QStringLiteral(": ") + error;
    else
        errors = checkCampaign(c, environment);
    StationPort *station = window->connections() ? window->connections()->campaignStation() : nullptr;
    // Added only when the campaign itself passed, so its own errors are reported without this one.
    if (errors.isEmpty() && (!station || !window->runController()))
        errors << QStringLiteral("this station has no complex model to run a campaign on");
    if (!errors.isEmpty()) {
        for (const QString &e : errors) {
            progress(e);
            journal::error(QStringLiteral("Кампания: ") + e);
        }
        stop(2, QString(), QStringLiteral("the campaign file was refused"), true);
        // True although the campaign was refused: the session was accepted and has ended, with
        // status 2 in the status file.
        return true;
    }
    // Set only after the campaign was accepted. When the station stays open, stop() switches it
    // off again.
    window->connections()->setUnattended(true);
    // Without a project the parent of the initial folder is used: /data/ic joined with ".." and
    // cleaned gives /data.
    if (c.project.isEmpty())
        c.project = QDir::cleanPath(QDir(environment.icFolder).absoluteFilePath(QStringLiteral("..")));

    DriverSetup setup;
    setup.run = window->runController();
    setup.station = station;
    setup.state = &orvexState();
    setup.reportPage = &reportHtml;
    // Made absolute now, so a later change of the current directory does not move the results; the
    // archive folder below is fixed in the same way.
    setup.resultsRoot = QDir(settings.resultsRoot).absolutePath();
    setup.archiveDir = QDir(QStringLiteral("../ORVEX/Archive")).absolutePath();
    setup.journalPath = settings.journal;
    setup.stationLog = settings.stationLog;
    setup.ddPartner = settings.ddPartner;
    // Quotes are respected in the split: -a "b c" becomes two arguments, not three.
    setup.ddArguments = QProcess::splitCommand(settings.ddArguments);
    setup.loadTimeoutMs = settings.loadTimeoutS * 1000;
    setup.progress = &progress;
    // The window is the parent, so a driver that has not ended by itself is destroyed together
    // with the window.
    auto *driver = new CampaignDriver(c, setup, window);
    // Whichever way the driver goes, the unattended answers go with it, even when stop() left them
    // in place while closing the station.
    QObject::connect(driver, &QObject::destroyed, [] { ui::setDialogs(nullptr); });
    driver->setFinished([stop, driver](int status) {
        // With trouble in keeping the results the folder is left empty and the trouble becomes the
        // reason; otherwise the reason is the driver's interruption text.
        const QString trouble = driver->resultsTrouble();
        stop(status, trouble.isEmpty() ? driver->resultsFolder() : QString(),
             trouble.isEmpty() ? driver->result().interrupted : QStringLiteral("the results could not be kept: ") + trouble,
             !driver->stationGone());
        // With the station gone this call may come from the driver's own destructor, where a
        // deferred delete has no place.
        if (!driver->stationGone())
            driver->deleteLater();
    });
    new CloseWatch(window, driver);
    // The terminal that started or attached the campaign was stopped (Ctrl+C, SIGTERM): the
    // script asks here, with its exit status, before it stops anything, so the results carry it.
    auto *stopWatch = new QTimer(driver);
    stopWatch->setInterval(200);
    QObject::connect(stopWatch, &QTimer::timeout, driver, [driver] {
        const QString stopPath = QStringLiteral("campaign.request.stop");
        if (!QFileInfo::exists(stopPath))
            return;
        QFile stop(stopPath);
        // At most 16 bytes are read: "130" and a newline give 130. An unreadable file or text that
        // is no number gives 0, which is replaced below by kResultsNotWritten.
        const int status = stop.open(QIODevice::ReadOnly) ? stop.read(16).trimmed().toInt() : 0;
        stop.close();
        // Removed before the interrupt, so the next poll does not find the same request again.
        QFile::remove(stopPath);
        driver->interrupt(QStringLiteral("the campaign's terminal was stopped (Ctrl+C or SIGTERM)"),
                          status > 0 ? status : CampaignDriver::kResultsNotWritten);
    });
    stopWatch->start();
    // The banner follows the driver's run; the controls stay held until the campaign ends.
    window->showCampaign(c.name, QString());
    auto *banner = new QTimer(driver);
    banner->setInterval(500);
    QObject::connect(banner, &QTimer::timeout, driver, [guard, driver, name = c.name] {
        // Asked anew twice a second, because the driver moves from run to run without telling the
        // window.
        if (guard)
            guard->showCampaign(name, driver->currentRun());
    });
    banner->start();
    // A station started for the campaign lets its connections settle first; an attached one runs.
    QTimer::singleShot(settings.closeAtEnd ? kSettleMs : 0, driver, &CampaignDriver::start);
    // True only says that the session was set up. The driver starts from the event loop after this
    // return, and one deleted before then is not started.
    return true;
}

void watchCampaignRequests(MainWindow *window, const QString &requestPath)
{
    auto *timer = new QTimer(window);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, window, [window, requestPath] {
        // During a campaign the request stays on disk and is taken up by the first poll after the
        // end.
        if (g_running || !QFileInfo::exists(requestPath))
            return;
        QFile request(requestPath);
        if (!request.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = request.read(64 * 1024);
        request.close();
        // Removed before it is parsed, so a request that is refused is not tried again every
        // second.
        QFile::remove(requestPath);
        SessionSettings settings;
        if (!SessionSettings::fromRequest(text, settings)) {
            journal::error(QStringLiteral("Кампания: запрос без файла кампании: ") + requestPath);
            return;
        }
        journal::info(QStringLiteral("Кампания по запросу: ") + settings.file);
        startCampaignSession(window, settings);
    });
    timer->start();
}

} // namespace campaign
