#include "peers/ddpartner/DdReplay.h"

#include "viewer/ArchiveReader.h"
#include "viewer/ViewerFeed.h"
#include "viewer/ViewerVariant.h"

#include <cstring>

namespace ddpartner {

bool DdReplay::load(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    m_frames.clear();
    viewer::ArchiveReader reader(viewer::builtInVariant());
    viewer::Catalogue objects;
    if (!reader.readHeader(path, objects))
        return fail(QStringLiteral("%1: %2").arg(path, reader.errorString()));
    if (objects.size() != 1 || objects.first().descriptors.size() != C1_PEVM_DD::kParameterCount)
        return fail(QStringLiteral("%1: not a DD archive (one object with %2 parameters)").arg(path).arg(C1_PEVM_DD::kParameterCount));
    const viewer::SceneObjectRecord reference = viewer::ddObject(QString());
    for (int j = 0; j < C1_PEVM_DD::kParameterCount; ++j)
        if (objects.first().descriptors.at(j).id != reference.descriptors.at(j).id)
            return fail(QStringLiteral("%1: parameter %2 is \"%3\", not the DD packet's \"%4\"")
                            .arg(path)
                            .arg(j + 1)
                            .arg(objects.first().descriptors.at(j).id, reference.descriptors.at(j).id));
    viewer::SelectionMarks marks(1, QVector<int>(C1_PEVM_DD::kParameterCount, 1));
    if (!reader.readData(objects, marks))
        return fail(QStringLiteral("%1: %2").arg(path, reader.errorString()));
    const viewer::SceneObjectRecord &o = objects.first();
    if (o.times.isEmpty())
        return fail(QStringLiteral("%1: no data lines").arg(path));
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

} // namespace ddpartner
