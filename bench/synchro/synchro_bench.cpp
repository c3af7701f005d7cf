// Runs one step of the project synchronisation on real folders and prints "seconds peak-RSS-KiB":
// the seconds from the first line of main until the step's objects are gone (its threads joined,
// its lists freed), so that they differ from fair.py's whole-process time only by what no program
// can time itself: loading the program and its libraries, and leaving.
//   synchro_bench run   <project> <share root> <address>...   synchronise to every address at once
//   synchro_bench check <project> <share root> <address>      the no-change scan of one computer
//   synchro_bench hash  <project> <share root> <address>      the checksum step of one computer

#include "common/NetworkPath.h"
#include "synchro/SynchroController.h"
#include "synchro/SynchroFiles.h"
#include "synchro/SynchroHash.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

/// The step `mode` over `snapshot`: the program's exit code (1 the step failed, 2 no such mode).
int runStep(QCoreApplication &app, const QString &mode, const SynchroSnapshot &snapshot)
{
    bool ok = true;
    if (mode == QLatin1String("run")) {
        SynchroController controller;
        int failed = 0;
        QObject::connect(&controller, &SynchroController::copiedStatusChanged, [&](int, SynchroStatus s) {
            failed += s == SynchroStatus::Failed;
        });
        QObject::connect(&controller, &SynchroController::runFinished, &app, &QCoreApplication::quit);
        controller.startRun(snapshot);
        app.exec();
        ok = failed == 0;
    } else if (mode == QLatin1String("check")) {
        SynchroController controller;
        QObject::connect(&controller, &SynchroController::changeCheckFinished, &app, &QCoreApplication::quit);
        controller.startChangeCheck(snapshot, -1);
        app.exec();
    } else if (mode == QLatin1String("hash")) {
        SynchroFileLists lists;
        synchro::scanProject(snapshot.targets.at(0).address, {snapshot.projectDir}, snapshot.netFolderName, lists);
        ok = synchro::checksumStep(lists.sourceFiles, lists.destinationFiles, lists.checkMarks);
    } else {
        return 2;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer timer;
    timer.start();
    int exitCode = 2;
    {
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments();
        if (args.size() < 5)
            return 2;
        netpath::setShareRoot(args.at(3));
        SynchroSnapshot snapshot;
        snapshot.projectDir = args.at(2);
        snapshot.netFolderName = QStringLiteral("Projects");
        for (int i = 4; i < args.size(); ++i)
            snapshot.targets.append({i - 4, args.at(i), true});
        exitCode = runStep(app, args.at(1), snapshot);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", seconds, usage.ru_maxrss);
    return exitCode;
}
