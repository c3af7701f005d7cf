#include "viewer/ArchiveReader.h"

#include "common/PositionedRead.h"
#include "viewer/CatalogueRef.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace viewer {

namespace {

/// Lines of a device read in large chunks; a line is [begin, end) without its CR LF.
class LineSource {
public:
    explicit LineSource(QIODevice *device) : m_device(device) { m_buffer.resize(kChunk); }

    /// False at the end of the file or after a line longer than the limit (tooLong()).
    bool next(const char *&begin, const char *&end)
    {
        if (!locate())
            return false;
        begin = m_buffer.constData() + m_pos;
        end = begin + (m_lineEnd - m_pos);
        m_pos = m_next;
        if (end > begin && end[-1] == '\r')
            --end;
        return true;
    }
    /// Whether the line next() gave last ran to the end of the file without its line end: the
    /// writer ends every line, so such a line was cut (a kill, a power cut) and may be short.
    bool lastWasCut() const { return m_cut; }
    /// Skips one line without looking at it.
    bool skip()
    {
        if (!locate())
            return false;
        m_pos = m_next;
        return true;
    }
    bool tooLong() const { return m_tooLong; }
    /// Device offset of the next line.
    qint64 offset() const { return m_base + m_pos; }

private:
    static constexpr int kChunk = 1 << 20;

    // Finds the end of the line at m_pos: sets m_lineEnd (the "\n" or the data's end) and m_next.
    bool locate()
    {
        int from = m_pos;
        for (;;) {
            const char *base = m_buffer.constData();
            const void *nl = std::memchr(base + from, '\n', size_t(m_end - from));
            if (nl) {
                m_lineEnd = int(static_cast<const char *>(nl) - base);
                m_next = m_lineEnd + 1;
                m_cut = false;
                return true;
            }
            if (m_end - m_pos > ArchiveReader::kMaxLine) {
                m_tooLong = true;
                return false;
            }
            from = m_end - m_pos;
            if (!fill()) {
                if (m_pos >= m_end)
                    return false;
                m_lineEnd = m_end;
                m_next = m_end;
                m_cut = true;
                return true;
            }
            from += m_pos;
        }
    }
    // Moves the unread rest to the front and reads more; false when nothing more came.
    bool fill()
    {
        if (m_eof)
            return false;
        const int rest = m_end - m_pos;
        m_base += m_pos;
        if (m_pos > 0 && rest > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(rest));
        m_pos = 0;
        m_end = rest;
        if (m_buffer.size() - m_end < kChunk)
            m_buffer.resize(m_end + kChunk);
        const qint64 got = m_device->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got <= 0) {
            m_eof = true;
            return false;
        }
        m_end += int(got);
        return true;
    }

    QIODevice *m_device;
    QByteArray m_buffer;
    qint64 m_base = 0;
    int m_pos = 0;
    int m_end = 0;
    int m_lineEnd = 0;
    int m_next = 0;
    bool m_eof = false;
    bool m_tooLong = false;
    bool m_cut = false;
};

/// How many bytes of [p, end) are the given one. Counted in runs of 255 into a byte, a loop the
/// compiler turns into vector compares on any target (several times the speed of eight bytes
/// at a time in a word).
qint64 countByte(const char *p, const char *end, char byte)
{
    qint64 n = 0;
    while (end - p >= 255) {
        quint8 run = 0;
        for (int i = 0; i < 255; ++i)
            run = quint8(run + (p[i] == byte));
        n += run;
        p += 255;
    }
    quint8 rest = 0;
    for (; p < end; ++p)
        rest = quint8(rest + (*p == byte));
    return n + rest;
}

