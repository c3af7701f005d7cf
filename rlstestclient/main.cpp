#include "rlstestclient/MainWindow.h"

#include "common/QtTranslations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    qttranslations::install(QStringLiteral("ru")); // the window speaks Russian: so do Qt's buttons
    app.processEvents();
    // Optional, for scripted starts of the whole complex: fill the address and port and connect, as
    // the operator would by hand.
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption address({QStringLiteral("a"), QStringLiteral("address")},
                                     QStringLiteral("Server address shown in the window."), QStringLiteral("ip"));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Server port shown in the window."), QStringLiteral("port"));
    const QCommandLineOption connect(QStringLiteral("connect"), QStringLiteral("Connect at start."));
    parser.addOptions({address, port, connect});
    parser.process(app);
    MainWindow window;
    if (parser.isSet(address))
        if (auto *edit = window.findChild<QLineEdit *>(QStringLiteral("IPLE")))
            edit->setText(parser.value(address));
    if (parser.isSet(port))
        if (auto *edit = window.findChild<QLineEdit *>(QStringLiteral("portLE")))
            edit->setText(parser.value(port));
    window.show();
    if (parser.isSet(connect))
        if (auto *button = window.findChild<QPushButton *>(QStringLiteral("connectButton")))
            button->click();
    return app.exec();
}
