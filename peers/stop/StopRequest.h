#pragma once
// How the stand-ins learn that they should end: the one platform layer for it.
//   Linux:   SIGTERM and SIGINT (Ctrl+C).
//   Windows: Ctrl+C, Ctrl+Break or a closed console, and WM_CLOSE posted to the main thread
//            (what QProcess::terminate() and taskkill without /F send a console program).
// Either way the handler only signals; the event loop quits, so every destructor runs.

class QCoreApplication;

namespace peers {

/// Makes the platform's stop requests quit app's event loop.
void quitOnStopRequest(QCoreApplication &app);

} // namespace peers
