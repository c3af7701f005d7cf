// controlagent: the control agent of one remote computer, played on this machine.

#include "common/ConsoleCodePage.h"
#include "peers/controlagent/ControlAgent.h"
#include "peers/controlagent/ProgramGroup.h"
#include "peers/stop/StopRequest.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char **argv)
{
    console::useLocalCodePage();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("controlagent"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Control agent of one remote computer: starts, closes and "
                                                    "reports programs for ORVEX over the remote-control protocol."));
    parser.addHelpOption();
    const QCommandLineOption addressOption({QStringLiteral("a"), QStringLiteral("address")},
                                           QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                           QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption({QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port to listen on, 0 for any free port (default 35828)."),
                                        QStringLiteral("port"), QStringLiteral("35828"));
    const QCommandLineOption powerOption(QStringLiteral("allow-power"),
                                         QStringLiteral("Carry out reboot and power-off requests (else only logged)."));
    const QCommandLineOption ackOption(QStringLiteral("acknowledge"),
                                       QStringLiteral("Answer every command but the status request with (\"OK\", word)."));
    const QCommandLineOption splitOption(QStringLiteral("split-replies"),
                                         QStringLiteral("Write the n-th reply in two parts split at byte n (testing)."));
    const QCommandLineOption dumpOption(QStringLiteral("dump"), QStringLiteral("Print every message received as bytes."));
    const QCommandLineOption allowOption(
        QStringLiteral("allow"),
        QStringLiteral("Client addresses or subnets served, comma-separated, e.g. 10.0.0.5,10.1.0.0/16 (default: "
                       "loopback only: 127.0.0.0/8 and ::1). Others are refused; the protocol has no authentication."),
        QStringLiteral("list"));
    const QCommandLineOption maxClientsOption(
        QStringLiteral("max-clients"), QStringLiteral("Clients served at once; further ones are closed (default 32)."),
        QStringLiteral("count"), QStringLiteral("32"));
    const QCommandLineOption idleOption(
        QStringLiteral("idle-seconds"),
        QStringLiteral("Close a client that sends nothing for this many seconds, 0 never (default 10; ORVEX asks "
                       "every second)."),
        QStringLiteral("seconds"), QStringLiteral("10"));
    parser.addOptions({addressOption, portOption, powerOption, ackOption, splitOption, dumpOption, allowOption,
                       maxClientsOption, idleOption});
    parser.process(app);

    AgentOptions options;
    options.address = QHostAddress(parser.value(addressOption));
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (options.address.isNull() || !ok || port > 0xFFFF) {
        fprintf(stderr, "controlagent: bad address or port\n");
        return 2;
    }
    options.port = quint16(port);
    bool clientsOk = false, idleOk = false;
    options.maxClients = parser.value(maxClientsOption).toInt(&clientsOk);
    options.idleSeconds = parser.value(idleOption).toInt(&idleOk);
    if (!clientsOk || options.maxClients < 1 || !idleOk || options.idleSeconds < 0) {
        fprintf(stderr, "controlagent: bad --max-clients or --idle-seconds\n");
        return 2;
    }
    options.allowPower = parser.isSet(powerOption);
    options.acknowledge = parser.isSet(ackOption);
    options.splitCycle = parser.isSet(splitOption);
    options.dumpBytes = parser.isSet(dumpOption);
    if (parser.isSet(allowOption)) {
        QString error;
        if (!ControlAgent::parseAllowed(parser.values(allowOption).join(QLatin1Char(',')), options.allowed, &error)) {
            fprintf(stderr, "controlagent: bad --allow: %s\n", qPrintable(error));
            return 2;
        }
    }

    // Before any program: the programs end with the agent, however it ends.
    QString unbound;
    if (!programgroup::bindToThisProcess(&unbound))
        fprintf(stderr, "controlagent: programs are not bound to the agent (%s): they may outlive it\n", qPrintable(unbound));
    ControlAgent agent(options);
    if (!agent.listen())
        return 1;
    // Ctrl+C, a closed console or SIGTERM ends the agent (and the programs it started) cleanly:
    // the handler only signals, the event loop does the rest.
    peers::quitOnStopRequest(app);
    return app.exec();
}
