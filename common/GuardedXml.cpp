/*
 * Turns XML bytes into a DOM document in two passes over the same data. load checks the file's
 * size and passes its content to parse, which lets screen stream through it and builds the DOM
 * only if nothing was refused. The caller's document is cleared at the start and again after a
 * failed build, so it holds either the whole result or nothing.
 */
#include "common/GuardedXml.h"

#include <QFile>
#include <QXmlStreamReader>

namespace xmlguard {
namespace {

bool screen(const QByteArray &data, QString *errorText)
{
    QXmlStreamReader reader(data);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // A DTD without entity declarations passes. The raw text is searched as well as the
            // reader's own list, and a hit in either refuses the data.
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY"))) {
                if (errorText)
                    *errorText = QStringLiteral("entity declarations are not accepted");
                return false;
            }
            break;
        case QXmlStreamReader::StartElement:
            // The root counts as depth 1, so 256 nested elements pass and the 257th is refused.
            if (++depth > kMaxDepth) {
                if (errorText)
                    *errorText = QStringLiteral("elements nested deeper than %1").arg(kMaxDepth);
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        if (errorText)
            *errorText = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        return false;
    }
    return true;
}

} // namespace

bool parse(const QByteArray &data, QDomDocument &doc, QString *errorText)
{
    doc.clear();
    if (!screen(data, errorText))
        return false;
    QString message;
    int line = 0;
    if (!doc.setContent(data, &message, &line)) {
        doc.clear();
        if (errorText)
            *errorText = QStringLiteral("line %1: %2").arg(line).arg(message);
        return false;
    }
    return true;
}

bool load(const QString &path, QDomDocument &doc, QString *errorText)
{
    doc.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    // Tested before readAll so that an oversized file is not pulled into memory; exactly
    // kMaxFileBytes is still accepted.
    if (file.size() > kMaxFileBytes) {
        if (errorText)
            *errorText = QStringLiteral("file larger than %1 bytes").arg(kMaxFileBytes);
        return false;
    }
    return parse(file.readAll(), doc, errorText);
}

} // namespace xmlguard
