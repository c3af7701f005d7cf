/*
 * Hands out catalogue references whose raw pointers lead into the owner they share, reads single
 * samples with bounds checks, and converts 8-bit text through one codec lookup.
 */
#include "viewer/CatalogueRef.h"

#include "viewer/ViewerFeed.h"

#include <QTextCodec>

namespace viewer {

CatalogueRef CatalogueRef::live(const std::shared_ptr<ViewerFeed> &feed)
{
    // The feed must not be null: its members' addresses are taken here.
    return CatalogueRef{feed, &feed->lock, &feed->objects};
}

CatalogueRef CatalogueRef::archive(const std::shared_ptr<ArchiveSource> &source)
{
    return CatalogueRef{source, &source->lock, &source->objects};
}

bool valueAt(const Catalogue &objects, const ParameterPair &pair, int i, double &out)
{
    if (pair.first < 0 || pair.first >= objects.size())
        return false;
    const SceneObjectRecord &o = objects[pair.first];
    if (pair.second < 0 || pair.second >= o.values.size())
        return false;
    const QVector<double> &list = o.values[pair.second];
    if (i < 0)
        i = list.size() - 1;
    // An empty list turns a negative i into -1, which stops here with out untouched; with three
    // values it becomes 2.
    if (i < 0 || i >= list.size())
        return false;
    out = list[i];
    return true;
}

QTextCodec *textCodec(const char *name)
{
    QTextCodec *codec = name ? QTextCodec::codecForName(name) : nullptr;
    // An unknown name also falls back to the locale's codec, so callers can dereference the result
    // without a check.
    return codec ? codec : QTextCodec::codecForLocale();
}

QString decodeText(const QByteArray &bytes, const char *codec)
{
    return textCodec(codec)->toUnicode(bytes);
}

QString decodeText(const QByteArray &bytes, QTextCodec *codec)
{
    // No fallback here: the codec must not be null.
    return codec->toUnicode(bytes);
}

QByteArray encodeText(const QString &text, const char *codec)
{
    return textCodec(codec)->fromUnicode(text);
}

QByteArray cutText(const QByteArray &bytes, int limit)
{
    // A negative limit also keeps everything; limit 3 cuts five bytes to the first three.
    return limit > 0 && bytes.size() > limit ? bytes.left(limit) : bytes;
}

} // namespace viewer