/// Splits at ";" and returns how many fields the line has; a final empty piece after a last ";"
/// does not count. Only the first keep fields are placed in out: the rest are only counted. The
/// separators are found eight bytes at a time: the fields are short, a search call per field
/// costs more than the field.
size_t splitFields(const char *begin, const char *end, std::vector<std::pair<const char *, const char *>> &out,
                   size_t keep = std::numeric_limits<size_t>::max())
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the separator scan numbers bytes from the low end");
    constexpr quint64 kLow7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr quint64 kSeparators = 0x3b3b3b3b3b3b3b3bULL;
    out.clear();
    size_t separators = 0;
    const char *start = begin;
    const char *p = begin;
    const auto separatorsIn = [&](quint64 w) {
        const quint64 x = w ^ kSeparators;            // a ";" byte becomes 0
        return ~(((x & kLow7) + kLow7) | x) & ~kLow7;  // its high bit set, no other bit
    };
    for (; end - p >= 8 && out.size() < keep; p += 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        for (quint64 found = separatorsIn(w); found; found &= found - 1) {
            const char *sep = p + qCountTrailingZeroBits(found) / 8;
            ++separators;
            if (out.size() < keep)
                out.emplace_back(start, sep);
            start = sep + 1;
        }
    }
    // The fields not kept are only counted.
    if (out.size() >= keep) {
        separators += size_t(countByte(p, end, ';'));
        p = end;
    }
    for (; p < end; ++p) {
        if (*p == ';') {
            ++separators;
            if (out.size() < keep)
                out.emplace_back(start, p);
            start = p + 1;
        }
    }
    const bool lastPiece = end > begin && end[-1] != ';';
    if ((lastPiece || separators == 0) && out.size() < keep)
        out.emplace_back(start, end);
    return separators == 0 ? 1 : separators + (lastPiece ? 1 : 0);
}

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The writer's own form ("%f": an optional sign, up to nine digits, the separator, six digits),
/// which is most of every file: its six decimals are taken eight bytes at once. The value is the
/// quotient ArchiveReader::parseNumber makes of the same digits; false for any other text,
/// which is left to it.
inline bool readWrittenNumber(const char *begin, const char *end, double &value)
{
    const bool negative = begin < end && *begin == '-';
    const char *const p = begin + (begin < end && (*begin == '-' || *begin == '+') ? 1 : 0);
    const qsizetype rest = end - p;
    if (rest < 8 || rest > 16 || (end[-7] != ',' && end[-7] != '.'))
        return false;
    quint64 word;
    std::memcpy(&word, end - 8, 8);
    // The two bytes before the decimals read as "00", so the word holds eight digits.
    word = (word & ~quint64(0xffff)) | 0x3030;
    constexpr quint64 kHigh = 0xf0f0f0f0f0f0f0f0ULL;
    if (((word & kHigh) | (((word + 0x0606060606060606ULL) & kHigh) >> 4)) != 0x3333333333333333ULL)
        return false;
    word = ((word & 0x0f0f0f0f0f0f0f0fULL) * 2561) >> 8;
    word = ((word & 0x00ff00ff00ff00ffULL) * 6553601) >> 16;
    const quint64 decimals = ((word & 0x0000ffff0000ffffULL) * 42949672960001ULL) >> 32;
    quint64 whole = 0;
    const char *const point = end - 7;
    for (const char *q = p; q < point; ++q) {
        if (quint8(*q - '0') > 9)
            return false;
        whole = whole * 10 + quint64(*q - '0');
    }
    // At most fifteen digits: exact as a double, and below the signed range (the cheaper
    // conversion).
    const double magnitude = double(qint64(whole * 1000000 + decimals)) / 1e6;
    value = negative ? -magnitude : magnitude;
    return true;
}

const char *const kPlotterIds[] = {"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"};

int slotOfId(const QByteArray &id)
{
    for (int i = 0; i < 7; ++i)
        if (id == kPlotterIds[i])
            return i;
    return -1;
}

} // namespace

QStringList ArchiveReader::slotIds()
{
    QStringList ids;
    for (const char *id : kPlotterIds)
        ids.append(QString::fromLatin1(id));
    return ids;
}

