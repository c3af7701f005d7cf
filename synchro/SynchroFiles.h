#pragma once
// Which project files go to a remote computer, where they go there, and which of them differ.
// Plain functions on plain data: callable from any thread, no widget involved.

#include "synchro/SynchroStatus.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

/// One remote computer's view of the project after a scan. The four lists have the same length
/// and order; the marks hold SynchroStatus values.
struct SynchroFileLists {
    QStringList sourceFiles;      // absolute local paths
    QStringList destinationFiles; // "//address/network folder/project/..." texts
    QList<int> copyMarks;         // Succeeded: same size and time, else Failed
    QList<int> checkMarks;        // Succeeded, NotStarted or Failed (Failed = to be copied)
    QSet<QString> sourceHashFiles; // the ".hash" files the scan saw beside the source files

    void clear();
    bool anyCopyMark(SynchroStatus status) const { return copyMarks.contains(int(status)); }
    bool anyCheckMark(SynchroStatus status) const { return checkMarks.contains(int(status)); }
};

Q_DECLARE_METATYPE(SynchroFileLists)

namespace synchro {

/// The checksum file of a file: its path followed by ".hash".
QString hashFileOf(const QString &path);

/// The files of `path` that are synchronised, depth first, in name order ignoring case: `path`
/// itself when it is a file; else every non-hidden entry whose name has no ".hash", whose absolute
/// path contains "DB", "IC" or "Resources" or whose name is the network folder name.
QStringList listProjectFiles(const QString &path, const QString &netFolderName);

/// "//" + address + "/" + network folder + "/" + name of sourceFolder + the part of `file` below it.
QString destinationPath(const QString &address, const QString &netFolderName, const QString &sourceFolder,
                        const QString &file);

/// Fills `lists` for the given source folders (cleared first) and returns the bytes to copy.
quint64 scanProject(const QString &address, const QStringList &sourceFolders, const QString &netFolderName,
                    SynchroFileLists &lists);

/// Both files exist, are not empty and hold the same bytes (meant for small files: ".hash" files).
bool sameContent(const QString &a, const QString &b);

/// The folders a run synchronises: the project folder alone, or every folder beside it.
QStringList sourceFolders(const QString &projectDir, bool allProjects);

} // namespace synchro
