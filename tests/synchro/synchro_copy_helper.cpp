// Copies one file with the synchronisation's copy and stops after its first chunk, announcing it
// on stdout, so that a test can kill the process in the middle of the file.
//   synchro_copy_helper <source> <destination>

#include "synchro/SynchroModule.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    std::atomic<bool> cancel{false};
    ModuleSynchronization module(&cancel);
    QObject::connect(&module, &ModuleSynchronization::signal_AddLoadedSizeProgBarSynchro, [](qulonglong) {
        std::printf("chunk\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1); // until killed
    });
    return module.copyFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
