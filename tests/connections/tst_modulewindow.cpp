// The connections window offscreen over the complex model: tables and their rules, the file on OK,
// Cancel discarding every edit since the opening, station panels, the DD light, agent connections
// and remote commands against the real control agent. What the model decides on its own (the combined station answer, addresses,
// command lines, the restart, the DD watchdog) is tested on the model in tests/model.

#include "connections/DeviceStatusPanel.h"
#include "connections/ModuleWindow.h"
#include "connections/StatusLights.h"
#include "state/OrvexState.h"
#include "model/ComplexModel.h"
#include "config/ComplexSettingsStore.h"
#include "protocols/DD_UDP_Communication.h"
#include "protocols/RLS_Server.h"
#include "protocols/RemoteControlConnection.h"
#include "protocols/RemoteControlMessage.h"
#include "tests/support/AgentSupport.h"
#include "resources/OrvexResources.h"
#include "tests/support/FreePorts.h"
#include "tests/support/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Replaces only the question for a configuration name, so AddNewSection() runs its real path
// without opening a dialog that would block the test.
class TestableWindow : public ModuleWindow {
public:
    using ModuleWindow::ModuleWindow;
    QStringList names; // answers of the name question; empty: cancelled
protected:
    bool askSectionName(QString &name) override
    {
        // Each question uses up one name. Once the list is empty, further questions count as
        // cancelled, which the tests use on purpose.
        if (names.isEmpty())
            return false;
        name = names.takeFirst();
        return true;
    }
};

/// Counts the events of the given types a watched object receives.
class EventCounter : public QObject {
public:
    // The counter is written through a pointer, so the variable has to outlive this object. Qt
    // drops the filter by itself when this object is destroyed.
    EventCounter(QObject *watched, QList<QEvent::Type> types, int *count) : m_types(std::move(types)), m_count(count)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_types.contains(event->type()))
            ++*m_count;
        // False lets the event go on to the watched object; true would swallow it and change the
        // behaviour being counted.
        return false;
    }

private:
    QList<QEvent::Type> m_types;
    int *m_count;
};

/// The model with its window; the window goes first.
struct Shown {
    // Members are destroyed in reverse order of declaration, so with the model declared first the
    // window, which holds a plain pointer to it, is gone before the model is.
    std::unique_ptr<ComplexModel> model;
    std::unique_ptr<TestableWindow> window;
    // The arrow reaches the window and the dot reaches the members: w->externalTable() asks the
    // window, w.model->agentRows() asks the model.
    TestableWindow *operator->() const { return window.get(); }
    TestableWindow *get() const { return window.get(); }
};

/// A station on loopback connected to the model's RLS server; it binds its own 127.0.0.x address
/// so that every station has an address of its own.
struct Station {
    QTcpSocket client;
    // The server's end of the same connection, taken from its signal and not owned here. The tests
    // compare it with the model's station list.
    QTcpSocket *serverSide = nullptr;
    QByteArray received;

    void answer(const C1_IC::IC &ic)
    {
        QByteArray bytes;
        records::append(bytes, ic);
        client.write(bytes);
        // Pushes the bytes towards the socket at once. The server still reads them only when the
        // event loop runs, so callers wait for the effect.
        client.flush();
    }
};

QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QString::fromLatin1(name));
}

// A cell without an item reads as an empty text, so a wrong row or column fails a comparison
// instead of dereferencing null.
QString cell(QTableWidget *t, int row, int column)
{
    return t->item(row, column) ? t->item(row, column)->text() : QString();
}

// Stands for an operator's edit: changing the item's text makes the table report the change, and
// the window passes it on to the model. The window may put another text back, as it does with a
// refused port.
void setCell(QTableWidget *t, int row, int column, const QString &text)
{
    if (!t->item(row, column))
        t->setItem(row, column, new QTableWidgetItem);
    t->item(row, column)->setText(text);
}

// A file that cannot be opened reads as empty, so a contains() check on it fails instead of
// crashing.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a station's answer packet. The four flags come first, and the station number is last so
// that tests which do not look at it can leave it at 7.
C1_IC::IC answer(int got, int izl, int nm, int ao, int id = 7)
{
    return C1_IC::IC{C1_IC::kPacketId, 14, quint16(id), quint16(got), quint16(izl), quint16(nm), quint16(ao)};
}

} // namespace



