#include "viewer/ArchiveReader.h"

#include "viewer/CatalogueRef.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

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
    /// Skips one line without looking at it.
    bool skip()
    {
        if (!locate())
            return false;
        m_pos = m_next;
        return true;
    }
    bool tooLong() const { return m_tooLong; }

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
    int m_pos = 0;
    int m_end = 0;
    int m_lineEnd = 0;
    int m_next = 0;
    bool m_eof = false;
    bool m_tooLong = false;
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

int slotOfId(const QByteArray &id)
{
    static const char *const ids[] = {"Lat", "Lon", "Alt", "v", "Yaw", "Pitch", "Roll"};
    for (int i = 0; i < 7; ++i)
        if (id == ids[i])
            return i;
    return -1;
}

} // namespace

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
    while (lines.next(b, e)) {
        splitFields(b, e, fields);
        if (fields.front().second - fields.front().first == 4 && std::memcmp(fields.front().first, "Time", 4) == 0)
            break;
        if (int(fields.size()) != wanted)
            return fail();
        auto text = [&](int i) {
            return decodeText(cutText(QByteArray(fields[size_t(i)].first, int(fields[size_t(i)].second - fields[size_t(i)].first)),
                                      m_variant.textLimit),
                              m_variant.codec);
        };
        ParameterDescriptor d{text(0), text(1), text(2), text(3), text(4), 0.0, 0.0};
        if (wanted >= 7
            && (!parseNumber(fields[5].first, fields[5].second, d.minimum)
                || !parseNumber(fields[6].first, fields[6].second, d.maximum)))
            return fail();
        if (m_variant.descriptorsById) {
            const int slot = slotOfId(QByteArray(fields[0].first, int(fields[0].second - fields[0].first)));
            if (slot >= 0)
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
        o.name = decodeText(name, m_variant.codec);
        o.descriptors = placed;
        o.resetLists();
        built.append(std::move(o));
    }
    objects = std::move(built);
    return true;
}

bool ArchiveReader::readData(Catalogue &objects, const SelectionMarks &marks)
{
    m_error.clear();
    for (SceneObjectRecord &o : objects)
        o.resetLists();
    // No file (closed after an error, or never read): nothing to read, the same message.
    if (!m_device || !m_device->seek(0)) {
        m_error = structureError();
        return false;
    }
    LineSource lines(m_device.get());
    std::vector<std::pair<const char *, const char *>> fields;
    const char *b = nullptr;
    const char *e = nullptr;

    bool found = false;
    while (!found && lines.next(b, e))
        found = e - b >= 4 && std::memcmp(b, "Time", 4) == 0 && (e - b == 4 || b[4] == ';');
    if (!found) {
        if (lines.tooLong())
            return fail();
        return true;
    }

    size_t expected = 1;
    for (const SceneObjectRecord &o : objects)
        expected += size_t(o.descriptors.size());
    const int stride = qMax(1, m_variant.dataStride);

    for (;;) {
        if (!lines.next(b, e))
            break;
        splitFields(b, e, fields);
        qint64 t = 0;
        if (fields.size() != expected || !parseInteger(fields[0].first, fields[0].second, t))
            return fail();
        size_t f = 1;
        for (int i = 0; i < objects.size(); ++i) {
            SceneObjectRecord &o = objects[i];
            o.times.append(t);
            const QVector<int> *mark = i < marks.size() ? &marks[i] : nullptr;
            for (int j = 0; j < o.descriptors.size(); ++j, ++f) {
                if (!mark || j >= mark->size() || (*mark)[j] != 1)
                    continue;
                double v = 0;
                if (!parseNumber(fields[f].first, fields[f].second, v))
                    return fail();
                o.values[j].append(v);
            }
        }
        for (int s = 1; s < stride; ++s)
            if (!lines.skip())
                break;
    }
    if (lines.tooLong())
        return fail();
    return true;
}

} // namespace viewer
