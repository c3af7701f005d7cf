/*
 * Moves packets into a shared catalogue and on to an archive, and answers when windows must close.
 * feedKpm() appends a sample under the lock, publishes its time and then runs archiveStep(), which
 * prepares bytes under the same lock but writes them after releasing it. The parameter table
 * serves both ends: ddObject() builds the live object's descriptors from it, and
 * ddArchiveMismatch() checks a loaded archive against it.
 */
#include "viewer/ViewerFeed.h"

#include "contracts/ExchangeRecords.h"

#include <QCoreApplication>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace viewer {

ViewerFeed::ViewerFeed(ViewerVariant v) : variant(std::move(v))
{
    // Defaults for a feed without callbacks of its own: the state comes from lastState and the
    // path is empty. Capturing this is sound because the mutex and atomics make the feed neither
    // copyable nor movable.
    runState = [this] { return lastState.load(); };
    icPath = [] { return QByteArray(); };
}

bool ViewerFeed::shouldClose(CloseRule rule) const
{
    switch (rule) {
    case CloseRule::Never:
        return false;
    case CloseRule::FeedLeftRun: {
        const int s = lastState.load();
        return terminateRequested.load() || s == int(RunState::Preinit) || s == int(RunState::Init) || s == int(RunState::Closed);
    }
    case CloseRule::FeedClosed:
        return terminateRequested.load() || lastState.load() == int(RunState::Closed);
    case CloseRule::RunStateClosed:
        // Asks the callback and ignores both lastState and terminateRequested; with no callback
        // set, the window stays open.
        return runState && runState() == int(RunState::Closed);
    }
    return false;
}

void ViewerFeed::archiveStep()
{
    // Both callbacks run before the lock is taken, so they can be slow or use locks of their own
    // without holding up the views.
    const int state = runState ? runState() : int(RunState::Preinit);
    const QByteArray path = icPath ? icPath() : QByteArray();
    // Steps of one feed never overlap (one worker, or the GUI thread), so the file is written
    // outside the lock in the order the steps were prepared.
    std::unique_lock<std::mutex> locker(lock);
    const ArchiveWriter::Append append = writer.prepare(objects, state, path, variant);
    // Views can read the catalogue during the file write. After this point the step uses only
    // append, until the lock is taken again.
    locker.unlock();
    QString claimedName;
    const bool written = sink.write(append, &claimedName);
    if (claimedName.isEmpty() && written)
        return;
    // The writer is guarded by the lock, so it is told the outcome only after relocking. A step
    // can both claim a name and fail to write; then claimed() runs before headerLost(). A plain
    // successful write has returned above without a second lock.
    locker.lock();
    if (!claimedName.isEmpty())
        writer.claimed(append, claimedName);
    if (!written)
        writer.headerLost(append);
}

