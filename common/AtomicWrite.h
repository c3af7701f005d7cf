#pragma once
// Settings and IC files are replaced whole: the bytes go to a temporary file beside the target
// that is renamed into place only when complete, so a failed or interrupted write leaves the
// previous file, never a truncated one.

#include <QByteArray>
#include <QString>

namespace atomicwrite {

/// Writes bytes as the new content of path. False (and the old file untouched) on any failure.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);

} // namespace atomicwrite
