/*
 * Takes the datagrams of one UDP partner from the exchange, judges them and passes them on
 * unchanged. A datagram arrives through kpmReady, restarts the silence clock and has its model
 * time checked before lightChanged and packetReceived go out. When none arrives, a single-shot
 * timer calls for a red or grey light, depending on the run state. The scene's answers come back
 * through objectFed, and warnings() turns both kinds of fault into texts whose changes are
 * signalled.
 */
#include "model/DdLink.h"

#include "common/Journal.h"
#include "state/StatePort.h"
#include "protocols/DD_UDP_Communication.h"

#include <QTimer>

namespace {
constexpr int kWatchdogMs = 2000;
// Outside pause and run the partner's datagrams keep its light green and fill the built-in viewer:
// taken ten times a second, not a hundred, they cost the GUI thread a tenth of the wake-ups.
constexpr int kIdleIntakeBatchMs = 100;

// Three decimals with a point, whatever the locale: 12.5 gives "12.500".
QString seconds(double value)
{
    return QString::number(value, 'f', 3);
}
} // namespace

DdLink::DdLink(const StatePort &state, QObject *parent)
    : QObject(parent), m_state(state), m_exchange(new DD_UDP_Communication(this)), m_watchdogMs(kWatchdogMs)
{
    connect(m_exchange, &DD_UDP_Communication::kpmReady, this, &DdLink::datagram);
    // The link begins idle, so intake is batched until startSend() asks for single datagrams.
    m_exchange->setIntakeBatchMs(kIdleIntakeBatchMs);
    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, &DdLink::silence);
}

void DdLink::start(const DdSettings &settings)
{
    // The old faults go before the new exchange opens, otherwise its first packet would be
    // compared with the time the earlier partner had reached.
    forgetPackets();
    m_exchange->startServer(settings.ip, settings.receivePort, settings.sendPort, float(settings.interval));
    m_quiet.start();
    m_watchdog->start(m_watchdogMs);
}

void DdLink::setWatchdogMs(int ms)
{
    m_watchdogMs = ms;
    // A running watchdog starts over with the new length; a stopped one stays stopped and takes it
    // at its next start.
    if (m_watchdog->isActive())
        m_watchdog->start(ms);
}

int DdLink::watchdogMs() const
{
    return m_watchdogMs;
}

bool DdLink::isOpen() const
{
    return m_exchange->isStarted();
}

void DdLink::startSend()
{
    // Paused or running: every datagram counts at once (the scene, the clock, the state word).
    m_exchange->setIntakeBatchMs(0);
    m_exchange->startSend();
}

void DdLink::stopSend()
{
    m_exchange->stopSend();
    m_exchange->setIntakeBatchMs(kIdleIntakeBatchMs);
}

void DdLink::sendStationState(const C1_IC::IC &combined)
{
    m_exchange->handleICstateChanged(combined);
}

void DdLink::close()
{
    m_watchdog->stop();
    m_exchange->closeServer();
}

void DdLink::datagram(C1_PEVM_DD::kpm_pack &packet)
{
    // Only the elapsed clock is reset per datagram, which is cheaper than restarting the timer;
    // silence() makes up the difference.
    m_quiet.start();
    if (!m_watchdog->isActive())
        m_watchdog->start(m_watchdogMs);
    // The order matters to listeners: the time is judged and the warnings are noted first, so a
    // slot on lightChanged that reads warnings() already gets the verdict on this packet.
    checkTime(packet);
    noteWarnings();
    emit lightChanged(LinkState::Connected);
    emit packetReceived(packet);
}

void DdLink::silence()
{
    const qint64 quiet = m_quiet.isValid() ? m_quiet.elapsed() : qint64(m_watchdogMs);
    // The timer may fire although datagrams came after it was set. With 2000 ms and the last
    // datagram 500 ms ago, it is set again for the remaining 1500 ms and no silence is reported.
    if (quiet < m_watchdogMs) {
        m_watchdog->start(int(m_watchdogMs - quiet));
        return;
    }
    // Armed again so that a lasting silence is reported once per period; a change from pause to
    // preinit then turns the light from red to grey at the next report.
    m_watchdog->start(m_watchdogMs);
    const RunState state = m_state.state();
    emit lightChanged(state == RunState::Pause || state == RunState::Run ? LinkState::Error : LinkState::NotConnected);
}

void DdLink::forgetPackets()
{
    m_timeKnown = false;
    m_lastWasRunning = false;
    m_timeStuck = false;
    m_refusedObject.clear();
    m_refusals = 0;
    noteWarnings();
}

