// Copies one file with the synchronisation's copy and stops after its first chunk, announcing it
// on stdout, so that a test can kill the process in the middle of the file.
//   synchro_copy_helper <source> <destination>
// Or runs the checksum step over two folders' files again and again (their ".hash" files removed
// before each step), announcing the first step's start, until killed:
//   synchro_copy_helper --checksums <folder> <copy folder>

#include "synchro/SynchroHash.h"
#include "synchro/SynchroModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--checksums") {
        const QDir left(QString::fromLocal8Bit(argv[2]));
        const QDir right(QString::fromLocal8Bit(argv[3]));
        QStringList sources;
        QStringList copies;
        for (const QString &name : left.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name)) {
            sources.append(left.filePath(name));
            copies.append(right.filePath(name));
        }
        std::printf("checking\n");
        std::fflush(stdout);
        for (;;) {
            for (int i = 0; i < sources.size(); ++i) {
                QFile::remove(sources.at(i) + QStringLiteral(".hash"));
                QFile::remove(copies.at(i) + QStringLiteral(".hash"));
            }
            QList<int> marks;
            synchro::checksumStep(sources, copies, marks);
        }
    }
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
