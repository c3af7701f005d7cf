// Runs one step of the project synchronisation on real folders and prints "seconds peak-RSS-KiB"
// (the seconds from the step's start, for the record: fair.py times the whole process, as it times
// the tools it compares with).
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    const QString mode = args.at(1);
    netpath::setShareRoot(args.at(3));
    SynchroSnapshot snapshot;
    snapshot.projectDir = args.at(2);
    snapshot.netFolderName = QStringLiteral("Projects");
    for (int i = 4; i < args.size(); ++i)
        snapshot.targets.append({i - 4, args.at(i), true});

    QElapsedTimer timer;
    timer.start();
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
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", seconds, usage.ru_maxrss);
    return ok ? 0 : 1;
}
