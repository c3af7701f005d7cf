// The translation sources of the three plug-ins: the English files translate every text, the
// Russian files carry the three plural forms of every "%n" text, and the compiled Russian files
// pick the right form for 1, 2 and 5.

#include "common/GuardedXml.h"

#include <QDir>
#include <QDomDocument>
#include <QTranslator>
#include <QtTest>

namespace {

// One message element of a .ts file, with its context copied in. An untranslated plain text still
// has one entry in forms, an empty one, while a numerus message without numerusform children has
// none; a check must therefore look at both the number of forms and their content.
struct Message {
    QString context;
    QString source;
    bool numerus = false;
    bool unfinished = false;
    QStringList forms; // numerus forms, or the one translation
};

// Walks the contexts and their messages in document order into one flat list. A file that cannot
// be loaded gives an empty list, just like a file without messages, so a caller that depends on
// the file has to check for emptiness itself.
QList<Message> readTs(const QString &path)
{
    QList<Message> out;
    QDomDocument doc;
    if (!xmlguard::load(path, doc))
        return out;
    for (QDomElement c = doc.documentElement().firstChildElement(QStringLiteral("context")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("context"))) {
        const QString context = c.firstChildElement(QStringLiteral("name")).text();
        for (QDomElement m = c.firstChildElement(QStringLiteral("message")); !m.isNull();
             m = m.nextSiblingElement(QStringLiteral("message"))) {
            Message msg;
            msg.context = context;
            msg.source = m.firstChildElement(QStringLiteral("source")).text();
            msg.numerus = m.attribute(QStringLiteral("numerus")) == QLatin1String("yes");
            const QDomElement t = m.firstChildElement(QStringLiteral("translation"));
            msg.unfinished = t.attribute(QStringLiteral("type")) == QLatin1String("unfinished");
            if (msg.numerus) {
                for (QDomElement f = t.firstChildElement(QStringLiteral("numerusform")); !f.isNull();
                     f = f.nextSiblingElement(QStringLiteral("numerusform")))
                    msg.forms << f.text();
            } else {
                msg.forms << t.text();
            }
            out << msg;
        }
    }
    return out;
}

QString folder()
{
    // ORVEX_SOURCE_DIR must be defined by the build as a quoted string, because it is joined to
    // the path as adjacent literals at compile time.
    return QStringLiteral(ORVEX_SOURCE_DIR "/resources/translations");
}

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void files_data()
    {
        QTest::addColumn<QString>("module");
        for (const char *m : {"ORVEX", "Plotter", "Scenelink"})
            QTest::newRow(m) << QString::fromLatin1(m);
    }

