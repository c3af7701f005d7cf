#include "campaign/JsonLines.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace campaign {

namespace {

// Deep enough for any campaign; bounds the recursion a hostile file could ask for.
constexpr int kMaxDepth = 64;

class Parser {
public:
    Parser(const QByteArray &text, JsonWithLines &out) : m_text(text), m_out(out) {}

    bool parseDocument(QString &error)
    {
        skipSpace();
        if (!value(QString(), m_out.root, 0))
            return fail(error);
        skipSpace();
        if (m_pos != m_text.size()) {
            m_error = QStringLiteral("unexpected text after the end of the document");
            return fail(error);
        }
        return true;
    }

private:
    bool fail(QString &error) const
    {
        error = QStringLiteral("line %1: %2").arg(m_errorLine > 0 ? m_errorLine : m_line).arg(m_error);
        return false;
    }
    bool setError(const QString &what)
    {
        if (m_error.isEmpty()) {
            m_error = what;
            m_errorLine = m_line;
        }
        return false;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text.at(m_pos); }
    void advance()
    {
        if (m_text.at(m_pos) == '\n')
            ++m_line;
        ++m_pos;
    }
    void skipSpace()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                break;
            advance();
        }
    }

    bool value(const QString &path, QJsonValue &out, int depth)
    {
        if (depth > kMaxDepth)
            return setError(QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth));
        skipSpace();
        m_out.lines.insert(path.isEmpty() ? QStringLiteral("/") : path, m_line);
        if (atEnd())
            return setError(QStringLiteral("unexpected end of the document"));
        const char c = peek();
        if (c == '{')
            return object(path, out, depth);
        if (c == '[')
            return array(path, out, depth);
        if (c == '"') {
            QString s;
            if (!string(s))
                return false;
            out = s;
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        if (literal("true")) {
            out = true;
            return true;
        }
        if (literal("false")) {
            out = false;
            return true;
        }
        if (literal("null")) {
            out = QJsonValue(QJsonValue::Null);
            return true;
        }
        return setError(QStringLiteral("unexpected character '%1'").arg(QChar::fromLatin1(c)));
    }

    bool literal(const char *word)
    {
        const int n = int(qstrlen(word));
        if (m_text.mid(m_pos, n) != word)
            return false;
        m_pos += n;
        return true;
    }

    bool object(const QString &path, QJsonValue &out, int depth)
    {
        advance(); // {
        QJsonObject object;
        skipSpace();
        if (peek() == '}') {
            advance();
            out = object;
            return true;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"')
                return setError(QStringLiteral("expected a key in quotes"));
            const int keyLine = m_line;
            QString key;
            if (!string(key))
                return false;
            if (object.contains(key)) {
                m_errorLine = keyLine;
                return setError(QStringLiteral("key \"%1\" given twice").arg(key));
            }
            skipSpace();
            if (peek() != ':')
                return setError(QStringLiteral("expected ':' after \"%1\"").arg(key));
            advance();
            QJsonValue v;
            if (!value(childPath(path, key), v, depth + 1))
                return false;
            object.insert(key, v);
            skipSpace();
            if (peek() == ',') {
                advance();
                continue;
            }
            if (peek() == '}') {
                advance();
                out = object;
                return true;
            }
            return setError(QStringLiteral("expected ',' or '}'"));
        }
    }

    bool array(const QString &path, QJsonValue &out, int depth)
    {
        advance(); // [
        QJsonArray array;
        skipSpace();
        if (peek() == ']') {
            advance();
            out = array;
            return true;
        }
        for (;;) {
            QJsonValue v;
            if (!value(childPath(path, array.size()), v, depth + 1))
                return false;
            array.append(v);
            skipSpace();
            if (peek() == ',') {
                advance();
                continue;
            }
            if (peek() == ']') {
                advance();
                out = array;
                return true;
            }
            return setError(QStringLiteral("expected ',' or ']'"));
        }
    }

    bool hex4(uint &code)
    {
        if (m_pos + 4 > m_text.size())
            return setError(QStringLiteral("short \\u escape"));
        bool ok = false;
        code = m_text.mid(m_pos, 4).toUInt(&ok, 16);
        if (!ok)
            return setError(QStringLiteral("bad \\u escape"));
        m_pos += 4;
        return true;
    }

    bool string(QString &out)
    {
        advance(); // "
        QByteArray bytes;
        for (;;) {
            if (atEnd())
                return setError(QStringLiteral("unterminated text"));
            const char c = peek();
            if (c == '"') {
                advance();
                break;
            }
            if (c == '\n' || static_cast<unsigned char>(c) < 0x20)
                return setError(QStringLiteral("line break or control character inside a text"));
            if (c != '\\') {
                bytes.append(c);
                advance();
                continue;
            }
            advance();
            if (atEnd())
                return setError(QStringLiteral("unterminated text"));
            const char e = peek();
            advance();
            switch (e) {
            case '"': bytes.append('"'); break;
            case '\\': bytes.append('\\'); break;
            case '/': bytes.append('/'); break;
            case 'b': bytes.append('\b'); break;
            case 'f': bytes.append('\f'); break;
            case 'n': bytes.append('\n'); break;
            case 'r': bytes.append('\r'); break;
            case 't': bytes.append('\t'); break;
            case 'u': {
                uint code = 0;
                if (!hex4(code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00) {
                    uint low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low >= 0xE000)
                        return setError(QStringLiteral("unpaired surrogate in a \\u escape"));
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                const char32_t cp = code;
                bytes.append(QString::fromUcs4(&cp, 1).toUtf8());
                break;
            }
            default:
                return setError(QStringLiteral("unknown escape \\%1").arg(QChar::fromLatin1(e)));
            }
        }
        out = QString::fromUtf8(bytes);
        if (out.toUtf8() != bytes)
            return setError(QStringLiteral("text is not valid UTF-8"));
        return true;
    }

    bool number(QJsonValue &out)
    {
        const int start = m_pos;
        while (!atEnd()) {
            const char c = peek();
            if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
                break;
            advance();
        }
        bool ok = false;
        const double v = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return setError(QStringLiteral("bad number '%1'").arg(QString::fromLatin1(m_text.mid(start, m_pos - start))));
        out = v;
        return true;
    }

    const QByteArray &m_text;
    JsonWithLines &m_out;
    int m_pos = 0;
    int m_line = 1;
    QString m_error;
    int m_errorLine = 0;
};

} // namespace

QString childPath(const QString &path, const QString &key)
{
    return path + QLatin1Char('/') + key;
}

QString childPath(const QString &path, int index)
{
    return path + QLatin1Char('/') + QString::number(index);
}

int JsonWithLines::lineOf(QString path) const
{
    for (;;) {
        const auto it = lines.constFind(path.isEmpty() ? QStringLiteral("/") : path);
        if (it != lines.constEnd())
            return it.value();
        if (path.isEmpty())
            return 1;
        path.truncate(path.lastIndexOf(QLatin1Char('/')));
    }
}

bool parseJsonWithLines(const QByteArray &text, JsonWithLines &out, QString &error)
{
    out = JsonWithLines();
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    Parser parser(body, out);
    return parser.parseDocument(error);
}

} // namespace campaign
