// The DD partner's replay on arbitrary files: the archive read through the viewer's reader, then
// the frames' run states, due times, the state schedule and the datagrams. The first byte picks
// the pace (speed and pause rate, bad ones included). A refused file says why; an accepted one
// plays in order: due times never fall, the line in force goes back only where the archive's time
// does, every datagram carries its line's state and (for model times ORVEX can record) gives the
// archived ms back exactly.

#include "fuzz/FuzzSupport.h"
#include "peers/ddpartner/DdReplay.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <cstring>

using fuzzsupport::require;

namespace {

const QString kName = QStringLiteral("replay.csv");
// Times up to about 35 years of model time keep their ms through the datagram's double.
constexpr qint64 kExactMs = qint64(1) << 40;

double packetTime(const C1_PEVM_DD::kpm_pack &p)
{
    double t = 0;
    std::memcpy(&t, reinterpret_cast<const char *>(&p) + offsetof(C1_PEVM_DD::kpm_pack, time), sizeof t);
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const double kSpeeds[] = {1, 2, 0.5, 100, 0.01, 0, -1};
    static const double kPauseRates[] = {50, 1, 1000, 0};
    const double speed = kSpeeds[data[0] % 7];
    const double pauseRate = kPauseRates[(data[0] / 7) % 4];
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(fuzzsupport::bytes(data + 1, size - 1));

    ddpartner::DdReplay replay;
    QString error;
    if (!replay.load(std::move(buffer), kName, &error)) {
        require(error.startsWith(kName + QStringLiteral(": ")), "a refusal names the file and why", error);
        require(replay.frames().isEmpty(), "a refused file leaves no frames");
        return 0;
    }
    replay.setPace(speed, pauseRate);
    const QVector<ddpartner::ReplayFrame> &frames = replay.frames();
    require(!frames.isEmpty(), "an accepted archive has lines");
    require(replay.dueAt(0) == 0, "the first line is due at the start");
    for (int i = 1; i < frames.size(); ++i)
        require(replay.dueAt(i) >= replay.dueAt(i - 1), "due times never fall");
    for (int i = 0; i < frames.size(); ++i) {
        const C1_PEVM_DD::kpm_pack p = replay.packet(i);
        require(
            (p.kpmState == C1_PEVM_DD::kPauseState) == !frames.at(i).running, "a datagram carries its line's state");
        if (frames.at(i).timeMs >= 0 && frames.at(i).timeMs < kExactMs)
            require(qint64(packetTime(p) * 1000.0) == frames.at(i).timeMs, "the receiver gets the archived ms back");
    }
    double last = -1;
    for (const auto &change : replay.stateSchedule()) {
        require(change.first >= last, "state changes come in time order");
        last = change.first;
    }
    const double rate = replay.recordedRate();
    require(std::isfinite(rate) && rate > 0, "the recorded rate is a rate");
    // The line in force is found by time: it goes back only where the archive's time does.
    const bool ordered = std::is_sorted(
        frames.begin(), frames.end(), [](const auto &a, const auto &b) { return a.timeMs < b.timeMs; });
    int previous = 0;
    for (double t : {-1.0, 0.0, 0.001, 0.02, 1.0, 60.0, 1e6, 1e300}) {
        const int at = replay.frameAt(t);
        require(at >= 0 && at < frames.size(), "the line in force is a line");
        require(!ordered || at >= previous, "the line in force never goes back");
        previous = at;
    }
    C1_PEVM_DD::kpm_pack packet {};
    ddpartner::ReplaySource(replay).stateAt(1.0, packet);
    return 0;
}
