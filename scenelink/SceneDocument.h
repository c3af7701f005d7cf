#pragma once
// The IC file as the scene settings editor sees it: opened into a nested DOM (pipelines hold their
// windows, windows their channels, scenes their scene objects) and saved back in the engine's flat
// form. Pure DOM work, no engine and no widgets, so every rule here is testable on small files.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

#include <cstdint>

namespace scenedoc {

inline const QString kItemHeader = QStringLiteral("ItemHeader");
inline const QString kRefTo = QStringLiteral("RefTo");
inline const QString kNone = QStringLiteral("none");

/// The item's name ("ItemHeader"); empty for references and plain elements.
QString itemHeader(const QDomElement &element);
/// "RefTo" without its "<prefix>::" part; empty when the reference is not of that kind.
QString referencedName(const QDomElement &reference, const QString &prefix);

/// Child element number index (comments and text are not counted); null when there are fewer.
QDomElement childElementAt(const QDomElement &parent, int index);
/// Replaces child element number index by a new element tag holding text, whatever the old tag.
/// Returns false (and changes nothing) when the parent is null or has too few children.
bool replaceChildAt(QDomElement parent, int index, const QString &tag, const QString &text);
/// Text of child element number index, empty when absent.
QString childTextAt(const QDomElement &parent, int index);

/// Reads the file through the guarded loader; false leaves doc empty.
bool load(const QString &path, QDomDocument &doc, QString *errorText = nullptr);

/// Opening steps: observer preparation, then the three reference resolutions.
void prepareForEditing(QDomDocument &doc);
/// Gives every named observer a "LookFrom" and a "LookAt" child ("none") and a zeroed
/// "CoordinatesOther" in its "Coordinates".
void prepareObservers(QDomDocument &doc);
/// Moves every item that an element of the outer tag references into that element, in place of
/// the reference. References without a free match stay.
void resolveReferences(QDomDocument &doc, const QString &outerTag, const QString &innerTag);

/// The element that flat items go back into on save: the first "VistorSettings", or the document
/// element when there is none.
QDomElement flatRoot(const QDomDocument &doc);
/// Removes the coordinate group an observer's type does not use (0: spherical, 1: other).
void pruneCoordinates(QDomDocument &doc);
/// Puts channels, then windows, back under the flat root, leaving references in their place.
void flattenForXml(QDomDocument &doc);
/// The bytes a save writes for fileName: a copy of doc pruned, flattened when the suffix is
/// exactly "xml", indented by 1, UTF-8. doc itself is not changed.
QByteArray saveBytes(const QDomDocument &doc, const QString &fileName);
/// Writes saveBytes() atomically; false with a reason when the file cannot be written.
bool save(const QDomDocument &doc, const QString &fileName, QString *errorText = nullptr);

/// Text a check box state writes: 2 "true", 0 "false", anything else empty (nothing written).
QString switchText(int checkState);
/// The engine's render flag value for a check box state: 2 gives -1, 0 gives 0; false otherwise.
bool switchFlag(int checkState, int16_t *on);
/// Replaces every element tag by a new one holding the state's text.
void setSwitch(QDomDocument &doc, const QString &tag, int checkState);
/// Replaces the "IsEnabled" child of every "Environment".
void setEnvironmentEnabled(QDomDocument &doc, int checkState);
/// The same over the document's "Environment" elements found before (environmentsOf): the edits
/// replace only their children, so the elements stay the document's own.
void setEnvironmentEnabled(QDomDocument &doc, const QList<QDomElement> &environments, int checkState);
/// Writes a slider value in half hours into the first "Environment"'s "Time".
void setTimeOfDay(QDomDocument &doc, int halfHours);
void setTimeOfDay(const QList<QDomElement> &environments, int halfHours);
/// Every "Environment" element, in document order (one pass over the whole document).
QList<QDomElement> environmentsOf(const QDomDocument &doc);

/// What the scene window shows of the scene's own switches, read in one go with the scene (off
/// the GUI thread: each is a search of the whole document).
struct Switches {
    QString frameRateText;
    QString wireframeText;
    QString environmentText;
    int timeOfDay = 0;
    QList<QDomElement> environments;
};
Switches switchesOf(const QDomDocument &doc);
/// The first "Environment"'s "Time" as a slider value (Hour * 2 + Minute / 30).
int timeOfDay(const QDomDocument &doc);
/// Text of the first element tag, empty when absent.
QString firstText(const QDomDocument &doc, const QString &tag);
/// Text of the first "Environment"'s "IsEnabled" child.
QString environmentEnabledText(const QDomDocument &doc);

} // namespace scenedoc
