/*
 * Runs a campaign in place of an interactive session, with its settings read from environment
 * variables. startCampaignSession installs automatic dialog answers first, then reads and checks
 * the campaign file, and builds a CampaignDriver if that brings up no errors. The function returns
 * before the campaign has run: the driver starts from a timer on the event loop and reports back
 * through a finish callback. A refused campaign and a finished one leave through the same closure,
 * which writes the status file and then asks the main window to close.
 */
#include "campaign/CampaignSession.h"

#include "campaign/CampaignDriver.h"
#include "campaign/StationEnvironment.h"
#include "common/AtomicWrite.h"
#include "common/Journal.h"
#include "common/OperatorDialogs.h"
#include "core/OrvexState.h"
#include "mainwindow/RunParts.h"
#include "mainwindow/MainWindow.h"
#include "model/ComplexModel.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace campaign {

namespace {

// The complex gets this long after the window is up (stations connect, agents answer) before the
// first run.
constexpr int kSettleMs = 3000;

// Flushes after each line so that a host reading stderr through a pipe sees it at once. The driver
// gets this function as its progress callback too, so its signature must keep fitting
// DriverSetup::progress.
void progress(const QString &line)
{
    std::fprintf(stderr, "campaign: %s\n", qPrintable(line));
    std::fflush(stderr);
}

/// Nobody sits at the station: every question takes its default answer, every text is journalled.
class UnattendedDialogs : public ui::OperatorDialogs {
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget *, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        QMessageBox::StandardButton answer = defaultButton;
        // Without a default the loop walks the single-bit button flags upwards and takes the
        // lowest one offered: of Yes (0x4000) and No (0x10000) it answers Yes. An empty mask
        // leaves NoButton as the answer.
        if (answer == QMessageBox::NoButton) {
            // The first button of the box, in the order a box lays them out.
            for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
                if (buttons & b) {
                    answer = QMessageBox::StandardButton(b);
                    break;
                }
        }
        note(title, text, QString::number(int(answer), 16));
        return answer;
    }
    int choice(QMessageBox::Icon, QWidget *, const QString &title, const QString &text, const QStringList &buttons,
               int) override
    {
        note(title, text, buttons.value(0));
        // Index 0 is the first button; -1 marks a box without buttons, where 0 would name nothing.
        return buttons.isEmpty() ? -1 : 0;
    }
    QString textInput(QWidget *, const QString &title, const QString &label, const QString &) override
    {
        note(title, label, QStringLiteral("cancelled"));
        // A null string is what Qt's own input and file dialogs return when cancelled, so the
        // caller sees an ordinary cancel.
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
        // Line breaks become spaces so that a box stays one line in the log. The three texts go
        // into one arg call, so a "%1" inside a title is not taken for a placeholder.
        const QString line = QStringLiteral("box \"%1\": %2 → %3").arg(title, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), answer);
        journal::info(QStringLiteral("Кампания: ") + line);
        progress(QStringLiteral("  ") + line);
    }
};

void writeStatus(const QString &path, int status, const QString &folder)
{
    if (path.isEmpty())
        return;
    // Two lines: the status number, then the results folder. A campaign refused before it ran has
    // no folder, so its second line is empty.
    atomicwrite::replaceFile(path, QByteArray::number(status) + '\n' + folder.toUtf8() + '\n');
}

} // namespace

SessionSettings SessionSettings::fromEnvironment()
{
    SessionSettings s;
    s.file = qEnvironmentVariable("ORVEX_CAMPAIGN");
    s.resultsRoot = qEnvironmentVariable("ORVEX_CAMPAIGN_RESULTS", QStringLiteral("../campaigns"));
    s.journal = qEnvironmentVariable("ORVEX_CAMPAIGN_JOURNAL");
    s.stationLog = qEnvironmentVariable("ORVEX_CAMPAIGN_STATION_LOG");
    s.ddPartner = qEnvironmentVariable("ORVEX_CAMPAIGN_DDPARTNER", QStringLiteral("ddpartner"));
    s.ddArguments = qEnvironmentVariable("ORVEX_CAMPAIGN_DD_ARGS");
    s.statusFile = qEnvironmentVariable("ORVEX_CAMPAIGN_STATUS");
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("ORVEX_CAMPAIGN_LOAD_TIMEOUT", &ok);
    // A timeout that is unset, not a number, zero or negative leaves the struct's default of 120
    // seconds in place.
    if (ok && timeout > 0)
        s.loadTimeoutS = timeout;
    return s;
}

