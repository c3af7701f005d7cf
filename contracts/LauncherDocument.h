#pragma once
// The Launcher configuration document as both the launcher and ORVEX read it: the modules are the
// "ModuleName" attributes of every top-level "Load" element and of each of its child elements, in
// document order.

#include <QDomDocument>
#include <QDomElement>
#include <QList>

namespace launcherdoc {

inline constexpr const char *kLoadTag = "Load";
inline constexpr const char *kModuleNameAttribute = "ModuleName";
/// The host's own real-time service: listed, never loaded or watched.
inline constexpr const char *kRealTimeModule = "RealTime";

/// Every element that names a module, in document order (the name may still be empty).
inline QList<QDomElement> moduleElements(const QDomDocument &document)
{
    QList<QDomElement> out;
    const QDomElement root = document.documentElement();
    const QString load = QString::fromLatin1(kLoadTag);
    for (QDomElement e = root.firstChildElement(load); !e.isNull(); e = e.nextSiblingElement(load)) {
        out.append(e);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            out.append(c);
    }
    return out;
}

inline QString moduleName(const QDomElement &element)
{
    return element.attribute(QString::fromLatin1(kModuleNameAttribute));
}

} // namespace launcherdoc
