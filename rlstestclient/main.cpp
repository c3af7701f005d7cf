#include "rlstestclient/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    app.processEvents();
    MainWindow window;
    window.show();
    return app.exec();
}
