// ddpartner: plays the DD partner (the object-state computer) for ORVEX on this machine.
// Keys on its terminal: r run, p pause, space toggles, q quits.

#include "common/ConsoleCodePage.h"
#include "peers/ddpartner/DdPartner.h"
#include "peers/ddpartner/DdReplay.h"
#include "peers/ddpartner/ParentWatch.h"
#include "peers/stop/StopRequest.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <functional>

#if defined(Q_OS_WIN)
#include <cstdio>
#include <thread>
#include <windows.h>
#else
#include <QSocketNotifier>
#include <termios.h>
#include <unistd.h>
#endif

namespace {
// Single keys from standard input, without Enter or echo where it is a terminal; onKey runs on the
// event loop's thread. The one platform layer of ddpartner's keys.
class TerminalKeys {
public:
    explicit TerminalKeys(std::function<void(char)> onKey) : m_onKey(std::move(onKey))
    {
#if defined(Q_OS_WIN)
        m_input = GetStdHandle(STD_INPUT_HANDLE);
        if (m_input == INVALID_HANDLE_VALUE || !m_input)
            return;
        if (GetConsoleMode(m_input, &m_savedMode))
            m_active = SetConsoleMode(m_input, m_savedMode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) != 0;
        // A console or a pipe offers no readiness the event loop can wait on: a reader thread,
        // left blocked in its read when the program ends (the process takes it along).
        auto *app = QCoreApplication::instance();
        std::thread([app, handle = m_input, onKey = m_onKey] {
            char c = 0;
            DWORD n = 0;
            while (ReadFile(handle, &c, 1, &n, nullptr) && n == 1)
                QMetaObject::invokeMethod(app, [onKey, c] { onKey(c); }, Qt::QueuedConnection);
        }).detach();
#else
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios raw = m_saved;
            raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            m_active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        }
        m_notifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char c = 0;
            if (read(STDIN_FILENO, &c, 1) != 1) {
                m_notifier->setEnabled(false); // end of input: keys no longer available
                return;
            }
            m_onKey(c);
        });
#endif
    }
    ~TerminalKeys()
    {
#if defined(Q_OS_WIN)
        if (m_active)
            SetConsoleMode(m_input, m_savedMode);
#else
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
#endif
    }
    TerminalKeys(const TerminalKeys &) = delete;
    TerminalKeys &operator=(const TerminalKeys &) = delete;

private:
    std::function<void(char)> m_onKey;
    bool m_active = false;
#if defined(Q_OS_WIN)
    HANDLE m_input = nullptr;
    DWORD m_savedMode = 0;
#else
    termios m_saved{};
    std::unique_ptr<QSocketNotifier> m_notifier;
#endif
};
} // namespace