bool ArchiveReader::parseInteger(const char *begin, const char *end, qint64 &value)
{
    const char *p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (p == end || end - p > 18)
        return false;
    qint64 v = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
    }
    value = negative ? -v : v;
    return true;
}

bool ArchiveReader::parseNumber(const char *begin, const char *end, double &value)
{
    const char *p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    // What "%f" writes for values that are not finite.
    const qsizetype rest = end - p;
    if (rest == 3 && (std::memcmp(p, "nan", 3) == 0 || std::memcmp(p, "inf", 3) == 0)) {
        value = *p == 'n' ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        if (negative)
            value = -value;
        return true;
    }
    if (readWrittenNumber(begin, end, value))
        return true;
    quint64 mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool separator = false;
    for (const char *q = p; q < end; ++q) {
        const char c = *q;
        if (c >= '0' && c <= '9') {
            if (digits < 19)
                mantissa = mantissa * 10 + quint64(c - '0');
            ++digits;
            if (separator)
                ++fraction;
        } else if ((c == ',' || c == '.') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    if (digits <= 15 && fraction <= 22) {
        // Both operands are exact doubles, so the quotient is the correctly rounded value.
        value = double(mantissa) / kPow10[fraction];
    } else {
        QByteArray copy(begin, int(end - begin));
        copy.replace(',', '.');
        bool ok = false;
        value = copy.toDouble(&ok);
        if (!ok)
            return false;
        return true;
    }
    if (negative)
        value = -value;
    return true;
}

ArchiveReader::ArchiveReader(ViewerVariant variant) : m_variant(std::move(variant)) {}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::close()
{
    m_device.reset();
}

QString ArchiveReader::errorTitle()
{
    return QCoreApplication::translate("ArchiveReader", "Ошибка чтения CSV");
}

QString ArchiveReader::cutLineText()
{
    return QCoreApplication::translate("ArchiveReader",
                                       "Последняя строка архива неполная (запись файла была прервана) и пропущена; "
                                       "прочитано всё до неё.");
}

namespace {
/// Every way a read fails is one structure error to the operator.
QString structureError()
{
    return QCoreApplication::translate("ArchiveReader", "Неверная структура архивного файла.");
}
} // namespace

bool ArchiveReader::fail()
{
    close();
    m_error = structureError();
    return false;
}

bool ArchiveReader::readHeader(const QString &path, Catalogue &objects)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return readHeader(std::make_unique<QBuffer>(), objects);
    return readHeader(std::unique_ptr<QIODevice>(std::move(file)), objects);
}

bool ArchiveReader::readHeader(std::unique_ptr<QIODevice> device, Catalogue &objects)
{
    close();
    m_error.clear();
    m_lastLineCut = false;
    m_device = std::move(device);
    if (!m_device->isOpen())
        m_device->open(QIODevice::ReadOnly);
    LineSource lines(m_device.get());
    std::vector<std::pair<const char *, const char *>> fields;
    const char *b = nullptr;
    const char *e = nullptr;

    // An archive without a single object name is no archive.
    if (!lines.next(b, e))
        return fail();
    // A name may fill its whole 32-byte field; the other texts keep their NUL.
    const int nameLimit = m_variant.textLimit > 0 ? m_variant.textLimit + 1 : 0;
    QVector<QByteArray> names;
    splitFields(b, e, fields);
    for (const auto &f : fields) {
        if (f.second > f.first)
            names.append(cutText(QByteArray(f.first, int(f.second - f.first)), nameLimit));
        if (names.size() > kMaxObjects)
            break;
    }
    if (names.isEmpty() || names.size() > kMaxObjects)
        return fail();

    const int wanted = m_variant.descriptorFields;
    QVector<ParameterDescriptor> placed(m_variant.descriptorsById ? 7 : 0);
    // Looked up once: a lookup by name costs more than decoding a short text.
    QTextCodec *const codec = textCodec(m_variant.codec);
    while (lines.next(b, e)) {
        if (lines.lastWasCut()) {
            m_lastLineCut = true;
            break;
        }
        splitFields(b, e, fields);
        if (fields.front().second - fields.front().first == 4 && std::memcmp(fields.front().first, "Time", 4) == 0)
            break;
        if (int(fields.size()) != wanted)
            return fail();
        auto text = [&](int i) {
            return decodeText(cutText(QByteArray(fields[size_t(i)].first, int(fields[size_t(i)].second - fields[size_t(i)].first)),
                                      m_variant.textLimit),
                              codec);
        };
        double minimum = 0.0;
        double maximum = 0.0;
        if (wanted >= 7
            && (!parseNumber(fields[5].first, fields[5].second, minimum)
                || !parseNumber(fields[6].first, fields[6].second, maximum)))
            return fail();
        // A line whose id takes no slot is checked and dropped without decoding its texts.
        const int slot = m_variant.descriptorsById
                             ? slotOfId(QByteArray::fromRawData(fields[0].first, int(fields[0].second - fields[0].first)))
                             : -1;
        if (m_variant.descriptorsById && slot < 0)
            continue;
        ParameterDescriptor d{text(0), text(1), text(2), text(3), text(4), minimum, maximum};
        if (m_variant.descriptorsById) {
            placed[slot] = d;
        } else {
            if (placed.size() >= kMaxDescriptors)
                return fail();
            placed.append(d);
        }
    }
    if (lines.tooLong())
        return fail();

    Catalogue built;
    built.reserve(names.size());
    for (const QByteArray &name : names) {
        SceneObjectRecord o;
        o.fieldName = name;
        o.name = decodeText(name, codec);
        o.descriptors = placed;
        o.resetLists();
        built.append(std::move(o));
    }
    objects = std::move(built);
    return true;
}

namespace {

/// The data part of an archive, seen by ranges from any thread: a file read range by range, anything
/// else from a copy in memory.
class RangedBytes {
public:
    explicit RangedBytes(QIODevice *device)
    {
        auto *file = qobject_cast<QFileDevice *>(device);
        if (file && file->handle() >= 0) {
            m_fd = file->handle();
            m_size = file->size();
        } else {
            auto *buffer = qobject_cast<QBuffer *>(device);
            if (buffer) {
                m_bytes = buffer->data();
            } else {
                device->seek(0);
                m_bytes = device->readAll();
            }
            m_size = m_bytes.size();
        }
    }
    qint64 size() const { return m_size; }
    /// Ends the data at size (the bytes after it are not read).
    void truncate(qint64 size) { m_size = qBound(qint64(0), size, m_size); }

    /// [begin, end) of the data, readable while the view lives and the buffer is left alone:
    /// read into the caller's buffer (a small one reused block after block, so only the blocks
    /// being read are resident).
    class View {
    public:
        View(const RangedBytes &bytes, qint64 begin, qint64 end, std::vector<char> &buffer)
        {
            end = qMin(end, bytes.m_size);
            begin = qMin(begin, end);
            if (bytes.m_fd < 0) {
                m_data = bytes.m_bytes.constData() + begin;
                return;
            }
            buffer.resize(size_t(end - begin));
            qint64 done = 0;
            while (done < end - begin) {
                const qint64 got = positioned::read(bytes.m_fd, buffer.data() + done, end - begin - done, begin + done);
                if (got <= 0) {
                    m_failed = true;
                    return;
                }
                done += got;
            }
            m_data = buffer.data();
        }
        View(const View &) = delete;
        View &operator=(const View &) = delete;
        /// The byte at begin (the range's own offsets, not the file's).
        const char *data() const { return m_data; }
        bool failed() const { return m_failed; }

    private:
        const char *m_data = nullptr;
        bool m_failed = false;
    };

private:
    int m_fd = -1;
    qint64 m_size = 0;
    QByteArray m_bytes;
};

/// The point where a few threads wait for each other; the last to arrive runs the completion
/// before any goes on. The waits are short (the threads have equal shares of work), and waking a
/// sleeping thread takes a good part of a round (more on a virtual machine): a waiter first
/// watches the generation for a while, giving way to other work now and then, and only then
/// sleeps.
class Barrier {
public:
    explicit Barrier(int count) : m_count(count) {}

    template <typename Completion>
    void arrive(Completion completion)
    {
        const unsigned generation = m_generation.load(std::memory_order_acquire);
        if (m_arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == m_count) {
            completion();
            m_arrived.store(0, std::memory_order_relaxed);
            {
                // Under the mutex, so that a waiter about to sleep sees either the new
                // generation or the notification.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_generation.store(generation + 1, std::memory_order_release);
            }
            m_wake.notify_all();
            return;
        }
        const auto passed = [&] { return m_generation.load(std::memory_order_acquire) != generation; };
        for (int i = 0; i < kWatches; ++i) {
            if (passed())
                return;
            if (i % 64 == 63)
                std::this_thread::yield();
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, passed);
    }

private:
    static constexpr int kWatches = 1 << 16;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    const int m_count;
    std::atomic<int> m_arrived{0};
    std::atomic<unsigned> m_generation{0};
};

/// Where each loaded value goes: the times of every object and the chosen value lists, filled by
/// row from several threads (the lists are sized while no thread writes them).
struct Targets {
    std::vector<qint64 *> times;                       // per object
    std::vector<std::pair<size_t, double *>> values;   // (field in the line, list), in field order
    size_t fields = 1;
    size_t kept = 1;   // the fields up to the last one loaded
    int stride = 1;
};

/// The lines that start in [begin, end) of the data part, read once into the scanner's buffer:
/// counted first, so that the lists can be sized and the block knows its first row, then parsed
/// from the same bytes. A line may run past end by up to the longest line allowed. Made by the
/// thread that starts the read, with its buffers sized to the blocks it will be given, so that
/// the worker threads take no memory of their own while they read.
class BlockScanner {
public:
    BlockScanner(const RangedBytes &bytes, qint64 dataStart, qint64 block, size_t kept)
        : m_bytes(bytes), m_dataStart(dataStart), m_shortTail(block / 16)
    {
        m_buffer.reserve(size_t(qMin(block + m_shortTail + 1, bytes.size() - dataStart + 1)));
        m_fields.reserve(kept + 1);
    }

    bool load(qint64 begin, qint64 end, qint64 &lines)
    {
        // Lines are short: the block with a little beyond its end is read, and only when a line
        // runs past that, once more with room for the longest line allowed.
        m_begin = begin;
        m_end = end;
        if (!read(m_shortTail))
            return false;
        // A line starts at the data's start and after every "\n" before end - 1 (none starts
        // after the data's last byte).
        lines = begin == m_dataStart ? 1 : 0;
        if (end - 1 > m_from)
            lines += countByte(m_view->data(), m_view->data() + (end - 1 - m_from), '\n');
        return true;
    }

    bool parse(qint64 firstLine, const Targets &targets)
    {
        bool longLine = false;
        if (parseLoaded(firstLine, targets, &longLine))
            return true;
        return longLine && read(ArchiveReader::kMaxLine + 2) && parseLoaded(firstLine, targets, nullptr);
    }

private:
    bool read(qint64 tail)
    {
        m_from = m_begin == m_dataStart ? m_begin : m_begin - 1;
        m_limit = qMin(m_bytes.size(), m_end + tail);
        m_view.reset();
        m_view.emplace(m_bytes, m_from, m_limit, m_buffer);
        return !m_view->failed();
    }

    bool parseLoaded(qint64 firstLine, const Targets &targets, bool *longLine)
    {
        const char *const base = m_view->data() - m_from;   // base[x] is the byte at offset x
        const char *const stop = base + m_limit;
        const char *p = base + m_begin;
        // A block other than the first starts after the "\n" at or past begin - 1.
        if (m_begin != m_dataStart) {
            const void *nl = std::memchr(base + m_from, '\n', size_t(m_limit - m_from));
            if (!nl) {
                if (m_limit == m_bytes.size())
                    return true;
                if (longLine)
                    *longLine = true;
                return false;
            }
            p = static_cast<const char *>(nl) + 1;
        }
        // The line's place in the one-in-stride choice and the next row are carried along rather
        // than divided out per line.
        int phase = int(firstLine % targets.stride);
        qint64 row = (firstLine + targets.stride - 1) / targets.stride;
        while (p < base + m_end) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(stop - p)));
            const char *e = nl ? nl : stop;
            if (e - p > ArchiveReader::kMaxLine)
                return false;
            if (!nl && m_limit < m_bytes.size()) {
                if (longLine)
                    *longLine = true;
                return false;
            }
            if (phase == 0) {
                const char *b = p;
                const char *le = e;
                if (le > b && le[-1] == '\r')
                    --le;
                qint64 t = 0;
                if (splitFields(b, le, m_fields, targets.kept) != targets.fields
                    || !ArchiveReader::parseInteger(m_fields[0].first, m_fields[0].second, t))
                    return false;
                for (qint64 *times : targets.times)
                    times[row] = t;
                for (const auto &v : targets.values)
                    if (!readWrittenNumber(m_fields[v.first].first, m_fields[v.first].second, v.second[row])
                        && !ArchiveReader::parseNumber(m_fields[v.first].first, m_fields[v.first].second, v.second[row]))
                        return false;
                ++row;
            }
            if (++phase == targets.stride)
                phase = 0;
            if (!nl)
                break;
            p = nl + 1;
        }
        return true;
    }

    const RangedBytes &m_bytes;
    const qint64 m_dataStart;
    // How far past its block a block is read at first: a sixteenth, what the lines that run
    // past the end need unless they are very long.
    const qint64 m_shortTail;
    qint64 m_begin = 0;
    qint64 m_end = 0;
    qint64 m_from = 0;
    qint64 m_limit = 0;
    std::vector<char> m_buffer;
    std::optional<RangedBytes::View> m_view;
    std::vector<std::pair<const char *, const char *>> m_fields;
};

} // namespace

