#include "config/PortCheck.h"

#include <QRegularExpression>

namespace portcheck {

bool parse(const QString &text, quint16 *port)
{
    // No leading zero: the port is compared as text with the one a connection reports.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,4}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const uint value = text.toUInt();
    if (value == 0 || value > 0xFFFF)
        return false;
    if (port)
        *port = quint16(value);
    return true;
}

QString problem(const QString &what, const QString &text)
{
    if (parse(text, nullptr))
        return QString();
    if (text.isEmpty())
        return QStringLiteral("%1 не задан").arg(what);
    return QStringLiteral("%1 \"%2\" не является портом 1…65535").arg(what, text);
}

} // namespace portcheck
