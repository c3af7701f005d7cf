#include "campaign/ArchiveSeries.h"

#include "viewer/ArchiveReader.h"
#include "viewer/ViewerFeed.h"
#include "viewer/ViewerVariant.h"

#include <QFile>

namespace campaign {

namespace {

viewer::ViewerVariant variantOf(ArchiveKind kind)
{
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

QString checkDdArchive(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: ") + file.errorString();
    file.close();
    viewer::ArchiveReader reader(variantOf(ArchiveKind::Dd));
    viewer::Catalogue objects;
    if (!reader.readHeader(path, objects))
        return reader.errorString();
    const QString mismatch = viewer::ddArchiveMismatch(objects);
    if (!mismatch.isEmpty())
        return mismatch;
    viewer::SelectionMarks marks(1, QVector<int>(objects.first().descriptors.size(), 0));
    if (!reader.readData(objects, marks))
        return reader.errorString();
    if (objects.first().times.isEmpty())
        return QStringLiteral("it has no data lines");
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
    viewer::SelectionMarks marks;
    for (const viewer::SceneObjectRecord &o : objects)
        marks.append(QVector<int>(o.descriptors.size(), 0));
    marks[object][slot] = 1;
    if (!reader.readData(objects, marks))
        return series;
    const viewer::SceneObjectRecord &o = objects.at(object);
    const QVector<double> &values = o.values.value(slot);
    const int n = std::min(o.times.size(), values.size());
    for (int i = 0; i < n; ++i) {
        series.seconds.append((o.times.at(i) - o.times.first()) / 1000.0);
        series.values.append(values.at(i));
    }
    return series;
}

} // namespace campaign
