#include "peers/controlagent/Descriptors.h"

#include <QtGlobal>

#if !defined(Q_OS_WIN)
#include <dirent.h>
#include <sys/resource.h>
#endif

namespace descriptors {

#if defined(Q_OS_WIN)

int freeCount()
{
    return -1;
}

#else

int freeCount()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    DIR *open = opendir("/proc/self/fd");
    if (!open)
        return -1;
    long used = -1; // the listing's own descriptor
    while (const dirent *entry = readdir(open))
        used += entry->d_name[0] != '.';
    closedir(open);
    const long free = long(qMin<rlim_t>(limit.rlim_cur, 1 << 30)) - used;
    return int(qMax(0L, free));
}

#endif

} // namespace descriptors
