/*
 * On Windows, sets the console's output to the system's ANSI code page.
 */
#include "common/ConsoleCodePage.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace console {

void useLocalCodePage()
{
#if defined(Q_OS_WIN)
    SetConsoleOutputCP(GetACP());
#endif
}

} // namespace console
