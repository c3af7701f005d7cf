// The scene settings window offscreen, against a small recording engine reached through the host's
// interface lookup, as the live operations reach the real one.

#include "scenelink/BridgeState.h"
#include "scenelink/DomModel.h"
#include "contracts/EngineInterfaces.h"
#include "scenelink/Exports.h"
#include "scenelink/MenuAdder.h"
#include "scenelink/SceneDocument.h"
#include "scenelink/SceneListModel.h"
#include "scenelink/SynWindow.h"

#include "contracts/HostInterface.h"
#include "common/Journal.h"
#include "platform/engine/IcScene.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SmallDisk.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <thread>

#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#if !defined(Q_OS_WIN)
#include <sys/stat.h>
#endif

#include <map>
#include <memory>

using namespace tellurn;

namespace {

// The macro must expand to a string literal, because it is joined to the rest of the path at
// compile time. The tests below repeat values from this file, such as the first channel's offset
// 1.5 -2 3 with angles 20 30 10, so an edit to the fixture needs matching edits here.
const QString kFixture = QStringLiteral(ORVEX_SOURCE_DIR "/tests/scenelink/fixtures/scene.xml");

/// Opens the file and waits until the window shows it (it is read off the GUI thread).
bool open(SynWindow &window, const QString &path)
{
    // The spy is connected before openFile, otherwise a signal sent early would be lost.
    QSignalSpy opened(&window, &SynWindow::fileOpened);
    window.openFile(path.toLocal8Bit().toStdString());
    // wait() counts signals that arrive while it runs. If fileOpened came before the wait began,
    // wait() reports false after ten seconds and the spy's own list gives the answer.
    return opened.wait(10000) || !opened.isEmpty();
}

// Ten significant digits without trailing zeros, so 3.0 becomes "3" and -2.0 becomes "-2". The
// expected call lines depend on this short form.
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

/// Every engine call as one line: "<object> <operation> <arguments>".
QStringList g_calls;

// Appends to one list shared by the fakes, so calls on different objects keep their order relative
// to each other. Tests clear the list just before the step they measure.
void record(const QString &object, const QString &line)
{
    g_calls << object + QLatin1Char(' ') + line;
}

// Serves as a non-null object to look at. Its calls are not recorded, so moving it leaves no trace
// in g_calls.
class FakeMovable final : public IGMovableObject {
public:
    HRESULT SetPosition(double, double, double) override { return S_OK; }
    HRESULT SetOrientation(double, double, double) override { return S_OK; }
};

// Logs what the window sends to an observer and reports success. The look-at and look-from calls
// log the operation without its target, so a test that cares which object was chosen has to check
// the document.
class FakeCamera final : public ICamera {
public:
    explicit FakeCamera(QString name) : m_name(std::move(name)) {}
    HRESULT SetPosition(double a, double b, double c) override
    {
        record(m_name, QStringLiteral("SetPosition %1 %2 %3").arg(num(a), num(b), num(c)));
        return S_OK;
    }
    HRESULT SetOrientation(double a, double b, double c) override
    {
        record(m_name, QStringLiteral("SetOrientation %1 %2 %3").arg(num(a), num(b), num(c)));
        return S_OK;
    }
    HRESULT SetLookFrom(IGMovableObject *) override { return note("SetLookFrom"); }
    HRESULT ClearLookFrom() override { return note("ClearLookFrom"); }
    HRESULT SetLookAt(IGMovableObject *) override { return note("SetLookAt"); }
    HRESULT ClearLookAt() override { return note("ClearLookAt"); }

private:
    HRESULT note(const char *what)
    {
        record(m_name, QLatin1String(what));
        return S_OK;
    }
    QString m_name;
};

class FakeChannel final : public IChannel {
public:
    explicit FakeChannel(QString name) : m_name(std::move(name)) {}
    HRESULT SetRenderFlag(int32_t mask, VARIANT_BOOL on) override
    {
        // The mask is written in hexadecimal and the switch as the raw VARIANT_BOOL, where true is
        // -1 and false is 0. Switching mask 1 on therefore reads "SetRenderFlag 0x1 -1".
        record(m_name, QStringLiteral("SetRenderFlag 0x%1 %2").arg(mask, 0, 16).arg(on));
        return S_OK;
    }
    // The angles arrive as pitch, roll, yaw and are logged in that order, so a yaw of 180 is the
    // last number of the line.
    HRESULT SetOffset(double x, double y, double z, double pitch, double roll, double yaw) override
    {
        record(m_name, QStringLiteral("SetOffset %1 %2 %3 %4 %5 %6")
                          .arg(num(x), num(y), num(z), num(pitch), num(roll), num(yaw)));
        return S_OK;
    }
    // The camera passed in is not logged. The tests learn which observer was chosen from the
    // channel's RefTo attribute.
    HRESULT SetObserver(ICamera *) override
    {
        record(m_name, QStringLiteral("SetObserver"));
        return S_OK;
    }

private:
    QString m_name;
};

class FakeScene final : public IGScene {
public:
    // An unknown name also returns S_OK, with a null object, so a caller has to look at the
    // pointer and not just at the result. "Цель" is the one name that is found.
    HRESULT FindObject(const char *name, IGMovableObject **object) override
    {
        *object = QString::fromLocal8Bit(name) == QStringLiteral("Цель") ? &target_ : nullptr;
        return S_OK;
    }
    // Success with a null array: the engine side offers no object names, so the names the tests
    // pick in the boxes do not come from here.
    HRESULT GetObjects(SAFEARRAY **objects) override
    {
        *objects = nullptr;
        return S_OK;
    }

private:
    FakeMovable target_;
};

class FakeEnvironment final : public IGEnvironment {
public:
    HRESULT SetTimeOfDay(float hours) override
    {
        // The values used, 10.5 and 12.5, are exact in a float, so widening to double prints them
        // without stray digits.
        record(QStringLiteral("environment"), QStringLiteral("SetTimeOfDay %1").arg(double(hours)));
        return S_OK;
    }
};

/// Serves cameras and channels by name, as the host does for the engine.
class FakeHost final : public host::IHostObject {
public:
    // Returns 0 whether or not something was found; the null left in *out is what tells the
    // caller. An unknown interface id gives null, and so does the camera "Пропавший", which plays
    // the observer that a channel refers to but the engine lacks.
    int32_t GetInterface(const char *interfaceId, const char *, const char *objectName,
                         void **out) override
    {
        const QString name = QString::fromLocal8Bit(objectName);
        *out = nullptr;
        if (qstrcmp(interfaceId, kIChannelId) == 0)
            *out = channel(name);
        else if (qstrcmp(interfaceId, kICameraId) == 0 && name != QStringLiteral("Пропавший")) {
            // Made on first request and kept by the host, so asking again for the same name yields
            // the same pointer.
            auto &camera = cameras_[name];
            if (!camera)
                camera = std::make_unique<FakeCamera>(name);
            *out = camera.get();
        }
        return 0;
    }
    void NotifyGuiEnded() override {}

