#include "config/IcDescription.h"

#include "common/GuardedXml.h"

#include <QDomDocument>
#include <QDomElement>

QString IcDescription::invalidText()
{
    return tr("Некорректный файл");
}

QString IcDescription::emptyText()
{
    return tr("[Нет описания]");
}

QString IcDescription::read(const QString &path)
{
    QDomDocument doc;
    if (!xmlguard::load(path, doc))
        return invalidText();

    const QDomElement root = doc.documentElement();
    for (QDomElement pipeline = root.firstChildElement(); !pipeline.isNull();
         pipeline = pipeline.nextSiblingElement()) {
        if (pipeline.tagName() != QLatin1String("Pipeline"))
            continue;
        for (QDomNode node = pipeline.firstChild(); !node.isNull(); node = node.nextSibling()) {
            // An absent or non-numeric id reads as 0: such children belong to the main pipeline.
            const int id = node.firstChildElement(QStringLiteral("PipelineID")).text().toInt();
            if (id != 0 || !node.isElement() || node.toElement().tagName() != QLatin1String("Description"))
                continue;
            const QString text = node.toElement().text();
            return text.isEmpty() ? emptyText() : text;
        }
    }
    return invalidText();
}
