// The stations' places dialog: its rows are the configuration's stations with the places the file
// gives them; a save writes them beside the complex settings (the decimal comma taken, other
// configurations kept); a wrong value or a failed write says why and keeps every edit.

#include "situation/StationPlaces.h"
#include "situationview/StationPlacesDialog.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SmallDisk.h"

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using situationview::StationPlacesDialog;

namespace {

// Builds the dialog's input: configuration "Демо" with two stations that carry only a name and an
// address. Coordinates, heights and ranges shown in the table must therefore come from the file at
// placesPath.
situationview::StationContext context(const QString &placesPath)
{
    situationview::StationContext c;
    c.configuration = QStringLiteral("Демо");
    c.placesPath = placesPath;
    situation::StationPlace first;
    first.name = QStringLiteral("1");
    first.address = QStringLiteral("127.0.0.1");
    situation::StationPlace second;
    second.name = QStringLiteral("РЛС-2");
    second.address = QStringLiteral("10.0.0.2");
    c.stations = {first, second};
    return c;
}

// Height and range are in metres here, while the dialog shows and accepts the range in kilometres,
// so a range of 80000 appears in the table as "80".
situation::StationPlace place(const QString &name, double lat, double lon, double height, double range)
{
    situation::StationPlace p;
    p.name = name;
    p.position = {lat, lon, height};
    p.rangeM = range;
    return p;
}

// Types the given texts into consecutive columns starting at Latitude: latitude, longitude,
// height, range. QTableWidget::item() returns null for a cell that was never given an item, so
// this relies on the dialog creating items for blank cells too.
void edit(StationPlacesDialog &dialog, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        dialog.table()->item(row, StationPlacesDialog::Latitude + c)->setText(cells[c]);
}

// Reads the value columns back in the order edit() fills them, so the result compares directly
// with the typed list. This holds as long as the four value columns stay adjacent and last in the
// column enumeration.
QStringList cells(const StationPlacesDialog &dialog, int row)
{
    QStringList out;
    for (int c = StationPlacesDialog::Latitude; c < StationPlacesDialog::ColumnCount; ++c)
        out << dialog.table()->item(row, c)->text();
    return out;
}

// The marker "(none)" keeps a file that cannot be opened distinct from an empty one, so a before
// and after comparison also notices an empty file left behind by a failed save.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

class StationPlacesDialogTest : public QObject {
    Q_OBJECT
private slots:
    void editsAreSavedBesideTheComplexSettings()
    {
        QTemporaryDir dir;
        const QString path = situation::StationPlaces::pathBeside(dir.filePath(QStringLiteral("ComplexSettings.xml")));
        {
            // Another configuration's places, and a station of this one the settings no longer list.
            situation::StationPlaces file;
            file.setPlaces(QStringLiteral("Другая"), {place(QStringLiteral("1"), 10, 20, 0, 1000)});
            // The station "старая" is absent from context(), so it gets no table row, yet the save
            // has to carry it over.
            file.setPlaces(QStringLiteral("Демо"), {place(QStringLiteral("1"), 55.5, 37.5, 150, 80000),
                                                    place(QStringLiteral("старая"), 1, 2, 3, 4000)});
            QVERIFY2(file.save(path), qPrintable(file.error()));
        }
        ScriptedDialogs dialogs;
        StationPlacesDialog dialog(context(path));
        QCOMPARE(dialog.table()->rowCount(), 2);
        QCOMPARE(dialog.table()->item(0, StationPlacesDialog::Name)->text(), QStringLiteral("1"));
        QCOMPARE(dialog.table()->item(1, StationPlacesDialog::Address)->text(), QStringLiteral("10.0.0.2"));
        QVERIFY(!(dialog.table()->item(0, StationPlacesDialog::Name)->flags() & Qt::ItemIsEditable));
        // The stored 80000 m is shown as 80 km, and whole numbers appear without a decimal part.
        QCOMPARE(cells(dialog, 0), QStringList({QStringLiteral("55.5"), QStringLiteral("37.5"), QStringLiteral("150"),
                                                QStringLiteral("80")}));
        // A listed station without an entry in the file gets blank cells, not zeros, because 0, 0
        // would be a real position.
        QCOMPARE(cells(dialog, 1), QStringList({QString(), QString(), QString(), QString()}));
        // saved() covers only listed stations that have a place: the file holds two entries for
        // "Демо", but "старая" is not counted and "РЛС-2" has no place yet.
        QCOMPARE(dialog.saved().size(), 1);

        edit(dialog, 1, {QStringLiteral("55,8"), QStringLiteral("37,9"), QStringLiteral("200"), QStringLiteral("120,5")});
        QVERIFY(dialog.save());
        QVERIFY(dialogs.calls.isEmpty());
        QCOMPARE(dialog.saved().size(), 2);

        // A new object reloads the file, so the checks below see what reached the disk and not
        // what the dialog remembers.
        situation::StationPlaces file;
        QVERIFY2(file.load(path), qPrintable(file.error()));
        const QVector<situation::StationPlace> demo = file.places(QStringLiteral("Демо"));
        // Listed stations come first in configuration order and the unlisted one follows, which
        // moves "старая" from index 1 to index 2.
        QCOMPARE(demo.size(), 3);
        QCOMPARE(demo[1].name, QStringLiteral("РЛС-2"));
        QCOMPARE(demo[1].address, QStringLiteral("10.0.0.2"));
        QCOMPARE(demo[1].position.latitudeDeg, 55.8);
        QCOMPARE(demo[1].position.longitudeDeg, 37.9);
        QCOMPARE(demo[1].position.heightM, 200.0);
        // The typed "120,5" is read as 120.5 km and stored as 120500 m.
        QCOMPARE(demo[1].rangeM, 120500.0);
        QCOMPARE(demo[2].name, QStringLiteral("старая"));
        QCOMPARE(file.places(QStringLiteral("Другая")).size(), 1);
    }

