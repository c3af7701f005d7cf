/*
 * Turns scene inputs into station packets on one worker thread, so that callers of submit() never
 * wait for model files to be read. Jobs are built one at a time in the order submitted; each
 * finished packet goes first to the job's callback, on the worker thread, and then becomes what
 * waitForLast() returns. The mutex guards the queue, the busy and stopping flags and the last
 * packet, while the cached body is used without it because only the worker's build() touches it.
 * That body is reused for as long as its stamp of objects, file sizes, file times and RLI bytes
 * stays equal.
 */
#include "protocols/RLS_ServerBuilder.h"

#include "common/Journal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {
constexpr qint64 kReadStep = 1 << 20;
constexpr qint64 kHeadBytes = qint64(sizeof(C1_RLS::PacketHeader));

// Comparing images means 0.0 and -0.0 count as different, while two NaNs with the same bits count
// as equal.
bool sameObject(const RLS_ServerBuilder::Object &a, const RLS_ServerBuilder::Object &b)
{
    // Bit for bit: the packet carries the doubles' images.
    return a.carriageNumber == b.carriageNumber && std::memcmp(&a.x, &b.x, sizeof a.x) == 0
           && std::memcmp(&a.y, &b.y, sizeof a.y) == 0 && std::memcmp(&a.z, &b.z, sizeof a.z) == 0
           && a.modelPath == b.modelPath;
}
} // namespace

bool RLS_ServerBuilder::BodyStamp::operator==(const BodyStamp &other) const
{
    // The size check must come first: this form of std::equal reads as many elements from the
    // second range as the first one has.
    return objects.size() == other.objects.size()
           && std::equal(objects.begin(), objects.end(), other.objects.begin(), sameObject)
           && fileSizes == other.fileSizes && fileTimes == other.fileTimes && rli == other.rli;
}

// The thread may enter run() at once, so every member run() uses must be declared before m_thread.
RLS_ServerBuilder::RLS_ServerBuilder() : m_thread([this] { run(); }) {}

// Queued jobs are discarded without their callbacks, but a build under way finishes and still
// calls its own before join() returns.
RLS_ServerBuilder::~RLS_ServerBuilder()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void RLS_ServerBuilder::submit(Inputs inputs, Done done)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.emplace_back(std::move(inputs), std::move(done));
    }
    m_wake.notify_one();
}

RlsPacket RLS_ServerBuilder::waitForLast() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Must not be called from a Done callback: m_busy is still true there, so the worker would
    // wait for itself.
    m_idle.wait(lock, [this] { return (m_jobs.empty() && !m_busy) || m_stopping; });
    return m_last;
}

void RLS_ServerBuilder::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            break;
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // Building and the callback run unlocked, so submit() stays quick and a callback may
        // itself submit.
        lock.unlock();
        const RlsPacket packet = build(job.first);
        // The receiver hears of it before anyone waiting sees the builder idle.
        if (job.second)
            job.second(packet);
        lock.lock();
        m_last = packet;
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
    m_busy = false;
    m_idle.notify_all();
}

RLS_ServerBuilder::BodyStamp RLS_ServerBuilder::stampOf(const Inputs &inputs)
{
    BodyStamp stamp;
    stamp.objects = inputs.objects;
    stamp.rli = inputs.rli;
    for (const Object &object : inputs.objects) {
        const QFileInfo info(object.modelPath);
        const bool exists = info.exists();
        // -1 marks a missing file, so one that appears later, even empty, changes the stamp and
        // forces a rebuild.
        stamp.fileSizes.push_back(exists ? info.size() : -1);
        stamp.fileTimes.push_back(exists ? info.lastModified().toMSecsSinceEpoch() : -1);
    }
    return stamp;
}

RlsPacket RLS_ServerBuilder::build(const Inputs &inputs)
{
    // Taken before the files are read, so a change during reading shows up as a different stamp at
    // the next build.
    BodyStamp stamp = stampOf(inputs);
    if (!m_haveBody || !(stamp == m_bodyStamp)) {
        // The old bytes go first: a changed scene never holds two large bodies at once here.
        m_body = QByteArray();
        m_haveBody = false;
        qint64 expected = qint64(inputs.rli.size());
        for (std::size_t i = 0; i < inputs.objects.size(); ++i)
            expected += qint64(sizeof(C1_RLS::MtmEntryHead)) + std::max<qint64>(0, stamp.fileSizes[i]);
        QByteArray body;
        body.reserve(int(std::min(expected, kMaxPacketBytes - kHeadBytes)));
        for (const Object &object : inputs.objects) {
            const C1_RLS::MtmEntryHead head{object.carriageNumber, object.x, object.y, object.z};
            records::append(body, head);
            appendModelFile(body, object.modelPath, kMaxPacketBytes - kHeadBytes - body.size());
        }
        uint16_t rliCount = inputs.rliCount;
        if (qint64(inputs.rli.size()) > kMaxPacketBytes - kHeadBytes - body.size()) {
            journal::error(QStringLiteral("Пакет РЛС слишком велик: записи РЛИ не отправлены"));
            // The header must announce no entries when their bytes are left out.
            rliCount = 0;
        } else {
            body.append(inputs.rli);
        }
        m_body = body;
        m_bodyRliCount = rliCount;
        m_bodyStamp = std::move(stamp);
        m_haveBody = true;
    }

    RlsPacket packet;
    // Made afresh even when the body is reused, since initSk and stationCount are not part of the
    // stamp.
    C1_RLS::PacketHeader header{};
    header.packetId = C1_RLS::kPacketId;
    header.packetLength = uint32_t(kHeadBytes + m_body.size());
    header.initSk = inputs.sk;
    header.stationCount = inputs.stationCount;
    header.mtmCount = uint16_t(inputs.objects.size());
    header.rliCount = m_bodyRliCount;
    records::append(packet.head, header);
    // Shares the bytes through QByteArray's implicit sharing; a later rebuild replaces m_body and
    // leaves packets already given out intact.
    packet.body = m_body;
    return packet;
}

void RLS_ServerBuilder::appendModelFile(QByteArray &body, const QString &path, qint64 room)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    journal::info(QStringLiteral("Открывается МТМ по пути... ") + path);
    if (!opened) {
        journal::error(QStringLiteral("Не удалось открыть МТМ по пути ") + path);
        return;
    }
    const int start = body.size();
    const qint64 size = file.size();
    if (size > room) {
        journal::error(QStringLiteral("Не удалось открыть МТМ по пути ") + path);
        return;
    }
    // Read straight into the packet: one copy from the file, none through a temporary.
    qint64 got = 0;
    if (size > 0) {
        body.resize(start + int(size));
        while (got < size) {
            const qint64 n = file.read(body.data() + start + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
        // Cuts off what was not read: with start 40 and size 100 the body grows to 140, and if
        // reading stops after 60 bytes it shrinks to 100.
        body.resize(start + int(got));
    }
    // A file that grew while being read, or has no size (a device): the rest, within the bound.
    while (got < room) {
        const QByteArray more = file.read(std::min(kReadStep, room - got));
        if (more.isEmpty())
            break;
        body.append(more);
        got += more.size();
    }
}
