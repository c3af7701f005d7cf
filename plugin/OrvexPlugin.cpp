#include "plugin/OrvexPlugin.h"

#include "contracts/HostInterface.h"
#include "contracts/SharedFieldNames.h"
#include "common/Journal.h"
#include "common/OperatorDialogs.h"
#include "state/OrvexState.h"
#include "frame/PluginFrame.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace orvexplugin {
namespace {

constexpr int kReleaseWaitMs = 10000;
// After the operator closed the main window, ORVEX's Release ends the process, but not at once:
// the host still has the other modules' Release to call (Plotter drains its archive there), and a
// host that ends by itself after them ends this wait too.
constexpr int kProcessEndGraceMs = 5000;

// The extension interface of both other plug-ins, asked for by library name.
constexpr frame::RequestSpec kRequests[kRequestCount] = {
    {host::kExtensionInterfaceId, "Plotter.dll", 1},
    {host::kExtensionInterfaceId, "Scenelink.dll", 1},
};

// Function-local: safe to set from any other file's code, whatever the order of initialisation.
WindowFactory &windowFactory()
{
    static WindowFactory factory;
    return factory;
}
ProcessExit &processExit()
{
    static ProcessExit exit;
    return exit;
}

// The GUI thread's life as the host thread sees it. g_app is only dereferenced under g_guiMutex,
// and the GUI thread clears it under the same mutex before destroying the application.
std::mutex g_guiMutex;
std::condition_variable g_guiEnded;
enum class GuiPhase { NotStarted, Running, TearingDown, Ended };
GuiPhase g_guiPhase = GuiPhase::NotStarted;
QApplication *g_app = nullptr;
std::atomic<bool> g_closeRequested{false};

// GUI thread only.
QPointer<QWidget> g_window;

void defaultExit(int code)
{
    std::fflush(nullptr);
    std::exit(code);
}

constexpr int kBoxUnwindPollMs = 5;

/// A box still open sits on the stack of the window's own code: deleting the window under it frees
/// the box twice and lets the caller run on a destroyed window. The boxes are ended first (each
/// gives its cancelling answer, their callers stop) and the window closes once all have returned.
void closeWindowOnGuiThread()
{
    if (ui::endOpenBoxes() > 0) {
        QTimer::singleShot(kBoxUnwindPollMs, &closeWindowOnGuiThread);
        return;
    }
    if (g_window)
        g_window->close();
}

/// Windows still open would outlive the application. A parent deletes its own dialogs, so the
/// list is asked afresh after each deletion.
void deleteRemainingWindows()
{
    for (;;) {
        QWidget *orphan = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget()) {
                orphan = w;
                break;
            }
        if (!orphan)
            return;
        delete orphan;
    }
}

void guiThreadMain()
{
    OrvexState &s = orvexState();
    journal::info(QStringLiteral("Создание QApp"));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    static int argc = 0;
    auto *app = new QApplication(argc, nullptr);
    {
        std::lock_guard<std::mutex> lock(g_guiMutex);
        g_app = app;
    }

    ModuleConfig &config = s.moduleConfig();
    ModuleSettings &settings = s.settings();
    settings.read(&config.launcherDocument());
    s.timeManager = settings.timeManager;
    s.setMode(settings.timeManager ? 1 : 0);
    config.readModuleNames();
    config.buildLiveness(s.realTimeObject.load());

    journal::info(QStringLiteral("Создание MainWindow"));
    QWidget *window = windowFactory() ? windowFactory()(&config) : nullptr;
    if (!window) {
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    g_window = window;
    // Other top-level windows (connections, viewers) must not keep the process's GUI alive.
    QObject::connect(window, &QObject::destroyed, app, [&s, app] {
        s.windowGone = true;
        app->quit();
    });
    s.windowGone = false;
    window->show();
    if (g_closeRequested.load()) // Release came while the window was being built
        QMetaObject::invokeMethod(app, &closeWindowOnGuiThread, Qt::QueuedConnection);
    app->exec();
    {
        std::lock_guard<std::mutex> lock(g_guiMutex);
        g_guiPhase = GuiPhase::TearingDown;
    }

    // Deferred deletions would outlive the application otherwise.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete g_window.data();
    deleteRemainingWindows();
    {
        std::lock_guard<std::mutex> lock(g_guiMutex);
        g_app = nullptr;
    }
    delete app;

    if (s.frame().phase() != frame::Phase::Released) {
        if (host::IHostObject *h = s.hostObject.load())
            h->NotifyGuiEnded();
    }
    {
        std::lock_guard<std::mutex> lock(g_guiMutex);
        g_guiPhase = GuiPhase::Ended;
    }
    g_guiEnded.notify_all();
}

} // namespace