    // Used both by init, to fill the bridge's channel list, and by GetInterface. Both routes reach
    // the same fake for a name, and a channel that is not in the bridge's list still comes into
    // being when it is asked for by name.
    FakeChannel *channel(const QString &name)
    {
        auto &channel = m_channels[name];
        if (!channel)
            channel = std::make_unique<FakeChannel>(name);
        return channel.get();
    }

private:
    // The host owns the fakes and hands out raw pointers. They sit behind unique_ptr, so their
    // addresses do not move as the maps grow, and they live as long as the test object, across
    // test functions.
    std::map<QString, std::unique_ptr<FakeCamera>> cameras_;
    std::map<QString, std::unique_ptr<FakeChannel>> m_channels;
};

/// What the engine stand-in takes from an IC file, one line per item.
QStringList engineView(const QString &path)
{
    // Turns a scene into text lines so that two files can be compared by what is read from them,
    // whatever their XML layout. A file that cannot be read becomes a single line with the reason,
    // which then shows up in the failed comparison.
    tellurn::engine::IcScene scene;
    QString reason;
    if (!tellurn::engine::readIcScene(path, scene, &reason))
        return {QStringLiteral("unreadable: ") + reason};
    QStringList lines;
    for (const auto &c : scene.channels)
        lines << QStringLiteral("channel %1 %2 %3 %4 %5 %6 %7 -> %8")
                     .arg(c.name, num(c.x), num(c.y), num(c.z), num(c.yaw), num(c.pitch),
                          num(c.roll), c.observer);
    for (const auto &o : scene.observers) {
        // Only the coordinates of the observer's type count (the file keeps only those).
        const auto &c = o.coordinates;
        // Type 0 takes x, y, z; other types take latitude, longitude, altitude. The unused set is
        // left out so that its contents cannot make two equal scenes differ.
        const QString at = c.type == 0 ? QStringList{num(c.x), num(c.y), num(c.z)}.join(' ')
                                       : QStringList{num(c.latitude), num(c.longitude),
                                                     num(c.altitude)}.join(' ');
        lines << QStringLiteral("observer %1 type %2 at %3 turned %4 %5 %6 looks at '%7' from '%8'")
                     .arg(o.name)
                     .arg(c.type)
                     .arg(at, num(o.yaw), num(o.pitch), num(o.roll), o.lookAt, o.lookFrom);
    }
    for (const auto &o : scene.objects)
        lines << QStringLiteral("object %1 #%2 %3").arg(o.name).arg(o.number).arg(o.lods.join(','));
    lines << QStringLiteral("environment %1 time %2 wireframe %3 info %4")
                 .arg(scene.environmentEnabled)
                 .arg(double(scene.timeOfDay))
                 .arg(scene.wireframe)
                 .arg(scene.observerInfo);
    return lines;
}

} // namespace

// Each private slot is one test, run between init and cleanup; a slot ending in _data supplies the
// rows for its namesake. The fakes are declared before the window and so outlive it, which matters
// because the bridge holds raw pointers to them.
class SceneWindowTest : public QObject {
    Q_OBJECT

private:
    FakeHost host_;
    FakeScene scene_;
    FakeEnvironment environment_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<SynWindow> window_;

    // Finds a child by object name and type. A missing widget, or one of another type, aborts the
    // whole run through qFatal, so callers use the result without a null check.
    template <class T>
    T *widget(const char *name)
    {
        T *w = window_->findChild<T *>(QLatin1String(name));
        if (w == nullptr)
            qFatal("no widget %s", name);
        return w;
    }

