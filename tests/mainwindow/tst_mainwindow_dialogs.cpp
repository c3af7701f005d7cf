// The coordinate-system dialog (also as the RLS packets see it), the IC list window, the About
// dialog, and the whole window in English after a language switch and a restart.

#include "tests/support/SmallDisk.h"
#include "tests/mainwindow/TestParts.h"
#include "tests/support/ScriptedDialogs.h"

#include "common/Journal.h"
#include "state/OrvexState.h"
#include "mainwindow/Info.h"
#include "mainwindow/InitSKwindow.h"
#include "mainwindow/InitialCondWin.h"
#include "mainwindow/MainWindow.h"
#include "plugin/RealParts.h"
#include "orvex/BuildVersion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Looks a line edit up by its object name. findChild() gives null when the window has no such
// child, and the callers use the result unchecked, so the names passed here have to match those
// the dialog sets.
QLineEdit *edit(QWidget *w, const char *name)
{
    return w->findChild<QLineEdit *>(QLatin1String(name));
}

/// Reads one whole RLS packet from a station's socket.
bool readPacket(QTcpSocket &station, C1_RLS::PacketHeader &header)
{
    // The buffer lives for one call only: bytes that arrive behind the first whole packet are
    // dropped on return. That suits the caller, which reads one packet after each exchange.
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    // The overall limit is 20 seconds, while each wait for data lasts at most 100 ms, so the loop
    // keeps coming back to the event processing below.
    while (timer.elapsed() < 20000) {
        if (station.bytesAvailable() == 0)
            station.waitForReadyRead(100);
        bytes += station.readAll();
        // A packet may arrive in pieces, so the parse is repeated on everything collected so far.
        // The length is looked at only after the header was read: on a second call the header
        // still holds the previous packet's values.
        if (records::read(bytes.constData(), std::size_t(bytes.size()), header)
            && bytes.size() >= qint64(header.packetLength))
            return true;
        // waitForReadyRead() drives this socket only. Events queued in this thread, such as those
        // of the window under test, get their turn here.
        QCoreApplication::processEvents();
    }
    return false;
}

/// Records the filter of every file dialog besides what ScriptedDialogs records.
class FilterDialogs : public ScriptedDialogs {
public:
    QStringList filters;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override
    {
        // The filter is noted before the base class answers, so the list also grows when the
        // scripted answer is a cancelled dialog.
        filters << filter;
        return ScriptedDialogs::openFileName(parent, caption, dir, filter);
    }
};

} // namespace

// Each test builds its windows on a fresh temporary folder and a freshly reset shared state, with
// the message boxes, file dialogs and program starts replaced by recorders. A test queues its
// answers first, then calls the slot or clicks the button, and reads the recorders afterwards. Qt
// Test runs init() and cleanup() around each function and around each row of the data-driven ones.
// Tests that build a MainWindow delete it themselves, and those that load translations also delete
// the translators, because these would otherwise carry over into the next test.
class DialogsTest : public QObject {
    Q_OBJECT

private:
    // Replaced by init() and not released in cleanup(), so a test's files stay until the next test
    // starts. The folder is removed from disk together with the object.
    std::unique_ptr<QTemporaryDir> m_dir;
    // It is never handed to a window: the boxes the windows open are recorded here while it
    // exists. calls lists them in order and messageAnswers supplies the replies.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Records what the IC list would start, so the tests can check program, arguments and working
    // directory without a real editor.
    std::unique_ptr<RecordingStarter> m_starter;
    // The journal gets this object's address in init(), and cleanup() detaches it again.
    FakeLog m_log;

    QString confPath() const { return m_dir->filePath(QStringLiteral("ORVEX.conf")); }
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        // An unreadable file yields a marker text instead of an empty array, so it cannot be
        // mistaken for a file that exists and is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

private slots:
    void init()
    {
        // The state is shared by the whole process, so values left by the previous test have to go
        // before anything else is set up.
        orvexState().reset();
        journal::attach(&m_log, "[ORVEX] ");
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_starter = std::make_unique<RecordingStarter>();
        // The settings file has to be on disk before its path is set and read. It names Russian as
        // the language and holds no Init_SK element, so a test that stores no coordinate system
        // starts from zeros.
        writeFile(confPath(), "<ORVEX><InitCondDir>IC</InitCondDir><Language>ru</Language></ORVEX>");
        orvexState().settings().setFilePath(confPath());
        orvexState().settings().read();
    }
    void cleanup()
    {
        // The recorders go after every test, also after a failed one, so the next init() starts
        // with empty lists and no left-over answers.
        m_starter.reset();
        m_dialogs.reset();
        journal::attach(nullptr, "[ORVEX] ");
    }

