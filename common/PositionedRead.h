#pragma once
// Reads at an offset without moving the file's position, so several threads can read one open
// file at once (POSIX pread; on Windows ReadFile with an offset on the descriptor's handle).

#include <QtGlobal>

namespace positioned {

/// Up to size bytes at offset into data; the count read, 0 at the end, -1 on an error.
qint64 read(int fd, char *data, qint64 size, qint64 offset);

} // namespace positioned
