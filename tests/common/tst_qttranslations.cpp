// Qt's own texts follow the interface language: Russian by default (Debian's qttranslations5-l10n),
// English as Qt ships them; the first plug-in to ask decides for the application.
#include "common/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

namespace {

// A standard button gets its text when the box creates it, so a new box is built on each call and
// the result reflects the translators installed at that moment.
QString cancelText()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// Deleting a QTranslator also takes it out of the application. The search finds those parented to
// qApp, and it returns a separate list, so deleting inside the loop does not disturb the
// iteration.
void removeTranslators()
{
    for (QTranslator *t : qApp->findChildren<QTranslator *>())
        delete t;
}

} // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each data row as well, so the "ru" row starts from the English "Cancel" again
    // although the row before it installed Russian.
    void cleanup() { removeTranslators(); }

    void russianByDefault_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("no language set") << QString();
        QTest::newRow("ru") << QStringLiteral("ru");
    }
    void russianByDefault()
    {
        QFETCH(QString, language);
        if (!QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
            QSKIP("Qt's translations are not installed (qttranslations5-l10n)");
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
        QVERIFY(qttranslations::install(language));
        QCOMPARE(qttranslations::installedLanguage(), QStringLiteral("ru"));
        QCOMPARE(cancelText(), QStringLiteral("Отмена"));
    }

    void firstCallDecides()
    {
        QVERIFY(qttranslations::install(QStringLiteral("en")));
        const int translators = qApp->findChildren<QTranslator *>().size();
        // On its own an empty language means Russian, as russianByDefault shows; after "en" it
        // still succeeds, but changes neither the language nor the number of translators.
        QVERIFY(qttranslations::install(QString())); // another plug-in, later
        QCOMPARE(qttranslations::installedLanguage(), QStringLiteral("en"));
        QCOMPARE(qApp->findChildren<QTranslator *>().size(), translators);
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "tst_qttranslations.moc"