    void initSkShowsDegrees()
    {
        // The record holds angles in radians and the dialog shows them in degrees; altitudes pass
        // through unchanged.
        C1_MTM::Init_SK sk{};
        // The latitude 0.9730211 rad comes to about 55.750002 degrees, while the altitude 150.5
        // has to appear exactly as it stands.
        sk.TSt = {0.9730211, 0.6565929, 150.5};
        sk.TP = {-InitSKwindow::kPi / 4, 0, -20};
        sk.Pel = InitSKwindow::kPi / 2;
        sk.flag_Pel = 1;
        // No save function is needed because this test never presses OK.
        InitSKwindow dialog(&sk, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Инициализация СК"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        // The expected text is built the way the input shows it, with 12 significant digits. More
        // or fewer digits in the dialog would break this comparison.
        QCOMPARE(edit(&dialog, "sbStartLat")->text(), QString::number(0.9730211 * 57.29577951308232, 'g', 12));
        QCOMPARE(edit(&dialog, "sbStartAlt")->text(), QStringLiteral("150.5"));
        // -pi/4 has to come out as a plain "-45": rounding to 12 digits hides the tiny error of
        // the conversion, so no tail such as -45.0000000001 appears.
        QCOMPARE(edit(&dialog, "sbEndLat")->text(), QStringLiteral("-45"));
        QCOMPARE(edit(&dialog, "sbEndAlt")->text(), QStringLiteral("-20"));
        QCOMPARE(edit(&dialog, "sbPel")->text(), QStringLiteral("90"));
        QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("cbPel"))->isChecked());
    }

    // The rows cover the number's spelling only. Both decimal separators are allowed, also without
    // digits on one side, while a leading plus, a second separator, letters and inner spaces are
    // not.
    void validator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("integer") << "55" << true;
        QTest::newRow("negative") << "-55" << true;
        QTest::newRow("decimal point") << "55.75" << true;
        QTest::newRow("decimal comma") << "55,75" << true;
        QTest::newRow("trailing point") << "55." << true;
        QTest::newRow("leading comma") << ",5" << true;
        QTest::newRow("exponent") << "1.5e-3" << true;
        QTest::newRow("plus sign") << "+5" << false;
        QTest::newRow("two separators") << "5.5.5" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("space") << "5 5" << false;
    }
    void validator()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        C1_MTM::Init_SK sk{};
        InitSKwindow dialog(&sk, nullptr);
        // All seven inputs, the altitudes and the bearing included, have to follow the same
        // spelling rule.
        for (const char *name : {"sbStartLat", "sbStartLon", "sbStartAlt", "sbEndLat", "sbEndLon", "sbEndAlt", "sbPel"}) {
            QLineEdit *e = edit(&dialog, name);
            QVERIFY(e->validator());
            // validate() takes the text and the cursor position by reference and may change both,
            // so each input gets its own copies.
            int pos = 0;
            QString t = text;
            // Only Acceptable counts as a yes. Intermediate and Invalid are treated alike, so a
            // false row does not say which of the two the validator returns.
            QCOMPARE(e->validator()->validate(t, pos) == QValidator::Acceptable, acceptable);
        }
    }

    void okStoresRadiansAndCancelRestores()
    {
        C1_MTM::Init_SK record{};
        int saves = 0;
        // The dialog was given the address of the same record, so the save function has to write
        // into it: that is where the dialog finds its stored values later. The returned true
        // reports a successful write.
        InitSKwindow dialog(&record, [&](const C1_MTM::Init_SK &sk) {
            record = sk;
            ++saves;
            return SettingsWrite{true, {}};
        });
        dialog.show();
        // The inputs mix comma, point and exponent on purpose; all of them have to end in the same
        // kind of double.
        edit(&dialog, "sbStartLat")->setText(QStringLiteral("55,75"));
        edit(&dialog, "sbStartLon")->setText(QStringLiteral("37.62"));
        edit(&dialog, "sbStartAlt")->setText(QStringLiteral("150,5"));
        // An emptied input counts as 0, both here through clear() and below through an empty text.
        // It is not refused as a missing number.
        edit(&dialog, "sbEndLat")->clear();
        edit(&dialog, "sbEndLon")->setText(QStringLiteral("-1e1"));
        edit(&dialog, "sbEndAlt")->setText(QString());
        edit(&dialog, "sbPel")->setText(QStringLiteral("180"));
        dialog.findChild<QCheckBox *>(QStringLiteral("cbPel"))->setChecked(true);
        // click() runs the connected slot before it returns, so the counter and the record can be
        // checked right away.
        dialog.findChild<QPushButton *>(QStringLiteral("okPB"))->click();
        QCOMPARE(saves, 1);
        QVERIFY(!dialog.isVisible());
        // 55.75 degrees is about 0.97302 rad. QCOMPARE allows doubles a tiny relative difference,
        // so another order of multiplying and dividing would not fail here.
        QCOMPARE(record.TSt.x, 55.75 * 3.141592653589793 / 180);
        QCOMPARE(record.TSt.y, 37.62 * 3.141592653589793 / 180);
        QCOMPARE(record.TSt.z, 150.5);
        // Compared with zero that tolerance vanishes, so the emptied inputs must have stored
        // exactly 0.
        QCOMPARE(record.TP.x, 0.0);
        // The text "-1e1" is -10 degrees: the exponent is applied before the conversion to
        // radians.
        QCOMPARE(record.TP.y, -10 * 3.141592653589793 / 180);
        QCOMPARE(record.TP.z, 0.0);
        QCOMPARE(record.Pel, 3.141592653589793);
        QCOMPARE(record.flag_Pel, uint8_t(1));

        // Cancel discards the edits: the next opening shows the stored values.
        dialog.show();
        edit(&dialog, "sbStartLat")->setText(QStringLiteral("1"));
        dialog.findChild<QCheckBox *>(QStringLiteral("cbPel"))->setChecked(false);
        dialog.findChild<QPushButton *>(QStringLiteral("cancelPB"))->click();
        // The counter still stands at 1 from the OK above, so Cancel did not go through the save
        // function.
        QCOMPARE(saves, 1);
        QVERIFY(!dialog.isVisible());
        // The dialog is hidden at this point, so the restoring is already done when the Cancel
        // click returns. The text reads "55.75" although "55,75" was typed, because it is written
        // anew from the stored radians.
        QCOMPARE(edit(&dialog, "sbStartLat")->text(), QStringLiteral("55.75"));
        QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("cbPel"))->isChecked());
    }

    // Through the settings file and a restart: typed degrees come back as typed, the bearing too;
    // an input left as it was keeps its stored value to the last bit, and an OK without a change
    // does not rewrite the file.
    void okKeepsWhatWasTypedExactly()
    {
        ModuleSettings &settings = orvexState().settings();
        C1_MTM::Init_SK stored{};
        stored.TSt = {0.9730211, 0.6565929, 150.5};
        stored.TP = {0.9608, 0.6123, 20};
        stored.Pel = 0.1;
        // The starting values go through the real save, so memory and file agree before the dialog
        // opens.
        QVERIFY(settings.saveInitSk(stored));
        // A snapshot of the whole file: the later comparison would notice any rewriting that
        // changes its bytes, not only a changed coordinate.
        const QByteArray file = readAll(confPath());
        int saves = 0;
        // The dialog works directly on the settings' own record and saves through the settings,
        // the pair of arguments that lets the checks below look at memory and file alike.
        InitSKwindow dialog(&settings.initSk, [&](const C1_MTM::Init_SK &sk) {
            ++saves;
            return settings.saveInitSk(sk);
        });
        dialog.show();
        // OK is pressed in two separate openings, so an input that drifts only after being shown
        // again would be caught too.
        dialog.findChild<QPushButton *>(QStringLiteral("okPB"))->click();
        dialog.show();
        dialog.findChild<QPushButton *>(QStringLiteral("okPB"))->click();
        QCOMPARE(saves, 0);
        QCOMPARE(readAll(confPath()), file);
        // The comparison is bitwise on purpose. Degrees rounded to 12 digits and converted back
        // would often differ from the stored radians in the last bits, a difference that QCOMPARE
        // on doubles lets through.
        QCOMPARE(std::memcmp(&settings.initSk, &stored, sizeof stored), 0);

        dialog.show();
        // Both typed numbers have fewer than 12 significant digits, so the dialog can show them
        // again in full after the trip through radians and the file.
        edit(&dialog, "sbPel")->setText(QStringLiteral("45.123456789"));
        edit(&dialog, "sbStartLat")->setText(QStringLiteral("-33,8674869"));
        dialog.findChild<QPushButton *>(QStringLiteral("okPB"))->click();
        QCOMPARE(saves, 1);
        // Neither the unchanged OKs nor the successful save may open a message box.
        QVERIFY(m_dialogs->calls.isEmpty());

        // A second settings object on the same file plays the restart: what it knows can only come
        // from what was written.
        ModuleSettings restarted(confPath());
        QVERIFY(restarted.read());
        // The text form in the file has to carry every bit of the doubles, or this comparison of
        // the reread record with the one in memory fails.
        QCOMPARE(std::memcmp(&restarted.initSk, &settings.initSk, sizeof stored), 0);
        QCOMPARE(double(restarted.initSk.TP.x), 0.9608);
        QCOMPARE(double(restarted.initSk.TSt.y), 0.6565929);
        InitSKwindow again(&restarted.initSk, nullptr);
        // The typed text comes back digit for digit. The comma typed in the latitude returns as a
        // point.
        QCOMPARE(edit(&again, "sbPel")->text(), QStringLiteral("45.123456789"));
        QCOMPARE(edit(&again, "sbStartLat")->text(), QStringLiteral("-33.8674869"));
    }

    // What is no finite number is refused whole: a box names the input, the dialog stays open
    // with the text, nothing is saved.
    void okRefusesWhatIsNoNumber_data()
    {
        // setText() does not ask the input's validator, so half-typed texts such as "-" or "5e" do
        // reach the OK button here.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        // 1e999 is spelled as a proper number but lies far above the largest double, about
        // 1.8e308, so the spelling alone cannot tell that it has to be refused.
        QTest::newRow("overflow") << "sbPel" << "1e999" << "Пеленг";
        // For a coordinate the box names the group and the field, since the same field name occurs
        // for both points. The bearing exists once and needs no group.
        QTest::newRow("negative overflow") << "sbEndAlt" << "-1E400" << "Точка прицеливания, Высота";
        QTest::newRow("lone minus") << "sbStartLon" << "-" << "Точка старта, Долгота";
        QTest::newRow("open exponent") << "sbEndLat" << "5e" << "Точка прицеливания, Широта";
    }
    void okRefusesWhatIsNoNumber()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        C1_MTM::Init_SK record{};
        // A nonzero bearing in the stored record makes an unwanted reset to zeros visible in the
        // comparison below.
        record.Pel = 0.5;
        const C1_MTM::Init_SK before = record;
        int saves = 0;
        InitSKwindow dialog(&record, [&](const C1_MTM::Init_SK &) {
            ++saves;
            return SettingsWrite{true, {}};
        });
        dialog.show();
        // This edit is valid on its own. It must not be stored either, because one bad input makes
        // OK refuse the whole dialog.
        edit(&dialog, "sbStartAlt")->setText(QStringLiteral("12"));
        edit(&dialog, input.toLatin1().constData())->setText(text);
        dialog.findChild<QPushButton *>(QStringLiteral("okPB"))->click();
        QCOMPARE(saves, 0);
        QCOMPARE(std::memcmp(&record, &before, sizeof record), 0);
        QVERIFY(dialog.isVisible());
        // The refused text stays in its input as typed, so the user can correct it instead of
        // entering it again.
        QCOMPARE(edit(&dialog, input.toLatin1().constData())->text(), text);
        // One OK gives one box, and the warning icon and the text with caption and input are
        // checked on that same call.
        QCOMPARE(m_dialogs->calls.size(), 1);
        QCOMPARE(m_dialogs->calls.last().icon, int(QMessageBox::Warning));
        QCOMPARE(m_dialogs->calls.last().text,
                 QStringLiteral("%1: \"%2\" не является конечным числом. Значения не изменены.").arg(caption, text));
    }

    // The dialog's values reach the next RLS packet and the settings file, without a restart.
    // The real complex's connections: a station on the RLS port, listed by the connections window.
    void nextPacketSeesNewCoordinateSystem()
    {
        // The working directory belongs to the whole process, so it is changed only while the
        // window is built and put back right after.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path())); // the complex settings are read from here
        quint16 port = 0;
        {
            // The inner scope closes the probe before the window is created; while it was still
            // listening, the RLS server could not take the port.
            QTcpServer probe; // a port the system chooses, free again for the RLS server
            QVERIFY(probe.listen(QHostAddress::AnyIPv4, 0));
            port = probe.serverPort();
        }
        // The port has to be in the settings before the window and its real parts are created,
        // since the station below connects to that number.
        orvexState().settings().rlsPort = port;
        auto *window = new MainWindow(orvexState(), &orvexState().moduleConfig(), realRunParts());
        window->installToolsMenu();
        QDir::setCurrent(before);
        QTableWidget *stations = nullptr;
        // The connections window is a top-level widget of its own and no child of the main window,
        // so it is found by its object name.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ModuleWindow"))
                stations = w->findChild<QTableWidget *>(QStringLiteral("tableRls"));
        QVERIFY(stations);
        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(station.waitForConnected(10000));
        // waitForConnected() only says that the system completed the connection. The server
        // accepts it through events in this process, which the macro keeps running until the row
        // appears.
        QTRY_COMPARE_WITH_TIMEOUT(stations->rowCount(), 1, 10000); // listed: it gets the broadcasts

        // A first exchange before any edit gives the baseline, so the values in the second packet
        // are known to come from the dialog.
        window->Make_exchange();
        C1_RLS::PacketHeader header{};
        QVERIFY(readPacket(station, header));
        QCOMPARE(int(header.packetId), int(C1_RLS::kPacketId));
        // Copying into a local record gives aligned doubles, which QCOMPARE can take by reference.
        C1_MTM::Init_SK sk = header.initSk; // the packed record's doubles are unaligned
        // The settings file written by init() has no stored coordinate system, so the first packet
        // carries zeros.
        QCOMPARE(sk.TSt.x, 0.0);
        QCOMPARE(int(header.mtmCount), 0); // no engine: no objects

        InitSKwindow *dialog = window->initSkWindow();
        // The call returns while the dialog is open, which is why the inputs can be filled and OK
        // clicked from the same function.
        window->InitSK();
        edit(dialog, "sbStartLat")->setText(QStringLiteral("10,5"));
        edit(dialog, "sbPel")->setText(QStringLiteral("-90"));
        dialog->findChild<QPushButton *>(QStringLiteral("okPB"))->click();

        window->Make_exchange();
        QVERIFY(readPacket(station, header));
        sk = header.initSk;
        // 10.5 degrees is about 0.18326 rad, and the -90 typed as the bearing becomes -pi/2.
        QCOMPARE(sk.TSt.x, 10.5 * 3.141592653589793 / 180);
        QCOMPARE(sk.Pel, -3.141592653589793 / 2);
        QFile conf(confPath());
        QVERIFY(conf.open(QIODevice::ReadOnly));
        // The text written by init() lacks this element, so its presence shows that OK reached the
        // file as well as the packet.
        QVERIFY(conf.readAll().contains("<Init_SK>"));
        // The window goes before the test ends. Objects it releases through deleteLater() would
        // wait for an event loop that no longer runs here, so their deletion events are sent by
        // hand in the next step.
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void icListFillsAndOpens()
    {
        // Three files make two rows: an invalid .xml is listed with a note in place of its
        // description, while the .txt file is left out.
        const QString ic = m_dir->filePath(QStringLiteral("IC"));
        writeFile(ic + QStringLiteral("/good.xml"),
                  "<S><Pipeline><Description>Хорошее</Description></Pipeline></S>");
        writeFile(ic + QStringLiteral("/bad.xml"), "<S>");
        writeFile(ic + QStringLiteral("/readme.txt"), "x");
        const QString editor = m_dir->filePath(QStringLiteral("editor/SceneEditor"));
        // The editor only has to exist as a file, because starts are recorded and not carried out.
        // Its content is never run.
        writeFile(editor, "#!/bin/sh\n");

        InitialCondWin window(ic, editor);
        QCOMPARE(window.size(), QSize(593, 300));
        QCOMPARE(window.table()->columnCount(), 1);
        QCOMPARE(window.table()->horizontalHeaderItem(0)->text(), QStringLiteral("Описание"));
        QCOMPARE(window.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(window.table()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(window.table()->rowCount(), 2);
        // icFiles() has to return the files in the order of the table's rows: the checks below
        // pair row 0 with files.at(0) and so on, whichever name comes first.
        const QFileInfoList files = InitialCondWin::icFiles(ic);
        for (int row = 0; row < 2; ++row) {
            const bool good = files.at(row).fileName() == QLatin1String("good.xml");
            QCOMPARE(window.table()->item(row, 0)->text(),
                     good ? QStringLiteral("good.xml - Хорошее") : QStringLiteral("bad.xml - Некорректный файл"));
        }

        // Nothing selected: a warning.
        window.OpnVistorIC();
        QCOMPARE(m_dialogs->calls.last().title, QStringLiteral("Выберите строку"));
        QCOMPARE(m_dialogs->calls.last().text, QStringLiteral("Для просмотра необходимо выбрать строку."));
        QVERIFY(m_starter->starts.isEmpty());

        for (int row = 0; row < 2; ++row) {
            // Clearing first leaves exactly one row selected in each round, so the recorded start
            // belongs to this row.
            window.table()->clearSelection();
            window.table()->selectRow(row);
            window.OpnVistorIC();
            const RecordingStarter::Start start = m_starter->starts.last();
            const QString path = ic + QLatin1Char('/') + files.at(row).fileName();
            if (files.at(row).fileName() == QLatin1String("good.xml")) {
                QCOMPARE(start.program, editor);
                // The scene editor is started in its own folder, not in the folder of the IC file.
                QCOMPARE(start.workingDirectory, QFileInfo(editor).absolutePath());
            } else {
                QVERIFY(start.program != editor); // an unreadable IC goes to the text editor
            }
            // The file is the last argument in both cases. On Windows it may carry backslashes, so
            // the separators are made equal before comparing.
            QCOMPARE(QDir::fromNativeSeparators(start.arguments.last()), path);
        }

        // Without the scene editor every file goes to the text editor.
        InitialCondWin noEditor(ic, m_dir->filePath(QStringLiteral("missing/Editor")));
        // Any row will do: without an editor on disk the valid and the invalid file go the same
        // way.
        noEditor.table()->selectRow(0);
        noEditor.OpnVistorIC();
        QVERIFY(m_starter->starts.last().program != editor);
#if defined(Q_OS_WIN)
        // The system's editor by its full path, the file as a Windows path.
        const QFileInfo notepad(m_starter->starts.last().program);
        QVERIFY2(notepad.isAbsolute() && notepad.fileName().compare(QLatin1String("notepad.exe"), Qt::CaseInsensitive) == 0,
                 qPrintable(notepad.filePath()));
        QVERIFY(!m_starter->starts.last().arguments.last().contains(QLatin1Char('/')));
#endif
    }

    void icListDeletes()
    {
        const QString ic = m_dir->filePath(QStringLiteral("IC"));
        for (const char *name : {"a.xml", "b.xml", "c.xml", "d.xml"})
            writeFile(ic + QLatin1Char('/') + QLatin1String(name), "<S/>");
        InitialCondWin window(ic, QString());
        QSignalSpy deleted(&window, &InitialCondWin::filesDeleted);
        // In this mode selectRow() adds to the selection instead of replacing it, which the
        // two-row steps below depend on.
        window.table()->setSelectionMode(QAbstractItemView::MultiSelection);

        window.DelBtnClicked();
        QCOMPARE(m_dialogs->calls.last().title, QStringLiteral("Удаление ИС"));
        QCOMPARE(m_dialogs->calls.last().text, QStringLiteral("Для удаления необходимо выбрать строку."));

        const QFileInfoList files = InitialCondWin::icFiles(ic);
        // Row 2 is selected before row 1, yet the question has to list them in table order.
        window.table()->selectRow(2);
        window.table()->selectRow(1);
        // The answer is queued before the call, because the box opens and is answered inside
        // DelBtnClicked().
        m_dialogs->messageAnswers.enqueue(QMessageBox::Cancel);
        window.DelBtnClicked();
        // The question counts the rows and names every file that goes.
        QCOMPARE(m_dialogs->calls.last().text, QStringLiteral("Вы уверены что хотите удалить 2 ИС?\nБудет удалён файл ")
                                                   + files.at(1).fileName() + QStringLiteral("\nБудет удалён файл ")
                                                   + files.at(2).fileName());
        QCOMPARE(m_dialogs->calls.last().icon, int(QMessageBox::Information));
        // Cancel also clears the selection, so the same rows have to be selected again before the
        // second attempt.
        QVERIFY(window.table()->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(InitialCondWin::icFiles(ic).size(), 4);
        QCOMPARE(deleted.count(), 0);

        window.table()->selectRow(2);
        window.table()->selectRow(1);
        m_dialogs->messageAnswers.enqueue(QMessageBox::Ok);
        window.DelBtnClicked();
        // Both selected rows' files go, the others stay.
        QVERIFY(!QFile::exists(files.at(1).absoluteFilePath()));
        QVERIFY(!QFile::exists(files.at(2).absoluteFilePath()));
        QVERIFY(QFile::exists(files.at(0).absoluteFilePath()));
        QVERIFY(QFile::exists(files.at(3).absoluteFilePath()));
        QCOMPARE(window.table()->rowCount(), 2);
        // Two deleted files give one signal, which carries both absolute paths in table order.
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first().first().toStringList(),
                 QStringList({files.at(1).absoluteFilePath(), files.at(2).absoluteFilePath()}));

        // The folder changes under the table: the file a row shows is removed from outside. Delete
        // refuses and names it; the other selected file stays.
        const QString shown = window.table()->item(0, 0)->text().section(QStringLiteral(" - "), 0, 0);
        // A row's text is the file name, then " - ", then a description. Field 0 of the split is
        // the name: "good.xml - Хорошее" would give "good.xml".
        const QString other = window.table()->item(1, 0)->text().section(QStringLiteral(" - "), 0, 0);
        QVERIFY(QFile::remove(ic + QLatin1Char('/') + shown));
        window.table()->clearSelection();
        window.table()->selectRow(0);
        window.table()->selectRow(1);
        m_dialogs->messageAnswers.enqueue(QMessageBox::Ok);
        // The number of calls so far is also the index of the next one, so the question can be
        // found again after the refusal has followed it.
        const int before = m_dialogs->calls.size();
        window.DelBtnClicked();
        // Two boxes open: the question, which still names both files as the table shows them, and
        // then the refusal.
        QCOMPARE(m_dialogs->calls.size(), before + 2);
        QCOMPARE(m_dialogs->calls.at(before).text, QStringLiteral("Вы уверены что хотите удалить 2 ИС?\nБудет удалён файл ")
                                                       + shown + QStringLiteral("\nБудет удалён файл ") + other);
        QCOMPARE(m_dialogs->calls.last().title, QStringLiteral("Удаление ИС"));
        QCOMPARE(m_dialogs->calls.last().text,
                 QStringLiteral("Файл %1 больше не существует. Список обновлён.").arg(shown));
        // One missing file stops the whole deletion, even though the user had agreed to both.
        QVERIFY(QFile::exists(ic + QLatin1Char('/') + other));
        // The refusal also reloads the table, so only the file that still exists keeps a row.
        QCOMPARE(window.table()->rowCount(), 1);

        // A file added from outside does not shift what a row deletes.
        writeFile(ic + QStringLiteral("/0-new.xml"), "<S/>");
        window.table()->clearSelection();
        // The table has not been reloaded since the new file appeared, so row 0 still shows the
        // old file and that one must go. Deleting by position in a fresh listing could hit the new
        // file instead.
        window.table()->selectRow(0);
        m_dialogs->messageAnswers.enqueue(QMessageBox::Ok);
        window.DelBtnClicked();
        QVERIFY(!QFile::exists(ic + QLatin1Char('/') + other));
        QVERIFY(QFile::exists(ic + QStringLiteral("/0-new.xml")));
    }

    // Files the disk refuses to remove: each is named with the system's reason; nothing counts as
    // deleted.
    void icListNamesEveryFileItCannotDelete()
    {
        testsupport::SmallDisk disk;
        // Without the small disk there is nothing to make read-only, so the test is skipped with
        // the reason and does not fail.
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        // The files and the table have to be ready before the disk turns read-only, as nothing can
        // be written afterwards.
        for (const char *name : {"a.xml", "b.xml"})
            writeFile(disk.filePath(QStringLiteral("IC/")) + QLatin1String(name), "<S/>");
        InitialCondWin window(disk.filePath(QStringLiteral("IC")), QString());
        QSignalSpy deleted(&window, &InitialCondWin::filesDeleted);
        window.table()->selectAll();
        QVERIFY(disk.makeReadOnly());
        // No answer is queued, so the test counts on the scripted default letting the deletion go
        // ahead to the point where the disk refuses.
        window.DelBtnClicked();
        // The reason is the system's own text for a read-only file system, taken in the local
        // encoding, so the expectation follows the machine's language.
        const QString reason = QString::fromLocal8Bit(std::strerror(EROFS));
        QCOMPARE(m_dialogs->calls.last().icon, int(QMessageBox::Warning));
        QString expected = QStringLiteral("Ошибка при удалении файла, попробуйте еще раз.");
        // Each file adds one line in listing order, such as "a.xml: " followed by the reason. A
        // message that stopped at the first failure would lack the second line.
        for (const QFileInfo &file : InitialCondWin::icFiles(disk.filePath(QStringLiteral("IC"))))
            expected += QLatin1Char('\n') + file.fileName() + QStringLiteral(": ") + reason;
        QCOMPARE(m_dialogs->calls.last().text, expected);
        QVERIFY(QFile::exists(disk.filePath(QStringLiteral("IC/a.xml"))));
        QVERIFY(QFile::exists(disk.filePath(QStringLiteral("IC/b.xml"))));
        QCOMPARE(window.table()->rowCount(), 2);
        QCOMPARE(deleted.count(), 0);
    }

    // The module closes while the delete question is open: nothing is deleted, nothing more is asked.
    void icListCloseDuringQuestion()
    {
        const QString ic = m_dir->filePath(QStringLiteral("IC"));
        writeFile(ic + QStringLiteral("/a.xml"), "<S/>");
        InitialCondWin window(ic, QString());
        window.table()->selectRow(0);
        // Calls are counted from 0, so the closing happens during the first box, the delete
        // question.
        m_dialogs->closeAtCall = 0;
        // The answer would allow the deletion. The file has to survive all the same, because the
        // closing outweighs the reply.
        m_dialogs->messageAnswers.enqueue(QMessageBox::Ok);
        window.DelBtnClicked();
        // The question remains the only box: neither a result nor an error follows it.
        QCOMPARE(m_dialogs->calls.size(), 1);
        QVERIFY(QFile::exists(ic + QStringLiteral("/a.xml")));
    }

    // Edit opens the file the row shows by its absolute path, and refuses one that is gone.
    void icListEditsByAbsolutePath()
    {
        writeFile(m_dir->filePath(QStringLiteral("Projects/IC/a.xml")),
                  "<S><Pipeline><Description>А</Description></Pipeline></S>");
        const QString editor = m_dir->filePath(QStringLiteral("editor/SceneEditor"));
        writeFile(editor, "#!/bin/sh\n");
        const QString before = QDir::currentPath();
        // The list gets a folder relative to the editor's directory, so this has to be the working
        // directory when the window reads it.
        QVERIFY(QDir::setCurrent(m_dir->filePath(QStringLiteral("editor"))));
        InitialCondWin window(QStringLiteral("../Projects/IC"), editor);
        QCOMPARE(window.table()->rowCount(), 1);
        window.table()->selectRow(0);
        window.OpnVistorIC();
        // The directory is put back before the checks, so the recorded argument is compared under
        // another working directory than the one it was made in.
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(m_starter->starts.size(), 1);
        QCOMPARE(m_starter->starts.last().arguments,
                 QStringList{QFileInfo(m_dir->filePath(QStringLiteral("Projects/IC/a.xml"))).absoluteFilePath()});
        QVERIFY(QFileInfo(m_starter->starts.last().arguments.first()).isAbsolute());

        removeIcFile(m_dir->filePath(QStringLiteral("Projects/IC/a.xml")));
        // Row 0 is still selected from the first opening, so this call gets as far as the missing
        // file and does not stop at the request to select a row.
        window.OpnVistorIC();
        QCOMPARE(m_starter->starts.size(), 1);
        QCOMPARE(m_dialogs->calls.last().text, QStringLiteral("Файл a.xml больше не существует. Список обновлён."));
    }

    void icListWithoutProject()
    {
        // With neither a folder nor an editor the window opens with an empty table, and both
        // buttons end in their "select a row" boxes without starting or deleting anything.
        InitialCondWin window{QString(), QString()};
        QCOMPARE(window.table()->rowCount(), 0);
        window.OpnVistorIC();
        window.DelBtnClicked();
        QCOMPARE(m_dialogs->calls.size(), 2);
        QCOMPARE(m_dialogs->calls.at(0).title, QStringLiteral("Выберите строку"));
        QCOMPARE(m_dialogs->calls.at(1).title, QStringLiteral("Удаление ИС"));
    }

    void versionFileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The same text comes in several byte forms. This one ends in a carriage return and a line
        // feed, which must not show up in the result.
        QTest::newRow("UTF-8") << QByteArray("2.4.1 (\xD1\x81\xD0\xB1\xD0\xBE\xD1\x80\xD0\xBA\xD0\xB0 77)\r\n");
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF" "2.4.1 (\xD1\x81\xD0\xB1\xD0\xBE\xD1\x80\xD0\xBA\xD0\xB0 77)");
#ifdef Q_OS_WIN
        // The stations' ANSI code page, as older editors save it.
        QTest::newRow("Windows-1251") << QByteArray("2.4.1 (\xF1\xE1\xEE\xF0\xEA\xE0 77)\n");
#endif
    }
    void versionFileEncodings()
    {
        QFETCH(QByteArray, bytes);
        // Every row has to give the same string, so the byte-order mark, the line ends and the
        // encoding leave no trace in it.
        QCOMPARE(Info::versionText(bytes), QStringLiteral("2.4.1 (сборка 77)"));
    }

    void aboutShowsVersion()
    {
        writeFile(m_dir->filePath(QStringLiteral("conf/version.txt")), "2.4.1 (сборка 77)\n");
        Info info(m_dir->filePath(QStringLiteral("conf/version.txt")));
        QCOMPARE(info.windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(info.findChild<QLabel *>(QStringLiteral("versionLabel"))->text(),
                 QStringLiteral("Версия 2.4.1 (сборка 77)"));
        // A picture that failed to load would give a null pixmap, which a check of the texts alone
        // would not notice.
        QVERIFY(!info.findChild<QLabel *>(QStringLiteral("pictureLabel"))->pixmap(Qt::ReturnByValue).isNull());
        // No version file: the build's version, which starts with the project's version.
        Info missing(m_dir->filePath(QStringLiteral("none/version.txt")));
        QCOMPARE(missing.versionText(), Info::buildVersion());
        // Only the beginning is compared, which leaves the build free to append something to the
        // project's version.
        QVERIFY(Info::buildVersion().startsWith(QStringLiteral(ORVEX_PROJECT_VERSION)));
        QCOMPARE(missing.findChild<QLabel *>(QStringLiteral("versionLabel"))->text(),
                 QStringLiteral("Версия ") + Info::buildVersion());
    }

    // "Language" en, then a restart: the compiled English files are found beside the plug-in.
    void englishAfterRestart()
    {
        const QString bin = QStringLiteral(ORVEX_BIN_DIR);
        // The translations are a build target of their own, so their absence skips the test
        // instead of failing it.
        if (!QFile::exists(bin + QStringLiteral("/translations/ORVEX_en.qm")))
            QSKIP("translations not built (target orvex_translations)");
        const QString before = QDir::currentPath();
        // The translation files are looked up from the working directory while the window is
        // built, so it points to the build's folder for just that time.
        QVERIFY(QDir::setCurrent(bin));
        // The language has to be stored before the window exists, because the texts are chosen as
        // it is built.
        orvexState().settings().saveLanguage(QStringLiteral("en"));
        // The window is given the parts from outside and is deleted further down, before this
        // local object goes out of scope.
        FakeParts parts;
        auto *window = new MainWindow(orvexState(), &orvexState().moduleConfig(), parts);
        window->installToolsMenu();
        QDir::setCurrent(before);

        QStringList menus;
        for (QAction *a : window->menuBar()->actions())
            menus << a->text();
        // The order counts as well: the list is compared position by position, with the tools menu
        // last.
        QCOMPARE(menus, QStringList({QStringLiteral("&Control"), QStringLiteral("&Settings"), QStringLiteral("Tools")}));
        QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("projectBtn"))->text(), QStringLiteral("Project"));
        QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("IC_Btn"))->text(), QStringLiteral("[IC]"));
        QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("Load_Btn"))->text(), QStringLiteral("LOAD"));
        QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("Work_Btn"))->text(), QStringLiteral("RUN"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("RLS"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("label_5"))->text(), QStringLiteral("DD"));
        // Every other window of the plug-in and the texts of the other plug-ins.
        QCOMPARE(window->initSkWindow()->findChild<QPushButton *>(QStringLiteral("cancelPB"))->text(),
                 QStringLiteral("Cancel"));
        QCOMPARE(window->infoDialog()->windowTitle(), QStringLiteral("About"));
        // The coordinate-system dialog keeps its title in every language.
        QCOMPARE(window->initSkWindow()->windowTitle(), QStringLiteral("Инициализация СК"));
        // The list window is opened first and asked for its texts afterwards, whereas the two
        // dialogs above could be read without being opened.
        window->ICWindow();
        QCOMPARE(window->icWindow()->windowTitle(), QStringLiteral("Initial conditions"));
        QCOMPARE(window->icWindow()->table()->horizontalHeaderItem(0)->text(), QStringLiteral("Description"));
        // This text does not belong to any window, so it shows that the translation also reaches
        // plain functions called after the window was built.
        QCOMPARE(IcDescriptionText(), QStringLiteral("Invalid file"));
        for (const char *file : {"Plotter_en.qm", "Scenelink_en.qm"})
            QVERIFY2(QFile::exists(bin + QStringLiteral("/translations/") + QLatin1String(file)), file);
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The translators are children of the application and outlive the window. Deleting one
        // also removes it from the application; otherwise the next tests, which compare Russian
        // texts, would meet English ones.
        for (QTranslator *t : qApp->findChildren<QTranslator *>())
            delete t;
    }

    // A Russian session from the compiled translations: the texts whose source has a slip show
    // the corrected form, and the archive dialog's filter is Russian too.
    void russianSessionShowsCorrectedTexts()
    {
        const QString bin = QStringLiteral(ORVEX_BIN_DIR) + QStringLiteral("/translations");
        if (!QFile::exists(bin + QStringLiteral("/ORVEX_ru.qm")))
            QSKIP("translations not built (target orvex_translations)");
        // The translations are copied next to this test's own files because the complex settings
        // are read from the same working directory as they are.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("translations"))));
        for (const char *file : {"ORVEX_ru.qm", "Plotter_ru.qm", "Scenelink_ru.qm"})
            QVERIFY(QFile::copy(bin + QLatin1Char('/') + QLatin1String(file),
                                m_dir->filePath(QStringLiteral("translations/")) + QLatin1String(file)));
        // For the rest of this test the boxes are recorded here and not in m_dialogs, so the
        // checks read dialogs.calls. It goes out of scope before cleanup() releases the other one.
        FilterDialogs dialogs;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path())); // the translations and the complex settings are read from here
        // The language is set in memory only: the window takes it from the settings object, so the
        // file need not be written.
        orvexState().settings().language = QStringLiteral("ru");
        auto *window = new MainWindow(orvexState(), &orvexState().moduleConfig(), realRunParts());
        window->installToolsMenu();
        QDir::setCurrent(before);

        // The path has 301 characters, the slash and 300 letters, which is long enough to bring up
        // the warning about the string length.
        window->icselected(QStringLiteral("/") + QString(300, QLatin1Char('a')), QStringLiteral("a.xml"));
        QCOMPARE(dialogs.calls.last().title, QStringLiteral("Длина строки"));

        writeFile(m_dir->filePath(QStringLiteral("IC/a.xml")), "<S/>");
        InitialCondWin list(m_dir->filePath(QStringLiteral("IC")), QString());
        list.table()->selectRow(0);
        dialogs.messageAnswers.enqueue(QMessageBox::Cancel);
        list.DelBtnClicked();
        // The comma after "уверены" is the correction. icListDeletes() runs without the compiled
        // translation and expects the same question without it.
        QCOMPARE(dialogs.calls.last().text, QStringLiteral("Вы уверены, что хотите удалить 1 ИС?\nБудет удалён файл a.xml"));

        QAction *archive = nullptr;
        // The action is found by its Russian text, so a missing translation of the menu entry
        // already fails at the null check after the loop.
        for (QAction *a : window->toolsMenu()->actions())
            if (a->text() == QStringLiteral("Просмотр архивных данных"))
                archive = a;
        QVERIFY(archive);
        archive->trigger();
        // The whole list is compared, so the action has to open exactly one file dialog, with this
        // filter alone.
        QCOMPARE(dialogs.filters, QStringList{QStringLiteral("Файлы CSV (*.csv)")});

        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QTranslator *t : qApp->findChildren<QTranslator *>())
            delete t;
    }

    // The fixed strip shows every text whole in both languages. With ORVEX_SCREENSHOT_DIR set
    // (run under a virtual display) the window is also saved as a picture per language.
    void windowFitsItsTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("ru") << "ru";
        QTest::newRow("en") << "en";
    }
    void windowFitsItsTexts()
    {
        QFETCH(QString, language);
        const QString bin = QStringLiteral(ORVEX_BIN_DIR);
        // Only the English row depends on a compiled file, so the Russian one is checked even when
        // the translations were not built.
        if (language == QLatin1String("en") && !QFile::exists(bin + QStringLiteral("/translations/ORVEX_en.qm")))
            QSKIP("translations not built (target orvex_translations)");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(bin));
        orvexState().settings().language = language;
        FakeParts parts;
        auto *window = new MainWindow(orvexState(), &orvexState().moduleConfig(), parts);
        window->installToolsMenu();
        QDir::setCurrent(before);
        window->show();
        // Widths and heights are measured below, so the window has to be on screen first, with its
        // widgets laid out.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(1100, 147));

        // Lit indicators (for the pictures below), then the longest texts each widget shows in some state.
        parts.connections->fake.diagnosis.rls = GlobalDiagnosticState::Ok;
        parts.connections->fake.diagnosis.dd = GlobalDiagnosticState::Error;
        // The indicators take the new state only when this is called, so it has to follow the two
        // assignments to the fake diagnosis.
        window->DiagnosticsModules();

        window->findChild<QPushButton *>(QStringLiteral("IC_Btn"))->setText(QStringLiteral("Полёт_над_морем"));
        // The status text goes through the window's own translation, so the width is measured with
        // the word that this language shows.
        window->findChild<QLabel *>(QStringLiteral("globalAppStatusLabel"))->setText(window->tr("ПАУЗА"));
        // The layout would otherwise adjust only when events are processed, and the loop would
        // measure the sizes from before the texts were changed.
        window->centralWidget()->layout()->activate();
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            QString text;
            if (auto *b = qobject_cast<QPushButton *>(widget))
                text = b->text();
            else if (auto *l = qobject_cast<QLabel *>(widget))
                text = l->text();
            // Widgets that are neither buttons nor labels leave the text empty and drop out here,
            // as do hidden ones, whose size says nothing about what the user sees.
            if (text.isEmpty() || !widget->isVisible())
                continue;
            const QFontMetrics fm(widget->font());
            // A button loses 8 pixels to its frame while a label can use its full width: with 80
            // pixels of contents, a button's text may be 72 wide and a label's 80.
            const int room = widget->contentsRect().width() - (qobject_cast<QPushButton *>(widget) ? 8 : 0);
            QVERIFY2(fm.horizontalAdvance(text) <= room && fm.height() <= widget->contentsRect().height(),
                     qPrintable(QStringLiteral("%1 clips \"%2\"").arg(widget->objectName(), text)));
        }
        QMenuBar *bar = window->menuBar();
        // The last menu has to end inside the bar. A menu that does not fit would be moved out of
        // sight, which the loop over buttons and labels cannot notice.
        QVERIFY(bar->actionGeometry(bar->actions().last()).right() < bar->width());
        for (QLabel *light : {window->findChild<QLabel *>(QStringLiteral("rlsStateLabel")),
                              window->findChild<QLabel *>(QStringLiteral("ddStateLabel")),
                              window->findChild<QLabel *>(QStringLiteral("globalDiagnosticsLabel"))}) {
            // The lights show pictures and no text, so they are compared by pixmap size: a label
            // smaller than its picture would cut it off.
            const QSize picture = light->pixmap(Qt::ReturnByValue).size();
            QVERIFY(light->width() >= picture.width() && light->height() >= picture.height());
        }

        const QString shots = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        // Without the variable the value is empty and the test ends after its measurements, so an
        // ordinary run writes no pictures.
        if (!shots.isEmpty()) {
            QVERIFY(window->grab().save(shots + QStringLiteral("/mainwindow_") + language + QStringLiteral(".png")));
            window->InitSK();
            window->ShowInfo();
            window->ICWindow();
            const QList<QPair<QWidget *, const char *>> dialogs{{window->initSkWindow(), "initsk"},
                                                               {window->infoDialog(), "about"},
                                                               {window->icWindow(), "iclist"}};
            for (const auto &d : dialogs) {
                // Each dialog has to be exposed before it is grabbed, so that the picture shows
                // its final layout.
                QVERIFY(QTest::qWaitForWindowExposed(d.first));
                QVERIFY(d.first->grab().save(shots + QLatin1Char('/') + QLatin1String(d.second) + QLatin1Char('_')
                                             + language + QStringLiteral(".png")));
            }
        }
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QTranslator *t : qApp->findChildren<QTranslator *>())
            delete t;
    }

private:
    // Declared under plain private and not among the private slots, since Qt Test would run a slot
    // as a test of its own.
    static QString IcDescriptionText();
};

#include "config/IcDescription.h"
QString DialogsTest::IcDescriptionText()
{
    // The text is fetched at the time of the call, so the result follows the translators installed
    // at that moment.
    return IcDescription::invalidText();
}

// Supplies main() with an application object and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DialogsTest)
#include "tst_mainwindow_dialogs.moc"