bool startCampaignSession(MainWindow *window, const SessionSettings &settings)
{
    if (settings.file.isEmpty() || !window)
        return false;
    // Static because the dialog layer keeps using the pointer long after this function has
    // returned.
    static UnattendedDialogs dialogs;
    ui::setDialogs(&dialogs);
    QPointer<MainWindow> guard(window);
    // Copied into the finish callback, so it holds the settings by value and the window through a
    // QPointer, which turns null if the window is destroyed first.
    const auto stop = [guard, settings](int status, const QString &folder) {
        writeStatus(settings.statusFile, status, folder);
        // Closing the main window stops the complex (every module's Release runs).
        QTimer::singleShot(0, guard, [guard] {
            // The close waits for the next turn of the event loop, and the window may be gone by
            // then.
            if (guard)
                guard->close();
        });
    };

    Campaign c;
    QString error;
    Environment environment;
    QStringList errors;
    // The order matters: the environment lookup needs the project named in the file, and the check
    // needs both. The first step that fails leaves its single error and skips the rest.
    if (!readCampaign(settings.file, QDir::currentPath(), c, error))
        errors << error;
    else if (!stationEnvironment(QDir::currentPath(), c.project, environment, error))
        errors << settings.file + QStringLiteral(": ") + error;
    else
        errors = checkCampaign(c, environment);
    auto *complex = window->connections() ? dynamic_cast<ComplexModel *>(&window->connections()->complex()) : nullptr;
    // Reported just when the file itself passed. Getting past the error return below therefore
    // means that connections, complex and run controller are all non-null.
    if (errors.isEmpty() && (!complex || !window->runController()))
        errors << QStringLiteral("this station has no complex model to run a campaign on");
    if (!errors.isEmpty()) {
        for (const QString &e : errors) {
            progress(e);
            journal::error(QStringLiteral("Кампания: ") + e);
        }
        stop(2, QString());
        // Returns true although nothing will run: the settings named a campaign, so the session
        // was taken over and ends with status 2.
        return true;
    }
    window->connections()->setUnattended();
    // A campaign that names no project gets the parent of the station's IC folder.
    if (c.project.isEmpty())
        c.project = QDir::cleanPath(QDir(environment.icFolder).absoluteFilePath(QStringLiteral("..")));

    DriverSetup setup;
    setup.run = window->runController();
    setup.complex = complex;
    setup.runState = [] { return orvexState().state(); };
    setup.resultsRoot = QDir(settings.resultsRoot).absolutePath();
    setup.archiveDir = QDir(QStringLiteral("../ORVEX/Archive")).absolutePath();
    setup.journalPath = settings.journal;
    setup.stationLog = settings.stationLog;
    setup.ddPartner = settings.ddPartner;
    setup.ddArguments = QProcess::splitCommand(settings.ddArguments);
    setup.loadTimeoutMs = settings.loadTimeoutS * 1000;
    setup.progress = &progress;
    auto *driver = new CampaignDriver(c, setup, window);
    // The driver is a child of the window, so it goes with it at the latest; the automatic answers
    // are withdrawn at that moment.
    QObject::connect(driver, &QObject::destroyed, [] { ui::setDialogs(nullptr); });
    driver->setFinished([stop, driver](int status) { stop(status, driver->resultsFolder()); });
    QTimer::singleShot(kSettleMs, driver, &CampaignDriver::start);
    return true;
}

} // namespace campaign
