#pragma once
// The test's end of the system driver loaded into the launcher: one command a line, one answer a
// line, over a local socket.

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QString>
#include <QTest>

class DriverLink {
public:
    bool connectTo(const QString &socketName)
    {
        m_socket.abort();
        m_socket.connectToServer(socketName);
        return m_socket.waitForConnected(500);
    }
    void abort() { m_socket.abort(); }

    /// One command and its answer ("error not connected" without a link).
    QString drive(const QString &command)
    {
        if (m_socket.state() != QLocalSocket::ConnectedState)
            return QStringLiteral("error not connected");
        m_socket.write(command.toUtf8() + '\n');
        QElapsedTimer t;
        t.start();
        while (!m_socket.canReadLine() && t.elapsed() < 20000)
            m_socket.waitForReadyRead(200);
        return QString::fromUtf8(m_socket.readLine()).trimmed();
    }
    /// Repeats the command until it answers "ok" (the widget or dialog may still be on its way).
    bool driveOk(const QString &command, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        QString answer;
        do {
            answer = drive(command);
            if (answer.startsWith(QLatin1String("ok")))
                return true;
            QTest::qWait(100);
        } while (t.elapsed() < timeoutMs);
        qWarning("%s -> %s (windows: %s)", qPrintable(command), qPrintable(answer),
                 qPrintable(drive(QStringLiteral("windows"))));
        return false;
    }

private:
    QLocalSocket m_socket;
};
