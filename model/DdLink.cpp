#include "model/DdLink.h"

#include "state/StatePort.h"
#include "protocols/DD_UDP_Communication.h"

#include <QTimer>

namespace {
constexpr int kWatchdogMs = 2000;
}

DdLink::DdLink(const StatePort &state, QObject *parent)
    : QObject(parent), m_state(state), m_exchange(new DD_UDP_Communication(this))
{
    connect(m_exchange, &DD_UDP_Communication::kpmReady, this, &DdLink::datagram);
    m_watchdog = new QTimer(this);
    m_watchdog->setInterval(kWatchdogMs);
    connect(m_watchdog, &QTimer::timeout, this, &DdLink::silence);
}

void DdLink::start(const DdSettings &settings)
{
    m_exchange->startServer(settings.ip, settings.receivePort, settings.sendPort, float(settings.interval));
    m_watchdog->start();
}

void DdLink::setWatchdogMs(int ms)
{
    m_watchdog->setInterval(ms);
}

bool DdLink::isOpen() const
{
    return m_exchange->isStarted();
}

void DdLink::startSend()
{
    m_exchange->startSend();
}

void DdLink::stopSend()
{
    m_exchange->stopSend();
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
    m_watchdog->start();
    emit lightChanged(LinkState::Connected);
    emit packetReceived(packet);
}

void DdLink::silence()
{
    m_watchdog->start();
    const RunState state = m_state.state();
    emit lightChanged(state == RunState::Pause || state == RunState::Run ? LinkState::Error : LinkState::NotConnected);
}