namespace {
// Texts are kept as untranslated literals and translated when an object is built. The id is never
// translated, because archives are recognised by it.
struct DdParameter {
    const char *id;
    const char *name;
    const char *description;
    const char *unit;
    double minimum;
    double maximum;
};

// The 22 parameters of a DD packet, in packet order.
const DdParameter kDdParameters[C1_PEVM_DD::kParameterCount] = {
    {"Xo", QT_TRANSLATE_NOOP("ViewerFeed", "Позиция X"), QT_TRANSLATE_NOOP("ViewerFeed", "Координата X в земной системе отсчета"), QT_TRANSLATE_NOOP("ViewerFeed", "м"), -6471000.0, 6471000.0},
    {"Yo", QT_TRANSLATE_NOOP("ViewerFeed", "Позиция Y"), QT_TRANSLATE_NOOP("ViewerFeed", "Координата Y в земной системе отсчета"), QT_TRANSLATE_NOOP("ViewerFeed", "м"), -6471000.0, 6471000.0},
    {"Zo", QT_TRANSLATE_NOOP("ViewerFeed", "Позиция Z"), QT_TRANSLATE_NOOP("ViewerFeed", "Координата Z в земной системе отсчета"), QT_TRANSLATE_NOOP("ViewerFeed", "м"), -6471000.0, 6471000.0},
    {"psi", QT_TRANSLATE_NOOP("ViewerFeed", "Угол курса"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол курса изделия"), QT_TRANSLATE_NOOP("ViewerFeed", "градусы"), -180.0, 180.0},
    {"tet", QT_TRANSLATE_NOOP("ViewerFeed", "Угол тангажа"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол тангажа изделия"), QT_TRANSLATE_NOOP("ViewerFeed", "градусы"), -90.0, 90.0},
    {"gam", QT_TRANSLATE_NOOP("ViewerFeed", "Угол крена"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол крена изделия"), QT_TRANSLATE_NOOP("ViewerFeed", "градусы"), -180.0, 180.0},
    {"Vx", QT_TRANSLATE_NOOP("ViewerFeed", "Скорость X"), QT_TRANSLATE_NOOP("ViewerFeed", "X компонент линейной скорости"), QT_TRANSLATE_NOOP("ViewerFeed", "м/с"), -300.0, 300.0},
    {"Vy", QT_TRANSLATE_NOOP("ViewerFeed", "Скорость Y"), QT_TRANSLATE_NOOP("ViewerFeed", "Y компонент линейной скорости"), QT_TRANSLATE_NOOP("ViewerFeed", "м/с"), -300.0, 300.0},
    {"Vz", QT_TRANSLATE_NOOP("ViewerFeed", "Скорость Z"), QT_TRANSLATE_NOOP("ViewerFeed", "Z компонент линейной скорости"), QT_TRANSLATE_NOOP("ViewerFeed", "м/с"), -300.0, 300.0},
    {"dh", QT_TRANSLATE_NOOP("ViewerFeed", "Скорость изменения высоты"), QT_TRANSLATE_NOOP("ViewerFeed", "Скорость изменения высоты"), QT_TRANSLATE_NOOP("ViewerFeed", "м/с"), -100.0, 100.0},
    {"wx", QT_TRANSLATE_NOOP("ViewerFeed", "Угловая скорость X"), QT_TRANSLATE_NOOP("ViewerFeed", "X компонент угловой скорости"), QT_TRANSLATE_NOOP("ViewerFeed", "град/с"), -180.0, 180.0},
    {"wy", QT_TRANSLATE_NOOP("ViewerFeed", "Угловая скорость Y"), QT_TRANSLATE_NOOP("ViewerFeed", "Y компонент угловой скорости"), QT_TRANSLATE_NOOP("ViewerFeed", "град/с"), -180.0, 180.0},
    {"wz", QT_TRANSLATE_NOOP("ViewerFeed", "Угловая скорость Z"), QT_TRANSLATE_NOOP("ViewerFeed", "Z компонент угловой скорости"), QT_TRANSLATE_NOOP("ViewerFeed", "град/с"), -180.0, 180.0},
    {"Nx", QT_TRANSLATE_NOOP("ViewerFeed", "Ускорение X"), QT_TRANSLATE_NOOP("ViewerFeed", "X компонент линейного ускорения"), "g", -5.0, 5.0},
    {"Ny", QT_TRANSLATE_NOOP("ViewerFeed", "Ускорение Y"), QT_TRANSLATE_NOOP("ViewerFeed", "Y компонент линейного ускорения"), "g", -5.0, 5.0},
    {"Nz", QT_TRANSLATE_NOOP("ViewerFeed", "Ускорение Z"), QT_TRANSLATE_NOOP("ViewerFeed", "Z компонент линейного ускорения"), "g", -5.0, 5.0},
    {"ds_psi", QT_TRANSLATE_NOOP("ViewerFeed", "Угол курса динамического стенда"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол курса динамического стенда"), QT_TRANSLATE_NOOP("ViewerFeed", "град"), -180.0, 180.0},
    {"ds_tet", QT_TRANSLATE_NOOP("ViewerFeed", "Угол тангажа динамического стенда"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол тангажа динамического стенда"), QT_TRANSLATE_NOOP("ViewerFeed", "град"), -90.0, 90.0},
    {"ds_gam", QT_TRANSLATE_NOOP("ViewerFeed", "Угол крена динамического стенда"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол крена динамического стенда"), QT_TRANSLATE_NOOP("ViewerFeed", "град"), -180.0, 180.0},
    {"epsz_1", QT_TRANSLATE_NOOP("ViewerFeed", "Угол азимута каретки 1"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол азимута каретки 1 узла цели"), QT_TRANSLATE_NOOP("ViewerFeed", "град"), -180.0, 180.0},
    {"epsz_2", QT_TRANSLATE_NOOP("ViewerFeed", "Угол азимута каретки 2"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол азимута каретки 2 узла цели"), QT_TRANSLATE_NOOP("ViewerFeed", "град"), -180.0, 180.0},
    {"epsy", QT_TRANSLATE_NOOP("ViewerFeed", "Угол места кареток"), QT_TRANSLATE_NOOP("ViewerFeed", "Угол места кареток 1 и 2 узла цели"), QT_TRANSLATE_NOOP("ViewerFeed", "град"), -90.0, 90.0},
};

// The context must equal the one in the table's QT_TRANSLATE_NOOP marks, or the lookup finds
// nothing and returns the source text.
QString translated(const char *text)
{
    return QCoreApplication::translate("ViewerFeed", text);
}
} // namespace

// Texts are fixed in the language installed at the time of the call; a translator installed later
// does not change an existing object.
SceneObjectRecord ddObject(const QString &name)
{
    SceneObjectRecord object;
    object.name = name;
    object.fieldName = name.toLocal8Bit();
    for (const DdParameter &p : kDdParameters)
        object.descriptors.append({QString::fromLatin1(p.id), translated(p.name), QStringLiteral("double"),
                                   translated(p.description), translated(p.unit), p.minimum, p.maximum});
    object.resetLists();
    return object;
}

QString ddArchiveMismatch(const Catalogue &objects)
{
    // Also guards first() below, which needs a non-empty list.
    if (objects.size() != 1)
        return QStringLiteral("a DD archive holds one object, this header names %1").arg(objects.size());
    const QVector<ParameterDescriptor> &found = objects.first().descriptors;
    // Equal counts make found.at(j) valid for every j in the loop below.
    if (found.size() != C1_PEVM_DD::kParameterCount)
        return QStringLiteral("%1 parameter lines instead of the DD packet's %2").arg(found.size()).arg(C1_PEVM_DD::kParameterCount);
    for (int j = 0; j < C1_PEVM_DD::kParameterCount; ++j)
        if (found.at(j).id != QLatin1String(kDdParameters[j].id))
            return QStringLiteral("parameter line %1 is \"%2\", not the DD packet's \"%3\"")
                .arg(j + 1)
                .arg(found.at(j).id, QLatin1String(kDdParameters[j].id));
    return QString();
}

std::shared_ptr<ViewerFeed> makeBuiltInFeed(const QString &name, std::function<int()> runState,
                                            std::function<QByteArray()> icPath)
{
    auto feed = std::make_shared<ViewerFeed>(builtInVariant());
    // No lock is needed yet, since nobody else holds the new feed.
    feed->objects.append(ddObject(name));
    // An empty function keeps the constructor's default and does not overwrite it.
    if (runState)
        feed->runState = std::move(runState);
    if (icPath)
        feed->icPath = std::move(icPath);
    return feed;
}

// False means only that the time was refused, and then nothing has changed. A name that matches no
// object still updates currentTime, runs the archive step and returns true.
bool feedKpm(ViewerFeed &feed, const C1_PEVM_DD::kpm_pack &packet, const QString &name)
{
    // A time that is not a number or beyond 64 bits of ms would make the conversion undefined.
    // The packed record's doubles are not aligned: copy them out before taking references.
    double params[C1_PEVM_DD::kParameterCount];
    std::memcpy(params, reinterpret_cast<const char *>(&packet) + offsetof(C1_PEVM_DD::kpm_pack, params), sizeof params);
    const double ms = double(packet.time) * 1000.0;
    // The limit lies just below 2^63, about 9.22e18. An accepted time is cut to whole ms: 12.5
    // becomes 12500.
    if (!std::isfinite(ms) || std::fabs(ms) >= 9.2e18)
        return false;
    const qint64 t = static_cast<qint64>(ms);
    {
        // The time and its values are appended under one lock, so a reader holding it never sees a
        // time without its values.
        std::lock_guard<std::mutex> locker(feed.lock);
        for (SceneObjectRecord &object : feed.objects) {
            if (object.name != name)
                continue;
            object.times.append(t);
            // Stays within both the object's lists and the packet: with fewer lists the remaining
            // parameters are ignored, with more the extra lists do not grow.
            const int n = qMin(object.values.size(), C1_PEVM_DD::kParameterCount);
            for (int k = 0; k < n; ++k)
                object.values[k].append(params[k]);
        }
    }
    // Stored after the append, so whoever sees the new time can already find its sample in the
    // catalogue.
    feed.currentTime.store(t);
    // Must stay outside the block above: archiveStep() takes the same lock, and std::mutex is not
    // recursive.
    feed.archiveStep();
    return true;
}

} // namespace viewer
