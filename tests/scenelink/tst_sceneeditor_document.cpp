// The scene settings document: opening into the nested form, the edits of the models, saving back.

#include "scenelink/DomModel.h"
#include "scenelink/SceneDocument.h"
#include "scenelink/SceneListModel.h"
#include "common/GuardedXml.h"

#include <QDomNodeList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <limits>

namespace {

// ORVEX_SOURCE_DIR has to be a string literal, because it is joined to the rest of the path at
// compile time. The result does not depend on the folder the test is started from.
const QString kFixture = QStringLiteral(ORVEX_SOURCE_DIR "/tests/scenelink/fixtures/scene.xml");

// Gives a freshly loaded document on each call, so the edits of one test do not reach the next. A
// fixture that does not load ends the whole program through qFatal: the QVERIFY macros return
// without a value and cannot be used in a function that returns one.
QDomDocument openFixture()
{
    QDomDocument doc;
    if (!scenedoc::load(kFixture, doc))
        qFatal("fixture %s does not load", qPrintable(kFixture));
    // This pass nests the items and adds the placeholders. It adds again when run a second time,
    // so a test that calls it itself must count one more "CoordinatesOther" for each further call.
    scenedoc::prepareForEditing(doc);
    return doc;
}

// Reads saved bytes with plain QDom and not through scenedoc, so nothing is nested or added on the
// way and the tests see the form that was really written.
QDomDocument parse(const QByteArray &bytes)
{
    QDomDocument doc;
    if (!doc.setContent(bytes))
        qFatal("saved text does not parse");
    return doc;
}

// Takes the first match in document order at whatever depth it lies. A missing item gives a null
// element; child lookups on that give null elements and empty texts, so a wrong name ends in a
// failed comparison and not in a crash.
QDomElement item(const QDomDocument &doc, const QString &tag, const QString &name)
{
    const QDomNodeList nodes = doc.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i) {
        if (scenedoc::itemHeader(nodes.at(i).toElement()) == name)
            return nodes.at(i).toElement();
    }
    return {};
}

/// Children of parent with the tag: their names, or "->" + RefTo for references.
QStringList childList(const QDomElement &parent, const QString &tag)
{
    QStringList result;
    // Looks at direct children only, in document order. An empty tag matches child elements of
    // whatever name, which the check of the coordinate group's three children uses.
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        result << (scenedoc::itemHeader(e).isEmpty() ? QStringLiteral("->") + e.attribute("RefTo")
                                                     : scenedoc::itemHeader(e));
    return result;
}

// Counts references together with real items, so a result of 0 means that neither kind is left
// under the parent.
int countChildren(const QDomElement &parent, const QString &tag)
{
    return childList(parent, tag).size();
}

/// The scene as the engine gets it: the nested document without the coordinate group its type
/// does not use and without what every opening adds again (the "LookFrom"/"LookAt" placeholders,
/// the zeroed "CoordinatesOther" after the first).
QString sceneDigest(const QDomDocument &doc)
{
    // QDomDocument copies share one tree. Without the deep clone the removals below would change
    // the document under test.
    QDomDocument copy = doc.cloneNode(true).toDocument();
    scenedoc::pruneCoordinates(copy);
    for (const QString &tag : {QStringLiteral("LookFrom"), QStringLiteral("LookAt")}) {
        const QDomNodeList nodes = copy.elementsByTagName(tag);
        // The node list is live and shrinks with each removal. Taking entry 0 until the list is
        // empty reaches each node, while a rising index would skip the one that moves up into the
        // freed place.
        while (nodes.size() > 0)
            nodes.at(0).parentNode().removeChild(nodes.at(0));
    }
    const QDomNodeList coordinates = copy.elementsByTagName(QStringLiteral("Coordinates"));
    for (int i = 0; i < coordinates.size(); ++i) {
        QDomElement c = coordinates.at(i).toElement();
        const QString other = QStringLiteral("CoordinatesOther");
        QDomElement first = c.firstChildElement(other);
        // Removes the second group until the first stands alone: with three groups the loop runs
        // twice. With no group at all, first is null and the loop does not run.
        while (!first.isNull() && !first.nextSiblingElement(other).isNull())
            c.removeChild(first.nextSiblingElement(other));
    }
    QString text;
    QTextStream stream(&text);
    // Saving from the document element leaves out the XML declaration, so a document read from a
    // file and one changed in memory can be compared as text.
    copy.documentElement().save(stream, 1);
    return text;
}

} // namespace

