#include "rlstestclient/MainWindow.h"

#include "rlstestclient/Client.h"
#include "ui_MainWindow.h"

#include <QIntValidator>
#include <QRegularExpressionValidator>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    Q_INIT_RESOURCE(rlstestclient);
    ui->setupUi(this);
    ui->IPLE->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})")), this));
    ui->portLE->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{1,5}$")), this));
    ui->IDLineEdit->setValidator(new QIntValidator(0, 1000, this));
    setWindowEnabled(false);
    connect(ui->connectButton, &QPushButton::clicked, this, &MainWindow::startClient);
    connect(ui->sendButton, &QPushButton::clicked, this, &MainWindow::sendData);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::setWindowEnabled(bool active)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->IC_Got), static_cast<QWidget *>(ui->IC_Izl),
                       static_cast<QWidget *>(ui->IC_NM), static_cast<QWidget *>(ui->IC_A0),
                       static_cast<QWidget *>(ui->IDLabel), static_cast<QWidget *>(ui->IDLineEdit),
                       static_cast<QWidget *>(ui->sendButton)})
        w->setEnabled(active);
}

void MainWindow::setWindowEnabled()
{
    setWindowEnabled(true);
}

void MainWindow::startClient()
{
    ui->IPLE->setEnabled(false);
    ui->portLE->setEnabled(false);
    ui->connectButton->setEnabled(false);
    const QString address = ui->IPLE->text();
    bool ok = false;
    const quint16 port = ui->portLE->text().toUShort(&ok); // not a port: 0, the connection fails quietly
    delete client_;
    client_ = new Client(address, ok ? port : 0, this);
    connect(client_, &Client::responseReceived, this, qOverload<bool>(&MainWindow::setWindowEnabled));
    connect(this, &MainWindow::ICPacketReady, client_, &Client::sendAnswer);
    connect(client_, &Client::disconnected, this, qOverload<bool>(&MainWindow::setWindowEnabled));
}

void MainWindow::sendData()
{
    C1_IC::IC record{};
    record.packetId = C1_IC::kPacketId;
    record.packetSize = uint16_t(sizeof(C1_IC::IC));
    record.icId = uint16_t(ui->IDLineEdit->text().toUInt());
    record.IC_Got = ui->IC_Got->isChecked() ? 1 : 0;
    record.IC_Izl = ui->IC_Izl->isChecked() ? 1 : 0;
    record.IC_NM = ui->IC_NM->isChecked() ? 1 : 0;
    record.IC_AO = ui->IC_A0->isChecked() ? 1 : 0;
    emit ICPacketReady(record);
}
