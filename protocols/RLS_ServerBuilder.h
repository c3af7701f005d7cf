#pragma once
// The RLS server's packet builder: reads the model files and assembles the data packet on a thread
// of its own, so that a large scene never holds the GUI thread. A build whose scene has not changed
// since the last one (the same objects, the same model files by size and modification time, the
// same radar targets) reuses the last packet's bytes instead of reading the files again; only the
// 69-byte header is made anew.

#include "contracts/ExchangeRecords.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/// One finished RLS data packet. Immutable once built: every send to every station shares the
/// same bytes, nothing is copied per station.
struct RlsPacket {
    QByteArray head; // the packet header (counts, station count, total length)
    QByteArray body; // the MTM entries with their model bytes, then the RLI records
    qint64 size() const { return qint64(head.size()) + qint64(body.size()); }
    bool isEmpty() const { return head.isEmpty(); }
};

class RLS_ServerBuilder {
public:
    /// One scene object as the server took it from the caller: the model path already absolute.
    struct Object {
        uint16_t carriageNumber = 0;
        double x = 0, y = 0, z = 0;
        QString modelPath;
    };
    /// Everything a build reads: copied on the caller's thread, so the caller's vectors (and the
    /// model path texts they point at) are free again when the request returns.
    struct Inputs {
        std::vector<Object> objects;
        QByteArray rli; // the raw 51-byte records
        uint16_t rliCount = 0;
        C1_MTM::Init_SK sk{};
        uint16_t stationCount = 0;
    };
    /// Runs on the builder's thread with the finished packet.
    using Done = std::function<void(const RlsPacket &)>;

    /// Largest packet: a QByteArray holds just under 2 GiB, packetLength is 32-bit.
    static constexpr qint64 kMaxPacketBytes = 0x7FFF0000;

    RLS_ServerBuilder();
    /// Lets the build under way finish and drops the queued ones; no Done runs afterwards.
    ~RLS_ServerBuilder();
    RLS_ServerBuilder(const RLS_ServerBuilder &) = delete;
    RLS_ServerBuilder &operator=(const RLS_ServerBuilder &) = delete;

    /// Queues a build; builds run one after the other, in the order asked.
    void submit(Inputs inputs, Done done);
    /// Waits until every build asked for so far has finished; the last packet built (empty when
    /// none was).
    RlsPacket waitForLast() const;

private:
    /// What the body was built from; equal stamps give equal bytes.
    struct BodyStamp {
        std::vector<Object> objects;
        std::vector<qint64> fileSizes; // -1: missing
        std::vector<qint64> fileTimes; // ms since the epoch, -1: missing
        QByteArray rli;
        bool operator==(const BodyStamp &other) const;
    };

    void run();
    RlsPacket build(const Inputs &inputs);
    static BodyStamp stampOf(const Inputs &inputs);
    /// Appends the model file's bytes, at most room of them.
    static void appendModelFile(QByteArray &body, const QString &path, qint64 room);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake; // a job arrived, or the builder stops
    mutable std::condition_variable m_idle; // the queue ran empty
    std::deque<std::pair<Inputs, Done>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    RlsPacket m_last;

    // The builder thread's own: the last body and what it was built from.
    BodyStamp m_bodyStamp;
    QByteArray m_body;
    uint16_t m_bodyRliCount = 0;
    bool m_haveBody = false;

    std::thread m_thread; // last: starts once everything above is ready
};
