// The launcher stand-in: a real-time host for the ORVEX plug-ins.
//   launcher -s FILE [-g IC] [--period-ms N] [--run-seconds S] [--log FILE]
#include "common/ConsoleCodePage.h"
#include "common/NetworkPath.h"
#include "platform/launcher/Launcher.h"

#include <QString>

#include <atomic>
#include <csignal>
#if defined(_WIN32)
#include <thread>
#include <windows.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_LAUNCHER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ORVEX_LAUNCHER_ASAN)
// Qt's GUI keeps allocations for the life of the process (screens, platform plug-in) that the
// leak checker reports at exit; a sanitizer build of the host must still end with its own exit
// code. ASAN_OPTIONS in the environment override this.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace {

std::atomic<bool> g_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

#if defined(_WIN32)
std::atomic<bool> g_stopped{false};

// Runs on a thread of its own. Returning from a close, log-off or shutdown event ends the process at
// once, so the handler waits for the ordered stop (the system grants it a few seconds).
BOOL WINAPI onConsoleControl(DWORD event)
{
    g_signalled.store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        while (!g_stopped.load())
            Sleep(10);
    return TRUE;
}

void installSignalHandlers()
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    // The thread's message queue exists from now on, so a WM_CLOSE posted to it (another program's
    // polite stop of a console program) is not lost.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

/// The ticks run on a thread of their own; this one waits for messages: a WM_CLOSE to the thread
/// asks for the ordered stop, as Ctrl+C does.
void runHost(launcher::Launcher &host, const launcher::RunOptions &options)
{
    const DWORD mainThread = GetCurrentThreadId();
    std::thread ticks([&] {
        host.run(options, g_signalled);
        g_stopped.store(true);
        PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == WM_CLOSE) {
            g_signalled.store(true);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ticks.join();
}
#else
extern "C" void onStopSignal(int)
{
    g_signalled.store(true);
}

void installSignalHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void runHost(launcher::Launcher &host, const launcher::RunOptions &options)
{
    host.run(options, g_signalled);
}
#endif

const char kUsage[] =
    "usage: launcher -s FILE [-g IC] [--period-ms N] [--run-seconds S] [--log FILE]\n"
    "  -s FILE          the launcher configuration file (modules and providers)\n"
    "  -g IC            an initial condition every provider loads at start (render node);\n"
    "                   a //host/share/... path is read below the share root (ORVEX_SHARES_ROOT)\n"
    "  --period-ms N    tick period in milliseconds, 1..1000 (default 10)\n"
    "  --run-seconds S  stop after S seconds (default: run until SIGINT/SIGTERM or the GUI ends)\n"
    "  --log FILE       append every log line to FILE as well as to standard output\n";

int usage(const char *problem)
{
    if (problem)
        std::fprintf(stderr, "launcher: %s\n", problem);
    std::fputs(kUsage, problem ? stderr : stdout);
    return problem ? 2 : 0;
}

bool parseNumber(const char *text, double min, double max, double &out)
{
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= min && v <= max))
        return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    console::useLocalCodePage();
    std::string configPath;
    std::string logPath;
    std::string icPath;
    launcher::RunOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char *name) -> const char * {
            const std::string prefix = std::string(name) + "=";
            if (arg.compare(0, prefix.size(), prefix) == 0)
                return argv[i] + prefix.size();
            if (arg == name && i + 1 < argc)
                return argv[++i];
            return nullptr;
        };
        double number = 0;
        if (arg == "-h" || arg == "--help")
            return usage(nullptr);
        if (arg == "-s" || arg == "--settings") {
            if (i + 1 >= argc)
                return usage("-s needs a file");
            configPath = argv[++i];
        } else if (arg == "-g") {
            if (i + 1 >= argc || !*argv[i + 1])
                return usage("-g needs an initial condition file");
            icPath = argv[++i];
        } else if (arg.rfind("--period-ms", 0) == 0) {
            const char *v = value("--period-ms");
            if (!v || !parseNumber(v, 1, 1000, number) || number != int(number))
                return usage("--period-ms needs a whole number from 1 to 1000");
            options.periodMs = int(number);
        } else if (arg.rfind("--run-seconds", 0) == 0) {
            const char *v = value("--run-seconds");
            if (!v || !parseNumber(v, 0, 1e7, number))
                return usage("--run-seconds needs a number of seconds");
            options.runSeconds = number;
        } else if (arg.rfind("--log", 0) == 0) {
            const char *v = value("--log");
            if (!v || !*v)
                return usage("--log needs a file");
            logPath = v;
        } else {
            return usage(("unknown argument: " + arg).c_str());
        }
    }
    if (configPath.empty())
        return usage("no configuration file given (-s FILE)");

    static launcher::LineLog log;
    static launcher::SharedFields fields;
    std::string why;
    if (!logPath.empty() && !log.openFile(logPath, &why)) {
        std::fprintf(stderr, "launcher: cannot open log file %s: %s\n", logPath.c_str(), why.c_str());
        return 2;
    }
    installSignalHandlers();

    // Static: a plug-in's Release may end the process while the host still exists.
    static launcher::Launcher host(log, fields);
    log.info("configuration " + configPath + ", period " + std::to_string(options.periodMs) + " ms");
    launcher::LauncherConfig config = launcher::readLauncherConfig(configPath, launcher::executableDirectory());
    if (!icPath.empty()) {
        // The render node: the IC named on the command line, a network path mapped like ORVEX maps it.
        const std::string local = netpath::resolve(QString::fromLocal8Bit(icPath.c_str())).toLocal8Bit().toStdString();
        if (local.empty()) {
            log.error("initial condition " + icPath + " cannot be mapped to a local path");
        } else {
            log.info("initial condition " + icPath + (local != icPath ? " read from " + local : std::string()));
            for (launcher::ProviderEntry &provider : config.providers)
                provider.attributes.emplace_back("InitialCondition", local);
        }
    }
    host.load(config);
    runHost(host, options);
    return 0;
}
