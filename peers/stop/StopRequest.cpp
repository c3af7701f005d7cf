#include "peers/stop/StopRequest.h"

#include <QCoreApplication>

#if defined(Q_OS_WIN)
#include <QAbstractNativeEventFilter>
#include <windows.h>
#else
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>
#endif

namespace peers {

#if defined(Q_OS_WIN)

namespace {
// The console's control handler runs on a thread of its own: a queued call is safe from there.
BOOL WINAPI onConsoleControl(DWORD)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
    return TRUE;
}

// WM_CLOSE to the thread itself (no window): the polite stop another program asks of a console one.
class ThreadCloseFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &, void *message, long *) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->hwnd || (msg->message != WM_CLOSE && msg->message != WM_QUIT))
            return false;
        QCoreApplication::quit();
        return true;
    }
};
} // namespace

void quitOnStopRequest(QCoreApplication &app)
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    static ThreadCloseFilter filter;
    app.installNativeEventFilter(&filter);
}

#else

namespace {
int g_signalPipe[2] = {-1, -1};
} // namespace

void quitOnStopRequest(QCoreApplication &app)
{
    if (::pipe(g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    auto handler = [](int) {
        const char byte = 1;
        (void)!::write(g_signalPipe[1], &byte, 1);
    };
    std::signal(SIGTERM, handler);
    std::signal(SIGINT, handler);
}

#endif

} // namespace peers