void DdLink::noteWarnings()
{
    QStringList now = warnings();
    // The texts hold the refusal count and the times, so a further refusal counts as a change
    // while an unchanged fault stays quiet.
    if (now == m_warningsSaid)
        return;
    m_warningsSaid = std::move(now);
    emit warningsChanged();
}

void DdLink::checkTime(const C1_PEVM_DD::kpm_pack &packet)
{
    const RunState state = m_state.state();
    if (state != RunState::Pause && state != RunState::Run) {
        // A new IC is being chosen or loaded: its run starts its own time.
        m_timeKnown = false;
        m_lastWasRunning = false;
        m_timeStuck = false;
        return;
    }
    // Only while both sides run must the time go forward: in a pause it stands still by right,
    // and the first running packet after one may still carry the pause's time.
    const bool running = state == RunState::Run && !C1_PEVM_DD::isPause(packet);
    // Remembered before the flag is overwritten: whether the previous packet was a running one
    // decides below if an equal time is a fault.
    const bool afterRunning = m_lastWasRunning;
    m_lastWasRunning = running;
    if (!running)
        return;
    const double t = packet.time;
    const double last = m_lastTime;
    m_lastTime = t;
    // The first running packet only sets the mark to compare with; there is nothing yet it could
    // fall behind.
    if (!m_timeKnown) {
        m_timeKnown = true;
        m_reachedTime = t;
        return;
    }
    // Only passing the highest time ends a fault. After 10.0, 10.5 and 10.2 the time is stuck,
    // 10.4 leaves it so, and 10.6 clears it.
    if (t > m_reachedTime) {
        if (m_timeStuck)
            journal::info(QStringLiteral("Время модели ДД снова идёт вперёд: %1 с (достигнутое ранее %2 с)")
                              .arg(seconds(t), seconds(m_reachedTime)));
        m_timeStuck = false;
        m_reachedTime = t;
        return;
    }
    const bool back = t < m_reachedTime;
    // Two running packets in a row with the same time, such as 10.1 and 10.1, count as standing.
    // The same pair with a pause packet between them does not.
    const bool stands = afterRunning && t == last;
    // A fault already known is not written to the journal again, so a long one leaves a single
    // line.
    if (m_timeStuck || !(back || stands))
        return;
    m_timeStuck = true;
    journal::error(back ? QStringLiteral("Время модели ДД идёт назад: пакет с %1 с после %2 с; пакеты принимаются "
                                         "с их временем")
                              .arg(seconds(t), seconds(m_reachedTime))
                        : QStringLiteral("Время модели ДД стоит на месте: пакеты подряд с %1 с; пакеты принимаются "
                                         "с их временем")
                              .arg(seconds(t)));
}

void DdLink::objectFed(const QString &objectName, bool accepted)
{
    if (accepted) {
        if (!m_refusedObject.isEmpty())
            journal::info(QStringLiteral("Сцена снова принимает данные ДД для объекта \"%1\" (отвергнуто пакетов: %2)")
                              .arg(m_refusedObject, QString::number(m_refusals)));
        m_refusedObject.clear();
        m_refusals = 0;
        noteWarnings();
        return;
    }
    // An empty m_refusedObject means "nothing refused", so a refusal without a name is kept as "-"
    // to remain visible.
    const QString name = objectName.isEmpty() ? QStringLiteral("-") : objectName;
    // A different name begins a new fault with its own journal line and a count from zero; the
    // same name only raises the count.
    if (m_refusedObject != name) {
        journal::error(QStringLiteral("Сцена отвергает данные ДД для объекта \"%1\": объекта с таким именем в сцене "
                                      "нет, или сцену ведёт другой протокол")
                           .arg(name));
        m_refusedObject = name;
        m_refusals = 0;
    }
    ++m_refusals;
    noteWarnings();
}

QStringList DdLink::warnings() const
{
    QStringList texts;
    if (!m_refusedObject.isEmpty())
        texts << tr("Сцена отвергает данные ДД для объекта \"%1\" (пакетов подряд: %2): объекта с таким именем "
                    "в сцене нет, или сцену ведёт другой протокол")
                     .arg(m_refusedObject, QString::number(m_refusals));
    if (m_timeStuck)
        texts << tr("Время модели ДД не идёт вперёд: последний пакет %1 с, достигнуто ранее %2 с")
                     .arg(seconds(m_lastTime), seconds(m_reachedTime));
    return texts;
}