int main(int argc, char *argv[])
{
    console::useLocalCodePage();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ddpartner"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends DD object-state datagrams to ORVEX and prints its status datagrams."));
    parser.addHelpOption();
    const QCommandLineOption address({"a", "address"}, "ORVEX's address (unicast or multicast group).", "ip", "127.0.0.1");
    const QCommandLineOption sendPort({"s", "send-port"}, "ORVEX's receive port.", "port", "11001");
    const QCommandLineOption listenPort({"l", "listen-port"}, "Port for ORVEX's status datagrams.", "port", "11002");
    const QCommandLineOption rate({"r", "rate"}, "Datagrams per second (at most 1000).", "hz", "50");
    const QCommandLineOption run("run", "Start in run state (default: pause).");
    const QCommandLineOption schedule("schedule", "State changes, seconds after start: e.g. 5=run,60=pause.", "list");
    const QCommandLineOption count({"n", "count"}, "Stop after this many datagrams.", "n", "-1");
    const QCommandLineOption verbose({"v", "verbose"}, "Print every status datagram, not only changes.");
    const QCommandLineOption replay("replay", "Play ORVEX's DD archive back: its lines at the recorded model times, "
                                              "run and pause as recorded (the rate follows the recording).", "archive");
    const QCommandLineOption speed("speed", "Replay speed factor (model seconds per second).", "x", "1");
    const QCommandLineOption parentPid("parent-pid", "End when this process ends (the program that started the partner).", "pid");
    parser.addOptions({address, sendPort, listenPort, rate, run, schedule, count, verbose, replay, speed, parentPid});
    parser.process(app);

    ddpartner::PartnerSettings s;
    bool ok = true, okPort1 = false, okPort2 = false, okRate = false, okCount = false;
    s.target = QHostAddress(parser.value(address));
    s.sendPort = parser.value(sendPort).toUShort(&okPort1);
    s.listenPort = parser.value(listenPort).toUShort(&okPort2);
    s.rate = parser.value(rate).toDouble(&okRate);
    s.count = parser.value(count).toLongLong(&okCount);
    s.startRunning = parser.isSet(run);
    s.verbose = parser.isSet(verbose);
    ok = !s.target.isNull() && okPort1 && okPort2 && okRate && okCount;
    if (ok && parser.isSet(schedule))
        ok = ddpartner::parseSchedule(parser.value(schedule), s.schedule);
    qint64 watched = 0;
    if (ok && parser.isSet(parentPid))
        watched = parser.value(parentPid).toLongLong(&ok);
    if (!ok || (parser.isSet(parentPid) && watched <= 0)) {
        std::fprintf(stderr, "ddpartner: bad option value\n");
        return 2;
    }
    // Watched from the start: a replay's loading may take a while.
    std::unique_ptr<ddpartner::ParentWatch> parentWatch;
    if (watched > 0) {
        parentWatch = std::make_unique<ddpartner::ParentWatch>(watched, [watched] {
            std::printf("ddpartner: process %lld that started the partner has ended; ending too\n", static_cast<long long>(watched));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        if (parentWatch->gone()) {
            std::fprintf(stderr, "ddpartner: process %lld is not running\n", static_cast<long long>(watched));
            return 1;
        }
    }

    // A replay takes the place of the flight: its own states and run/pause changes.
    ddpartner::DdReplay recording;
    std::unique_ptr<ddpartner::DatagramSource> source;
    if (parser.isSet(replay)) {
        bool okSpeed = false;
        const double factor = parser.value(speed).toDouble(&okSpeed);
        if (!okSpeed || !(factor > 0 && factor <= 100) || parser.isSet(schedule) || parser.isSet(run)) {
            std::fprintf(stderr, "ddpartner: --replay takes --speed in (0, 100] and no --schedule or --run\n");
            return 2;
        }
        QString error;
        if (!recording.load(parser.value(replay), &error)) {
            std::fprintf(stderr, "ddpartner: %s\n", qPrintable(error));
            return 2;
        }
        // One datagram per archived line: the recording's own rate, sped up.
        s.rate = std::min(1000.0, recording.recordedRate() * factor);
        recording.setPace(factor, s.rate);
        s.startRunning = recording.initiallyRunning();
        s.schedule = recording.stateSchedule();
        source = std::make_unique<ddpartner::ReplaySource>(recording);
        std::printf("ddpartner: replaying %d lines of %s at %gx, %g datagrams/s\n", int(recording.frames().size()),
                    qPrintable(parser.value(replay)), factor, s.rate);
        std::fflush(stdout);
    }

    ddpartner::DdPartner partner(s, stdout, nullptr, std::move(source));
    QString error;
    if (!partner.start(&error)) {
        std::fprintf(stderr, "ddpartner: %s\n", qPrintable(error));
        return 1;
    }
    QObject::connect(&partner, &ddpartner::DdPartner::finished, &app, &QCoreApplication::quit);

    // Ctrl+C or a stop request ends the loop, so the terminal gets its mode back.
    peers::quitOnStopRequest(app);
    TerminalKeys keys([&](char c) {
        if (c == 'r' || c == 'R')
            partner.setRunning(true);
        else if (c == 'p' || c == 'P')
            partner.setRunning(false);
        else if (c == ' ')
            partner.setRunning(!partner.isRunning());
        else if (c == 'q' || c == 'Q')
            app.quit();
    });
    return app.exec();
}