// Each test builds its own document, changes or saves it and looks at the resulting tree. A const
// QDomDocument does not protect the tree: elements taken from it are handles to the same nodes, so
// the models edit a document that the test holds as const. Slots ending in _data supply the rows
// for the slot of the same name.
class SceneDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void openingNestsItemsAndKeepsUnresolvedReferences()
    {
        const QDomDocument doc = openFixture();
        const QDomElement root = doc.documentElement();
        const QDomElement pipeline = item(doc, "Pipeline", QStringLiteral("Конвейер"));
        QCOMPARE(childList(pipeline, "Window"), QStringList{QStringLiteral("Окно 1")});
        const QDomElement window = pipeline.firstChildElement("Window");
        // The order of the children matters: the reference that finds no channel keeps its third
        // place, between channels that were found.
        QCOMPARE(childList(window, "Channel"),
                 (QStringList{QStringLiteral("Канал 1"), QStringLiteral("Канал без наблюдателя"),
                              QStringLiteral("->Channel::Нет такого канала"),
                              QStringLiteral("Канал 3")}));
        QCOMPARE(childList(item(doc, "Window", QStringLiteral("Окно 2")), "Channel"), QStringList());
        QCOMPARE(childList(item(doc, "Scene", QStringLiteral("Сцена")), "SceneObject"),
                 (QStringList{QStringLiteral("Самолёт"), QStringLiteral("Цель")}));
        // Nothing is left under the root, neither item nor reference: nesting moves the elements
        // and does not copy them.
        QCOMPARE(countChildren(root, "Channel"), 0);
        QCOMPARE(countChildren(root, "SceneObject"), 0);

        const QDomElement observer = item(doc, "Observer", QStringLiteral("Наблюдатель 1"));
        QCOMPARE(observer.firstChildElement("LookFrom").attribute("RefTo"), QStringLiteral("none"));
        QCOMPARE(observer.firstChildElement("LookAt").attribute("RefTo"), QStringLiteral("none"));
        const QDomElement other =
            observer.firstChildElement("Coordinates").firstChildElement("CoordinatesOther");
        // The empty tag counts children of whatever name, so the added group must have exactly
        // three of them.
        QCOMPARE(childList(other, QString()).size(), 3);
        QCOMPARE(other.firstChildElement("OtherY").text(), QStringLiteral("0"));
    }

    void placedItemsAreNotTakenAgain()
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(QByteArray(
            "<R><Window ItemHeader='W1'><Channel RefTo='Channel::C'/></Window>"
            "<Window ItemHeader='W2'><Channel RefTo='Channel::C'/><Channel RefTo='Widget::C'/>"
            "</Window><Channel ItemHeader='C'/></R>")));
        // Only the pair named here is handled: references called Channel inside Window elements.
        // Once C has moved into W1 it is no longer free for W2.
        scenedoc::resolveReferences(doc, "Window", "Channel");
        const QDomElement w1 = doc.documentElement().firstChildElement("Window");
        // The first window keeps the channel; the second keeps its reference, and a reference
        // of another kind is no channel reference.
        QCOMPARE(childList(w1, "Channel"), QStringList{"C"});
        QCOMPARE(childList(w1.nextSiblingElement("Window"), "Channel"),
                 (QStringList{"->Channel::C", "->Widget::C"}));

        // Items that name themselves or their own container do not hang the pass.
        QVERIFY(doc.setContent(QByteArray(
            "<R><Window ItemHeader='W'><Channel ItemHeader='C' RefTo='Channel::C'/></Window>"
            "<Channel ItemHeader='W2'><Window RefTo='Window::W'/></Channel></R>")));
        // C refers to itself while it already lies in W, and the channel W2 refers to the window W
        // that holds C. Both directions are run, so a pass that kept following such links would
        // not return.
        scenedoc::resolveReferences(doc, "Window", "Channel");
        scenedoc::resolveReferences(doc, "Channel", "Window");
        // The text began with two Window elements, W and the reference to it. One is left because
        // W took the reference's place, and the two channels show that C was not lost with the
        // move.
        QCOMPARE(doc.elementsByTagName("Channel").size(), 2);
        QCOMPARE(doc.elementsByTagName("Window").size(), 1);
    }

    void namesTakenInTheirCurrentDocumentOrder()
    {
        // Two items of one name: a reference takes the first in the document as it stands then,
        // so once the first has moved behind the second into a scene, the next reference takes
        // the second.
        QDomDocument doc;
        QVERIFY(doc.setContent(QByteArray(
            "<R><SceneObject ItemHeader='A' Number='1'/><SceneObject ItemHeader='A' Number='2'/>"
            "<Scene ItemHeader='S'><SceneObject RefTo='SceneObject::A'/><SceneObject RefTo='SceneObject::A'/>"
            "<SceneObject RefTo='SceneObject::B'/></Scene><SceneObject ItemHeader='B'/></R>")));
        scenedoc::resolveReferences(doc, "Scene", "SceneObject");
        const QDomElement scene = doc.documentElement().firstChildElement("Scene");
        QStringList numbers;
        // Joins name and number to tell the two A items apart. B has no Number and reads as plain
        // "B"; a reference left unresolved would give an empty entry here.
        for (QDomElement e = scene.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            numbers << e.attribute("ItemHeader") + e.attribute("Number");
        QCOMPARE(numbers, (QStringList{"A1", "A2", "B"}));
        // Both A items stood before the scene. With the scene now first under the root, they have
        // left their old places.
        QCOMPARE(doc.documentElement().firstChildElement().tagName(), QStringLiteral("Scene"));
    }

    // The rows differ in the file name alone, which decides the form. The comparison is
    // case-sensitive and looks at the end of the name, so "scene.xml.ic" counts as ic.
    void saveForm_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("flat");
        QTest::newRow("xml is flat") << "scene.xml" << true;
        QTest::newRow("XML in capitals stays nested") << "scene.XML" << false;
        QTest::newRow("ic stays nested") << "scene.ic" << false;
        QTest::newRow("xml only as the last suffix") << "scene.xml.ic" << false;
    }

    void saveForm()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, flat);
        const QDomDocument doc = openFixture();
        // Taken before saving, so that a save which flattens or prunes the open document instead
        // of a copy is noticed below.
        const QString before = sceneDigest(doc);
        const QDomDocument saved = parse(scenedoc::saveBytes(doc, fileName));
        const QDomElement root = saved.documentElement();
        QCOMPARE(sceneDigest(doc), before); // the open document stays nested
        if (flat) {
            QCOMPARE(childList(root, "Channel"),
                     (QStringList{QStringLiteral("Канал 1"), QStringLiteral("Канал без наблюдателя"),
                                  QStringLiteral("Канал 3")}));
            // Window 2 already stood under the root, so the window lifted out of the pipeline
            // comes behind it. A reference stays in the pipeline at the place it left.
            QCOMPARE(childList(root, "Window"),
                     (QStringList{QStringLiteral("Окно 2"), QStringLiteral("Окно 1")}));
            QCOMPARE(childList(root.firstChildElement("Pipeline"), "Window"),
                     QStringList{QStringLiteral("->Window::Окно 1")});
            // In the flat form the window holds four references in the old order. The third never
            // had a channel and is written back unchanged, so saving does not drop it.
            QCOMPARE(childList(item(saved, "Window", QStringLiteral("Окно 1")), "Channel"),
                     (QStringList{QStringLiteral("->Channel::Канал 1"),
                                  QStringLiteral("->Channel::Канал без наблюдателя"),
                                  QStringLiteral("->Channel::Нет такого канала"),
                                  QStringLiteral("->Channel::Канал 3")}));
        } else {
            QCOMPARE(countChildren(root, "Channel"), 0);
            QCOMPARE(childList(root, "Window"), QStringList{QStringLiteral("Окно 2")});
            // Four and not three: the unresolved reference is counted with the three channels
            // nested here.
            QCOMPARE(countChildren(item(saved, "Window", QStringLiteral("Окно 1")), "Channel"), 4);
        }
        // Scene objects stay in their scene in both forms.
        QCOMPARE(countChildren(item(saved, "Scene", QStringLiteral("Сцена")), "SceneObject"), 2);
        QVERIFY(scenedoc::saveBytes(doc, fileName).startsWith(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    }

    void savePrunesTheUnusedCoordinates()
    {
        const QDomDocument doc = openFixture();
        const QDomDocument saved = parse(scenedoc::saveBytes(doc, "scene.xml"));
        // Looks in the saved document and not in the open one, since pruning may show only in what
        // is written.
        const auto coordinates = [&saved](const char *name) {
            return item(saved, "Observer", QString::fromUtf8(name)).firstChildElement("Coordinates");
        };
        // Type 1 (spherical) drops the other group, type 0 drops the spherical one.
        QCOMPARE(countChildren(coordinates("Наблюдатель 1"), "CoordinatesOther"), 0);
        QCOMPARE(countChildren(coordinates("Наблюдатель 1"), "CoordinatesSpherical"), 1);
        QCOMPARE(countChildren(coordinates("Наблюдатель 2"), "CoordinatesSpherical"), 0);
        QCOMPARE(coordinates("Наблюдатель 2").firstChildElement("CoordinatesOther")
                     .firstChildElement("OtherX").text(),
                 QStringLiteral("100"));
        // The third name is an observer that the observers' list does not show; it gets its
        // placeholders all the same.
        for (const char *name : {"Наблюдатель 1", "Наблюдатель 2", "Одинокий"}) {
            const QDomElement observer = item(saved, "Observer", QString::fromUtf8(name));
            QCOMPARE(observer.firstChildElement("LookFrom").attribute("RefTo"), QStringLiteral("none"));
            QCOMPARE(observer.firstChildElement("LookAt").attribute("RefTo"), QStringLiteral("none"));
        }
        // The open document still has both groups.
        QCOMPARE(countChildren(item(doc, "Observer", QStringLiteral("Наблюдатель 1"))
                                   .firstChildElement("Coordinates"),
                               "CoordinatesOther"),
                 1);
    }

    void openingTwiceAddsASecondOtherGroupAndEditsGoToTheFirst()
    {
        QDomDocument doc = openFixture();
        scenedoc::prepareForEditing(doc);
        const QDomElement first = item(doc, "Observer", QStringLiteral("Наблюдатель 1"));
        // This observer had no such group of its own: the first opening added one and the second
        // call another, which makes 2.
        QCOMPARE(countChildren(first.firstChildElement("Coordinates"), "CoordinatesOther"), 2);

        SceneListModel observers(doc, SceneListModel::Kind::Observers);
        const QDomElement cartesian = item(doc, "Observer", QStringLiteral("Наблюдатель 2"));
        // The setters below carry no observer, so they act on the one selected last. Selecting has
        // to come before the edits.
        observers.setSelectedObserver(cartesian);
        observers.setXobs("7");
        observers.setZobs("-8.5");
        observers.setRollObs("3");
        const QDomElement coordinates = cartesian.firstChildElement("Coordinates");
        // The group from the file plus one for each of the two openings makes 3. The file's own
        // group stays first, and that is the one the edits must reach.
        QCOMPARE(countChildren(coordinates, "CoordinatesOther"), 3);
        QDomElement other = coordinates.firstChildElement("CoordinatesOther");
        QCOMPARE(other.firstChildElement("OtherX").text(), QStringLiteral("7"));
        // Y was not edited and keeps the file's 200, so setting X and Z does not rewrite the whole
        // group.
        QCOMPARE(other.firstChildElement("OtherY").text(), QStringLiteral("200"));
        QCOMPARE(other.firstChildElement("OtherZ").text(), QStringLiteral("-8.5"));
        for (other = other.nextSiblingElement("CoordinatesOther"); !other.isNull();
             other = other.nextSiblingElement("CoordinatesOther"))
            QCOMPARE(other.firstChildElement("OtherX").text(), QStringLiteral("0"));
        // Type 0 also writes the spherical group; type 1 writes only that.
        QCOMPARE(coordinates.firstChildElement("CoordinatesSpherical").firstChildElement("Latitude").text(),
                 QStringLiteral("7"));
        QCOMPARE(cartesian.firstChildElement("Orientation").firstChildElement("Roll").text(),
                 QStringLiteral("3"));

        // Changing the selection sends the next edit to an observer of type 1. Y then lands in
        // Longitude, and the unused group keeps its 0.
        observers.setSelectedObserver(first);
        observers.setYobs("44");
        QCOMPARE(first.firstChildElement("Coordinates").firstChildElement("CoordinatesOther")
                     .firstChildElement("OtherY").text(),
                 QStringLiteral("0"));
        QCOMPARE(first.firstChildElement("Coordinates").firstChildElement("CoordinatesSpherical")
                     .firstChildElement("Longitude").text(),
                 QStringLiteral("44"));
    }

    void listsShowReferencedObserversAndSceneObjects()
    {
        const QDomDocument doc = openFixture();
        SceneListModel observers(doc, SceneListModel::Kind::Observers);
        // The names come in document order. The third observer of the fixture is left out, because
        // the list shows the ones that are referenced.
        QCOMPARE(observers.names(),
                 (QStringList{QStringLiteral("Наблюдатель 1"), QStringLiteral("Наблюдатель 2")}));
        QCOMPARE(observers.data(observers.index(1)).toString(), QStringLiteral("Наблюдатель 2"));
        SceneListModel objects(doc, SceneListModel::Kind::SceneObjects);
        // The "none" entry takes row 0, so the first object of the document is found at row 1.
        QCOMPARE(objects.names(),
                 (QStringList{QStringLiteral("none"), QStringLiteral("Самолёт"), QStringLiteral("Цель")}));
        QVERIFY(objects.nodeAt(0).parentNode().isNull()); // "none" is not part of the document
    }

    void treeShowsPipelinesWindowsAndChannels()
    {
        const QDomDocument doc = openFixture();
        DomModel model(doc);
        QCOMPARE(model.rowCount(), 2); // the pipeline and the second window
        const QModelIndex pipeline = model.index(0, 0);
        QCOMPARE(model.data(pipeline).toString(), QStringLiteral("Конвейер"));
        QCOMPARE(model.rowCount(pipeline), 1);
        const QModelIndex window = model.index(0, 0, pipeline);
        // Indexes are equal only if row, column, internal data and model agree, so parent() has to
        // rebuild exactly the index that index() gave out.
        QCOMPARE(model.parent(window), pipeline);
        // The unresolved reference takes a row too. It is row 2, which puts the last channel at
        // row 3 and makes row 4 the first one out of range.
        QCOMPARE(model.rowCount(window), 4);
        const QModelIndex channel = model.index(3, 0, window);
        QCOMPARE(model.data(channel).toString(), QStringLiteral("Канал 3"));
        QCOMPARE(model.parent(channel), window);
        QCOMPARE(model.data(channel, Qt::EditRole), QVariant());
        QCOMPARE(model.headerData(0, Qt::Horizontal), QVariant());
        QVERIFY(!model.index(4, 0, window).isValid());
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("Окно 2"));
    }

    void channelEditsReplaceChildrenByPosition()
    {
        const QDomDocument doc = openFixture();
        DomModel model(doc);
        model.setX("9"); // nothing selected: nothing happens
        const QDomElement channel = item(doc, "Channel", QStringLiteral("Канал 1"));
        QCOMPARE(channel.firstChildElement("Offset").firstChildElement("Position")
                     .firstChildElement("X").text(),
                 QStringLiteral("1.5"));
        model.setSelectedChannel(channel);
        model.setX("9");
        model.setRoll("-45");
        model.setObserverToChannel(QStringLiteral("Наблюдатель 2"));
        const QDomElement offset = channel.firstChildElement("Offset");
        QCOMPARE(offset.firstChildElement("Position").firstChildElement("X").text(), QStringLiteral("9"));
        QCOMPARE(offset.firstChildElement("Rotation").firstChildElement("Roll").text(),
                 QStringLiteral("-45"));
        // The caller passes the bare name; the model puts the "Observer::" prefix in front, in the
        // form the file's references use.
        QCOMPARE(channel.firstChildElement("Observer").attribute("RefTo"),
                 QStringLiteral("Observer::Наблюдатель 2"));

        // A channel whose offset lacks the position's children: the edit changes nothing.
        QDomDocument small;
        QVERIFY(small.setContent(QByteArray(
            "<R><Channel ItemHeader='C'><Offset><Position><X>1</X></Position></Offset></Channel></R>")));
        DomModel smallModel(small);
        smallModel.setSelectedChannel(small.elementsByTagName("Channel").at(0));
        smallModel.setZ("5");
        smallModel.setYaw("5");
        smallModel.setObserverToChannel("X");
        // text() joins the text of the whole subtree. Exactly "1" therefore shows both that X was
        // not overwritten and that no Z with "5" was added.
        QCOMPARE(small.documentElement().firstChildElement("Channel").firstChildElement("Offset")
                     .firstChildElement("Position").text(),
                 QStringLiteral("1"));
    }

    void lookTargetsAreWrittenAndCleared()
    {
        const QDomDocument doc = openFixture();
        SceneListModel observers(doc, SceneListModel::Kind::Observers);
        const QDomElement observer = item(doc, "Observer", QStringLiteral("Наблюдатель 2"));
        observers.setSelectedObserver(observer);
        observers.lookFromChangedDocument(QStringLiteral("Самолёт"));
        observers.lookAtChangedDocument(QString()); // a box showing no entry changes nothing
        QCOMPARE(observer.firstChildElement("LookFromTarget").attribute("RefTo"),
                 QStringLiteral("SceneObject::Самолёт"));
        QCOMPARE(observer.firstChildElement("LookAtTarget").attribute("RefTo"),
                 QStringLiteral("SceneObject::Цель"));
        observers.lookAtChangedDocument(QStringLiteral("Самолёт"));
        // Choosing another target replaces the element. A second one beside it would leave two
        // competing targets in the saved scene.
        QCOMPARE(countChildren(observer, "LookAtTarget"), 1);
        QCOMPARE(observer.firstChildElement("LookAtTarget").attribute("RefTo"),
                 QStringLiteral("SceneObject::Самолёт"));
        observers.lookAtChangedDocument(QStringLiteral("none"));
        // "none" takes the target element away instead of writing a reference to an object of that
        // name.
        QCOMPARE(countChildren(observer, "LookAtTarget"), 0);
    }

    // The slider counts half hours: 25 is 12 full hours and one half, so 12:30. The right end, 48,
    // is written as hour 24 and not wrapped to 0; otherwise it would read back as 0.
    void switchesAndTime_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::newRow("25: half past twelve") << 25 << "12" << "30";
        QTest::newRow("48: midnight at the end") << 48 << "24" << "0";
        QTest::newRow("0") << 0 << "0" << "0";
    }

    void switchesAndTime()
    {
        QFETCH(int, slider);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QDomDocument doc = openFixture();
        scenedoc::setTimeOfDay(doc, slider);
        const QDomElement time = doc.elementsByTagName("Environment").at(0).firstChildElement("Time");
        QCOMPARE(time.firstChildElement("Hour").text(), hour);
        QCOMPARE(time.firstChildElement("Minute").text(), minute);
        QCOMPARE(scenedoc::timeOfDay(doc), slider);

        // The numbers follow Qt's check states: 0 is unchecked, 1 partially checked and 2 checked.
        // Only 0 and 2 have a text to write.
        scenedoc::setSwitch(doc, "IsWireframeEnabled", 0);
        scenedoc::setEnvironmentEnabled(doc, 0);
        scenedoc::setSwitch(doc, "IsFrameRateEnabled", 1); // partial state: nothing written
        QCOMPARE(scenedoc::firstText(doc, "IsWireframeEnabled"), QStringLiteral("false"));
        QCOMPARE(scenedoc::environmentEnabledText(doc), QStringLiteral("false"));
        QCOMPARE(scenedoc::firstText(doc, "IsFrameRateEnabled"), QStringLiteral("false"));
        scenedoc::setSwitch(doc, "IsFrameRateEnabled", 2);
        QCOMPARE(scenedoc::firstText(doc, "IsFrameRateEnabled"), QStringLiteral("true"));
    }

    void switchesReadInOneGo_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("flat") << QByteArray("<V><IsFrameRateEnabled>true</IsFrameRateEnabled><IsWireframeEnabled>false"
                                            "</IsWireframeEnabled><Environment><IsEnabled>true</IsEnabled><Time><Hour>7"
                                            "</Hour><Minute>45</Minute></Time></Environment></V>");
        // The environments lie at different depths and hold different values, so taking the wrong
        // one or a different order shows. The frame rate switch is missing here.
        QTest::newRow("nested, two environments")
            << QByteArray("<V><A><B><IsWireframeEnabled>true</IsWireframeEnabled><Environment><IsEnabled>false"
                          "</IsEnabled><Time><Hour>3</Hour><Minute>0</Minute></Time></Environment></B></A>"
                          "<Environment><IsEnabled>true</IsEnabled><Time><Hour>9</Hour><Minute>30</Minute></Time>"
                          "</Environment></V>");
        // With no switch and no environment, the values read at once must match what the single
        // searches give for something missing.
        QTest::newRow("none") << QByteArray("<V><Other/></V>");
    }

    void switchesReadInOneGo()
    {
        // The window takes the switches with the scene off the GUI thread and edits through the
        // environments found then: the same values and the same document as a search each time.
        QFETCH(QByteArray, xml);
        QDomDocument doc;
        QVERIFY(doc.setContent(xml));
        const scenedoc::Switches switches = scenedoc::switchesOf(doc);
        QCOMPARE(switches.frameRateText, scenedoc::firstText(doc, "IsFrameRateEnabled"));
        QCOMPARE(switches.wireframeText, scenedoc::firstText(doc, "IsWireframeEnabled"));
        QCOMPARE(switches.environmentText, scenedoc::environmentEnabledText(doc));
        QCOMPARE(switches.timeOfDay, scenedoc::timeOfDay(doc));
        // Parsed a second time and not copied, since a copy would share the tree and both ways of
        // editing would change the same nodes.
        QDomDocument searched;
        QVERIFY(searched.setContent(xml));
        // The environments were looked up once, before the loop, and are used in both rounds, so
        // the first edit must leave those elements in the document. The slider values are 13 and
        // 15, that is 6:30 and 7:30.
        for (int state : {0, 2}) {
            scenedoc::setEnvironmentEnabled(doc, switches.environments, state);
            scenedoc::setTimeOfDay(switches.environments, 13 + state);
            scenedoc::setEnvironmentEnabled(searched, state);
            scenedoc::setTimeOfDay(searched, 13 + state);
            QCOMPARE(doc.toString(), searched.toString());
        }
    }

    void timeOfAnyHourAFileGives()
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(QByteArray("<V><Environment><Time><Hour>2000000000</Hour><Minute>-2000000000</Minute>"
                                          "</Time></Environment></V>")));
        // In half hours the hour alone gives 4000000000, and the minutes take away only about 67
        // million. The sum is beyond the range of int, so the result has to stop at the largest
        // int and not wrap round.
        QCOMPARE(scenedoc::timeOfDay(doc), std::numeric_limits<int>::max());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("flat xml") << "again.xml";
        QTest::newRow("nested ic") << "again.ic";
    }

    void roundTrip()
    {
        QFETCH(QString, fileName);
        QDomDocument doc = openFixture();
        DomModel channels(doc);
        // The edits touch a channel, an observer and the time, so both models and the environment
        // have to come through the file.
        channels.setSelectedChannel(item(doc, "Channel", QStringLiteral("Канал 3")));
        channels.setY("-12.25");
        SceneListModel observers(doc, SceneListModel::Kind::Observers);
        observers.setSelectedObserver(item(doc, "Observer", QStringLiteral("Наблюдатель 1")));
        observers.lookAtChangedDocument(QStringLiteral("Самолёт"));
        observers.setPitchObs("15");
        scenedoc::setTimeOfDay(doc, 37);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(fileName);
        QString reason;
        QVERIFY2(scenedoc::save(doc, path, &reason), qPrintable(reason));
        QDomDocument again;
        QVERIFY(scenedoc::load(path, again));
        // A flat file comes back with references, so it has to be nested again before the
        // comparison. This adds one more zeroed group, which the digest leaves out.
        scenedoc::prepareForEditing(again);
        QCOMPARE(sceneDigest(again), sceneDigest(doc));
    }

    void flatteningWithoutSettingsRootLosesNothing()
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(QByteArray(
            "<Scene_Root><Pipeline ItemHeader='P'><Window ItemHeader='W'>"
            "<Channel ItemHeader='A'><Offset/></Channel><Channel ItemHeader='B'/>"
            "</Window></Pipeline><Observer ItemHeader='O'/></Scene_Root>")));
        // Works on the given document itself. The handles taken from it afterwards, such as root,
        // also stay good through the reopening at the end.
        scenedoc::flattenForXml(doc);
        const QDomElement root = doc.documentElement();
        QCOMPARE(childList(root, "Channel"), (QStringList{"A", "B"}));
        QCOMPARE(childList(root, "Window"), QStringList{"W"});
        QCOMPARE(childList(root.firstChildElement("Pipeline"), "Window"), QStringList{"->Window::W"});
        QCOMPARE(childList(root.firstChildElement("Window"), "Channel"),
                 (QStringList{"->Channel::A", "->Channel::B"}));
        // The channel moves with its content; what stays behind in the window is a bare reference.
        QVERIFY(!root.firstChildElement("Channel").firstChildElement("Offset").isNull());
        QCOMPARE(countChildren(root, "Observer"), 1);

        // Reopening gives the nested form back.
        scenedoc::prepareForEditing(doc);
        QCOMPARE(childList(root.firstChildElement("Pipeline").firstChildElement("Window"), "Channel"),
                 (QStringList{"A", "B"}));
    }

    void saveThatCannotWriteSaysWhy()
    {
        const QDomDocument doc = openFixture();
        QTemporaryDir dir;
        QString reason;
        // The folders in the path do not exist and save does not create them, so it has to return
        // false and fill in the reason.
        QVERIFY(!scenedoc::save(doc, dir.filePath("missing/folder/scene.xml"), &reason));
        QVERIFY(!reason.isEmpty());
    }

    void saveRefusesWhatTheLoaderWouldRefuse_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("saved");
        QTest::newRow("at the loader's limit") << xmlguard::kMaxDepth << true;
        QTest::newRow("one level deeper") << xmlguard::kMaxDepth + 1 << false;
    }

    void saveRefusesWhatTheLoaderWouldRefuse()
    {
        QFETCH(int, depth);
        QFETCH(bool, saved);
        QDomDocument doc = openFixture();
        QTemporaryDir dir;
        const QString path = dir.filePath("scene.ic");
        QString reason;
        // A good file is put in place first, so that a refused save has something it could damage.
        QVERIFY2(scenedoc::save(doc, path, &reason), qPrintable(reason));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        // A chain of plain elements under the document element, which is level 1.
        QDomElement parent = doc.documentElement();
        // Depth is counted with the document element as 1: a depth of 4 would add the levels 2, 3
        // and 4. The chain therefore ends exactly at the depth of the row.
        for (int level = 2; level <= depth; ++level)
            parent = parent.appendChild(doc.createElement(QStringLiteral("Note"))).toElement();
        QCOMPARE(scenedoc::save(doc, path, &reason), saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        QDomDocument reread;
        if (saved) {
            QVERIFY(scenedoc::load(path, reread));
        } else {
            // A refused save must leave the earlier file byte for byte as it was, and the reason
            // has to name the limit.
            QCOMPARE(after, before);
            QVERIFY2(reason.contains(QString::number(xmlguard::kMaxDepth)), qPrintable(reason));
            // Hidden files are listed too, so a temporary file left behind by the refused save
            // would be found.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"scene.ic"});
        }
    }
};

// Runs without a GUI application: the document and the two models are used here without a window.
QTEST_GUILESS_MAIN(SceneDocumentTest)
#include "tst_sceneeditor_document.moc"
