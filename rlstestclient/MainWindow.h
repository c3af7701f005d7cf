#pragma once
// The test station's window: where to connect, and the answer to send back.

#include "contracts/ExchangeRecords.h"

#include <QMainWindow>

namespace Ui {
class MainWindow;
}
class Client;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Client *client() const { return m_client; }
    /// Flags of the answer ("got", "izl", "nm", "ao") sent by itself after every packet, as if the
    /// operator checked them and pressed send (unattended runs); empty: the operator answers.
    /// False for an unknown flag.
    bool setAutoAnswer(const QStringList &flags);
    /// The largest station number an answer may carry.
    static constexpr uint kMaxIcId = 1000;

signals:
    void ICPacketReady(C1_IC::IC &data);

private slots:
    void sendData();
    void setWindowEnabled(bool active);
    void setWindowEnabled();
    void startClient();
    void showStatus(const QString &status);

private:
    Ui::MainWindow *m_ui;
    Client *m_client = nullptr;
    QStringList m_autoAnswer;
    void answerByItself();
};
