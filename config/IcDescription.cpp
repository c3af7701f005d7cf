#include "config/IcDescription.h"

#include "common/GuardedXml.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <cstring>
#include <mutex>
#include <vector>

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
Reading scan(QIODevice &device, const std::atomic<bool> *stop, bool *stopped, bool restChecked = false)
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
                        // The rest is known to be well-formed: nothing more to look at.
                        if (restChecked)
                            return found;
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

/// A quick check of the plain form most IC files have: UTF-8, element and attribute names of
/// ASCII letters, digits, "_", "-" and ".", the predefined and numeric references, comments.
/// True only when the whole file is well-formed in that form (within the depth bound), so that
/// the stream reader need look no further than the description; anything else (a DOCTYPE, CDATA,
/// a processing instruction, a namespace, another encoding, any fault) gives false and the full
/// pass decides, as before. One pass over the bytes without decoding them into text.
class PlainXmlCheck {
public:
    PlainXmlCheck(const char *begin, const char *end, const std::atomic<bool> *stop)
        : m_p(reinterpret_cast<const unsigned char *>(begin)), m_end(reinterpret_cast<const unsigned char *>(end)),
          m_stop(stop)
    {
    }

    bool wellFormed()
    {
        if (startsWith("<?xml") && !declaration())
            return false;
        if (!misc())
            return false;
        if (m_p == m_end || *m_p != '<' || !element())
            return false;
        return misc() && m_p == m_end;
    }

private:
    bool startsWith(const char *text) const
    {
        const size_t n = std::strlen(text);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, text, n) == 0;
    }
    static bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
    static bool isXmlChar(uint c)
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
               || (c >= 0x10000 && c <= 0x10FFFF);
    }
    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    /// One name at m_p; empty when none.
    std::pair<const unsigned char *, const unsigned char *> name()
    {
        const unsigned char *b = m_p;
        if (m_p == m_end || !isNameStart(*m_p))
            return {b, b};
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        return {b, m_p};
    }
    /// One character of text or of an attribute value at m_p (a whole UTF-8 sequence, checked).
    bool character()
    {
        const unsigned char c = *m_p;
        if (c < 0x80) {
            ++m_p;
            return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
        }
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
        if (extra < 0 || c > 0xF4 || m_end - m_p <= extra)
            return false;
        uint code = c & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            if ((m_p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (m_p[i] & 0x3F);
        }
        static const uint kLeast[] = {0, 0x80, 0x800, 0x10000};
        m_p += extra + 1;
        return code >= kLeast[extra] && isXmlChar(code);
    }
    /// A reference at m_p ("&"): the predefined ones and characters by number.
    bool reference()
    {
        ++m_p;
        for (const char *known : {"lt;", "gt;", "amp;", "apos;", "quot;"})
            if (startsWith(known)) {
                m_p += std::strlen(known);
                return true;
            }
        if (m_p == m_end || *m_p != '#')
            return false;
        ++m_p;
        const bool hex = m_p < m_end && *m_p == 'x';
        if (hex)
            ++m_p;
        uint code = 0;
        int digits = 0;
        for (; m_p < m_end && *m_p != ';'; ++m_p, ++digits) {
            const unsigned char c = *m_p;
            const int v = c >= '0' && c <= '9' ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
            if (v < 0 || digits >= 8)
                return false;
            code = code * (hex ? 16 : 10) + uint(v);
        }
        if (m_p == m_end || digits == 0)
            return false;
        ++m_p;
        return isXmlChar(code);
    }
    bool comment()
    {
        m_p += 4; // "<!--"
        for (;;) {
            if (m_end - m_p < 3)
                return false;
            if (m_p[0] == '-' && m_p[1] == '-') {
                if (m_p[2] != '>')
                    return false;
                m_p += 3;
                return true;
            }
            if (!character())
                return false;
        }
    }
    /// Whitespace and comments.
    bool misc()
    {
        for (;;) {
            skipSpace();
            if (!startsWith("<!--"))
                return true;
            if (!comment())
                return false;
        }
    }
    /// A quoted value; keep says whether its text is wanted in value.
    bool quoted(QByteArray *value)
    {
        if (m_p == m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const unsigned char quote = *m_p++;
        const unsigned char *b = m_p;
        while (m_p < m_end && *m_p != quote) {
            if (*m_p == '<')
                return false;
            if (*m_p == '&' ? !reference() : !character())
                return false;
        }
        if (m_p == m_end)
            return false;
        if (value)
            *value = QByteArray(reinterpret_cast<const char *>(b), int(m_p - b));
        ++m_p;
        return true;
    }
    bool declaration()
    {
        m_p += 5; // "<?xml"
        const char *const names[] = {"version", "encoding", "standalone"};
        int next = 0;
        for (;;) {
            const unsigned char *before = m_p;
            skipSpace();
            if (startsWith("?>")) {
                m_p += 2;
                return next > 0;
            }
            if (m_p == before)
                return false;
            const auto n = name();
            QByteArray value;
            int which = next;
            while (which < 3 && QByteArray(reinterpret_cast<const char *>(n.first), int(n.second - n.first)) != names[which])
                ++which;
            if (which == 3 || (next == 0 && which != 0))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p++ != '=')
                return false;
            skipSpace();
            if (!quoted(&value))
                return false;
            if ((which == 0 && value != "1.0") || (which == 1 && value.toLower() != "utf-8")
                || (which == 2 && value != "yes" && value != "no"))
                return false;
            next = which + 1;
        }
    }
    /// The element at m_p ("<" and a name) with all it holds, to its end tag.
    bool element()
    {
        std::vector<std::pair<const unsigned char *, const unsigned char *>> open;
        std::vector<std::pair<const unsigned char *, const unsigned char *>> attributes;
        for (unsigned steps = 0;; ++steps) {
            if (m_stop && (steps & 0xffff) == 0 && m_stop->load(std::memory_order_relaxed))
                return false;
            if (m_p == m_end)
                return false;
            if (*m_p != '<') {
                // Text up to the next tag: plain ASCII at once, the rest character by character.
                while (m_p < m_end && *m_p >= 0x20 && *m_p < 0x7F && *m_p != '<' && *m_p != '&' && *m_p != ']')
                    ++m_p;
                if (m_p == m_end || *m_p == '<')
                    continue;
                const unsigned char c = *m_p;
                if (c == '&') {
                    if (!reference())
                        return false;
                } else if (c == ']' && startsWith("]]>")) {
                    return false;
                } else if (!character()) {
                    return false;
                }
                continue;
            }
            if (startsWith("<!--")) {
                if (!comment())
                    return false;
                continue;
            }
            ++m_p;
            if (m_p < m_end && *m_p == '/') {
                ++m_p;
                if (open.empty())
                    return false;
                const auto n = name();
                const auto &top = open.back();
                if (n.first == n.second || n.second - n.first != top.second - top.first
                    || std::memcmp(n.first, top.first, size_t(n.second - n.first)) != 0)
                    return false;
                skipSpace();
                if (m_p == m_end || *m_p++ != '>')
                    return false;
                open.pop_back();
                if (open.empty())
                    return true;
                continue;
            }
            const auto n = name();
            if (n.first == n.second)
                return false;
            attributes.clear();
            for (;;) {
                const unsigned char *before = m_p;
                skipSpace();
                if (m_p == m_end)
                    return false;
                if (*m_p == '>' || *m_p == '/')
                    break;
                if (m_p == before)
                    return false;
                const auto a = name();
                if (a.first == a.second || (a.second - a.first >= 5 && std::memcmp(a.first, "xmlns", 5) == 0))
                    return false;
                for (const auto &seen : attributes)
                    if (seen.second - seen.first == a.second - a.first
                        && std::memcmp(seen.first, a.first, size_t(a.second - a.first)) == 0)
                        return false;
                attributes.push_back(a);
                skipSpace();
                if (m_p == m_end || *m_p++ != '=')
                    return false;
                skipSpace();
                if (!quoted(nullptr))
                    return false;
            }
            if (*m_p == '/') {
                if (m_end - m_p < 2 || m_p[1] != '>')
                    return false;
                m_p += 2;
                if (open.empty())
                    return true;
                continue;
            }
            ++m_p;
            open.push_back(n);
            // One deeper than the bound is what the full pass refuses.
            if (int(open.size()) >= xmlguard::kMaxDepth)
                return false;
        }
    }

    const unsigned char *m_p;
    const unsigned char *const m_end;
    const std::atomic<bool> *const m_stop;
};

/// The file's reading: the quick check first where the file maps into memory, so that the
/// stream reader stops at the description; otherwise (or when the check is not sure) the stream
/// reader's full pass.
Reading scanFile(QFile &file, const std::atomic<bool> *stop, bool *stopped)
{
    const qint64 size = file.size();
    if (size > 0) {
        if (uchar *mapped = file.map(0, size)) {
            const char *const bytes = reinterpret_cast<const char *>(mapped);
            const bool plain = PlainXmlCheck(bytes, bytes + size, stop).wellFormed();
            if (stop && stop->load()) {
                *stopped = true;
                return {};
            }
            QByteArray view = QByteArray::fromRawData(bytes, int(size));
            QBuffer buffer(&view);
            buffer.open(QIODevice::ReadOnly);
            const Reading reading = scan(buffer, stop, stopped, plain);
            buffer.close();
            file.unmap(mapped);
            return reading;
        }
    }
    return scan(file, stop, stopped);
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
                                ? scanFile(file, stop, &stopped)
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
