#include "viewer/CatalogueRef.h"

#include "viewer/ViewerFeed.h"

#include <QTextCodec>

namespace viewer {

CatalogueRef CatalogueRef::live(const std::shared_ptr<ViewerFeed> &feed)
{
    return CatalogueRef{feed, &feed->lock, &feed->objects};
}

CatalogueRef CatalogueRef::archive(const std::shared_ptr<ArchiveSource> &source)
{
    return CatalogueRef{source, &source->lock, &source->objects};
}

namespace {
QTextCodec *codecFor(const char *name)
{
    QTextCodec *codec = name ? QTextCodec::codecForName(name) : nullptr;
    return codec ? codec : QTextCodec::codecForLocale();
}
} // namespace

QString decodeText(const QByteArray &bytes, const char *codec)
{
    return codecFor(codec)->toUnicode(bytes);
}

QByteArray encodeText(const QString &text, const char *codec)
{
    return codecFor(codec)->fromUnicode(text);
}

QByteArray cutText(const QByteArray &bytes, int limit)
{
    return limit > 0 && bytes.size() > limit ? bytes.left(limit) : bytes;
}

} // namespace viewer
