#pragma once
// The agent of one remote computer: accepts any number of clients and carries out their commands.
// "SYS" starts a command line as a program of its own (split into program and arguments, never
// through a shell), "AOF" ends every program it started, "LST" reports them, "RBT"/"PWR" are only
// logged unless allowed.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTextStream>

class QProcess;
class QTcpServer;
class QTcpSocket;

struct AgentOptions {
    QHostAddress address = QHostAddress(QStringLiteral("127.0.0.1"));
    quint16 port = 35828;
    bool allowPower = false;  // carry out "RBT" and "PWR" (system reboot / power off)
    bool acknowledge = false; // answer every other command with ("OK", command word)
    bool splitCycle = false;  // write the n-th reply in two parts split at byte n mod its length
    bool dumpBytes = false;   // print every message received as hexadecimal bytes
};

class ControlAgent : public QObject {
    Q_OBJECT

public:
    explicit ControlAgent(const AgentOptions &options, QObject *parent = nullptr);
    ~ControlAgent() override;

    /// Starts listening; false (and a printed reason) when the address cannot be bound.
    bool listen();
    quint16 port() const;

private:
    struct Program {
        QString commandLine;
        QProcess *process = nullptr;
        QString endState; // empty while it runs
    };

    void acceptClients();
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
    QList<Program> m_programs;
    int m_replyCount = 0;
    QTextStream m_out;
};