    // Each row spoils one value and leaves the other three valid, so the refusal can only come
    // from that value. Latitude 91 is just beyond the limit of 90, and the last row shows that a
    // partly filled station is refused as well.
    void wrongValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::newRow("no number") << QStringList({QStringLiteral("север"), QStringLiteral("37"), QStringLiteral("0"), QStringLiteral("10")});
        QTest::newRow("latitude past the pole") << QStringList({QStringLiteral("91"), QStringLiteral("37"), QStringLiteral("0"), QStringLiteral("10")});
        QTest::newRow("negative range") << QStringList({QStringLiteral("55"), QStringLiteral("37"), QStringLiteral("0"), QStringLiteral("-1")});
        QTest::newRow("one value missing") << QStringList({QStringLiteral("55"), QString(), QStringLiteral("0"), QStringLiteral("10")});
    }
    void wrongValuesAreRefused()
    {
        QFETCH(QStringList, row);
        QTemporaryDir dir;
        // Nothing exists at this path beforehand, so its absence at the end proves that the
        // refusal came before any write.
        const QString path = dir.filePath(QStringLiteral("SituationStations.xml"));
        ScriptedDialogs dialogs;
        StationPlacesDialog dialog(context(path));
        edit(dialog, 0, row);
        QVERIFY(!dialog.save());
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().icon, int(QMessageBox::Warning));
        QVERIFY2(dialogs.calls.first().text.contains(QStringLiteral("Станция 1")), qPrintable(dialogs.calls.first().text));
        // The cells must hold the exact typed text, including the wrong value, so the user can
        // correct it in place.
        QCOMPARE(cells(dialog, 0), row);
        QVERIFY(!QFile::exists(path));
    }

    void failedSaveKeepsTheEdits_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("missing folder") << QStringLiteral("missing");
        QTest::newRow("full disk") << QStringLiteral("full");
    }
    void failedSaveKeepsTheEdits()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        testsupport::SmallDisk disk(QStringLiteral("64k"));
        // The folder "нет" is never created inside the temporary directory, so the file cannot be
        // opened for writing.
        QString path = dir.filePath(QStringLiteral("нет/SituationStations.xml"));
        if (where == QLatin1String("full")) {
            if (!disk.mounted())
                QSKIP(qPrintable(disk.why()));
            path = disk.filePath(QStringLiteral("SituationStations.xml"));
            // An earlier version is saved before the disk is filled, which gives the failing write
            // something it could destroy.
            situation::StationPlaces file;
            file.setPlaces(QStringLiteral("Демо"), {place(QStringLiteral("1"), 55.5, 37.5, 150, 80000)});
            QVERIFY2(file.save(path), qPrintable(file.error()));
            QVERIFY(disk.fill());
        }
        const QByteArray before = contents(path);
        ScriptedDialogs dialogs;
        StationPlacesDialog dialog(context(path));
        // These values are valid, so the save passes the value checks and fails only at the write.
        // That is why the box below is Critical, where a wrong value gives a Warning.
        const QStringList typed = {QStringLiteral("56"), QStringLiteral("38"), QStringLiteral("10"), QStringLiteral("50")};
        edit(dialog, 0, typed);
        edit(dialog, 1, typed);
        QVERIFY(!dialog.save());
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().icon, int(QMessageBox::Critical));
        QVERIFY2(dialogs.calls.first().text.contains(QDir::toNativeSeparators(path)), qPrintable(dialogs.calls.first().text));
        QCOMPARE(cells(dialog, 0), typed);
        QCOMPARE(cells(dialog, 1), typed);
        // The old file must survive byte for byte; in the missing folder case both sides are
        // "(none)".
        QCOMPARE(contents(path), before);
        // What the view draws is still what the file holds.
        QCOMPARE(dialog.saved().size(), where == QLatin1String("full") ? 1 : 0);

        // Room again: the same edits go through.
        if (where == QLatin1String("full")) {
            QVERIFY(disk.free());
            // The same dialog saves again without retyping, so a failed attempt must not leave it
            // in a state that blocks the next one.
            QVERIFY(dialog.save());
            QCOMPARE(dialog.saved().size(), 2);
        }
    }
};

QTEST_MAIN(StationPlacesDialogTest)
#include "tst_stationplaces_dialog.moc"
