/*
 * Follows the host's calls through a fixed order of phases and keeps what the host hands over. An
 * entry point's call reaches enter(), which checks the phase against allowed(), moves it to
 * target(), or leaves it and reports the refusal. Reports from there and from openField() end in
 * fail(), which drops repeats and passes new texts to the journal. Phase, host pointers and report
 * bits are atomics; the mutex guards just the list of failures. Once Released, no entry is
 * accepted until reset().
 */
#include "frame/PluginFrame.h"

#include "common/Journal.h"

#include <cstring>

namespace frame {

namespace {

constexpr int kPhaseCount = int(Phase::Released) + 1;
static_assert(int(Entry::Release) * kPhaseCount + kPhaseCount <= 64, "one bit per entry and phase");

// Lays the pairs out row by row, seven phases to an entry: Run (4) in Terminated (5) is bit 4 * 7
// + 5 = 33. The highest is Release in Released, bit 48.
uint64_t orderBit(Entry entry, Phase phase)
{
    return uint64_t(1) << (int(entry) * kPhaseCount + int(phase));
}

/// The phase a call in its place leads to.
Phase target(Entry entry, Phase from)
{
    switch (entry) {
    case Entry::Initialize:
        return Phase::Initialised;
    case Entry::InitializeRt:
        return Phase::RealTimeReady;
    case Entry::RequestInterfaces:
        return Phase::InterfacesRequested;
    // Asking for the count moves nothing, so enter() returns without a write.
    case Entry::CountRequestInterfaces:
        return from;
    case Entry::Run:
        return Phase::Running;
    case Entry::Terminate:
        return Phase::Terminated;
    case Entry::Release:
        return Phase::Released;
    }
    return from;
}

} // namespace

const char *phaseName(Phase phase)
{
    switch (phase) {
    case Phase::NotLoaded:
        return "NotLoaded";
    case Phase::Initialised:
        return "Initialised";
    case Phase::RealTimeReady:
        return "RealTimeReady";
    case Phase::InterfacesRequested:
        return "InterfacesRequested";
    case Phase::Running:
        return "Running";
    case Phase::Terminated:
        return "Terminated";
    case Phase::Released:
        return "Released";
    }
    return "?";
}

const char *entryName(Entry entry)
{
    switch (entry) {
    case Entry::Initialize:
        return "Initialize";
    case Entry::InitializeRt:
        return "Initialize_RT";
    case Entry::RequestInterfaces:
        return "RequestInterfaces";
    case Entry::CountRequestInterfaces:
        return "get_CountRequestInterfaces";
    case Entry::Run:
        return "Run";
    case Entry::Terminate:
        return "Terminate";
    case Entry::Release:
        return "Release";
    }
    return "?";
}

bool Failure::operator==(const Failure &other) const
{
    return kind == other.kind && phase == other.phase && subject == other.subject && text == other.text;
}

PluginFrame::PluginFrame(const char *journalPrefix) : m_prefix(journalPrefix ? journalPrefix : "") {}

// ---------------------------------------------------------------- the host's order

bool PluginFrame::allowed(Entry entry, Phase from) const
{
    switch (entry) {
    case Entry::Initialize:
        return from == Phase::NotLoaded;
    case Entry::InitializeRt:
        return from == Phase::Initialised;
    case Entry::RequestInterfaces:
        return from == Phase::RealTimeReady;
    case Entry::CountRequestInterfaces:
        // Asked before the records and possibly again after them.
        return from == Phase::RealTimeReady || from == Phase::InterfacesRequested;
    case Entry::Run:
        return from == Phase::RealTimeReady || from == Phase::InterfacesRequested
            || from == Phase::Running;
    // The range tests here and for Release rely on the declaration order of Phase; a phase added
    // to the enum in between becomes allowed as well.
    case Entry::Terminate:
        // A host may stop before the first tick.
        return from >= Phase::Initialised && from <= Phase::Running;
    case Entry::Release:
        // A host may unload without Terminate.
        return from >= Phase::Initialised && from <= Phase::Terminated;
    }
    return false;
}

bool PluginFrame::enter(Entry entry)
{
    Phase from = m_phase.load(std::memory_order_acquire);
    // A failed exchange reloads from, so the rules are checked again against the phase another
    // thread has set. Two first ticks in InterfacesRequested: one moves it to Running, the other
    // then finds Running, where to equals from, and returns true.
    for (;;) {
        if (!allowed(entry, from)) {
            outOfOrder(entry, from);
            return false;
        }
        const Phase to = target(entry, from);
        // Ticks may come from more than one thread: the first one moves the phase on.
        if (to == from || m_phase.compare_exchange_weak(from, to, std::memory_order_acq_rel))
            return true;
    }
}

void PluginFrame::outOfOrder(Entry entry, Phase phase)
{
    const uint64_t bit = orderBit(entry, phase);
    if (m_reportedOrder.load(std::memory_order_relaxed) & bit)
        return;
    // Several threads may pass the load above together; fetch_or returns the old bits, so just the
    // one that found the bit clear goes on to report.
    if (m_reportedOrder.fetch_or(bit) & bit)
        return;
    const QString name = QString::fromLatin1(entryName(entry));
    fail(Failure{Failure::Kind::OutOfOrder, phase, name,
                 QStringLiteral("Вызов %1 вне порядка (этап %2)").arg(name, QLatin1String(phaseName(phase)))});
}

bool PluginFrame::initialize(host::IHostObject *host, host::ILogObject *log)
{
    // Objects and journal come before enter(): a thread that reads Initialised finds the pointers
    // in place, and a refusal is reported through the log just attached.
    hostObject = host;
    logObject = log;
    journal::attach(log, m_prefix);
    return enter(Entry::Initialize);
}

bool PluginFrame::initializeRt(host::IRealTimeObject *realTime)
{
    realTimeObject = realTime;
    return enter(Entry::InitializeRt);
}

bool PluginFrame::requestInterfaces(host::InterfaceRequest *records, const RequestSpec *wanted,
                                    std::size_t count)
{
    const bool inOrder = enter(Entry::RequestInterfaces);
    // Null records still count as the call, so the phase has already moved on. Otherwise the
    // caller must provide room for count records.
    if (records == nullptr)
        return inOrder;
    for (std::size_t i = 0; i < count; ++i) {
        host::InterfaceRequest &r = records[i];
        records::copyText(r.interfaceId, sizeof r.interfaceId, wanted[i].interfaceId,
                          std::strlen(wanted[i].interfaceId));
        records::copyText(r.libraryName, sizeof r.libraryName, wanted[i].libraryOrClass,
                          std::strlen(wanted[i].libraryOrClass));
        r.flag = wanted[i].flag;
    }
    return inOrder;
}

// ---------------------------------------------------------------- host services

FieldResult PluginFrame::openField(const sharedfields::FieldSpec &field, const QString &failureText)
{
    FieldResult result;
    if (host::IRealTimeObject *rt = realTimeObject.load(); rt != nullptr && field.name != nullptr) {
        int32_t handle = -1;
        rt->CreateField(field.name, sharedfields::kFieldKind, field.size, field.flag, &handle);
        // Every negative handle becomes -1, the one value FieldResult treats as failure: -5 turns
        // into -1, while 0 is a valid handle.
        result.handle = handle < 0 ? -1 : handle;
    }
    if (result.handle == -1) {
        result.failure = Failure{Failure::Kind::FieldNotCreated, phase(),
                                 QString::fromLocal8Bit(field.name ? field.name : ""), failureText};
        // A repeat is dropped by fail(), yet the caller still gets the reason in its result. The
        // phase is part of the reason, so the same field failing in a later phase is reported
        // anew.
        fail(*result.failure);
    }
    return result;
}

void *PluginFrame::lookup(const char *interfaceId, const char *libraryOrClass,
                          const char *objectName) const
{
    // Loaded once, so the pointer tested is the pointer used even if another thread replaces it
    // meanwhile.
    host::IHostObject *h = hostObject.load();
    if (h == nullptr)
        return nullptr;
    void *out = nullptr;
    h->GetInterface(interfaceId, libraryOrClass, objectName, &out);
    return out;
}

// ---------------------------------------------------------------- failures

void PluginFrame::fail(const Failure &failure)
{
    {
        // The lock ends with this block, so the journal is written without holding the mutex.
        std::lock_guard<std::mutex> lock(m_failureMutex);
        for (const Failure &kept : m_failures)
            if (kept == failure)
                return;
        if (m_failures.size() < kMaxFailures)
            m_failures.push_back(failure);
    }
    if (!failure.text.isEmpty())
        journal::error(failure.text);
}

std::vector<Failure> PluginFrame::failures() const
{
    // The copy is made under the lock; the caller can walk it while other threads add reasons.
    std::lock_guard<std::mutex> lock(m_failureMutex);
    return m_failures;
}

void PluginFrame::reset()
{
    hostObject = nullptr;
    logObject = nullptr;
    realTimeObject = nullptr;
    m_phase = Phase::NotLoaded;
    // Cleared along with the list below: a bit left set would keep the same out-of-order call from
    // being reported after the reset.
    m_reportedOrder = 0;
    std::lock_guard<std::mutex> lock(m_failureMutex);
    m_failures.clear();
}

} // namespace frame
