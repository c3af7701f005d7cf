#include "viewer/ArchiveWriter.h"

#include "contracts/ExchangeRecords.h"
#include "viewer/CatalogueRef.h"

#include "common/Journal.h"
#include "common/WindowsNames.h"

#include <charconv>

namespace viewer {

QString ArchiveWriter::baseName(const QByteArray &icPath)
{
    QString base = QString::fromLocal8Bit(icPath);
    // Paths come from Windows and Unix alike: both separators end the folder part.
    const int slash = qMax(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    base = base.mid(slash + 1);
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    if (icPath.isEmpty())
        base = QStringLiteral("none");
    return base;
}

winnames::NameCheck ArchiveWriter::baseRefusal(const QString &base)
{
    // Only the base can be refused: the stamp and ".csv" that follow it are always taken.
    return winnames::localRulesApply() ? winnames::checkName(base + QLatin1String("_0.csv")) : winnames::NameCheck();
}

QString ArchiveWriter::makeFileName(const QByteArray &icPath, const QDateTime &localNow)
{
    QString base = baseName(icPath);
    if (!baseRefusal(base).ok())
        base = winnames::safeName(base);
    return QStringLiteral("../ORVEX/Archive/") + base + QLatin1Char('_')
           + localNow.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")) + QStringLiteral(".csv");
}

QByteArray ArchiveWriter::formatNumber(double value)
{
    // The characters of "%f" (C locale), made without printf's locale and format parsing: every
    // archive line carries a number per parameter, many times a second.
    char text[400];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    QByteArray out(text, r.ec == std::errc() ? int(r.ptr - text) : 0);
    out.replace('.', ',');
    return out;
}

QString ArchiveWriter::fieldText(QString text)
{
    // Names and texts come from IC files and the operator's typing; the format has no quoting, so
    // a separator or a line break in them would split a field or a line.
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QByteArray ArchiveWriter::header(const Catalogue &objects, const ViewerVariant &variant)
{
    auto field = [&variant](const QString &text) { return encodeText(fieldText(text), variant.codec); };
    QByteArray out;
    for (const SceneObjectRecord &o : objects)
        out += field(o.name) + ';';
    out += "\r\n";
    if (!objects.isEmpty()) {
        for (const ParameterDescriptor &d : objects.first().descriptors) {
            QByteArray line = field(d.id) + ';' + field(d.name) + ';' + field(d.type) + ';' + field(d.description)
                              + ';' + field(d.unit);
            if (variant.descriptorFields >= 7)
                line += ';' + formatNumber(d.minimum) + ';' + formatNumber(d.maximum);
            else
                line += ';';
            out += line + "\r\n";
        }
    }
    out += "Time;";
    for (const SceneObjectRecord &o : objects) {
        const QByteArray name = field(o.name);
        for (const ParameterDescriptor &d : o.descriptors)
            out += name + ", " + field(d.name) + ';';
    }
    out += "\r\n";
    return out;
}

QByteArray ArchiveWriter::dataLine(const Catalogue &objects)
{
    QByteArray out;
    if (objects.isEmpty() || objects.first().times.isEmpty())
        return out;
    out += QByteArray::number(objects.first().times.last()) + ';';
    for (const SceneObjectRecord &o : objects) {
        for (int j = 0; j < o.descriptors.size(); ++j) {
            // An object not sampled yet keeps the line's shape with a zero.
            const bool has = j < o.values.size() && !o.values[j].isEmpty();
            out += formatNumber(has ? o.values[j].last() : 0.0) + ';';
        }
    }
    out += "\r\n";
    return out;
}

namespace {
template <class T>
void cutToLast(QVector<T> &list)
{
    if (list.size() > 1)
        list.remove(0, list.size() - 1);
}
} // namespace

ArchiveWriter::Append ArchiveWriter::prepare(Catalogue &objects, int runState, const QByteArray &icPath,
                                            const ViewerVariant &variant)
{
    bool rename = false;
    if (variant.naming == ArchiveNaming::EveryInitStep)
        rename = runState == int(RunState::Init);
    else
        rename = (!icPath.isEmpty() || m_named) && (!m_named || icPath != m_namedFor);
    if (rename) {
        m_fileName = makeFileName(icPath, m_clock());
        const QString base = baseName(icPath);
        const winnames::NameCheck refusal = baseRefusal(base);
        if (!refusal.ok()) {
            // An IC name from outside the code page arrives with "?" in it, say: the data still go
            // to a file, under a name the disk takes, and the journal says which.
            winnames::PathCheck check;
            check.name = base;
            check.check = refusal;
            journal::error(winnames::refusalText(check) + QStringLiteral(". Архив записывается в файл ") + m_fileName);
        }
        m_headerWritten = false;
        m_claimed = false;
        m_named = true;
        m_namedFor = icPath;
    }

    Append out;
    if (variant.writeOnlyInRun && runState != int(RunState::Run))
        return out;
    if (objects.isEmpty() || objects.first().values.isEmpty() || objects.first().values.first().isEmpty()
        || objects.first().times.isEmpty())
        return out;

    // Without a name (ORVEX before any IC) the lists are still cut back, so they never grow.
    if (!m_fileName.isEmpty()) {
        out.claim = !m_claimed;
        out.fileName = m_fileName;
        if (!m_headerWritten) {
            out.bytes = header(objects, variant);
            out.withHeader = true;
            m_headerWritten = true;
        }
        out.bytes += dataLine(objects);
    }
    for (SceneObjectRecord &o : objects) {
        cutToLast(o.times);
        for (QVector<double> &v : o.values)
            cutToLast(v);
    }
    return out;
}

void ArchiveWriter::claimed(const Append &append, const QString &fileName)
{
    if (append.claim && append.fileName == m_fileName) {
        m_fileName = fileName;
        m_claimed = true;
    }
}

void ArchiveWriter::headerLost(const Append &append)
{
    if (append.withHeader && append.fileName == m_fileName)
        m_headerWritten = false;
}

} // namespace viewer