    void files()
    {
        QFETCH(QString, module);
        const QList<Message> en = readTs(folder() + QStringLiteral("/%1_en.ts").arg(module));
        const QList<Message> ru = readTs(folder() + QStringLiteral("/%1_ru.ts").arg(module));
        // Two files that both fail to load would have equal sizes and nothing missing; this check
        // keeps that from passing.
        QVERIFY(!en.isEmpty());
        QCOMPARE(ru.size(), en.size());
        // Faulty texts are gathered first, so one failure names all of them instead of the first
        // only.
        QStringList missing;
        for (const Message &m : en) {
            // English has two plural forms, singular and plural, so a "%n" text needs two entries
            // and a plain one needs one.
            const int wanted = m.numerus ? 2 : 1;
            bool ok = !m.unfinished && m.forms.size() == wanted;
            // The loop does nothing on an empty list; the size comparison above catches that case.
            for (const QString &f : m.forms)
                ok = ok && !f.isEmpty();
            if (!ok)
                missing << m.context + QLatin1Char('\t') + m.source;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("English missing:\n") + missing.join(QLatin1Char('\n'))));
        for (const Message &m : ru) {
            if (!m.numerus)
                continue;
            // contains(QString()) also finds empty forms, since Qt compares a null string equal to
            // an empty one. Plain Russian texts are passed over above, so an unfinished one does
            // not fail here.
            QVERIFY2(!m.unfinished && m.forms.size() == 3 && !m.forms.contains(QString()),
                     qPrintable(m.context + QLatin1Char('\t') + m.source));
        }
    }

    // Texts the windows of the other plug-ins show: a file-dialog filter is translated like any
    // text, and a slip in a source text (a Latin "c" in "cцены") is mended by the Russian file.
    void translatedTexts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("scene file filter, ru") << "Scenelink_ru" << "SynWindow" << "XML files (*.xml);; ic files (*.ic)"
                                               << "Файлы XML (*.xml);; файлы ИС (*.ic)";
        QTest::newRow("scene file filter, en") << "Scenelink_en" << "SynWindow" << "XML files (*.xml);; ic files (*.ic)"
                                               << "XML files (*.xml);; IC files (*.ic)";
        // Source and shown text are equal, yet the row still proves that an entry exists:
        // QTranslator::translate() gives an empty string for a text it does not know and does not
        // fall back to the source as tr() does.
        QTest::newRow("archive filter, en") << "Plotter_en" << "WindowSelectParams" << "CSV files (*.csv)"
                                            << "CSV files (*.csv)";
        QTest::newRow("scene settings item") << "Scenelink_ru" << "MenuAdder" << "Настройки 3D cцены"
                                             << "Настройки 3D сцены";
        QTest::newRow("scene settings item, as ORVEX finds it")
            << "ORVEX_ru" << "MainWindow" << "Настройки 3D cцены" << "Настройки 3D сцены";
    }
    void translatedTexts()
    {
        QFETCH(QString, file);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QTranslator qm;
        // The name has no suffix because QTranslator tries it with ".qm" appended. A file that
        // does not load skips the row instead of failing it.
        if (!qm.load(file, QStringLiteral(ORVEX_BIN_DIR "/translations")))
            QSKIP("translations not built (target orvex_translations)");
        QCOMPARE(qm.translate(context.toUtf8().constData(), source.toUtf8().constData()), shown);
    }

    void russianPlurals()
    {
        const QString bin = QStringLiteral(ORVEX_BIN_DIR "/translations");
        int checked = 0;
        for (const char *module : {"ORVEX", "Plotter", "Scenelink"}) {
            QTranslator qm;
            if (!qm.load(QStringLiteral("%1_ru").arg(QLatin1String(module)), bin))
                QSKIP("translations not built (target orvex_translations)");
            for (const Message &m : readTs(folder() + QStringLiteral("/%1_ru.ts").arg(QLatin1String(module)))) {
                // A text with the wrong number of forms is left to files(), which reports it; here
                // forms.at(2) needs all three.
                if (!m.numerus || m.forms.size() != 3)
                    continue;
                // Named byte arrays keep the pointers passed to translate() valid through the
                // whole loop over the cases.
                const QByteArray context = m.context.toUtf8();
                const QByteArray source = m.source.toUtf8();
                // 1 and 21: first form; 2 and 24: second; 5, 11 and 12: third.
                const QList<QPair<int, int>> cases{{1, 0}, {21, 0}, {2, 1}, {24, 1}, {5, 2}, {11, 2}, {12, 2}};
                for (const auto &c : cases) {
                    QString expected = m.forms.at(c.second);
                    // A translator used directly leaves "%n" in the text it returns, so both sides
                    // get the number by hand. For the case {21, 0} the first form is filled with
                    // 21 and compared with what the translator picks for 21.
                    expected.replace(QStringLiteral("%n"), QString::number(c.first));
                    QString shown = qm.translate(context.constData(), source.constData(), nullptr, c.first);
                    shown.replace(QStringLiteral("%n"), QString::number(c.first));
                    QCOMPARE(shown, expected);
                }
                ++checked;
            }
        }
        // Without this a run that found no plural text would count as passed although nothing was
        // compared.
        if (checked == 0)
            QSKIP("no \"%n\" text yet");
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
