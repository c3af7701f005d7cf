#pragma once
// SHA-256 checksums of synchronised files and their ".hash" companions (the raw 32-byte digest,
// nothing else). The digest runs at the speed of the platform's crypto library when there is one.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace synchro {

/// SHA-256 of the file's content; empty when it cannot be opened or read to its end.
QByteArray fileDigest(const QString &localPath);

/// The digest of one side of a pair: the ".hash" file's content when it exists, else the file's
/// digest, which is then written to the ".hash" file. `path` may be a "//" network path.
QByteArray sideDigest(const QString &path);

/// Compares every pair (sources[i], destinations[i]) by digest into marks[i] (SynchroStatus
/// values); true when every pair matched. A side that cannot be read never matches.
bool checksumStep(const QStringList &sources, const QStringList &destinations, QList<int> &marks);

} // namespace synchro
