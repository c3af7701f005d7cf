/*
 * Reads one block at a given offset, passing the offset with the call itself and reducing each
 * platform's result to a byte count or -1.
 */
#include "common/PositionedRead.h"

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace positioned {

qint64 read(int fd, char *data, qint64 size, qint64 offset)
{
    if (size <= 0)
        return 0;
#if defined(Q_OS_WIN)
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset) & 0xffffffffu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    // Capped at 1 GiB to fit a DWORD; a larger request comes back short, so the caller must
    // continue from the count.
    const DWORD want = DWORD(qMin<qint64>(size, 1 << 30));
    if (!ReadFile(handle, data, want, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return qint64(got);
#else
    return qint64(::pread(fd, data, size_t(size), off_t(offset)));
#endif
}

} // namespace positioned