    // The returned element is a handle into the window's live document, not a copy. If nothing
    // matches it is a null element, whose children are null and whose text is empty, so a chained
    // lookup ends in a failed comparison and not a crash.
    QDomElement item(const QString &tag, const QString &name)
    {
        const QDomNodeList nodes = window_->document().elementsByTagName(tag);
        for (int i = 0; i < nodes.size(); ++i) {
            if (scenedoc::itemHeader(nodes.at(i).toElement()) == name)
                return nodes.at(i).toElement();
        }
        return {};
    }

    // Channels sit on the third level of the tree: the first top row, then its first child, then
    // the channel rows.
    QModelIndex channelIndex(int row)
    {
        DomModel *model = window_->domModel();
        const QModelIndex window = model->index(0, 0, model->index(0, 0));
        return model->index(row, 0, window);
    }

    void selectChannel(int row)
    {
        widget<QTreeView>("treeView")->setCurrentIndex(channelIndex(row));
    }

    // Brings the observer tab to the front before choosing the row, as a user would have to.
    void selectObserver(int row)
    {
        widget<QTabWidget>("Tabs")->setCurrentWidget(widget<QWidget>("Observer"));
        widget<QListView>("observerList")->setCurrentIndex(window_->observerModel()->index(row));
    }

    // Replaces the text through key events, so validators and edit signals take part as they do
    // for a user; setText would bypass them. Nothing is confirmed yet: follow with pressReturn or
    // leave the field. A QVERIFY failing here returns from this helper alone, and the test is
    // marked failed but carries on.
    void type(const char *edit, const QString &text)
    {
        QLineEdit *line = widget<QLineEdit>(edit);
        QVERIFY(line->isEnabled());
        line->clear();
        QTest::keyClicks(line, text);
    }

    void pressReturn(const char *edit) { QTest::keyClick(widget<QLineEdit>(edit), Qt::Key_Return); }

private slots:
    // Fills the bridge before the window exists, because opening the file already sends switches
    // and time to the engine. If a check here fails, Qt Test skips the test function itself.
    void init()
    {
        scenelink::resetBridge();
        scenelink::BridgeState &bridge = scenelink::bridge();
        bridge.frame.hostObject = &host_;
        bridge.scene = &scene_;
        bridge.environment = &environment_;
        // Just two of the fixture's channels are registered. Render switches are therefore
        // expected on "Канал 1" and "Канал 3", while other channels are reached by name through
        // the host.
        bridge.setChannels({host_.channel(QStringLiteral("Канал 1")), host_.channel(QStringLiteral("Канал 3"))});
        bridge.engineLoaded = true;
        bridge.publishedState = int32_t(RunState::Pause);
        // Cleared before the file is opened, not after, so that the first test can inspect the
        // calls made by the opening.
        g_calls.clear();
        // The scripted dialogs must be in place before the window, so that a message raised during
        // loading is recorded.
        dialogs_ = std::make_unique<ScriptedDialogs>();
        window_ = std::make_unique<SynWindow>();
        QVERIFY(open(*window_, kFixture));
        QVERIFY(window_->isVisible());
    }

    // The window goes first, while the dialogs and the bridge it may still use are in place. In
    // the menu test window_ is already empty and the first reset does nothing.
    void cleanup()
    {
        window_.reset();
        dialogs_.reset();
        scenelink::resetBridge();
    }

    void openingAppliesTheFileSwitchesAndTime()
    {
        QCOMPARE(window_->objectName(), QStringLiteral("SynWindowClass"));
        QCOMPARE(widget<QTabWidget>("Tabs")->currentIndex(), 0);
        QVERIFY(widget<QCheckBox>("gridCheck")->isChecked());
        QVERIFY(!widget<QCheckBox>("obsInfoCheck")->isChecked());
        QVERIFY(widget<QCheckBox>("turnOnCheck")->isChecked());
        // The slider counts half hours: 10.5 hours is position 21.
        QCOMPARE(widget<QSlider>("timeSlider")->value(), 21);
        // The ticked switches reached every channel of the engine, the time the environment.
        QVERIFY(g_calls.contains(QStringLiteral("Канал 1 SetRenderFlag 0x1 -1")));
        // contains() is used because this test does not fix the order or the number of calls made
        // while opening.
        QVERIFY(g_calls.contains(QStringLiteral("Канал 3 SetRenderFlag 0x2000000 -1")));
        QVERIFY(g_calls.contains(QStringLiteral("environment SetTimeOfDay 10.5")));
        QCOMPARE(widget<QComboBox>("observerCombo")->count(), 2);
        QCOMPARE(widget<QComboBox>("lookAt")->itemText(0), QStringLiteral("none"));
        // No channel or observer is selected yet, so the value fields and the edit button have
        // nothing to act on and stay disabled.
        QVERIFY(!widget<QLineEdit>("lineEditX")->isEnabled());
        QVERIFY(!widget<QComboBox>("lookFrom")->isEnabled());
        QPushButton *edit = widget<QPushButton>("editButton");
        QVERIFY(!edit->isEnabled());
        QVERIFY(edit->isCheckable());
        QVERIFY(!edit->icon().isNull()); // the picture is compiled into the library
        QCOMPARE(window_->size(), QSize(869, 366));
        QVERIFY(dialogs_->calls.isEmpty());
    }

