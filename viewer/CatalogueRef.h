#pragma once
// A catalogue as a view sees it: the object list and the lock that guards it, kept alive by its
// owner (the live feed, or a selection window's archive source) for as long as any view uses it.

#include "viewer/ArchiveReader.h"
#include "viewer/ParameterDescriptor.h"

#include <QPair>
#include <QVector>

#include <memory>
#include <mutex>

class QTextCodec;

namespace viewer {

class ViewerFeed;

/// (object index, parameter index)
using ParameterPair = QPair<int, int>;
using ParameterPairs = QVector<ParameterPair>;

/// The archive objects of one selection window with their reader.
struct ArchiveSource {
    explicit ArchiveSource(const ViewerVariant &variant) : reader(variant) {}
    std::mutex lock;
    Catalogue objects;
    ArchiveReader reader;
    /// The reader's file is one: loaders of the same window read it one after another.
    std::mutex readLock;
};

struct CatalogueRef {
    std::shared_ptr<void> owner;
    std::mutex *lock = nullptr;
    Catalogue *objects = nullptr;

    static CatalogueRef live(const std::shared_ptr<ViewerFeed> &feed);
    static CatalogueRef archive(const std::shared_ptr<ArchiveSource> &source);
};

/// Element i of values list p of object o (the last one for i < 0); false when there is none, so
/// nothing is ever read outside a list. The caller holds the catalogue's lock.
bool valueAt(const Catalogue &objects, const ParameterPair &pair, int i, double &out);

/// Decodes an 8-bit text of the variant's code page; encodes back. cut() keeps at most limit bytes
/// (0: all) without splitting anything else.
QString decodeText(const QByteArray &bytes, const char *codec);
/// The codec of a code page name (nullptr: the local one); decoding many texts looks it up once.
QTextCodec *textCodec(const char *codec);
QString decodeText(const QByteArray &bytes, QTextCodec *codec);
QByteArray encodeText(const QString &text, const char *codec);
QByteArray cutText(const QByteArray &bytes, int limit);

} // namespace viewer
