#pragma once
// Settings and IC files are replaced whole: the bytes go to a temporary file beside the target
// that is moved into place only when complete, so a failed or interrupted write leaves the
// previous file, never a truncated one.

#include <QByteArray>
#include <QString>

namespace atomicwrite {

/// Writes bytes as the new content of path. False (and the old file untouched) on any failure.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);

/// Moves the complete file `from` over `to` in one step (the platform's replacing rename).
/// Windows refuses the move while another program holds `to` open without letting it be deleted
/// (an editor, a viewer); the move is then tried again for about `patienceMs`. False when it
/// still cannot, with the reason in errorText; `from` is left for the caller to remove.
bool moveOver(const QString &from, const QString &to, QString *errorText = nullptr, int patienceMs = 2000);

} // namespace atomicwrite