    // Follows one edit from the field to the document and the engine. A typed 200 exceeds the
    // channel's yaw limit, so 180 is shown in red, written to the Yaw element and sent.
    void channelCourseIsClampedWrittenAndSent()
    {
        selectChannel(0);
        QCOMPARE(widget<QLineEdit>("lineEditX")->text(), QStringLiteral("1.5"));
        QCOMPARE(widget<QComboBox>("observerCombo")->currentText(), QStringLiteral("Наблюдатель 1"));
        g_calls.clear();
        type("yawLineEdit", "200");
        pressReturn("yawLineEdit");
        QLineEdit *yaw = widget<QLineEdit>("yawLineEdit");
        QCOMPARE(yaw->text(), QStringLiteral("180"));
        QCOMPARE(yaw->styleSheet(), QString::fromLatin1(SynWindow::kRedStyle));
        // The red mark belongs to the field that was corrected, not to the whole group.
        QVERIFY(widget<QLineEdit>("pitchLineEdit")->styleSheet().isEmpty());
        QCOMPARE(item("Channel", QStringLiteral("Канал 1")).firstChildElement("Offset")
                     .firstChildElement("Rotation").firstChildElement("Yaw").text(),
                 QStringLiteral("180"));
        // x, y, z, then pitch, roll, yaw as the channel takes them.
        QCOMPARE(g_calls, QStringList{QStringLiteral("Канал 1 SetOffset 1.5 -2 3 20 30 180")});

        // Typing changes nothing until Return.
        type("lineEditZ", "77");
        QCOMPARE(item("Channel", QStringLiteral("Канал 1")).firstChildElement("Offset")
                     .firstChildElement("Position").firstChildElement("Z").text(),
                 QStringLiteral("3"));
    }

