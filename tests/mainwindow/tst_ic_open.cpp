// Opening the IC list with a large IC file nobody has read yet: the window opens without
// reading it, its row shows the file as being read and then its description once the worker
// has read it; small files show theirs at once.
#include "mainwindow/InitialCondWin.h"

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeIc(const QString &path, const QByteArray &description, qint64 padTo = 0)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<S><Pipeline><Description>" + description + "</Description></Pipeline>");
    QByteArray chunk;
    while (chunk.size() < (64 << 10))
        chunk += "<Object ItemHeader=\"Объект\"><Position><X>1.5</X><Y>2</Y><Z>3</Z></Position></Object>\n";
    while (f.size() + chunk.size() < padTo)
        f.write(chunk);
    f.write("</S>");
}

QStringList rows(const QTableWidget *table)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, 0)->text();
    texts.sort();
    return texts;
}

} // namespace

class IcOpenTest : public QObject {
    Q_OBJECT
private slots:
    void listShowsLargeFileAsBeingRead()
    {
        QTemporaryDir dir;
        writeIc(dir.filePath(QStringLiteral("big.xml")), "Большая сцена", 8 << 20);
        writeIc(dir.filePath(QStringLiteral("small.xml")), "Малая");
        InitialCondWin window(dir.path(), QString());
        QCOMPARE(rows(window.table()),
                 QStringList({QStringLiteral("big.xml - Чтение…"), QStringLiteral("small.xml - Малая")}));
        QTRY_COMPARE_WITH_TIMEOUT(rows(window.table()),
                                  QStringList({QStringLiteral("big.xml - Большая сцена"), QStringLiteral("small.xml - Малая")}),
                                  30000);
        // Read once: the next open shows it at once.
        InitialCondWin again(dir.path(), QString());
        QCOMPARE(rows(again.table()),
                 QStringList({QStringLiteral("big.xml - Большая сцена"), QStringLiteral("small.xml - Малая")}));
    }
};

QTEST_MAIN(IcOpenTest)
#include "tst_ic_open.moc"