void setWindowFactory(WindowFactory factory)
{
    windowFactory() = std::move(factory);
}

void setProcessExit(ProcessExit exit)
{
    processExit() = std::move(exit);
}

int32_t initialize(host::IHostObject *host, host::ILogObject *log)
{
    orvexState().frame().initialize(host, log);
    journal::info(QStringLiteral("Инициализация (Initialize)"));
    return 0;
}

int32_t initializeRt(void *, host::IRealTimeObject *realTime)
{
    OrvexState &s = orvexState();
    frame::PluginFrame &f = s.frame();
    journal::info(QStringLiteral("Initialize_RT начало"));
    f.initializeRt(realTime);
    s.mainHandle = f.openField(sharedfields::kMainStruct,
                               QStringLiteral("Поле TORVEX_CM в Shared memory не создано")).handle;
    s.timeHandle = f.openField(sharedfields::kModelTime,
                               QStringLiteral("Поле TORVEX_Time в Shared memory не создано")).handle;
    journal::info(QStringLiteral("Initialize_RT конец"));
    return 0;
}

int32_t requestInterfaces(host::InterfaceRequest *records)
{
    orvexState().frame().requestInterfaces(records, kRequests, kRequestCount);
    return 0;
}

int32_t countRequestInterfaces()
{
    orvexState().frame().enter(frame::Entry::CountRequestInterfaces);
    return kRequestCount;
}

int32_t run(uint32_t nowMs)
{
    OrvexState &s = orvexState();
    // Out of order (before Initialize_RT, after Terminate) the fields are still exchanged, but
    // the GUI is not started.
    const bool inOrder = s.frame().enter(frame::Entry::Run);
    if (inOrder && s.guiStarted.load() == 0 && s.guiStarted.exchange(1) == 0) {
        {
            std::lock_guard<std::mutex> lock(g_guiMutex);
            g_guiPhase = GuiPhase::Running;
        }
        std::thread(guiThreadMain).detach();
    }
    s.tick(nowMs);
    return 0;
}

int32_t terminate()
{
    orvexState().frame().enter(frame::Entry::Terminate);
    journal::info(QStringLiteral("Вызвался Terminate"));
    return 0;
}

int32_t release()
{
    orvexState().frame().enter(frame::Entry::Release);
    journal::info(QStringLiteral("Выгрузка (Release)"));
    bool closing = false;
    {
        std::lock_guard<std::mutex> lock(g_guiMutex);
        if (g_guiPhase == GuiPhase::Running) {
            // The close runs on the GUI thread; a window still being built closes right after.
            g_closeRequested = true;
            if (g_app)
                QMetaObject::invokeMethod(g_app, &closeWindowOnGuiThread, Qt::QueuedConnection);
            closing = true;
        }
    }
    // The host unloads the library after Release: its GUI thread must be gone by then.
    waitGuiFinished(kReleaseWaitMs);
    if (closing)
        return 0;
    // The operator closed the window first (or there never was one): the process ends, once the
    // host has had the time to release the other modules.
    std::thread([exit = processExit() ? processExit() : ProcessExit(defaultExit)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kProcessEndGraceMs));
        exit(0);
    }).detach();
    return 0;
}

bool stopRequested()
{
    return g_closeRequested.load();
}

bool waitGuiFinished(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(g_guiMutex);
    return g_guiEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] {
        return g_guiPhase == GuiPhase::NotStarted || g_guiPhase == GuiPhase::Ended;
    });
}

void resetForTests()
{
    waitGuiFinished(kReleaseWaitMs);
    g_closeRequested = false;
    {
        std::lock_guard<std::mutex> lock(g_guiMutex);
        g_guiPhase = GuiPhase::NotStarted;
    }
    journal::attach(nullptr, OrvexState::kJournalPrefix);
    orvexState().reset();
}

} // namespace orvexplugin
