/*
 * Starts the test station's window and applies the command line to it. Help is answered first,
 * with a plain QCoreApplication; otherwise the options fill the window's own fields, set the
 * automatic answer and press its connect button. The order matters: the address, port and flags
 * must be in place before the click, because the click runs startClient, which reads the fields.
 */
#include "rlstestclient/MainWindow.h"

#include "common/QtTranslations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstring>

namespace {
// Optional, for scripted starts of the whole complex: fill the address and port and connect, as
// the operator would by hand.
struct Options {
    QCommandLineOption address{{QStringLiteral("a"), QStringLiteral("address")},
                               QStringLiteral("Server address shown in the window."), QStringLiteral("ip")};
    QCommandLineOption port{{QStringLiteral("p"), QStringLiteral("port")},
                            QStringLiteral("Server port shown in the window."), QStringLiteral("port")};
    QCommandLineOption connect{QStringLiteral("connect"), QStringLiteral("Connect at start.")};
    QCommandLineOption answer{QStringLiteral("answer"),
                              QStringLiteral("Answer every packet by itself with these flags (got,izl,nm,ao)."),
                              QStringLiteral("flags")};

    void addTo(QCommandLineParser &parser) const
    {
        // Both parsers in main are set up here, so the help text lists the same options that a
        // normal start accepts.
        parser.addHelpOption();
        parser.addOptions({address, port, connect, answer});
    }
};

bool asksForHelp(int argc, char *argv[])
{
    // Starts at 1 to pass over the program name. The arguments are compared as plain text because
    // no parser exists yet.
    for (int i = 1; i < argc; ++i)
        for (const char *help : {"-h", "--help", "-?", "--help-all"})
            if (std::strcmp(argv[i], help) == 0)
                return true;
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    const Options options;
    // Help needs no window system: answered before QApplication looks for a display.
    if (asksForHelp(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        options.addTo(parser);
        parser.process(app); // prints the help and exits
        return 0;
    }
    // Qt reads this attribute while the application object is built, so it has to be set before
    // that.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    qttranslations::install(QStringLiteral("ru")); // the window speaks Russian: so do Qt's buttons
    app.processEvents();
    QCommandLineParser parser;
    options.addTo(parser);
    parser.process(app);
    MainWindow window;
    // The form is private to the window, so its fields are found by object name; if a name is not
    // found, the option is passed over.
    if (parser.isSet(options.address))
        if (auto *edit = window.findChild<QLineEdit *>(QStringLiteral("IPLE")))
            edit->setText(parser.value(options.address));
    if (parser.isSet(options.port))
        if (auto *edit = window.findChild<QLineEdit *>(QStringLiteral("portLE")))
            edit->setText(parser.value(options.port));
    // Empty parts are dropped, so got,,nm gives got and nm. An unknown flag ends the program with
    // code 2 before the window is shown.
    if (parser.isSet(options.answer) &&
        !window.setAutoAnswer(parser.value(options.answer).split(QLatin1Char(','), Qt::SkipEmptyParts))) {
        std::fprintf(stderr, "RlsTestClient: --answer takes got, izl, nm and ao\n");
        return 2;
    }
    window.show();
    if (parser.isSet(options.connect))
        if (auto *button = window.findChild<QPushButton *>(QStringLiteral("connectButton")))
            button->click();
    return app.exec();
}
