#include "viewer/ArchiveReader.h"

#include "common/PositionedRead.h"
#include "viewer/CatalogueRef.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <atomic>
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

/// Splits at ";"; a final empty piece after a last ";" does not count.
void splitFields(const char *begin, const char *end, std::vector<std::pair<const char *, const char *>> &out)
{
    out.clear();
    const char *p = begin;
    for (;;) {
        const void *sep = std::memchr(p, ';', size_t(end - p));
        if (!sep) {
            if (p < end || out.empty())
                out.emplace_back(p, end);
            return;
        }
        out.emplace_back(p, static_cast<const char *>(sep));
        p = static_cast<const char *>(sep) + 1;
        if (p == end)
            return;
    }
}

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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

    /// [begin, end) of the data, readable while the view lives: read into the thread's own
    /// buffer (a small one reused block after block, so only the blocks being read are resident).
    class View {
    public:
        View(const RangedBytes &bytes, qint64 begin, qint64 end)
        {
            end = qMin(end, bytes.m_size);
            begin = qMin(begin, end);
            if (bytes.m_fd < 0) {
                m_data = bytes.m_bytes.constData() + begin;
                return;
            }
            thread_local std::vector<char> buffer;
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

/// The "\n" in [begin, end), eight bytes at a time.
qint64 countNewlines(const char *begin, const char *end)
{
    constexpr quint64 kLow7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr quint64 kNewlines = 0x0a0a0a0a0a0a0a0aULL;
    qint64 n = 0;
    const char *p = begin;
    for (; end - p >= 8; p += 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        const quint64 x = w ^ kNewlines;                      // a newline byte becomes 0
        const quint64 t = ((x & kLow7) + kLow7) | x;          // high bit clear only for 0 bytes
        n += qPopulationCount(~t & ~kLow7);
    }
    for (; p < end; ++p)
        n += *p == '\n';
    return n;
}

/// Runs job(i) for i in [0, count) on a few threads; each thread gets its own worker state.
template <typename Job>
void forEachBlock(int count, Job job)
{
    const int threads = qBound(1, int(std::thread::hardware_concurrency()), 8);
    std::atomic<int> next{0};
    auto run = [&] {
        for (int i = next++; i < count; i = next++)
            job(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < qMin(threads, count); ++t)
        pool.emplace_back(run);
    run();
    for (std::thread &t : pool)
        t.join();
}

/// Where each loaded value goes: the times of every object and the chosen value lists, filled by
/// row from several threads (the lists are sized before the threads start).
struct Targets {
    std::vector<qint64 *> times;                       // per object
    std::vector<std::pair<size_t, double *>> values;   // (field in the line, list), in field order
    size_t fields = 1;
    int stride = 1;
};

/// The lines that start in [begin, end) of the data part: counted, or parsed into the targets.
/// A line may run past end by up to the longest line allowed.
class BlockScanner {
public:
    BlockScanner(const RangedBytes &bytes, qint64 dataStart) : m_bytes(bytes), m_dataStart(dataStart) {}

    bool count(qint64 begin, qint64 end, qint64 &lines)
    {
        // A line starts at the data's start and after every "\n" before end - 1 (none starts
        // after the data's last byte).
        lines = begin == m_dataStart ? 1 : 0;
        const qint64 from = begin == m_dataStart ? begin : begin - 1;
        const RangedBytes::View view(m_bytes, from, end - 1);
        if (view.failed())
            return false;
        if (end - 1 > from)
            lines += countNewlines(view.data(), view.data() + (end - 1 - from));
        return true;
    }

    bool parse(qint64 begin, qint64 end, qint64 firstLine, const Targets &targets)
    {
        // Lines are short: the block with a little beyond its end is read first, and only when a
        // line runs past that, once more with room for the longest line allowed.
        bool longLine = false;
        if (parse(begin, end, firstLine, targets, kShortTail, &longLine))
            return true;
        return longLine && parse(begin, end, firstLine, targets, ArchiveReader::kMaxLine + 2, nullptr);
    }

private:
    static constexpr qint64 kShortTail = 64 * 1024;

    bool parse(qint64 begin, qint64 end, qint64 firstLine, const Targets &targets, qint64 tail, bool *longLine)
    {
        const qint64 from = begin == m_dataStart ? begin : begin - 1;
        const qint64 limit = qMin(m_bytes.size(), end + tail);
        const RangedBytes::View view(m_bytes, from, limit);
        if (view.failed())
            return false;
        const char *const base = view.data() - from;   // base[x] is the byte at offset x
        const char *const stop = base + limit;
        const char *p = base + begin;
        // A block other than the first starts after the "\n" at or past begin - 1.
        if (begin != m_dataStart) {
            const void *nl = std::memchr(base + from, '\n', size_t(limit - from));
            if (!nl) {
                if (limit == m_bytes.size())
                    return true;
                if (longLine)
                    *longLine = true;
                return false;
            }
            p = static_cast<const char *>(nl) + 1;
        }
        qint64 line = firstLine;
        std::vector<std::pair<const char *, const char *>> fields;
        while (p < base + end) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(stop - p)));
            const char *e = nl ? nl : stop;
            if (e - p > ArchiveReader::kMaxLine)
                return false;
            if (!nl && limit < m_bytes.size()) {
                if (longLine)
                    *longLine = true;
                return false;
            }
            if (line % targets.stride == 0) {
                const char *b = p;
                const char *le = e;
                if (le > b && le[-1] == '\r')
                    --le;
                splitFields(b, le, fields);
                qint64 t = 0;
                if (fields.size() != targets.fields || !ArchiveReader::parseInteger(fields[0].first, fields[0].second, t))
                    return false;
                const qint64 row = line / targets.stride;
                for (qint64 *times : targets.times)
                    times[row] = t;
                for (const auto &v : targets.values)
                    if (!ArchiveReader::parseNumber(fields[v.first].first, fields[v.first].second, v.second[row]))
                        return false;
            }
            ++line;
            if (!nl)
                break;
            p = nl + 1;
        }
        return true;
    }

    const RangedBytes &m_bytes;
    const qint64 m_dataStart;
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
    {
        const qint64 from = qMax(dataStart, bytes.size() - ArchiveReader::kMaxLine - 2);
        const RangedBytes::View tail(bytes, from, bytes.size());
        if (tail.failed())
            return fail();
        const qint64 length = bytes.size() - from;
        qint64 whole = length;
        while (whole > 0 && tail.data()[whole - 1] != '\n')
            --whole;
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
    }
    const qint64 size = bytes.size();
    if (dataStart >= size)
        return true;
    constexpr qint64 kBlock = 1 << 20;
    const int blocks = int((size - dataStart + kBlock - 1) / kBlock);
    auto blockBegin = [&](int i) { return dataStart + qint64(i) * kBlock; };
    auto blockEnd = [&](int i) { return qMin(size, dataStart + qint64(i + 1) * kBlock); };

    std::atomic<bool> good{true};
    std::vector<qint64> counts(size_t(blocks), 0);
    forEachBlock(blocks, [&](int i) {
        BlockScanner scanner(bytes, dataStart);
        if (!scanner.count(blockBegin(i), blockEnd(i), counts[size_t(i)]))
            good.store(false);
    });
    if (!good.load())
        return fail();
    std::vector<qint64> firstLine(size_t(blocks), 0);
    qint64 lines = 0;
    for (int i = 0; i < blocks; ++i) {
        firstLine[size_t(i)] = lines;
        lines += counts[size_t(i)];
    }
    Targets targets;
    targets.stride = qMax(1, m_variant.dataStride);
    const qint64 rows = (lines + targets.stride - 1) / targets.stride;
    if (rows > std::numeric_limits<int>::max())
        return fail();
    for (int i = 0; i < objects.size(); ++i) {
        SceneObjectRecord &o = objects[i];
        o.times.resize(int(rows));
        targets.times.push_back(o.times.data());
        const QVector<int> *mark = i < marks.size() ? &marks[i] : nullptr;
        for (int j = 0; j < o.descriptors.size(); ++j, ++targets.fields) {
            if (!mark || j >= mark->size() || (*mark)[j] != 1)
                continue;
            o.values[j].resize(int(rows));
            targets.values.emplace_back(targets.fields, o.values[j].data());
        }
    }
    forEachBlock(blocks, [&](int i) {
        if (!good.load())
            return;
        BlockScanner scanner(bytes, dataStart);
        if (!scanner.parse(blockBegin(i), blockEnd(i), firstLine[size_t(i)], targets))
            good.store(false);
    });
    if (!good.load()) {
        for (SceneObjectRecord &o : objects)
            o.resetLists();
        return fail();
    }
    return true;
}

} // namespace viewer
