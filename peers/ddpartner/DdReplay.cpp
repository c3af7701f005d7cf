#include "peers/ddpartner/DdReplay.h"

#include "viewer/ArchiveReader.h"
#include "viewer/ViewerFeed.h"
#include "viewer/ViewerVariant.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ddpartner {

bool DdReplay::load(const QString &path, QString *error)
{
    return read(path, path, error);
}

bool DdReplay::load(std::unique_ptr<QIODevice> device, const QString &name, QString *error)
{
    return read(std::move(device), name, error);
}

template <class Source>
bool DdReplay::read(Source &&source, const QString &name, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    m_frames.clear();
    viewer::ArchiveReader reader(viewer::builtInVariant());
    viewer::Catalogue objects;
    if (!reader.readHeader(std::forward<Source>(source), objects))
        return fail(QStringLiteral("%1: %2").arg(name, reader.errorString()));
    const QString mismatch = viewer::ddArchiveMismatch(objects);
    if (!mismatch.isEmpty())
        return fail(QStringLiteral("%1: not a DD archive: %2").arg(name, mismatch));
    viewer::SelectionMarks marks(1, QVector<int>(C1_PEVM_DD::kParameterCount, 1));
    if (!reader.readData(objects, marks))
        return fail(QStringLiteral("%1: %2").arg(name, reader.errorString()));
    const viewer::SceneObjectRecord &o = objects.first();
    if (o.times.isEmpty())
        return fail(QStringLiteral("%1: no data lines").arg(name));
    m_frames.resize(o.times.size());
    for (int i = 0; i < o.times.size(); ++i) {
        ReplayFrame &f = m_frames[i];
        f.timeMs = o.times.at(i);
        for (int j = 0; j < C1_PEVM_DD::kParameterCount; ++j)
            f.params[j] = o.values.at(j).value(i);
    }
    // Run while the model time advances: a line is run when the next one is later than it (the
    // last line keeps the state of the one before).
    for (int i = 0; i < m_frames.size(); ++i) {
        if (i + 1 < m_frames.size())
            m_frames[i].running = m_frames.at(i + 1).timeMs > m_frames.at(i).timeMs;
        else
            m_frames[i].running = i > 0 && m_frames.at(i).timeMs > m_frames.at(i - 1).timeMs;
    }
    schedule();
    return true;
}

void DdReplay::setPace(double speed, double pauseRate)
{
    m_speed = speed > 0 ? speed : 1;
    m_pauseRate = pauseRate > 0 ? pauseRate : 50;
    schedule();
}

void DdReplay::schedule()
{
    m_due.resize(m_frames.size());
    double wall = 0;
    for (int i = 0; i < m_frames.size(); ++i) {
        if (i > 0) {
            const qint64 step = m_frames.at(i).timeMs - m_frames.at(i - 1).timeMs;
            wall += step > 0 ? double(step) / 1000.0 / m_speed : 1.0 / m_pauseRate;
        }
        m_due[i] = wall;
    }
}

C1_PEVM_DD::kpm_pack DdReplay::packet(int i) const
{
    C1_PEVM_DD::kpm_pack p{};
    const ReplayFrame &f = m_frames.at(i);
    const double time = (double(f.timeMs) + 0.5) / 1000.0;
    std::memcpy(reinterpret_cast<char *>(&p) + offsetof(C1_PEVM_DD::kpm_pack, time), &time, sizeof time);
    std::memcpy(reinterpret_cast<char *>(&p) + offsetof(C1_PEVM_DD::kpm_pack, params), f.params, sizeof f.params);
    p.kpmState = f.running ? 1 : C1_PEVM_DD::kPauseState;
    return p;
}

double DdReplay::recordedRate() const
{
    QVector<qint64> steps;
    for (int i = 1; i < m_frames.size(); ++i)
        if (m_frames.at(i).timeMs > m_frames.at(i - 1).timeMs)
            steps.append(m_frames.at(i).timeMs - m_frames.at(i - 1).timeMs);
    if (steps.isEmpty())
        return 50;
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    return 1000.0 / double(steps.at(steps.size() / 2));
}

QList<QPair<double, bool>> DdReplay::stateSchedule() const
{
    QList<QPair<double, bool>> changes;
    for (int i = 1; i < m_frames.size(); ++i)
        if (m_frames.at(i).running != m_frames.at(i - 1).running)
            changes.append({m_due.value(i), m_frames.at(i).running});
    if (!m_frames.isEmpty() && m_frames.last().running)
        changes.append({m_due.value(m_frames.size() - 1) + 1.0 / m_pauseRate, false});
    return changes;
}

int DdReplay::frameAt(double modelSeconds) const
{
    if (m_frames.isEmpty())
        return -1;
    // Half a millisecond of slack: the partner's model time is a sum of deadline steps.
    const double target = double(m_frames.first().timeMs) + modelSeconds * 1000.0 * m_speed + 0.5;
    const auto after = std::upper_bound(m_frames.begin(), m_frames.end(), target,
                                        [](double t, const ReplayFrame &f) { return t < double(f.timeMs); });
    return std::max(0, int(after - m_frames.begin()) - 1);
}

void ReplaySource::stateAt(double modelSeconds, C1_PEVM_DD::kpm_pack &packet)
{
    const int i = m_replay.frameAt(modelSeconds);
    if (i < 0)
        return;
    const C1_PEVM_DD::kpm_pack recorded = m_replay.packet(i);
    std::memcpy(reinterpret_cast<char *>(&packet) + offsetof(C1_PEVM_DD::kpm_pack, time),
                reinterpret_cast<const char *>(&recorded) + offsetof(C1_PEVM_DD::kpm_pack, time),
                sizeof(double) * (1 + C1_PEVM_DD::kParameterCount));
}

} // namespace ddpartner
