#include "config/IcDescription.h"

#include "common/GuardedXml.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <mutex>

namespace {

enum class Kind { Invalid, Empty, Text };

struct Reading {
    Kind kind = Kind::Invalid;
    QString text;
};

/// One pass of a stream reader over the file: the first "Description" child of a root's
/// "Pipeline" whose first "PipelineID" child reads as 0 (or is absent), with the text a DOM would
/// give (whitespace-only text left out), while the rest of the file is still checked to the end
/// as the guarded loader would (well-formed, no entity declarations, bounded depth). Memory stays
/// that of the description, whatever the file's size.
Reading scan(QIODevice &device, const std::atomic<bool> *stop, bool *stopped)
{
    QXmlStreamReader reader(&device);
    Reading found;
    bool haveFound = false;
    int depth = 0;
    bool inPipeline = false;
    bool inCandidate = false; // a "Description" child of a pipeline
    bool idSeen = false;      // its first "PipelineID" child has begun
    int idDepth = 0;          // > 0 while inside that first "PipelineID"
    QString text, idText;
    for (unsigned tokens = 0; !reader.atEnd(); ++tokens) {
        // A reader off the GUI thread may be told to give up (the application closes).
        if (stop && (tokens & 0xfff) == 0 && stop->load(std::memory_order_relaxed)) {
            *stopped = true;
            return {};
        }
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY")))
                return {};
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > xmlguard::kMaxDepth)
                return {};
            if (haveFound)
                break;
            if (depth == 2) {
                inPipeline = reader.name() == QLatin1String("Pipeline");
            } else if (depth == 3 && inPipeline) {
                inCandidate = reader.name() == QLatin1String("Description");
                idSeen = false;
                idDepth = 0;
                text.clear();
                idText.clear();
            } else if (inCandidate) {
                if (idDepth > 0)
                    ++idDepth;
                else if (depth == 4 && !idSeen && reader.name() == QLatin1String("PipelineID")) {
                    idSeen = true;
                    idDepth = 1;
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!haveFound && inCandidate) {
                if (depth == 3) {
                    inCandidate = false;
                    // An absent or non-numeric id reads as 0: such children belong to the main pipeline.
                    if (idText.toInt() == 0) {
                        haveFound = true;
                        found = text.isEmpty() ? Reading{Kind::Empty, QString()} : Reading{Kind::Text, text};
                    }
                } else if (idDepth > 0) {
                    --idDepth;
                }
            }
            if (depth == 2)
                inPipeline = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!haveFound && inCandidate && (reader.isCDATA() || !reader.isWhitespace())) {
                text += reader.text();
                if (idDepth > 0)
                    idText += reader.text();
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !haveFound)
        return {};
    return found;
}

struct CacheEntry {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    Reading reading;
};

std::mutex g_cacheMutex;
QHash<QString, CacheEntry> g_cache;
constexpr int kMaxCacheEntries = 4096;

} // namespace

QString IcDescription::invalidText()
{
    return tr("Некорректный файл");
}

QString IcDescription::emptyText()
{
    return tr("[Нет описания]");
}

namespace {

struct FileStamp {
    QString key;
    qint64 size = -1; // -1: no such file
    qint64 modifiedMs = 0;
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    FileStamp stamp;
    stamp.key = info.absoluteFilePath();
    if (info.exists()) {
        stamp.size = info.size();
        stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    }
    return stamp;
}

std::optional<Reading> keptReading(const FileStamp &stamp)
{
    if (stamp.size < 0)
        return Reading{}; // a missing file is unusable without reading anything
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    const auto it = g_cache.constFind(stamp.key);
    if (it != g_cache.constEnd() && it->size == stamp.size && it->modifiedMs == stamp.modifiedMs)
        return it->reading;
    return std::nullopt;
}

QString shown(const Reading &reading)
{
    switch (reading.kind) {
    case Kind::Text:
        return reading.text;
    case Kind::Empty:
        return IcDescription::emptyText();
    case Kind::Invalid:
        break;
    }
    return IcDescription::invalidText();
}

std::optional<QString> readStamped(const QString &path, const std::atomic<bool> *stop)
{
    // The stamp is taken before the pass: a file changed meanwhile no longer matches and is read again.
    const FileStamp stamp = stampOf(path);
    if (const std::optional<Reading> kept = keptReading(stamp))
        return shown(*kept);
    bool stopped = false;
    QFile file(path);
    const Reading reading = file.open(QIODevice::ReadOnly) && file.size() <= xmlguard::kMaxFileBytes
                                ? scan(file, stop, &stopped)
                                : Reading{};
    if (stopped)
        return std::nullopt;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        if (g_cache.size() >= kMaxCacheEntries)
            g_cache.clear();
        g_cache.insert(stamp.key, CacheEntry{stamp.size, stamp.modifiedMs, reading});
    }
    return shown(reading);
}

} // namespace

QString IcDescription::read(const QString &path)
{
    return *readStamped(path, nullptr);
}

std::optional<QString> IcDescription::read(const QString &path, const std::atomic<bool> &stop)
{
    return readStamped(path, &stop);
}

QString IcDescription::describe(const QByteArray &text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    bool stopped = false;
    return shown(scan(buffer, nullptr, &stopped));
}

std::optional<QString> IcDescription::kept(const QString &path)
{
    if (const std::optional<Reading> reading = keptReading(stampOf(path)))
        return shown(*reading);
    return std::nullopt;
}
