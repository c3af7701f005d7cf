// sleeper N [PORT]: a program the control agent starts in tests (on Windows no "sleep" or "true"
// is at hand). Waits N seconds (0: ends at once) and exits 0. With PORT it first connects to that
// port on loopback and keeps the connection while it lives: the test sees the program's end, however
// it comes, as the end of that connection.
#include <QTcpSocket>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    QTcpSocket holder;
    if (argc > 2) {
        holder.connectToHost(QStringLiteral("127.0.0.1"), quint16(std::strtol(argv[2], nullptr, 10)));
        if (!holder.waitForConnected(10000))
            return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds > 0 ? seconds : 0));
    return 0;
}