bool ArchiveReader::readData(Catalogue &objects, const SelectionMarks &marks)
{
    m_error.clear();
    m_lastLineCut = false;
    for (SceneObjectRecord &o : objects)
        o.resetLists();
    // No file (closed after an error, or never read): nothing to read, the same message.
    if (!m_device || !m_device->seek(0)) {
        m_error = structureError();
        return false;
    }
    qint64 dataStart = 0;
    {
        LineSource lines(m_device.get());
        const char *b = nullptr;
        const char *e = nullptr;
        bool found = false;
        while (!found && lines.next(b, e))
            found = !lines.lastWasCut() && e - b >= 4 && std::memcmp(b, "Time", 4) == 0 && (e - b == 4 || b[4] == ';');
        if (!found) {
            m_lastLineCut = lines.lastWasCut();
            if (lines.tooLong())
                return fail();
            return true;
        }
        dataStart = lines.offset();
    }

    // The data lines are read in blocks on several threads: one pass counts the lines of every
    // block, so that the lists are sized once and every block knows its first row; a second pass
    // parses the loaded lines straight into them.
    RangedBytes bytes(m_device.get());
    // Every line the writer makes ends with ";" and its line end. Bytes after the last line end
    // are a line cut short (a kill, a power cut, a full disk) unless they are a whole line that
    // only lost its line end: a cut one is skipped, not read as a short line or refused.
    // The tail is looked at a little first: only when no line end is that near the end, as far
    // back as the longest line allowed.
    qint64 lastLine = 0;   // the last whole line's length (a lower bound when it fills the look)
    for (const qint64 reach : {qint64(64 * 1024), qint64(512 * 1024), ArchiveReader::kMaxLine + 2}) {
        const qint64 from = qMax(dataStart, bytes.size() - reach);
        std::vector<char> tailBuffer;
        const RangedBytes::View tail(bytes, from, bytes.size(), tailBuffer);
        if (tail.failed())
            return fail();
        const qint64 length = bytes.size() - from;
        qint64 whole = length;
        while (whole > 0 && tail.data()[whole - 1] != '\n')
            --whole;
        qint64 start = qMax<qint64>(0, whole - 1);
        while (start > 0 && tail.data()[start - 1] != '\n')
            --start;
        lastLine = whole - start;
        // Further back when the look holds no whole line, so that the blocks can be sized to the
        // lines' length (what follows the last line end is judged alike from any look holding it).
        if (start == 0 && from > dataStart && reach <= ArchiveReader::kMaxLine)
            continue;
        // A tail longer than any line is left to the parse, which refuses it.
        if (whole < length && (whole > 0 || from == dataStart)) {
            size_t expected = 1;
            for (const SceneObjectRecord &o : objects)
                expected += size_t(o.descriptors.size());
            std::vector<std::pair<const char *, const char *>> fields;
            const char *const b = tail.data() + whole;
            const char *e = tail.data() + length;
            if (e[-1] == '\r')
                --e;
            splitFields(b, e, fields);
            if (e == b || e[-1] != ';' || fields.size() != expected) {
                m_lastLineCut = true;
                bytes.truncate(from + whole);
            }
        }
        break;
    }
    const qint64 size = bytes.size();
    if (dataStart >= size)
        return true;
    // Blocks sized to the file and its lines: each thread's buffer holds one, so a smaller file
    // keeps less memory beside its values; every file still has enough rounds for the threads'
    // shares to even out (from 512 KiB to 1 MiB, some 64 rounds of 8 blocks in between); and the
    // look past a block's end, a sixteenth of it, holds twice the lines' length, up to lines of
    // 256 KiB (8 MiB blocks), so that a block is read once with its last line. A longer line
    // that runs past the look is read again with room for the longest line allowed.
    qint64 block = 512 * 1024;
    while ((block < 1024 * 1024 && (size - dataStart) / block > 64 * 8)
           || (block < 8 * 1024 * 1024 && block / 16 < 2 * lastLine))
        block *= 2;
    const int blocks = int((size - dataStart + block - 1) / block);
    auto blockBegin = [&](int i) { return dataStart + qint64(i) * block; };
    auto blockEnd = [&](int i) { return qMin(size, dataStart + qint64(i + 1) * block); };

    // The data lines are read once, in rounds of one block per thread: each thread reads its
    // block and counts its lines; the last to finish counting gives every block its first row
    // and makes sure the lists are long enough for the round; then each thread parses the loaded
    // lines of its block straight into them, and the first threads done lengthen the lists for
    // the next round while the others still parse.
    const int width = qMin(qBound(1, int(std::thread::hardware_concurrency()), 8), blocks);
    Targets targets;
    targets.stride = qMax(1, m_variant.dataStride);
    std::vector<QVector<qint64> *> timeLists;
    std::vector<QVector<double> *> valueLists;
    for (int i = 0; i < objects.size(); ++i) {
        SceneObjectRecord &o = objects[i];
        timeLists.push_back(&o.times);
        const QVector<int> *mark = i < marks.size() ? &marks[i] : nullptr;
        for (int j = 0; j < o.descriptors.size(); ++j, ++targets.fields) {
            if (!mark || j >= mark->size() || (*mark)[j] != 1)
                continue;
            valueLists.push_back(&o.values[j]);
            targets.values.emplace_back(targets.fields, nullptr);
            targets.kept = targets.fields + 1;
        }
    }
    const int listCount = int(timeLists.size() + valueLists.size());
    const auto withList = [&](int k, auto act) {
        if (k < int(timeLists.size()))
            act(timeLists[size_t(k)]);
        else
            act(valueLists[size_t(k) - timeLists.size()]);
    };
    std::atomic<bool> good{true};
    std::vector<qint64> counts(size_t(width), 0);
    std::vector<qint64> firstLine(size_t(width), 0);
    qint64 lines = 0;
    int rows = 0;
    int nextRows = 0;
    std::atomic<int> nextToGrow{0};
    const auto countRound = [&](int round) {
        const int previousRows = rows;
        for (int t = 0; t < width; ++t) {
            firstLine[size_t(t)] = lines;
            lines += counts[size_t(t)];
        }
        const qint64 wanted = (lines + targets.stride - 1) / targets.stride;
        if (wanted > std::numeric_limits<int>::max()) {
            good.store(false);
            return;
        }
        rows = int(wanted);
        // A list too short for the round gets room for the whole file's rows as foreseen from
        // the share of the bytes read so far, so that it seldom moves; the room costs no memory
        // until rows fill it. Lengthening a list writes its new rows (zeros), page by page: the
        // rows this round needs beyond what the last round foresaw are added here, the next
        // round's likely ones while this round parses.
        const int blocksDone = qMin(blocks, (round + 1) * width);
        const double share = double(blockEnd(blocksDone - 1) - dataStart) / double(size - dataStart);
        const int foreseen = int(qBound<qint64>(rows, qint64(rows / share * 1.02) + 64, std::numeric_limits<int>::max()));
        nextRows = int(qMin<qint64>(foreseen, 2 * qint64(rows) - previousRows));
        for (int k = 0; k < listCount; ++k)
            withList(k, [&](auto *list) {
                if (rows > list->capacity())
                    list->reserve(foreseen);
                if (rows > list->size())
                    list->resize(rows);
            });
        targets.times.clear();
        for (QVector<qint64> *list : timeLists)
            targets.times.push_back(list->data());
        for (size_t k = 0; k < valueLists.size(); ++k)
            targets.values[k].second = valueLists[k]->data();
        nextToGrow.store(0);
    };
    // Within its room a list keeps its place: lengthening it touches only rows past those the
    // round parses into.
    const auto growForNextRound = [&] {
        for (int k = nextToGrow.fetch_add(1); k < listCount; k = nextToGrow.fetch_add(1))
            withList(k, [&](auto *list) {
                const int to = qMin(nextRows, list->capacity());
                if (to > list->size())
                    list->resize(to);
            });
    };
    // What the threads fill is made here, so that a worker thread takes memory only for the rare
    // move of a list.
    targets.times.reserve(timeLists.size());
    std::vector<std::unique_ptr<BlockScanner>> scanners;
    for (int t = 0; t < width; ++t)
        scanners.push_back(std::make_unique<BlockScanner>(bytes, dataStart, block, targets.kept));
    Barrier barrier(width);
    const auto work = [&](int t) {
        BlockScanner &scanner = *scanners[size_t(t)];
        for (int round = 0; round * width < blocks; ++round) {
            const int i = round * width + t;
            counts[size_t(t)] = 0;
            if (i < blocks && good.load() && !scanner.load(blockBegin(i), blockEnd(i), counts[size_t(t)]))
                good.store(false);
            barrier.arrive([&] {
                if (good.load())
                    countRound(round);
            });
            if (i < blocks && good.load() && !scanner.parse(firstLine[size_t(t)], targets))
                good.store(false);
            if (good.load() && (round + 1) * width < blocks)
                growForNextRound();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < width; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread &t : pool)
        t.join();
    if (!good.load()) {
        for (SceneObjectRecord &o : objects)
            o.resetLists();
        return fail();
    }
    // The rows lengthened for a round that did not come go again (the list keeps its place).
    for (int k = 0; k < listCount; ++k)
        withList(k, [&](auto *list) { list->resize(rows); });
    return true;
}

} // namespace viewer
