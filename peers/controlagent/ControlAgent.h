#pragma once
// The agent of one remote computer: accepts any number of clients and carries out their commands.
// "SYS" starts a command line as a program of its own (split into program and arguments, never
// through a shell), "AOF" ends every program it started, "LST" reports them, "RBT"/"PWR" are only
// logged unless allowed. The protocol has no authentication: only clients whose address is in the
// allowed list (loopback unless told otherwise) are served; any other is journalled and closed.
// Clients are limited in number and closed when they fall silent, and no client is taken while the
// process's descriptors run out (a program's start needs several): the agent stays able to serve
// and to start programs. Each of these is said once when it begins.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTextStream>

class QProcess;
class QTcpServer;
class QTcpSocket;
class QTimer;

/// An address with the number of its leading bits that must match (32 or 128: one address).
using Subnet = QPair<QHostAddress, int>;

struct AgentOptions {
    QHostAddress address = QHostAddress(QStringLiteral("127.0.0.1"));
    QList<Subnet> allowed{{QHostAddress(QHostAddress::LocalHost), 8}, {QHostAddress(QHostAddress::LocalHostIPv6), 128}};
    quint16 port = 35828;
    bool allowPower = false;  // carry out "RBT" and "PWR" (system reboot / power off)
    bool acknowledge = false; // answer every other command with ("OK", command word)
    bool splitCycle = false;  // write the n-th reply in two parts split at byte n mod its length
    bool dumpBytes = false;   // print every message received as hexadecimal bytes
    int maxClients = 32;      // clients served at once; one more is closed as it comes
    int idleSeconds = 10;     // a client that sends nothing this long is closed (0: never); ORVEX polls every second
};

class ControlAgent : public QObject {
    Q_OBJECT

public:
    explicit ControlAgent(const AgentOptions &options, QObject *parent = nullptr);
    ~ControlAgent() override;

    /// Starts listening; false (and a printed reason) when the address cannot be bound.
    bool listen();
    quint16 port() const;

    /// Parses "127.0.0.1,10.0.0.0/24,::1": addresses and subnets; false (and why) on a bad entry.
    static bool parseAllowed(const QString &text, QList<Subnet> &out, QString *error);
    /// peer is in one of allowed (an IPv4 address mapped into IPv6 counts as IPv4).
    static bool isAllowed(const QHostAddress &peer, const QList<Subnet> &allowed);

private:
    struct Program {
        QString commandLine;
        QProcess *process = nullptr;
        QString endState; // empty while it runs
    };

    void acceptClients();
    /// Once a second: closes silent clients, stops or resumes accepting by the free descriptors.
    void keepHouse();
    bool descriptorsRunOut();
    void dropClient(QTcpSocket *client);
    void readClient(QTcpSocket *client);
    void handle(QTcpSocket *client, const QStringList &message, QByteArray &replies);
    void startProgram(const QString &commandLine);
    void closeAllPrograms();
    void powerCommand(const QString &word);
    QStringList statusList() const;
    void writeReplies(QTcpSocket *client, const QByteArray &replies);
    void print(const QString &line);

    AgentOptions m_options;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, qint64> m_heard; // when each client last sent something (m_clock)
    QElapsedTimer m_clock;
    QTimer *m_house;
    bool m_atClientLimit = false;
    bool m_outOfDescriptors = false;
    QList<Program> m_programs;
    int m_replyCount = 0;
    QTextStream m_out;
};