    // Crosses two kinds of field with three ways of leaving, which gives six rows named like
    // "observer, close".
    void editNotConfirmedIsAppliedWhenLeft_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("observer");
        for (const bool observer : {false, true}) {
            const char *group = observer ? "observer" : "channel";
            for (const char *how : {"tab", "close", "save"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(group), QLatin1String(how))))
                    << QString::fromLatin1(how) << observer;
        }
    }

    void editNotConfirmedIsAppliedWhenLeft()
    {
        QFETCH(QString, how);
        QFETCH(bool, observer);
        const char *edit = observer ? "lineEditZobs" : "lineEditZ";
        const QString expectedCall = observer ? QStringLiteral("Наблюдатель 1 SetPosition 55.75 37.62 77")
                                              : QStringLiteral("Канал 1 SetOffset 1.5 -2 77 20 30 10");
        // Reads the document afresh on each call, so the same lambda serves before and after the
        // edit is applied.
        const auto documentValue = [&] {
            return observer ? item("Observer", QStringLiteral("Наблюдатель 1")).firstChildElement("Coordinates")
                                  .firstChildElement("CoordinatesSpherical").firstChildElement("Altitude").text()
                            : item("Channel", QStringLiteral("Канал 1")).firstChildElement("Offset")
                                  .firstChildElement("Position").firstChildElement("Z").text();
        };
        if (observer)
            selectObserver(0);
        else
            selectChannel(0);
        QLineEdit *line = widget<QLineEdit>(edit);
        // Leaving a field is a focus change, so the field must really have the focus first. That
        // needs an active window, and activation can take a few turns of the event loop, hence the
        // retrying check.
        QApplication::setActiveWindow(window_.get());
        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        type(edit, "77");
        // Cleared after typing, so what is recorded from here on comes from leaving the field.
        g_calls.clear();
        QVERIFY(documentValue() != QStringLiteral("77"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scene.ic"));
        if (how == QLatin1String("tab")) {
            QTest::keyClick(line, Qt::Key_Tab);
            QVERIFY(!line->hasFocus());
        } else if (how == QLatin1String("close")) {
            QVERIFY(window_->close());
        } else {
            // The path must be queued before the signal, because the menu's aboutToShow is what
            // starts the save and asks for it. The pending 77 has to be applied first, or the file
            // would hold the old value.
            dialogs_->pathAnswers.enqueue(path);
            emit widget<QMenu>("menu")->aboutToShow();
            QDomDocument saved;
            QVERIFY(scenedoc::load(path, saved));
            QVERIFY(saved.toString().contains(QStringLiteral(">77<")));
        }
        QCOMPARE(documentValue(), QStringLiteral("77"));
        // An observer edit also sends an orientation, so the filter keeps just the lines that
        // carry the new value. The list must then hold exactly one, which shows that the edit was
        // applied once.
        QCOMPARE(g_calls.filter(QStringLiteral(" 77")), QStringList{expectedCall});
        // Nothing is pending any more: leaving again applies nothing twice.
        g_calls.clear();
        window_->close();
        QVERIFY(g_calls.isEmpty());
    }

    // A lone minus can be typed but is no number. The field keeps the text and is marked, and the
    // engine gets the document's own value, -2, along with the rest of the offset.
    void channelEditWithoutNumberKeepsTheDocumentValue()
    {
        selectChannel(0);
        type("lineEditY", "-");
        g_calls.clear();
        pressReturn("lineEditY");
        QVERIFY(!widget<QLineEdit>("lineEditY")->styleSheet().isEmpty());
        QCOMPARE(widget<QLineEdit>("lineEditY")->text(), QStringLiteral("-"));
        QCOMPARE(g_calls, QStringList{QStringLiteral("Канал 1 SetOffset 1.5 -2 3 20 30 10")});
    }

    void observerPitchReachesFurtherThanRoll()
    {
        selectObserver(0);
        QCOMPARE(widget<QLineEdit>("lineEditXobs")->text(), QStringLiteral("55.75"));
        QVERIFY(widget<QLineEdit>("rollLineEditObs")->isEnabled());
        // The observer's pitch goes to 180 (a channel's stops at 90): 150 stands as typed,
        // 200 is taken as a number and held at that limit. Its roll stops at 90.
        type("pitchLineEditObs", "150");
        pressReturn("pitchLineEditObs");
        QCOMPARE(widget<QLineEdit>("pitchLineEditObs")->text(), QStringLiteral("150"));
        QVERIFY(widget<QLineEdit>("pitchLineEditObs")->styleSheet().isEmpty());
        type("pitchLineEditObs", "200");
        type("rollLineEditObs", "100");
        // The pitch of 200 is typed but not confirmed by its own Return. Return in the roll field
        // takes both, so the single orientation call already carries 180 and 90.
        g_calls.clear();
        pressReturn("rollLineEditObs");
        QCOMPARE(widget<QLineEdit>("pitchLineEditObs")->text(), QStringLiteral("180"));
        QCOMPARE(widget<QLineEdit>("rollLineEditObs")->text(), QStringLiteral("90"));
        QCOMPARE(widget<QLineEdit>("rollLineEditObs")->styleSheet(),
                 QString::fromLatin1(SynWindow::kRedStyle));
        const QDomElement orientation =
            item("Observer", QStringLiteral("Наблюдатель 1")).firstChildElement("Orientation");
        QCOMPARE(orientation.firstChildElement("Pitch").text(), QStringLiteral("180"));
        QCOMPARE(orientation.firstChildElement("Roll").text(), QStringLiteral("90"));
        // An observer's orientation goes out as yaw, pitch, roll, unlike a channel's pitch, roll,
        // yaw. The position follows even though it was not edited.
        QCOMPARE(g_calls, (QStringList{QStringLiteral("Наблюдатель 1 SetOrientation 5 180 90"),
                                       QStringLiteral("Наблюдатель 1 SetPosition 55.75 37.62 150")}));
    }

    void missingObserverReferenceLeavesTheBoxUnchanged()
    {
        selectChannel(0);
        QComboBox *box = widget<QComboBox>("observerCombo");
        QCOMPARE(box->currentText(), QStringLiteral("Наблюдатель 1"));
        // This channel refers to an observer that is not in the list. The box keeps showing the
        // previous channel's choice, so its text says nothing about this channel; the reference in
        // the document must survive the selection untouched.
        selectChannel(1);
        QCOMPARE(widget<QLineEdit>("lineEditX")->text(), QStringLiteral("0"));
        QCOMPARE(box->currentText(), QStringLiteral("Наблюдатель 1"));
        QCOMPARE(item("Channel", QStringLiteral("Канал без наблюдателя")).firstChildElement("Observer")
                     .attribute("RefTo"),
                 QStringLiteral("Observer::Пропавший"));

        // A choice in the box goes to the document and the engine.
        g_calls.clear();
        box->setCurrentText(QStringLiteral("Наблюдатель 2"));
        QCOMPARE(item("Channel", QStringLiteral("Канал без наблюдателя")).firstChildElement("Observer")
                     .attribute("RefTo"),
                 QStringLiteral("Observer::Наблюдатель 2"));
        // This channel is not in the bridge's list, so the recorded call shows that it was looked
        // up by name through the host.
        QCOMPARE(g_calls, QStringList{QStringLiteral("Канал без наблюдателя SetObserver")});

        // A window row disables the channel widgets.
        widget<QTreeView>("treeView")->setCurrentIndex(window_->domModel()->index(0, 0));
        QVERIFY(!box->isEnabled());
        QVERIFY(!widget<QLineEdit>("rollLineEdit")->isEnabled());
    }

    // An observer that looks at an object takes its direction from it, so the three angles are
    // locked while the position stays editable. Looking from an object locks the position fields
    // instead.
    void lookAtOtherThanNoneLocksTheOrientation()
    {
        selectObserver(0);
        QComboBox *lookAt = widget<QComboBox>("lookAt");
        QCOMPARE(lookAt->currentText(), QStringLiteral("none"));
        g_calls.clear();
        lookAt->setCurrentText(QStringLiteral("Цель"));
        for (const char *name : {"yawLineEditObs", "pitchLineEditObs", "rollLineEditObs"})
            QVERIFY(!widget<QLineEdit>(name)->isEnabled());
        QVERIFY(widget<QLineEdit>("lineEditXobs")->isEnabled());
        QCOMPARE(item("Observer", QStringLiteral("Наблюдатель 1")).firstChildElement("LookAtTarget")
                     .attribute("RefTo"),
                 QStringLiteral("SceneObject::Цель"));
        QCOMPARE(g_calls, QStringList{QStringLiteral("Наблюдатель 1 SetLookAt")});

        lookAt->setCurrentText(QStringLiteral("none"));
        QVERIFY(widget<QLineEdit>("yawLineEditObs")->isEnabled());
        // Choosing "none" removes the LookAtTarget element altogether and does not leave an empty
        // reference behind.
        QVERIFY(item("Observer", QStringLiteral("Наблюдатель 1")).firstChildElement("LookAtTarget").isNull());

        // The fake scene does not know this object and answers with null, yet the position field
        // is still expected to be locked.
        widget<QComboBox>("lookFrom")->setCurrentText(QStringLiteral("Самолёт"));
        QVERIFY(!widget<QLineEdit>("lineEditZobs")->isEnabled());

        // The second observer looks at its target from the file.
        selectObserver(1);
        QCOMPARE(lookAt->currentText(), QStringLiteral("Цель"));
        QVERIFY(!widget<QLineEdit>("pitchLineEditObs")->isEnabled());
        QCOMPARE(widget<QComboBox>("lookFrom")->currentText(), QStringLiteral("none"));
    }

    // The button leads from a channel to its observer: the fourth channel refers to "Наблюдатель
    // 2", so the observer tab opens with list row 1 selected and that observer's values in the
    // fields.
    void editButtonOpensTheChannelsObserver()
    {
        selectChannel(3);
        QCOMPARE(widget<QComboBox>("observerCombo")->currentText(), QStringLiteral("Наблюдатель 2"));
        QTest::mouseClick(widget<QPushButton>("editButton"), Qt::LeftButton);
        QCOMPARE(widget<QTabWidget>("Tabs")->currentWidget(), widget<QWidget>("Observer"));
        QCOMPARE(widget<QListView>("observerList")->currentIndex().row(), 1);
        // The tree gives up its selection, so channel and observer are not both current. The
        // observer box is then disabled, while the button stays enabled.
        QVERIFY(!widget<QTreeView>("treeView")->currentIndex().isValid());
        QCOMPARE(widget<QLineEdit>("lineEditXobs")->text(), QStringLiteral("10"));
        QVERIFY(widget<QPushButton>("editButton")->isEnabled());
        QVERIFY(!widget<QComboBox>("observerCombo")->isEnabled());
    }

    void sliderAndSwitchesWriteAndApply()
    {
        g_calls.clear();
        // Position 25 is 12.5 hours. The document stores it split into hour 12 and minute 30, and
        // the engine gets the single number.
        widget<QSlider>("timeSlider")->setValue(25);
        const QDomElement time =
            window_->document().elementsByTagName("Environment").at(0).firstChildElement("Time");
        QCOMPARE(time.firstChildElement("Hour").text(), QStringLiteral("12"));
        QCOMPARE(time.firstChildElement("Minute").text(), QStringLiteral("30"));
        QCOMPARE(g_calls, QStringList{QStringLiteral("environment SetTimeOfDay 12.5")});

        g_calls.clear();
        widget<QCheckBox>("obsInfoCheck")->setChecked(true);
        widget<QCheckBox>("gridCheck")->setChecked(false);
        // Each switch goes to both registered channels before the next one is handled, so two
        // switches make four calls. Turning one off sends 0 for its mask and leaves the other
        // masks alone.
        QCOMPARE(g_calls, (QStringList{QStringLiteral("Канал 1 SetRenderFlag 0x40 -1"),
                                       QStringLiteral("Канал 3 SetRenderFlag 0x40 -1"),
                                       QStringLiteral("Канал 1 SetRenderFlag 0x1 0"),
                                       QStringLiteral("Канал 3 SetRenderFlag 0x1 0")}));
        // The element behind obsInfoCheck is IsFrameRateEnabled, and the one behind gridCheck is
        // IsWireframeEnabled; the widget names do not lead to them.
        QCOMPARE(scenedoc::firstText(window_->document(), "IsFrameRateEnabled"), QStringLiteral("true"));
        QCOMPARE(scenedoc::firstText(window_->document(), "IsWireframeEnabled"), QStringLiteral("false"));
    }

    void saveWritesTheFileOrSaysWhyNot()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QMenu *menu = widget<QMenu>("menu");
        selectChannel(0);
        type("lineEditX", "-4");
        pressReturn("lineEditX");

        dialogs_->pathAnswers.enqueue(dir.filePath("saved.xml"));
        emit menu->aboutToShow();
        QDomDocument saved;
        QVERIFY(scenedoc::load(dir.filePath("saved.xml"), saved));
        QCOMPARE(saved.documentElement().firstChildElement("Channel").firstChildElement("Offset")
                     .firstChildElement("Position").firstChildElement("X").text(),
                 QStringLiteral("-4"));
        // A successful save shows the path dialog and no message box.
        QCOMPARE(dialogs_->calls.size(), 1);
        QCOMPARE(dialogs_->calls.at(0).kind, QStringLiteral("save"));

        dialogs_->calls.clear();
        emit menu->aboutToShow(); // cancelled: nothing written, nothing said
        QCOMPARE(dialogs_->calls.size(), 1);

        dialogs_->calls.clear();
        // The folder does not exist, so the path dialog is followed by a critical message naming
        // the file: two recorded calls.
        dialogs_->pathAnswers.enqueue(dir.filePath("no/such/folder/saved.xml"));
        emit menu->aboutToShow();
        QCOMPARE(dialogs_->calls.size(), 2);
        QCOMPARE(dialogs_->calls.at(1).kind, QStringLiteral("message"));
        QCOMPARE(dialogs_->calls.at(1).icon, int(QMessageBox::Critical));
        QVERIFY(dialogs_->calls.at(1).text.contains(QStringLiteral("saved.xml")));
    }

    // Saves once with room to spare, fills the disk, then saves a changed scene to the same path.
    // The old file must stay byte for byte, and the change must still be in the window for a later
    // save.
    void saveOnAFullDiskKeepsTheOldFileAndSaysWhy()
    {
        testsupport::SmallDisk disk;
        // The small disk cannot be mounted everywhere; the test is then skipped with the reason
        // and not failed.
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        QMenu *menu = widget<QMenu>("menu");
        const QString path = disk.filePath(QStringLiteral("scene.xml"));
        dialogs_->pathAnswers.enqueue(path);
        emit menu->aboutToShow();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QVERIFY(!before.isEmpty());

        selectChannel(0);
        type("lineEditX", "-4");
        pressReturn("lineEditX");
        // The first save may have left a message in the bar. It is cleared so that the check below
        // sees just what the failed save puts there.
        widget<QStatusBar>("statusBar")->clearMessage();
        disk.fill();
        dialogs_->calls.clear();
        dialogs_->pathAnswers.enqueue(path);
        emit menu->aboutToShow();

        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        // Apart from the file that takes up the space, the scene must be alone in the folder:
        // hidden files are listed too, so a half-written temporary file would show.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral(".filler"), QStringLiteral("scene.xml")}));
        QCOMPARE(dialogs_->calls.size(), 2);
        // This refers to an entry inside the recorded list, so it is used before the next save
        // adds to that list.
        const DialogCall &box = dialogs_->calls.at(1);
        QCOMPARE(box.kind, QStringLiteral("message"));
        QCOMPARE(box.icon, int(QMessageBox::Critical));
        const QString reason = testsupport::diskFullText();
        QVERIFY2(box.text.contains(path) && box.text.contains(reason), qPrintable(box.text));
        QVERIFY(widget<QStatusBar>("statusBar")->currentMessage().isEmpty());

        // Space again: the same save goes through.
        disk.free();
        dialogs_->pathAnswers.enqueue(path);
        emit menu->aboutToShow();
        QDomDocument saved;
        QVERIFY(scenedoc::load(path, saved));
        // The edit outlived the failed save: -4 reaches the file without being typed again.
        QCOMPARE(saved.documentElement().firstChildElement("Channel").firstChildElement("Offset")
                     .firstChildElement("Position").firstChildElement("X").text(),
                 QStringLiteral("-4"));
    }

    void journalTroubleShowsInTheStatusBar()
    {
        journal::Trouble trouble;
        trouble.failing = true;
        trouble.file = QStringLiteral("/run/station/launcher.log");
        trouble.reason = QStringLiteral("No space left on device");
        QVERIFY(journal::announceTrouble(trouble));
        QStatusBar *bar = widget<QStatusBar>("statusBar");
        // The message may arrive by way of the event loop, so the check retries. The end of the
        // trouble is announced the same way, with a text of its own.
        QTRY_COMPARE(bar->currentMessage(), journal::troubleText(trouble));
        trouble.failing = false;
        QVERIFY(journal::announceTrouble(trouble));
        QTRY_COMPARE(bar->currentMessage(), journal::troubleText(trouble));
        QVERIFY(dialogs_->calls.isEmpty()); // the main window's box is enough
    }

    void engineStandInReadsTheSavedScene_data()
    {
        QTest::addColumn<QString>("ic");
        QTest::addColumn<QString>("saveAs");
        const QString demo = QStringLiteral(ORVEX_SOURCE_DIR "/demo/project/IC/");
        // The first two rows open the same fixture and differ just in the suffix of the saved
        // name, .xml for the flat layout and .ic for the nested one. Both must read back as the
        // same scene.
        QTest::newRow("editor fixture, flat") << kFixture << "scene.xml";
        QTest::newRow("editor fixture, nested") << kFixture << "scene.ic";
        QTest::newRow("demo day IC") << demo + "Polygon_day.xml" << "day.xml";
        QTest::newRow("demo night IC") << demo + "Gulf_night.xml" << "night.xml";
    }

    void engineStandInReadsTheSavedScene()
    {
        QFETCH(QString, ic);
        QFETCH(QString, saveAs);
        QVERIFY(open(*window_, ic));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(saveAs);
        dialogs_->pathAnswers.enqueue(path);
        emit widget<QMenu>("menu")->aboutToShow();
        // Compares what the reader takes from the two files, not their bytes, so the layout may
        // change while the values may not.
        QCOMPARE(engineView(path), engineView(ic));

        // An applied channel offset is what the engine reads from the next save.
        selectChannel(0);
        type("lineEditZ", "12.5");
        pressReturn("lineEditZ");
        dialogs_->pathAnswers.enqueue(path);
        emit widget<QMenu>("menu")->aboutToShow();
        QStringList expected = engineView(ic);
        const QStringList saved = engineView(path);
        QCOMPARE(saved.size(), expected.size());
        QVERIFY2(saved.at(0).contains(QStringLiteral(" 12.5 ")), qPrintable(saved.at(0)));
    }

    // A pipe opened for reading blocks until a writer opens it, here after 1500 ms. If openFile
    // read on the calling thread it would be held about that long, so the limit of 1000 ms tells
    // the two cases apart.
    void slowFileDoesNotHoldTheWindow()
    {
#if defined(Q_OS_WIN)
        QSKIP("a file that is slow to read is a FIFO here, and Windows has none in the file system");
#else
        // A file that takes its time to read (a pipe whose writer comes late): openFile returns
        // at once, the window shows the scene when it has been read.
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("slow.xml"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QFile fixture(kFixture);
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray bytes = fixture.readAll();
        // The path and the bytes are captured by value, so the thread does not depend on this
        // function's variables.
        std::thread writer([fifo, bytes] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            QFile pipe(fifo);
            if (pipe.open(QIODevice::WriteOnly))
                pipe.write(bytes);
        });
        SynWindow other;
        QSignalSpy opened(&other, &SynWindow::fileOpened);
        QElapsedTimer held;
        held.start();
        other.openFile(fifo.toLocal8Bit().toStdString());
        const qint64 heldMs = held.elapsed();
        const bool shown = opened.wait(10000) || !opened.isEmpty();
        // Joined before the checks, because a failing QVERIFY returns at once and destroying a
        // thread that is still joinable ends the program.
        writer.join();
        QVERIFY2(heldMs < 1000, qPrintable(QStringLiteral("openFile held the GUI thread %1 ms").arg(heldMs)));
        QVERIFY(shown);
        QVERIFY(other.isVisible());
        QCOMPARE(other.observerModel()->rowCount(), window_->observerModel()->rowCount());
#endif
    }

    // Covers a file that is not there and one whose tags are never closed. Each yields one
    // message, and the window stays hidden.
    void missingOrBrokenFileIsReported()
    {
        SynWindow other;
        other.openFile("/no/such/scene.xml");
        QTemporaryDir dir;
        QFile broken(dir.filePath("broken.xml"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<VistorSettings><Channel>");
        broken.close();
        // Set before the second open to show that a failed load leaves the flag standing, whereas
        // a successful one clears it, as the menu test checks.
        scenelink::bridge().windowReloadPending = true;
        other.openFile(broken.fileName().toLocal8Bit().toStdString());
        // The file is read off the GUI thread: the message follows.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs_->calls.size(), 2, 10000);
        QVERIFY(dialogs_->calls.at(0).text.contains(QStringLiteral("/no/such/scene.xml")));
        QVERIFY(!other.isVisible());
        QVERIFY(scenelink::bridge().windowReloadPending.load()); // the next use tries again
    }

    // Walks the menu item through a whole session in one test, so the steps depend on each other:
    // the run state and the reload flag set in one step are the starting point of the next.
    void menuItemOpensShowsAndFollowsTheRunState()
    {
        // The window made by init is dropped, because here the menu item creates and owns its own.
        window_.reset();
        QMenu menu;
        QCOMPARE(scenelink::addMenuItem(&menu), 0);
        QCOMPARE(menu.actions().size(), 1);
        QAction *action = menu.actions().at(0);
        QCOMPARE(action->text(), QStringLiteral("Настройки 3D cцены"));
        // Counting from zero, nine letters, a space, "3D" and another space fill places 0 to 12,
        // so place 13 is the first letter of the last word. It looks like a Cyrillic letter and
        // must not be "corrected" to one.
        QCOMPARE(action->text().at(13), QChar(0x63)); // the Latin c ORVEX looks the item up by
        QVERIFY(!action->isEnabled());
        action->setEnabled(true);

        // Before any IC load: nothing.
        action->trigger();
        QVERIFY(MenuAdder::settingsWindow() == nullptr);
        QVERIFY(dialogs_->calls.isEmpty());

        scenelink::BridgeState &bridge = scenelink::bridge();
        bridge.setCurrentIcPath(kFixture.toLocal8Bit().toStdString());
        bridge.windowReloadPending = true;
        action->trigger();
        // A QPointer turns null when its window is destroyed, which lets the later steps tell a
        // hidden window from a deleted one.
        QPointer<SynWindow> first = MenuAdder::settingsWindow();
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(first->isVisible(), 10000);
        QVERIFY(!bridge.windowReloadPending.load());

        // Preinit closes the window at the next check.
        bridge.publishedState = int32_t(RunState::Preinit);
        QTRY_VERIFY_WITH_TIMEOUT(!first->isVisible(), 10000);
        bridge.publishedState = int32_t(RunState::Pause);
        // No reload is pending, so the hidden window is shown again and the file is not read anew:
        // the pointer is the same and it is visible at once.
        action->trigger();
        QCOMPARE(MenuAdder::settingsWindow(), first.data());
        QVERIFY(first->isVisible());

        // A new load replaces the window.
        bridge.windowReloadPending = true;
        action->trigger();
        QVERIFY(MenuAdder::settingsWindow() != first.data());
        // The old window need not be gone when trigger() returns, so its deletion is awaited.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);

        // Closed: the window goes and is forgotten.
        bridge.publishedState = int32_t(RunState::Closed);
        // Closed differs from Preinit: the window is not just hidden, and settingsWindow() returns
        // null again.
        QTRY_VERIFY_WITH_TIMEOUT(MenuAdder::settingsWindow() == nullptr, 10000);

        // Termination closes it in any state.
        bridge.publishedState = int32_t(RunState::Run);
        // With the previous window forgotten, a pending reload makes the next trigger build a new
        // one from the path that is still set.
        bridge.windowReloadPending = true;
        action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(MenuAdder::settingsWindow()->isVisible(), 10000);
        bridge.terminated = true;
        // Run would normally leave the window open, so it is the terminated flag that hides it.
        // The window is still registered at this point, as the call through settingsWindow()
        // requires.
        QTRY_VERIFY_WITH_TIMEOUT(!MenuAdder::settingsWindow()->isVisible(), 10000);
    }
};

// Creates the application object before the test class runs, since widgets cannot exist without
// one.
QTEST_MAIN(SceneWindowTest)
#include "tst_sceneeditor_window.moc"