// Each test builds its own model and window, but the global state, the settings store and the
// working directory are shared by the whole process. init() puts back what one test could leave to
// the next, and cleanup() drops the sockets.
class TestModuleWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTcpServer m_strangers; // sockets the model's server never saw
    // Owns the stations until cleanup(), so the pointers from connectStation() stay valid for the
    // whole test, even after a station has disconnected.
    std::vector<std::unique_ptr<Station>> m_stations;
    std::vector<std::unique_ptr<QTcpSocket>> m_strangerClients;

    Shown makeWindow(const QString &section = QString())
    {
        // The section has to be set before the model is built, because the model takes its
        // configuration from this state. With an empty name and no settings file, "Local" becomes
        // the current one.
        orvexState().settings().complexSection = section;
        Shown shown;
        shown.model = std::make_unique<ComplexModel>(orvexState());
        shown.model->start();
        shown.window = std::make_unique<TestableWindow>(shown.model.get());
        return shown;
    }

    /// A station connects to the model's server: the server-side socket once the model has it.
    Station *connectStation(ComplexModel &model, int hostByte)
    {
        auto station = std::make_unique<Station>();
        // The spy is set up before the client connects, so the server's signal cannot be missed.
        QSignalSpy added(model.rlsServer(), &RLS_Server::addedNewConnection);
        // Binding before connecting fixes the sender's address: hostByte 3 makes the server see
        // 127.0.0.3. The model tells stations apart by it, so a second call with the same byte is
        // the same station coming back.
        station->client.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(hostByte)));
        station->client.connectToHost(QHostAddress::LocalHost, model.rlsServer()->serverPort());
        // A wait that returns false is a failure only if the spy has recorded nothing at all.
        if (!added.wait(10000) && added.isEmpty())
            return nullptr;
        // A station answers only once its own side of the connection is up.
        if (!QTest::qWaitFor([&] { return station->client.state() == QAbstractSocket::ConnectedState; }, 10000))
            return nullptr;
        // The first argument of the first recorded signal is the socket the server created for
        // this client.
        station->serverSide = added.first().first().value<QTcpSocket *>();
        m_stations.push_back(std::move(station));
        return m_stations.back().get();
    }

    /// A socket from an address that never connected to the model's server.
    QTcpSocket *strangerSocket(int hostByte)
    {
        auto client = std::make_unique<QTcpSocket>();
        // Like the stations, the stranger gets an address of its own, so that the model cannot
        // match it to a row by address.
        client->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(hostByte)));
        client->connectToHost(QHostAddress::LocalHost, m_strangers.serverPort());
        if (!m_strangers.waitForNewConnection(10000) && !m_strangers.hasPendingConnections())
            return nullptr;
        m_strangerClients.push_back(std::move(client));
        // The returned socket belongs to m_strangers, which deletes it with itself; the client end
        // stays in m_strangerClients until cleanup().
        return m_strangers.nextPendingConnection();
    }

    /// A DD datagram as the partner sends it.
    static QByteArray ddDatagram(int32_t word = C1_PEVM_DD::kPauseState, double time = 0.0)
    {
        // Every field not set below is zero. By default the packet carries the pause state and
        // time 0, so sending it repeatedly gives the same bytes.
        C1_PEVM_DD::kpm_pack packet{};
        packet.kpmState = word;
        packet.time = time;
        QByteArray bytes;
        records::append(bytes, packet);
        return bytes;
    }

    /// Selects rows [first, last] of a table.
    static void selectRows(QTableWidget *t, int first, int last)
    {
        // setRangeSelected() adds to the selection, so the old one is cleared first. The range
        // spans all columns because selectedRows() counts a row only when it is selected over its
        // full width.
        t->clearSelection();
        t->setRangeSelected(QTableWidgetSelectionRange(first, 0, last, t->columnCount() - 1), true);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<GlobalDiagnosticState>("GlobalDiagnosticState");
        orvexresources::init();
        // The settings file has a relative name; from here on it is read and written in the
        // temporary folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // Port 0 lets the system pick a free port, which strangerSocket() reads back from the
        // server.
        QVERIFY(m_strangers.listen(QHostAddress::LocalHost, 0));
    }

    void init()
    {
        // Without a file the next model starts from the default configurations. The run state, the
        // chosen IC path and the agent list live in the global state and would otherwise carry
        // over from the test before.
        QFile::remove(ComplexSettingsStore::kFileName);
        orvexState().setState(RunState::Preinit);
        orvexState().clearIcPath();
        orvexState().moduleConfig().remoteAgents().clear();
    }

    void cleanup()
    {
        // Runs after the test function has returned, so the test's own window and model are
        // already destroyed when these client sockets close.
        m_stations.clear();
        m_strangerClients.clear();
    }

    // ---------------------------------------------------------------- tables and file
    void defaultFileAndTheDdConfiguration()
    {
        ScriptedDialogs dialogs;
        auto w = makeWindow();
        auto *combo = w->findChild<QComboBox *>(QStringLiteral("comboBoxSections"));
        // With no settings file present, the model offers four default configurations and writes
        // nothing for it to be asked about.
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->currentText(), QStringLiteral("Local"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Соединения"));
        QCOMPARE(w->minimumSize(), QSize(800, 600));
        QCOMPARE(w->externalTable()->rowCount(), 1);
        QCOMPARE(cell(w->externalTable(), 0, ModuleWindow::ExtIp), QStringLiteral("127.0.0.1"));
        QCOMPARE(w->lightText(w->externalTable(), 0, ModuleWindow::ExtPcLight), w->notConnectedText());
        QCOMPARE(w->lightText(w->externalTable(), 0, ModuleWindow::ExtCopied), QStringLiteral("Не копировались"));
        QCOMPARE(w->lightText(w->externalTable(), 0, ModuleWindow::ExtChecked), QStringLiteral("Не проверялись"));
        QCOMPARE(w.model->agentRows().size(), 1);
        QCOMPARE(w.model->agentRows()[0].copied, SynchroStatus::NotStarted);
        QCOMPARE(w.model->ddConnectionCount(), 0);
        QCOMPARE(w.model->controlledObjectName(), QString());

        // Choosing the DD configuration starts the DD exchange with its row.
        DD_UDP_Communication *dd = w.model->ddExchange();
        QVERIFY(!dd->isStarted());
        // Changing the combo box text is the operator's choice of a configuration. The exchange
        // starts inside this call, so its values can be compared without waiting.
        combo->setCurrentText(QStringLiteral("Протокол ДД"));
        QVERIFY(dd->isStarted());
        QCOMPARE(dd->destination(), QHostAddress(QStringLiteral("127.0.0.1")));
        QCOMPARE(dd->receivePort(), quint16(11001));
        QCOMPARE(dd->sendPort(), quint16(11002));
        QCOMPARE(dd->sendInterval(), 30.0f);
        QCOMPARE(w->externalTable()->rowCount(), 0);
        QCOMPARE(w.model->ddConnectionCount(), 1);
        QCOMPARE(w.model->controlledObjectName(), QStringLiteral("Главный_объект"));
        QCOMPARE(cell(w->ddTable(), 0, ModuleWindow::DdInterval), QStringLiteral("30"));
        w->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(ModuleWindow::DdTab);
        QVERIFY(!button(w.get(), "btnAddConnection")->isEnabled());
        // A decimal comma typed by the operator is a decimal point.
        setCell(w->ddTable(), 0, ModuleWindow::DdInterval, QStringLiteral("12,5"));
        // The comma is converted on the way into the model: "12,5" becomes 12.5. The exchange
        // itself is compared only after startDdExchange() has handed it the row's settings.
        QCOMPARE(w.model->ddSettings().interval, 12.5);
        w.model->startDdExchange();
        QCOMPARE(dd->sendInterval(), 12.5f);
        QVERIFY(dialogs.calls.isEmpty());
    }

    void addAndDeleteRulesOfEachTab()
    {
        ScriptedDialogs dialogs;
        auto w = makeWindow(QStringLiteral("Протокол ДД"));
        auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QPushButton *add = button(w.get(), "btnAddConnection");

        // DD: one row at most.
        tabs->setCurrentIndex(ModuleWindow::DdTab);
        QVERIFY(!add->isEnabled());
        selectRows(w->ddTable(), 0, 0);
        // The answer is queued before the call because the question is asked, and answered, inside
        // DeleteConnection().
        dialogs.messageAnswers.enqueue(QMessageBox::Ok);
        w->DeleteConnection();
        QCOMPARE(dialogs.calls.last().text, QStringLiteral("Вы уверены, что хотите удалить 1 ДД соединений?"));
        QCOMPARE(w.model->ddConnectionCount(), 0);
        // Deleting the only DD row frees the place, so the button comes back. Adding one below
        // turns it off again.
        QVERIFY(add->isEnabled());
        w->AddNewConnection();
        QCOMPARE(w.model->ddConnectionCount(), 1);
        // A new DD row starts with default values of its own, not with those of the row deleted
        // above, whose receive port was 11001.
        QCOMPARE(cell(w->ddTable(), 0, ModuleWindow::DdName), QStringLiteral("ДД"));
        QCOMPARE(cell(w->ddTable(), 0, ModuleWindow::DdPort1), QStringLiteral("5950"));
        QVERIFY(!add->isEnabled());

        // External: rows are added freely; Cancel keeps them.
        tabs->setCurrentIndex(ModuleWindow::ExternalTab);
        QVERIFY(add->isEnabled());
        w->AddNewConnection();
        w->AddNewConnection();
        QCOMPARE(w->externalTable()->rowCount(), 2);
        QCOMPARE(cell(w->externalTable(), 1, ModuleWindow::ExtExec), ComplexSettingsStore::kDefaultExecCommand);
        selectRows(w->externalTable(), 0, 1);
        dialogs.messageAnswers.enqueue(QMessageBox::Cancel);
        w->DeleteConnection();
        QCOMPARE(dialogs.calls.last().text, QStringLiteral("Вы уверены, что хотите удалить 2 внешних соединений?"));
        QCOMPARE(w->externalTable()->rowCount(), 2);
        // After a cancelled question the rows stay but the selection is dropped, so a further
        // delete needs a new choice. That is why row 1 is selected again below.
        QVERIFY(w->externalTable()->selectionModel()->selectedRows().isEmpty());
        selectRows(w->externalTable(), 1, 1);
        dialogs.messageAnswers.enqueue(QMessageBox::Ok);
        w->DeleteConnection();
        QCOMPARE(w->externalTable()->rowCount(), 1);
        QCOMPARE(w.model->agentRows().size(), 1);
        // Of the two rows added one was deleted, so one must be left in the table, in the model
        // and in the settings document alike.
        QCOMPARE(ComplexSettingsStore::instance().externalConnectionCount(QStringLiteral("Протокол ДД")), 1);

        // RLS: nothing to add; a connected station cannot be deleted, a gone one can.
        tabs->setCurrentIndex(ModuleWindow::RlsTab);
        QVERIFY(!add->isEnabled());
        // The disabled button is not the only guard: calling the slot directly must not add a
        // station row either, since such rows come from connections.
        w->AddNewConnection();
        QCOMPARE(w->rlsTable()->rowCount(), 0);
        Station *station = connectStation(*w.model, 2);
        QVERIFY(station);
        QCOMPARE(w->rlsTable()->rowCount(), 1);
        selectRows(w->rlsTable(), 0, 0);
        dialogs.messageAnswers.enqueue(QMessageBox::Ok);
        w->DeleteConnection();
        QCOMPARE(dialogs.calls.last().text, QStringLiteral("Нельзя удалить активное РЛС соединение"));
        QCOMPARE(w->rlsTable()->rowCount(), 1);
        station->client.disconnectFromHost();
        // A lost station keeps its row and turns red. The loss reaches the model through the event
        // loop, hence the wait; only after it does the row count as inactive and may be deleted.
        QTRY_COMPARE_WITH_TIMEOUT(w->lightText(w->rlsTable(), 0, ModuleWindow::RlsLight), w->errorText(), 10000);
        selectRows(w->rlsTable(), 0, 0);
        dialogs.messageAnswers.enqueue(QMessageBox::Ok);
        w->DeleteConnection();
        QCOMPARE(w->rlsTable()->rowCount(), 0);
    }

    void deleteKeyWithNothingSelected()
    {
        ScriptedDialogs dialogs;
        auto w = makeWindow();
        w->show();
        QTest::keyClick(w.get(), Qt::Key_Delete);
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls[0].title, QStringLiteral("Выберите соединение"));
        QCOMPARE(dialogs.calls[0].text, QStringLiteral("Для удаления необходимо выбрать соединение."));
        QCOMPARE(w->externalTable()->rowCount(), 1);

        // While a synchronisation holds the delete button off, the key deletes nothing either.
        w->setStateWidgets_synchro(false);
        selectRows(w->externalTable(), 0, 0);
        // This answer is not used by the next key press, because no question is asked: the number
        // of calls stays at 1. It waits in the queue for the press after the button is enabled
        // again, which then deletes the row.
        dialogs.messageAnswers.enqueue(QMessageBox::Ok);
        QTest::keyClick(w.get(), Qt::Key_Delete);
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(w->externalTable()->rowCount(), 1);
        w->setStateWidgets_synchro(true);
        QTest::keyClick(w.get(), Qt::Key_Delete);
        QCOMPARE(w->externalTable()->rowCount(), 0);
    }

    void okWritesTheFile()
    {
        ScriptedDialogs dialogs;
        auto w = makeWindow();
        w->show();
        setCell(w->externalTable(), 0, ModuleWindow::ExtName, QStringLiteral("Стенд-1"));
        // OK hides the window, writes the file, applies the row's name in the model and stores the
        // chosen configuration in the settings. The four checks below cover one effect each.
        button(w.get(), "btnOk")->click();
        QVERIFY(!w->isVisible());
        QVERIFY(fileBytes(ComplexSettingsStore::kFileName).contains("Name=\"Стенд-1\""));
        QCOMPARE(w.model->agentRows()[0].appliedName, QStringLiteral("Стенд-1"));
        QCOMPARE(orvexState().settings().complexSection, QStringLiteral("Local"));
        // What was saved stays when a later opening is cancelled.
        w->show();
        // Cancel returns to the values at this second opening, which already contain the saved
        // name. It must not go back to those from before the first OK.
        button(w.get(), "btnCancel")->click();
        QCOMPARE(cell(w->externalTable(), 0, ModuleWindow::ExtName), QStringLiteral("Стенд-1"));
        QVERIFY(dialogs.calls.isEmpty());
    }

    void cancelDiscardsEveryEditSinceOpening_data()
    {
        // One row per kind of edit. All run through the same function, which makes the edit,
        // cancels, and then checks everything, so an edit that leaks into another part of the
        // settings is found as well.
        QTest::addColumn<QString>("edit");
        QTest::newRow("the agent's port cell") << "agent port";
        QTest::newRow("a port refused by its cell") << "refused port";
        QTest::newRow("the DD interval cell") << "dd interval";
        QTest::newRow("a computer added") << "agent added";
        QTest::newRow("a computer deleted") << "agent deleted";
        QTest::newRow("the DD connection deleted") << "dd deleted";
        QTest::newRow("another configuration chosen") << "configuration chosen";
        QTest::newRow("a configuration added") << "configuration added";
        QTest::newRow("the configuration deleted") << "configuration deleted";
        QTest::newRow("the network folder typed, not applied") << "net folder";
        QTest::newRow("the port cell, closed by Esc") << "esc";
    }
    void cancelDiscardsEveryEditSinceOpening()
    {
        QFETCH(QString, edit);
        {
            QFile f(ComplexSettingsStore::kFileName);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Two configurations, so that one can be chosen or deleted while another remains. The
            // first has one agent and one DD row; the ports are free ones, so no foreign program
            // should answer on them.
            f.write(QStringLiteral(
                        "<ComplexSettings><Section Name=\"Стенд\"><ExternalConnections>"
                        "<ExternalProjectsPath ProjectsFolderName=\"Projects\"/>"
                        "<ExternalTCP Name=\"Узел\" IP=\"127.0.0.1\" Port1=\"%1\" ExecCommand=\"prog\"/>"
                        "</ExternalConnections><ProtocolConnections><RLSProtocol/><DDProtocol>"
                        "<ProtocolUDP Name=\"ДД\" IP=\"127.0.0.1\" Port1=\"%2\" Port2=\"%3\" SendingFrequency=\"30\" "
                        "ControlledObjectName=\"Объект\"/></DDProtocol></ProtocolConnections></Section>"
                        "<Section Name=\"Второй\"><ExternalConnections><ExternalProjectsPath ProjectsFolderName=\"P2\"/>"
                        "</ExternalConnections></Section></ComplexSettings>")
                        .arg(testports::freeTcpPort())
                        .arg(testports::freeUdpPort())
                        .arg(testports::freeUdpPort())
                        .toUtf8());
        }
        const QByteArray file = fileBytes(ComplexSettingsStore::kFileName);
        ScriptedDialogs dialogs;
        auto w = makeWindow(QStringLiteral("Стенд"));
        ComplexModel &model = *w.model;
        auto *combo = w->findChild<QComboBox *>(QStringLiteral("comboBoxSections"));
        auto *folder = w->findChild<QLineEdit *>(QStringLiteral("lineEditNetFolder"));
        auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        // Flattens the rows into one list with five texts per agent, so a single comparison finds
        // a changed value as well as a row too many: one agent gives 5 entries, two give 10.
        const auto agentValues = [&] {
            QStringList values;
            for (const AgentRow &row : model.agentRows())
                values << row.name << row.ip << row.port << row.exec << row.problem;
            return values;
        };
        const auto ddValues = [&] {
            QStringList values;
            for (const DdRow &row : model.ddRows())
                values << row.name << row.ip << row.port1 << row.port2 << row.interval << row.objectName << row.problem;
            return values;
        };
        const QStringList agents = agentValues();
        const QStringList dd = ddValues();
        const QStringList names = model.configurationNames();
        // Taken from the model before any edit; the cell and the written file are compared with
        // this text at the end.
        const QString port = model.agentRows().at(0).port;
        const LinkState pc = model.agentRows().at(0).pc;
        QCOMPARE(names, (QStringList{QStringLiteral("Стенд"), QStringLiteral("Второй")}));

        w->show();
        if (edit == QLatin1String("agent port") || edit == QLatin1String("esc")) {
            // Both cases make the same edit and differ only in how the window is closed: by the
            // Cancel button or by Esc.
            setCell(w->externalTable(), 0, ModuleWindow::ExtPort, QStringLiteral("4242"));
            QCOMPARE(model.agentRows().at(0).port, QStringLiteral("4242"));
        } else if (edit == QLatin1String("refused port")) {
            // Port 0 is refused and turns the row's link to Error at once, so Cancel has to take
            // back the error as well as the value.
            setCell(w->externalTable(), 0, ModuleWindow::ExtPort, QStringLiteral("0"));
            QCOMPARE(model.agentRows().at(0).pc, LinkState::Error);
        } else if (edit == QLatin1String("dd interval")) {
            setCell(w->ddTable(), 0, ModuleWindow::DdInterval, QStringLiteral("12,5"));
        } else if (edit == QLatin1String("agent added")) {
            tabs->setCurrentIndex(ModuleWindow::ExternalTab);
            w->AddNewConnection();
            QCOMPARE(model.agentRows().size(), 2);
        } else if (edit == QLatin1String("agent deleted") || edit == QLatin1String("dd deleted")) {
            const bool agent = edit == QLatin1String("agent deleted");
            tabs->setCurrentIndex(agent ? ModuleWindow::ExternalTab : ModuleWindow::DdTab);
            selectRows(agent ? w->externalTable() : w->ddTable(), 0, 0);
            dialogs.messageAnswers.enqueue(QMessageBox::Ok);
            w->DeleteConnection();
            // Checks that the edit really reached the model; otherwise the comparison after Cancel
            // would pass without having undone anything.
            QCOMPARE(agent ? model.agentRows().size() : model.ddRows().size(), 0);
        } else if (edit == QLatin1String("configuration chosen")) {
            combo->setCurrentText(QStringLiteral("Второй"));
            QCOMPARE(model.currentConfiguration(), QStringLiteral("Второй"));
        } else if (edit == QLatin1String("configuration added")) {
            w->names = QStringList{QStringLiteral("Третий")};
            w->AddNewSection();
            QCOMPARE(model.configurationNames().size(), 3);
        } else if (edit == QLatin1String("configuration deleted")) {
            dialogs.messageAnswers.enqueue(QMessageBox::Ok);
            w->DeleteSection();
            QCOMPARE(model.configurationNames(), QStringList{QStringLiteral("Второй")});
        } else if (edit == QLatin1String("net folder")) {
            // The text is only typed, without the apply button, so the model keeps its old name.
            // Here it is the input field that Cancel has to put back.
            folder->setText(QStringLiteral("Другая"));
        }
        // "Соединения" chosen again meanwhile shows the open window again: the edits go on.
        w->hide();
        // Showing the window again must not record a new starting point: Cancel would then return
        // to the edited values instead of those of the first opening.
        w->show();
        if (edit == QLatin1String("esc"))
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            button(w.get(), "btnCancel")->click();
        QVERIFY(!w->isVisible());

        // The model, the document and the window as at the opening; nothing written.
        QCOMPARE(model.configurationNames(), names);
        QCOMPARE(model.currentConfiguration(), QStringLiteral("Стенд"));
        QCOMPARE(agentValues(), agents);
        QCOMPARE(ddValues(), dd);
        // Compares only whether the link is in error, not its exact state. For the refused port
        // this shows that the error went away with the value.
        QCOMPARE(model.agentRows().at(0).pc == LinkState::Error, pc == LinkState::Error);
        QCOMPARE(model.netFolderName(), QStringLiteral("Projects"));
        // The settings document is checked apart from the model, because a row restored in only
        // one of them would show up later, when the file is written.
        ComplexSettingsStore &store = ComplexSettingsStore::instance();
        QCOMPARE(store.sectionNames(), names);
        QCOMPARE(store.externalConnectionCount(QStringLiteral("Стенд")), 1);
        QCOMPARE(store.protocolConnectionCount(QStringLiteral("Стенд"), ComplexSettingsStore::kDdProtocol), 1);
        QCOMPARE(combo->currentText(), QStringLiteral("Стенд"));
        QCOMPARE(folder->text(), QStringLiteral("Projects"));
        QCOMPARE(w->externalTable()->rowCount(), 1);
        QCOMPARE(cell(w->externalTable(), 0, ModuleWindow::ExtPort), port);
        QCOMPARE(w->ddTable()->rowCount(), 1);
        QCOMPARE(cell(w->ddTable(), 0, ModuleWindow::DdInterval), QStringLiteral("30"));
        // Byte for byte the file from before the window was opened: neither the edits nor Cancel
        // wrote anything.
        QCOMPARE(fileBytes(ComplexSettingsStore::kFileName), file);

        // Reopened, the next OK writes the values of the opening.
        w->show();
        button(w.get(), "btnOk")->click();
        QVERIFY(!w->isVisible());
        // A second store reads the file from disk, so these checks see what OK wrote and not what
        // the shared instance holds in memory.
        ComplexSettingsStore written(ComplexSettingsStore::kFileName);
        written.loadComplexSettings();
        QCOMPARE(written.sectionNames(), names);
        QCOMPARE(written.externalConnection(QStringLiteral("Стенд"), 0).attribute(QStringLiteral("Port1")), port);
        QCOMPARE(written.protocolConnection(QStringLiteral("Стенд"), ComplexSettingsStore::kDdProtocol, 0)
                     .attribute(QStringLiteral("SendingFrequency")),
                 QStringLiteral("30"));
        QCOMPARE(orvexState().settings().complexSection, QStringLiteral("Стенд"));
    }

    void configurationsAddedAndDeleted()
    {
        ScriptedDialogs dialogs;
        auto w = makeWindow();
        auto *combo = w->findChild<QComboBox *>(QStringLiteral("comboBoxSections"));
        w->names = QStringList{QStringLiteral("Стенд 3")};
        w->AddNewSection();
        // Four defaults and the new one make 5, and the new configuration is selected at once,
        // which is why DeleteSection() below asks about it.
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->currentText(), QStringLiteral("Стенд 3"));
        w->names = QStringList{QStringLiteral("Local")};
        w->AddNewSection();
        QCOMPARE(combo->count(), 5);
        QCOMPARE(dialogs.calls.last().title, QStringLiteral("Ошибка добавления конфигурации"));
        QCOMPARE(dialogs.calls.last().text, QStringLiteral("Название конфигурации [Local] уже используется!"));
        // Both names given so far have been used up, so the question counts as cancelled and
        // nothing is added.
        w->AddNewSection(); // cancelled
        QCOMPARE(combo->count(), 5);

        dialogs.messageAnswers.enqueue(QMessageBox::Cancel);
        w->DeleteSection();
        QCOMPARE(combo->count(), 5);
        dialogs.messageAnswers.enqueue(QMessageBox::Ok);
        w->DeleteSection();
        QCOMPARE(dialogs.calls.last().text, QStringLiteral("Вы уверены, что хотите удалить конфигурацию \"Стенд 3\"?"));
        QCOMPARE(combo->count(), 4);
        // The configuration must be gone from the settings document too, not just from the combo
        // box; a null element means it was not found.
        QVERIFY(ComplexSettingsStore::instance().findSection(QStringLiteral("Стенд 3")).isNull());
    }

    void networkFolderNameIsSaved()
    {
        ScriptedDialogs dialogs;
        auto w = makeWindow();
        QCOMPARE(w.model->netFolderName(), QStringLiteral("Projects"));
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("lineEditNetFolder"));
        QCOMPARE(edit->text(), QStringLiteral("Projects"));
        edit->setText(QStringLiteral("Проекты"));
        // The apply button writes the file right away. OK is not pressed in this test.
        button(w.get(), "btnApplyNetFolder")->click();
        QCOMPARE(w.model->netFolderName(), QStringLiteral("Проекты"));
        QVERIFY(fileBytes(ComplexSettingsStore::kFileName).contains("ProjectsFolderName=\"Проекты\""));
        QVERIFY(dialogs.calls.isEmpty());
    }

    // ---------------------------------------------------------------- stations
    void stationPanelsAndAddresses()
    {
        ScriptedDialogs dialogs;
        auto w = makeWindow();
        ComplexModel &model = *w.model;
        // Set before the station connects, since it is the paused state at the moment of joining
        // that makes the model send the scene.
        orvexState().setState(RunState::Pause);

        Station *s = connectStation(model, 3);
        QVERIFY(s);
        // The station joins the broadcast list and, joining while paused, gets the scene at once.
        QCOMPARE(model.rlsServer()->stationList(), QList<QTcpSocket *>{s->serverSide});
        // The bytes may arrive in several pieces, so each try adds what has come so far and
        // compares the total, until 69 bytes are there.
        QTRY_COMPARE_WITH_TIMEOUT((s->received += s->client.readAll()).size(), 69, 10000);
        QCOMPARE(w->rlsTable()->rowCount(), 1);
        QCOMPARE(cell(w->rlsTable(), 0, ModuleWindow::RlsIp), QStringLiteral("127.0.0.3"));
        QCOMPARE(cell(w->rlsTable(), 0, ModuleWindow::RlsPort), QString::number(s->serverSide->peerPort()));
        auto *panel = qobject_cast<DeviceStatusPanel *>(w->rlsTable()->cellWidget(0, ModuleWindow::RlsPanel));
        QVERIFY(panel);
        // Before any answer the mask is 12 = 4 + 8: the Got light is grey and the NM light already
        // shows connected.
        QCOMPARE(panel->mask(), 12);
        QCOMPARE(panel->lightName(DeviceStatusPanel::Got), w->notConnectedText());
        QCOMPARE(panel->lightName(DeviceStatusPanel::NM), w->connectedText());
        QCOMPARE(panel->lights()[0]->toolTip(), QStringLiteral("IC_Got"));
        QCOMPARE(w->lightText(w->rlsTable(), 0, ModuleWindow::RlsLight), w->connectedText());

        const C1_IC::IC ic = answer(1, 0, 1, 0, 42);
        s->answer(ic);
        // The answer has the got and nm flags set. The mask goes from 12 to 9 = 1 + 8: bit 1 came,
        // bit 4 went, and the NM light turned red, which also makes the diagnosis unhealthy.
        QTRY_COMPARE_WITH_TIMEOUT(panel->mask(), 1 + 8, 10000);
        QCOMPARE(panel->lightName(DeviceStatusPanel::NM), w->errorText());
        QCOMPARE(cell(w->rlsTable(), 0, ModuleWindow::RlsId), QStringLiteral("42"));
        QVERIFY(!model.diagnose().healthy);
        // Back to the mask of a station that has not answered yet, without touching the connection
        // or the row.
        model.resetStationPanels();
        QCOMPARE(panel->mask(), 12);

        // An answer from a station not in the table is ignored.
        QTcpSocket *stranger = strangerSocket(4);
        QVERIFY(stranger);
        C1_IC::IC copy = ic;
        // The signal is emitted by hand with a socket the model does not know, so only the model's
        // search for the row is tested. Neither a new row nor a change on the existing panel may
        // follow.
        emit model.rlsServer()->rlsStateChanged(copy, stranger);
        QCOMPARE(w->rlsTable()->rowCount(), 1);
        QCOMPARE(panel->mask(), 12);

        // The station goes and comes back from its address: same row, no second scene-data send.
        s->client.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(w->lightText(w->rlsTable(), 0, ModuleWindow::RlsLight), w->errorText(), 10000);
        QCOMPARE(panel->lightName(DeviceStatusPanel::NM), w->notConnectedText());
        Station *again = connectStation(model, 3);
        QVERIFY(again);
        QCOMPARE(w->rlsTable()->rowCount(), 1);
        // The new connection has another socket but the same address. It has to replace the old
        // socket in the list, or broadcasts would still go to the closed one.
        QCOMPARE(model.rlsServer()->stationList(), QList<QTcpSocket *>{again->serverSide});
        QCOMPARE(w->lightText(w->rlsTable(), 0, ModuleWindow::RlsLight), w->connectedText());
        QTest::qWait(200); // no second scene-data send comes
        // The state is still paused, as at the first joining, yet the station that came back gets
        // no bytes.
        QVERIFY(again->client.readAll().isEmpty());
    }

    void ddLightShowsTheRow()
    {
        auto w = makeWindow(QStringLiteral("Протокол ДД"));
        ComplexModel &model = *w.model;
        const auto light = [&] { return w->lightText(w->ddTable(), 0, ModuleWindow::DdLight); };
        QCOMPARE(light(), w->notConnectedText());
        const QByteArray datagram = ddDatagram();
        // Hands the datagram straight to the exchange without a UDP socket, so its effect is there
        // when the call returns and no wait is needed. The sender is the address in the row.
        model.ddExchange()->intake(datagram.constData(), datagram.size(), QHostAddress::LocalHost);
        QCOMPARE(light(), w->connectedText());
        // Packets that keep their time while both sides run: yellow, with the reason, until the
        // time goes on.
        const auto lamp = [&] { return qobject_cast<QLabel *>(w->ddTable()->cellWidget(0, ModuleWindow::DdLight)); };
        orvexState().setState(RunState::Run);
        // The time goes on from 1 to 2 and then stands still for two more packets, which is enough
        // for the warning.
        for (double time : {1.0, 2.0, 2.0, 2.0}) {
            const QByteArray running = ddDatagram(1, time);
            model.ddExchange()->intake(running.constData(), running.size(), QHostAddress::LocalHost);
        }
        QCOMPARE(statuslight::lightOf(lamp()), GlobalDiagnosticState::Warning);
        QVERIFY2(lamp()->toolTip().startsWith(w->connectedText() + QStringLiteral("\nВремя модели ДД не идёт вперёд")),
                 qPrintable(lamp()->toolTip()));
        // Time 3 is past the last 2, so a single packet ends the warning, and the tooltip loses
        // its second line.
        const QByteArray onwards = ddDatagram(1, 3.0);
        model.ddExchange()->intake(onwards.constData(), onwards.size(), QHostAddress::LocalHost);
        QCOMPARE(statuslight::lightOf(lamp()), GlobalDiagnosticState::Ok);
        QCOMPARE(lamp()->toolTip(), w->connectedText());
        orvexState().setState(RunState::Preinit);
        // A port the row refuses: red, and the reason follows the status in the tooltip.
        setCell(w->ddTable(), 0, ModuleWindow::DdPort1, QStringLiteral("82760"));
        QCOMPARE(light(), w->errorText());
        QVERIFY(!model.ddRows().at(0).problem.isEmpty());
        QCOMPARE(w->ddTable()->cellWidget(0, ModuleWindow::DdLight)->toolTip(),
                 w->errorText() + QLatin1Char('\n') + model.ddRows().at(0).problem);
        QCOMPARE(cell(w->ddTable(), 0, ModuleWindow::DdPort1), QStringLiteral("11001"));
        // One that fits: grey until the exchange hears from the partner again.
        setCell(w->ddTable(), 0, ModuleWindow::DdPort1, QStringLiteral("11005"));
        QCOMPARE(light(), w->notConnectedText());
        QCOMPARE(w->ddTable()->cellWidget(0, ModuleWindow::DdLight)->toolTip(), w->notConnectedText());
    }

    void datagramsLeaveAnUnchangedRowAlone()
    {
        // Every datagram shows the DD row again: what did not change is not touched, so a column
        // the operator narrowed stays so and the light is not set anew.
        auto w = makeWindow(QStringLiteral("Протокол ДД"));
        ComplexModel &model = *w.model;
        const QByteArray datagram = ddDatagram();
        model.ddExchange()->intake(datagram.constData(), datagram.size(), QHostAddress::LocalHost);
        // Whatever the first datagram set off is finished here, so the column width read next is
        // the settled one.
        QCoreApplication::processEvents();
        QTableWidget *table = w->ddTable();
        const int fitted = table->columnWidth(ModuleWindow::DdName);
        table->setColumnWidth(ModuleWindow::DdName, fitted / 2);
        // The width is read back because the header may not go below its minimum. The check after
        // it makes sure the column really became narrower, or the test would prove nothing.
        const int narrowed = table->columnWidth(ModuleWindow::DdName);
        QVERIFY(narrowed < fitted);
        auto *lamp = qobject_cast<QLabel *>(table->cellWidget(0, ModuleWindow::DdLight));
        QVERIFY(lamp);
        int touched = 0;
        // Setting a different tooltip sends this event, so it shows whether the light was set
        // anew. Counting starts only after the first datagram has coloured the light.
        EventCounter counter(lamp, {QEvent::ToolTipChange}, &touched);
        for (int i = 0; i < 5; ++i) {
            model.ddExchange()->intake(datagram.constData(), datagram.size(), QHostAddress::LocalHost);
            QCoreApplication::processEvents();
        }
        QCOMPARE(table->columnWidth(ModuleWindow::DdName), narrowed);
        QCOMPARE(touched, 0);
        QCOMPARE(lamp->toolTip(), w->connectedText());
        // A change is shown as before.
        setCell(table, 0, ModuleWindow::DdPort1, QStringLiteral("82760"));
        QCOMPARE(w->lightText(table, 0, ModuleWindow::DdLight), w->errorText());
        // Shows that the counter does react to a real change, so the 0 above was no accident of a
        // filter that sees nothing.
        QVERIFY(touched > 0);
    }

    // ---------------------------------------------------------------- remote commands
    void programLightFollowsAgentAnswers()
    {
        // A fake agent whose answers the test writes.
        QTcpServer agent;
        QVERIFY(agent.listen(QHostAddress::LocalHost, 0));
        auto w = makeWindow();
        // The row is pointed at the fake agent first; reconnectAgents() then makes the model
        // connect to it.
        setCell(w->externalTable(), 0, ModuleWindow::ExtPort, QString::number(agent.serverPort()));
        setCell(w->externalTable(), 0, ModuleWindow::ExtExec, QStringLiteral("prog"));
        w.model->reconnectAgents();
        QTRY_VERIFY_WITH_TIMEOUT(agent.hasPendingConnections(), 10000);
        QTcpSocket *peer = agent.nextPendingConnection();
        QTRY_COMPARE_WITH_TIMEOUT(w->lightText(w->externalTable(), 0, ModuleWindow::ExtPcLight), w->connectedText(), 10000);
        QCOMPARE(w.model->connectedRows(), QList<int>{0});
        auto light = [&]() { return w->lightText(w->externalTable(), 0, ModuleWindow::ExtModuleLight); };

        // An answer is "LST" followed by pairs of a program and its status. The row looks for its
        // own command, here "prog".
        peer->write(remotecontrol::encode({"LST", "prog", "running"}));
        QTRY_COMPARE_WITH_TIMEOUT(light(), w->connectedText(), 10000);
        peer->write(remotecontrol::encode({"LST", "prog", "finished"}));
        QTRY_COMPARE_WITH_TIMEOUT(light(), w->notConnectedText(), 10000);   // before Load: grey
        orvexState().setState(RunState::Pause);
        // Here "prog" comes last with no status after it. While paused this turns the light red,
        // unlike "finished" before loading, which left it grey.
        peer->write(remotecontrol::encode({"LST", "other", "running", "prog"}));
        QTRY_COMPARE_WITH_TIMEOUT(light(), w->errorText(), 10000);          // paused, no status: red
        QVERIFY(!w.model->diagnose().healthy);
        peer->write(remotecontrol::encode({"LST", "prog", "running"}));
        QTRY_COMPARE_WITH_TIMEOUT(light(), w->connectedText(), 10000);
        peer->write(remotecontrol::encode({"LST", "other", "stopped"}));    // not in the list: unchanged
        // An unchanged light gives nothing to wait for, so the test leaves time for the answer to
        // arrive before it looks.
        QTest::qWait(100); // and stays so
        QCOMPARE(light(), w->connectedText());

        // An agent that announces 0x20000000 texts is dropped: its rows turn red, nothing is
        // allocated for the count, the window goes on.
        peer->write(QByteArray::fromHex("20000000"));
        QTRY_COMPARE_WITH_TIMEOUT(w->lightText(w->externalTable(), 0, ModuleWindow::ExtPcLight), w->errorText(), 10000);
        QVERIFY(!w.model->remoteAgents().value(0).connected);
    }

    void twoRowsOfOneAddressShareTheAgent()
    {
        conntest::RecordingLog log;
        conntest::AgentProcess agent({QStringLiteral("--dump")});
        QVERIFY(agent.waitReady());
        ScriptedDialogs dialogs;
        auto w = makeWindow();
        w->AddNewConnection();
        for (int row = 0; row < 2; ++row) {
            // Both rows have the same address and port and differ only in the command, 30 or 31,
            // so the agent's output tells which row started what.
            setCell(w->externalTable(), row, ModuleWindow::ExtIp, QStringLiteral("127.0.0.1"));
            setCell(w->externalTable(), row, ModuleWindow::ExtPort, QString::number(agent.port()));
            setCell(w->externalTable(), row, ModuleWindow::ExtExec, conntest::sleepCommand(30 + row));
        }
        // Rows with an invalid address get no entry in the agent list.
        w->AddNewConnection();
        setCell(w->externalTable(), 2, ModuleWindow::ExtIp, QStringLiteral("127.0.0."));
        w.model->reconnectAgents();
        QTRY_VERIFY_WITH_TIMEOUT(w.model->connectedRows().size() == 2, 10000);
        // Three rows but two entries, since the unfinished address is left out. Both entries hold
        // the same connection object: one agent is reached over one socket, however many rows name
        // it.
        QCOMPARE(w.model->remoteAgents().size(), 2);
        QVERIFY(w.model->remoteAgents()[0].connection);
        QCOMPARE(w.model->remoteAgents()[0].connection, w.model->remoteAgents()[1].connection);

        // The row with the invalid address is selected too, so starting has to cope with a row
        // that has no agent.
        w->externalTable()->selectAll();
        w->StartExecCommand();
        // Only the second row's command is waited for. The check on the first right after it
        // relies on row 0 being sent before row 1.
        QTRY_VERIFY_WITH_TIMEOUT(agent.output().contains("starting \"" + conntest::sleepCommand(31) + "\""), 10000);
        QVERIFY(agent.output().contains("starting \"" + conntest::sleepCommand(30) + "\""));
        // No IC chosen: started without a project argument, and said so in the journal.
        QVERIFY(log.lines().filter(QStringLiteral("не содержит \"/Projects\"")).size() >= 2);
        // The 1 s status poll shows both programs running.
        QTRY_COMPARE_WITH_TIMEOUT(w->lightText(w->externalTable(), 1, ModuleWindow::ExtModuleLight), w->connectedText(),
                                  10000);
        QCOMPARE(w->lightText(w->externalTable(), 0, ModuleWindow::ExtModuleLight), w->connectedText());
        // Stops the programs without any selection in the table. The light turns grey and not red,
        // because the state is still the one before loading.
        w.model->stopAllPrograms();
        QTRY_COMPARE_WITH_TIMEOUT(w->lightText(w->externalTable(), 0, ModuleWindow::ExtModuleLight),
                                  w->notConnectedText(), 15000);
        QVERIFY(log.contains(QStringLiteral("[ORVEX] Вызвана команда закрыть все exe у IP 127.0.0.1")));
    }

    void reconnectOnlyInPreinitAndPause()
    {
        QTcpServer agent;
        QVERIFY(agent.listen(QHostAddress::LocalHost, 0));
        auto w = makeWindow();
        setCell(w->externalTable(), 0, ModuleWindow::ExtPort, QString::number(agent.serverPort()));
        // Set after the port, so the row is fully ready to connect and only the run state can hold
        // the attempt back.
        orvexState().setState(RunState::Run);
        w.model->reconnectAgents();
        QTest::qWait(200); // no attempt comes during a run
        QVERIFY(!agent.hasPendingConnections());
        orvexState().setState(RunState::Pause);
        // The same row and the same agent, now paused: the attempt must come, which shows that the
        // silence before was not caused by a wrong port.
        w->OnReconnect();
        QTRY_VERIFY_WITH_TIMEOUT(agent.hasPendingConnections(), 10000);
    }
};

QTEST_MAIN(TestModuleWindow)
#include "tst_modulewindow.moc"
