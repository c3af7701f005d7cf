/*
 * Connects the test station to a server and sends back the operator's answers. startClient builds
 * a Client from the address and port fields and wires its signals to the window, where they switch
 * the answer controls, fill the status bar and trigger the automatic answer. Both the send button
 * and answerByItself end in sendData, which reads the widgets, so the checkboxes and the ID field
 * are the one source of an answer.
 */
#include "rlstestclient/MainWindow.h"

#include "rlstestclient/Client.h"
#include "ui_MainWindow.h"

#include <QIntValidator>
#include <QRegularExpressionValidator>
#include <QStatusBar>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_ui(new Ui::MainWindow)
{
    // Registers the resources by hand, which Qt needs when they are linked in from a static
    // library, and does so before setupUi builds the form.
    Q_INIT_RESOURCE(rlstestclient);
    m_ui->setupUi(this);
    m_ui->IPLE->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})")), this));
    m_ui->portLE->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{1,5}$")), this));
    m_ui->IDLineEdit->setValidator(new QIntValidator(0, int(kMaxIcId), this));
    // The status bar sits below the given 455 x 147 area, which keeps its size.
    statusBar()->setSizeGripEnabled(false);
    setFixedSize(minimumWidth(), minimumHeight() + statusBar()->sizeHint().height());
    setWindowEnabled(false);
    connect(m_ui->connectButton, &QPushButton::clicked, this, &MainWindow::startClient);
    connect(m_ui->sendButton, &QPushButton::clicked, this, &MainWindow::sendData);
}

MainWindow::~MainWindow()
{
    delete m_ui;
}

void MainWindow::setWindowEnabled(bool active)
{
    for (QWidget *w : {static_cast<QWidget *>(m_ui->IC_Got), static_cast<QWidget *>(m_ui->IC_Izl),
                       static_cast<QWidget *>(m_ui->IC_NM), static_cast<QWidget *>(m_ui->IC_A0),
                       static_cast<QWidget *>(m_ui->IDLabel), static_cast<QWidget *>(m_ui->IDLineEdit),
                       static_cast<QWidget *>(m_ui->sendButton)})
        w->setEnabled(active);
}

void MainWindow::setWindowEnabled()
{
    setWindowEnabled(true);
}

void MainWindow::startClient()
{
    m_ui->IPLE->setEnabled(false);
    m_ui->portLE->setEnabled(false);
    m_ui->connectButton->setEnabled(false);
    const QString address = m_ui->IPLE->text();
    bool ok = false;
    // Five digits can exceed a port number: 70000 passes the validator, but toUShort refuses
    // anything above 65535.
    const quint16 port = m_ui->portLE->text().toUShort(&ok); // not a port: 0, the connection fails quietly
    // Deleting the old client also drops its connections, so ICPacketReady reaches one client and
    // not two. On the first call the pointer is null and delete does nothing.
    delete m_client;
    m_client = new Client(address, ok ? port : 0, this);
    connect(m_client, &Client::responseReceived, this, qOverload<bool>(&MainWindow::setWindowEnabled));
    connect(this, &MainWindow::ICPacketReady, m_client, &Client::sendAnswer);
    connect(m_client, &Client::disconnected, this, qOverload<bool>(&MainWindow::setWindowEnabled));
    connect(m_client, &Client::packetReceived, this, &MainWindow::answerByItself);
    connect(m_client, &Client::statusChanged, this, &MainWindow::showStatus);
}

bool MainWindow::setAutoAnswer(const QStringList &flags)
{
    // The whole list is checked before it is stored, so a refused list leaves the earlier setting
    // in force. An empty list passes and turns automatic answers off.
    for (const QString &flag : flags)
        if (!QStringList({QStringLiteral("got"), QStringLiteral("izl"), QStringLiteral("nm"), QStringLiteral("ao")}).contains(flag))
            return false;
    m_autoAnswer = flags;
    return true;
}

void MainWindow::answerByItself()
{
    if (m_autoAnswer.isEmpty())
        return;
    m_ui->IC_Got->setChecked(m_autoAnswer.contains(QStringLiteral("got")));
    m_ui->IC_Izl->setChecked(m_autoAnswer.contains(QStringLiteral("izl")));
    m_ui->IC_NM->setChecked(m_autoAnswer.contains(QStringLiteral("nm")));
    m_ui->IC_A0->setChecked(m_autoAnswer.contains(QStringLiteral("ao")));
    // sendData takes an empty field for station 0; the automatic answer fills in station 1
    // instead, and keeps a number already typed.
    if (m_ui->IDLineEdit->text().isEmpty())
        m_ui->IDLineEdit->setText(QStringLiteral("1"));
    sendData();
}

void MainWindow::showStatus(const QString &status)
{
    statusBar()->showMessage(status);
    statusBar()->setToolTip(status); // the whole line when the bar cuts it
}

void MainWindow::sendData()
{
    // An empty field is station 0. The validator lets 1001 to 9999 through as unfinished input:
    // only 0 to 1000 leaves.
    const QString text = m_ui->IDLineEdit->text();
    // An empty text starts with ok true and skips the conversion, because toUInt reports failure
    // for an empty string.
    bool ok = text.isEmpty();
    const uint id = ok ? 0 : text.toUInt(&ok);
    if ((!text.isEmpty() && !m_ui->IDLineEdit->hasAcceptableInput()) || !ok || id > kMaxIcId) {
        showStatus(tr("Ответ не отправлен: IC ID должен быть от 0 до %1").arg(kMaxIcId));
        return;
    }
    C1_IC::IC record{};
    record.packetId = C1_IC::kPacketId;
    record.packetSize = uint16_t(sizeof(C1_IC::IC));
    record.icId = uint16_t(id);
    record.IC_Got = m_ui->IC_Got->isChecked() ? 1 : 0;
    record.IC_Izl = m_ui->IC_Izl->isChecked() ? 1 : 0;
    record.IC_NM = m_ui->IC_NM->isChecked() ? 1 : 0;
    record.IC_AO = m_ui->IC_A0->isChecked() ? 1 : 0;
    emit ICPacketReady(record);
}
