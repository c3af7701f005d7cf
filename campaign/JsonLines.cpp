/*
 * Reads strict JSON by recursive descent and notes the line on which each value starts. One Parser
 * walks the bytes with a shared position and line counter; object and array call value again for
 * their members, passing a longer path and a greater depth. The first error is kept with its line
 * and travels up as a plain false until parseDocument formats it. lineOf later answers from the
 * recorded paths, climbing towards the root when a path was not in the file.
 */
#include "campaign/JsonLines.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace campaign {

namespace {

// Deep enough for any campaign; bounds the recursion a hostile file could ask for.
constexpr int kMaxDepth = 64;
// An error quotes at most this much of a bad number.
constexpr int kMaxShownNumber = 40;

// Returns 0 to 15 for a hex digit of either case and -1 for other characters, which hex4 relies on
// to refuse signs and spaces.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Letters, digits and the signs and point of a number.
bool numberLike(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' || c == '-';
}

class Parser {
public:
    // Keeps references, so the byte array and the output must both outlive the parser.
    Parser(const QByteArray &text, JsonWithLines &out) : m_text(text), m_out(out) {}

    bool parseDocument(QString &error)
    {
        skipSpace();
        if (!value(QString(), m_out.root, 0))
            return fail(error);
        skipSpace();
        // One value makes a document. Something like "{} {}" parses its first object and is
        // refused here, at the line where the second starts.
        if (m_pos != m_text.size()) {
            m_error = QStringLiteral("unexpected text after the end of the document");
            return fail(error);
        }
        return true;
    }

private:
    bool fail(QString &error) const
    {
        // Falls back to the current line when an error was set without one, as the check for
        // trailing text does.
        error = QStringLiteral("line %1: %2").arg(m_errorLine > 0 ? m_errorLine : m_line).arg(m_error);
        return false;
    }
    bool setError(const QString &what)
    {
        // The first error wins. An outer level that reports a vaguer message on its way out cannot
        // replace the precise one or its line.
        if (m_error.isEmpty()) {
            m_error = what;
            m_errorLine = m_line;
        }
        return false;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Gives '\0' at the end, which matches none of the expected characters, so callers can compare
    // without testing for the end first.
    char peek() const { return atEnd() ? '\0' : m_text.at(m_pos); }
    // The place where lines are counted, so code that moves m_pos directly must be sure it skips
    // no line break. The position must lie inside the text.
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
        // The root has depth 0, so a value 64 levels below it is still read and one at 65 is
        // refused before it recurses further.
        if (depth > kMaxDepth)
            return setError(QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth));
        skipSpace();
        // Recorded after the space and before parsing, so the line is that of the value's first
        // character, not of its key, and a value that then fails has a line too. The root's empty
        // path is stored as "/".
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
        // '+' and '.' start no JSON number; taken here, the error names them as a bad number.
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))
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
        // Moves the position without advance(), which is fine because the words passed in hold no
        // line break. What follows the word is not examined here: "truex" matches "true", and the
        // x then fails as a missing separator.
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
            // This also refuses a comma before the closing brace: after {"a":1, the loop comes
            // back for another key and finds '}'.
            if (peek() != '"')
                return setError(QStringLiteral("expected a key in quotes"));
            const int keyLine = m_line;
            QString key;
            if (!string(key))
                return false;
            // QJsonObject::insert would replace the earlier value silently, so the key is tested
            // before its value is read.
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
            // The array's size before the append is the index of the coming element, so the third
            // run is read under "/runs/2". A comma before ']' fails inside value, as ']' starts
            // none.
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
        // Exactly four hex digits: a number reader would also take "+1ab" or " 0x1".
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexValue(m_text.at(m_pos + i));
            if (d < 0)
                return setError(QStringLiteral("bad \\u escape"));
            // Four digits shift in from the left: "00e9" gives 0, 0, 14, then 14 * 16 + 9 = 233.
            code = code * 16 + uint(d);
        }
        m_pos += 4;
        return true;
    }

    bool string(QString &out)
    {
        advance(); // "
        // Collects raw UTF-8 bytes and decodes them once at the end, because a character of
        // several bytes cannot be converted byte by byte.
        QByteArray bytes;
        for (;;) {
            if (atEnd())
                return setError(QStringLiteral("unterminated text"));
            const char c = peek();
            if (c == '"') {
                advance();
                break;
            }
            // JSON demands escapes for control characters. Refusing a raw line break also reports
            // a forgotten closing quote on its own line instead of much further down.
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
                // A low half without a high half before it is no character.
                if (code >= 0xDC00 && code < 0xE000)
                    return setError(QStringLiteral("unpaired surrogate in a \\u escape"));
                if (code >= 0xD800 && code < 0xDC00) {
                    uint low = 0;
                    // A high half must be followed at once by a second escape holding a low half.
                    // If hex4 fails here, its own message stays, since setError keeps the first.
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low >= 0xE000)
                        return setError(QStringLiteral("unpaired surrogate in a \\u escape"));
                    // Joins the halves into one code point: D83D and DE00 give 0x10000 + (0x3D <<
                    // 10) + 0x200 = 0x1F600.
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
        // fromUtf8 puts a replacement character where bytes are malformed, so encoding the result
        // again yields different bytes. The comparison catches this without a decoder of its own.
        if (out.toUtf8() != bytes)
            return setError(QStringLiteral("text is not valid UTF-8"));
        return true;
    }

    bool digit() const { return peek() >= '0' && peek() <= '9'; }
    /// Advances over one or more digits; false when there is none.
    bool digits()
    {
        if (!digit())
            return false;
        while (digit())
            advance();
        return true;
    }

    /// JSON's number grammar exactly: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?. A hand-written
    /// "01" or "5." is refused rather than read as whatever a looser reader makes of it.
    bool number(QJsonValue &out)
    {
        const int start = m_pos;
        bool ok = true;
        if (peek() == '-')
            advance();
        // A leading zero ends the integer part. The 1 of "01" is then still unread and the loop
        // over number-like characters below turns it into an error.
        if (peek() == '0')
            advance();
        else
            ok = digits();
        if (ok && peek() == '.') {
            advance();
            ok = digits();
        }
        if (ok && (peek() == 'e' || peek() == 'E')) {
            advance();
            if (peek() == '+' || peek() == '-')
                advance();
            ok = digits();
        }
        // What follows a number is a separator, a bracket or space; anything else word-like
        // ("01", "0x1", "1.5f", "-Infinity") is part of a bad number.
        while (!atEnd() && numberLike(peek())) {
            ok = false;
            advance();
        }
        // Taken after the loop has swallowed the rest of the word, so the message quotes the whole
        // of "1.5f" and not just its valid start.
        const QByteArray text = m_text.mid(start, m_pos - start);
        const QString shown = QString::fromLatin1(text.left(kMaxShownNumber))
                              + (text.size() > kMaxShownNumber ? QStringLiteral("...") : QString());
        if (!ok)
            return setError(QStringLiteral("bad number '%1'").arg(shown));
        const double v = text.toDouble(&ok);
        // Grammar alone lets "1e999" through; its value does not fit a double and is refused here.
        if (!ok || !std::isfinite(v))
            return setError(QStringLiteral("number '%1' is out of range").arg(shown));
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
    // Clears what the caller passed in. After a failure, out may still hold the lines recorded up
    // to the error, so the return value decides whether it can be used.
    out = JsonWithLines();
    QByteArray body = text;
    // Some editors put a UTF-8 byte order mark at the start of a file; it is no JSON character and
    // would fail as the first value.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    Parser parser(body, out);
    return parser.parseDocument(error);
}

} // namespace campaign
