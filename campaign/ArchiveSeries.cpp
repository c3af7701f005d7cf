/*
 * Tells a run's archives apart, checks whether one can be replayed or used as a reference, cuts
 * out the part one run wrote, and reads a parameter's values. The checks and readSeries share one
 * path: variantOf picks the reader's settings, readHeader fills a catalogue of objects, then
 * readData adds times and values for the marked parameters, so the header has to be read first.
 * The checks return an empty string for success and the reason otherwise. No state is kept between
 * calls; each one opens the archive again.
 */
#include "campaign/ArchiveSeries.h"

#include "viewer/ArchiveReader.h"
#include "viewer/ViewerFeed.h"
#include "viewer/ViewerVariant.h"

#include <QFile>

#include <algorithm>

namespace campaign {

namespace {

viewer::ViewerVariant variantOf(ArchiveKind kind)
{
    // The stride is set on a local copy. With lines skipped, checkDdArchive, which compares
    // neighbouring times, could miss a repeat.
    viewer::ViewerVariant v = kind == ArchiveKind::Dd ? viewer::builtInVariant() : viewer::plotterVariant();
    v.dataStride = 1;
    return v;
}

} // namespace

QStringList ddParameterIds()
{
    QStringList ids;
    for (const viewer::ParameterDescriptor &d : viewer::ddObject(QString()).descriptors)
        ids.append(d.id);
    return ids;
}

QStringList plotterParameterIds()
{
    return viewer::ArchiveReader::slotIds();
}

QString checkDdArchive(const QString &path, ReplayFacts *facts)
{
    // Opened only to report the system's own reason when the file can't be read, apart from a
    // wrong form; the reader opens it by path.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("not a DD archive: cannot be read: ") + file.errorString();
    file.close();
    viewer::ArchiveReader reader(variantOf(ArchiveKind::Dd));
    viewer::Catalogue objects;
    if (!reader.readHeader(path, objects))
        return QStringLiteral("not a DD archive: ") + reader.errorString();
    const QString mismatch = viewer::ddArchiveMismatch(objects);
    if (!mismatch.isEmpty())
        return QStringLiteral("not a DD archive: ") + mismatch;
    // No parameter is marked, since only the times are used below.
    viewer::SelectionMarks marks(1, QVector<int>(objects.first().descriptors.size(), 0));
    if (!reader.readData(objects, marks))
        return QStringLiteral("not a DD archive: ") + reader.errorString();
    const QVector<qint64> &times = objects.first().times;
    if (times.isEmpty())
        return QStringLiteral("not a DD archive: it has no data lines");
    // The object's line, a line per parameter and the "Time;" line come before the data.
    const int firstDataLine = objects.first().descriptors.size() + 3;
    const auto lineText = [&](int i) {
        return QStringLiteral("line %1 (model time %2 ms after %3 ms)").arg(firstDataLine + i).arg(times.at(i)).arg(times.at(i - 1));
    };
    // Indexes of the first and last lines whose time is later than the line before; -1 when time
    // never moves.
    int firstAdvance = -1, lastAdvance = -1;
    for (int i = 1; i < times.size(); ++i) {
        if (times.at(i) < times.at(i - 1))
            return lineText(i) + QStringLiteral(": its lines are out of order, the model time goes back");
        if (times.at(i) > times.at(i - 1)) {
            if (firstAdvance < 0)
                firstAdvance = i;
            lastAdvance = i;
        }
    }
    // Times 0, 0, 50, 50, 100 give advances at 2 and 4, so the repeat at 3 is refused. In 0, 0,
    // 50, 100, 100 they are 2 and 3, and both pauses pass. The test on firstAdvance keeps a file
    // that never advances from reading index -1.
    for (int i = firstAdvance + 1; firstAdvance > 0 && i < lastAdvance; ++i)
        if (times.at(i) == times.at(i - 1))
            return lineText(i) + QStringLiteral(": the model time repeats inside the recorded run, which the replay "
                                                "would play as a pause; pauses only before the run and after it");
    // Filled only once every check has passed; a refused archive leaves the caller's facts
    // untouched.
    if (facts) {
        facts->lines = times.size();
        facts->modelSeconds = double(times.last() - times.first()) / 1000.0;
        facts->leadingPauseLines = firstAdvance > 0 ? firstAdvance - 1 : 0;
        // The partner's pace: its rate is the recording's, from the median step of the run.
        QVector<qint64> steps;
        for (int i = 1; i < times.size(); ++i)
            if (times.at(i) > times.at(i - 1))
                steps.append(times.at(i) - times.at(i - 1));
        // Steps of 20, 60, 20 and 20 ms have the median 20, so the rate is 50 lines a second and
        // one long gap doesn't shift it. Only positive steps are collected, so the division is
        // never by zero; without any, recordedRate keeps its value.
        if (!steps.isEmpty()) {
            std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
            facts->recordedRate = 1000.0 / double(steps.at(steps.size() / 2));
        }
    }
    return QString();
}

QString checkReferenceArchive(const QString &path, const ParameterRef &parameter)
{
    // Without this test an unreadable file would count as Plotter's in archiveKindOf and get a
    // misleading reason.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: ") + file.errorString();
    file.close();
    if (archiveKindOf(path) != parameter.archive)
        return parameter.archive == ArchiveKind::Dd ? QStringLiteral("it is not a DD archive")
                                                    : QStringLiteral("it is a DD archive, the parameter is Plotter's");
    viewer::ArchiveReader reader(variantOf(parameter.archive));
    viewer::Catalogue objects;
    if (!reader.readHeader(path, objects))
        return reader.errorString();
    const auto object = std::find_if(objects.cbegin(), objects.cend(),
                                     [&](const viewer::SceneObjectRecord &o) { return o.name == parameter.object; });
    if (object == objects.cend())
        return QStringLiteral("it holds no object \"%1\"").arg(parameter.object);
    if (std::none_of(object->descriptors.cbegin(), object->descriptors.cend(),
                     [&](const viewer::ParameterDescriptor &d) { return d.id == parameter.parameter; }))
        return QStringLiteral("its object \"%1\" has no parameter \"%2\"").arg(parameter.object, parameter.parameter);
    // readSeries returns the same empty series for a missing object or parameter, so those are
    // ruled out above to give each its own reason.
    if (readSeries(path, parameter).values.isEmpty())
        return QStringLiteral("it has no data lines of \"%1\"").arg(parameter.label());
    return QString();
}

ArchiveKind archiveKindOf(const QString &path)
{
    viewer::ArchiveReader reader(variantOf(ArchiveKind::Dd));
    viewer::Catalogue objects;
    if (reader.readHeader(path, objects) && viewer::ddArchiveMismatch(objects).isEmpty())
        return ArchiveKind::Dd;
    return ArchiveKind::Plotter;
}

// On false the target may already be emptied or partly written.
bool copyArchivePart(const QString &source, qint64 from, const QString &target)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (from > 0) {
        // The header: every line up to and including the "Time;" line.
        for (;;) {
            const QByteArray line = in.readLine(viewer::ArchiveReader::kMaxLine);
            if (line.isEmpty())
                return false;
            // A header ending exactly at `from` is accepted; one reaching past it is not.
            if (in.pos() > from)
                return false; // the header was not there before the run
            out.write(line);
            if (line.startsWith("Time;"))
                break;
        }
        if (!in.seek(from))
            return false;
    }
    for (;;) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

Series readSeries(const QString &archive, const ParameterRef &parameter)
{
    Series series;
    viewer::ArchiveReader reader(variantOf(parameter.archive));
    viewer::Catalogue objects;
    if (!reader.readHeader(archive, objects))
        return series;
    // -1 means not found; the first match wins if a name or id repeats.
    int object = -1, slot = -1;
    for (int i = 0; i < objects.size() && object < 0; ++i)
        if (objects.at(i).name == parameter.object)
            object = i;
    if (object < 0)
        return series;
    const QVector<viewer::ParameterDescriptor> &descriptors = objects.at(object).descriptors;
    for (int j = 0; j < descriptors.size() && slot < 0; ++j)
        if (descriptors.at(j).id == parameter.parameter)
            slot = j;
    if (slot < 0)
        return series;
    // One row per object and one mark per parameter, all 0 but the wanted one.
    viewer::SelectionMarks marks;
    for (const viewer::SceneObjectRecord &o : objects)
        marks.append(QVector<int>(o.descriptors.size(), 0));
    marks[object][slot] = 1;
    if (!reader.readData(objects, marks))
        return series;
    series.unit = descriptors.at(slot).unit;
    const viewer::SceneObjectRecord &o = objects.at(object);
    if (!o.times.isEmpty())
        series.startSeconds = double(o.times.first()) / 1000.0;
    const QVector<double> &values = o.values.value(slot);
    // Pairs times with values only as far as both go.
    const int n = std::min(o.times.size(), values.size());
    for (int i = 0; i < n; ++i) {
        // Times 5000 and 5050 ms give startSeconds 5 and seconds 0 and 0.05.
        series.seconds.append((o.times.at(i) - o.times.first()) / 1000.0);
        series.values.append(values.at(i));
    }
    return series;
}

} // namespace campaign
