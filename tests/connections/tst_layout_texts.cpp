// Texts that must be read whole, in Russian and in English: the synchronisation settings dialog,
// the connections window with the demo complex's rows, and the built-in viewer's selection window.
// Every visible label, button, header section and table cell is at least as large as its text
// needs. ORVEX_LAYOUT_SHOTS=<folder> also saves a picture of each window there.

#include "connections/DialogSynchroSettings.h"
#include "connections/ModuleWindow.h"
#include "state/OrvexState.h"
#include "model/ComplexModel.h"
#include "config/ComplexSettingsStore.h"
#include "resources/OrvexResources.h"
#include "tests/support/ScriptedDialogs.h"
#include "viewer/ViewerFeed.h"
#include "viewer/ViewerVariant.h"
#include "viewer/WindowSelectParams.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

/// The widest line of a plain or rich text, in the widget's font.
int textWidth(const QWidget *w, const QString &text)
{
    // Rich text is first turned into the characters a reader sees, so tags add nothing to the
    // width. Its block and line breaks become newlines, which the loop below splits on just as it
    // does for plain text.
    QString plain = text;
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        plain = doc.toPlainText();
    }
    // The ampersand marks a mnemonic and takes no room of its own, so "&OK" is measured as "OK".
    plain.remove(QLatin1Char('&'));
    // Lines are measured one by one because they are drawn below one another: lines of 40 and 70
    // pixels give 70, not 110. An empty text gives 0.
    int widest = 0;
    for (const QString &line : plain.split(QLatin1Char('\n')))
        widest = qMax(widest, w->fontMetrics().horizontalAdvance(line.trimmed()));
    return widest;
}

// Class name and object name together, so that a line of the failure report leads to the widget. A
// widget without an object name still shows its class.
QString nameOf(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ')
        + (w->objectName().isEmpty() ? QStringLiteral("(no name)") : w->objectName());
}

/// What of `window` shows less than its whole text: one line per cut text.
QStringList cutTexts(QWidget *window)
{
    QStringList cut;
    // Visibility is asked relative to the window, so widgets on a tab page that is not in front
    // are left out: they may not have been laid out yet, and their sizes would mean nothing.
    const auto shown = [window](const QWidget *w) { return w->isVisibleTo(window) && w->width() > 0; };
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!shown(label) || label->text().isEmpty())
            continue;
        // The room inside the label's frame and margins. The one-line check uses this width,
        // because the text cannot be drawn on the margins.
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            // Wrapped: the lines it needs at its width must all be below one another.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                cut << QStringLiteral("%1: %2 px high, needs %3: %4").arg(nameOf(label)).arg(label->height())
                           .arg(needed).arg(label->text());
            // Wrapping breaks between words only, so a long word can stick out sideways although
            // the height is enough. The minimum size hint of a wrapping label is at least as wide
            // as its longest word.
            if (label->minimumSizeHint().width() > label->width())
                cut << QStringLiteral("%1: a word wider than the label: %2").arg(nameOf(label), label->text());
        } else if (textWidth(label, label->text()) > room.width()) {
            cut << QStringLiteral("%1: %2 px wide, text %3: %4").arg(nameOf(label)).arg(room.width())
                       .arg(textWidth(label, label->text())).arg(label->text());
        }
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!shown(button) || button->text().isEmpty() || button->inherits("QHeaderView"))
            continue;
        int needed = 0;
        if (qobject_cast<QCheckBox *>(button)) {
            // A check box draws an indicator beside its text, and its size hint counts both, so
            // the sum for push buttons below is not used here.
            needed = button->sizeHint().width();
        } else {
            // Text plus the style's margins and frame; the style's 80-pixel least button width
            // is not a need of the text.
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            // A text of 50 pixels with a margin of 6 and a frame of 2 needs 50 + 6 + 4 = 60
            // pixels. A 16-pixel icon adds 16 + 4, which makes 80.
            needed = textWidth(button, button->text()) + margin + 2 * frame
                + (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        }
        if (needed > button->width())
            cut << QStringLiteral("%1: %2 px wide, needs %3: %4").arg(nameOf(button)).arg(button->width())
                       .arg(needed).arg(button->text());
    }
    // QTableWidget derives from QTableView, so this loop covers item tables as well as views over
    // a model of their own.
    for (QTableView *table : window->findChildren<QTableView *>()) {
        if (!shown(table) || !table->model())
            continue;
        QHeaderView *header = table->horizontalHeader();
        const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // Room on both sides of a cell's text, taken from the style's focus margin plus one pixel.
        // With a margin of 2 it is 2 * (2 + 1) = 6, so a text of 40 pixels needs a column of 46.
        const int cellMargin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        QAbstractItemModel *model = table->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            // A hidden section has size 0 and would be reported as cutting its title, though
            // nobody sees it.
            if (header->isSectionHidden(c))
                continue;
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            const int size = header->sectionSize(c);
            if (textWidth(header, title) + 2 * headerMargin > size)
                cut << QStringLiteral("%1 column %2: %3 px, title needs %4: %5").arg(nameOf(table)).arg(c).arg(size)
                           .arg(textWidth(header, title) + 2 * headerMargin).arg(title);
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->index(r, c).data().toString();
                // Cells without text are skipped. A label set into a cell as a widget is a
                // descendant of the window, so the label loop above has measured it already.
                if (!text.isEmpty() && textWidth(table, text) + cellMargin > table->columnWidth(c))
                    cut << QStringLiteral("%1 cell %2,%3: %4 px, text needs %5: %6").arg(nameOf(table)).arg(r).arg(c)
                               .arg(table->columnWidth(c)).arg(textWidth(table, text) + cellMargin).arg(text);
            }
        }
    }
    return cut;
}

/// The translators of the three plug-ins in one language, as the main window installs them.
class Language {
public:
    // For "ru" nothing is installed and the texts stay as they are in the sources. For "en" the
    // files ORVEX_en, Plotter_en and Scenelink_en are loaded. The object has to live as long as
    // the windows are tested.
    explicit Language(const QString &language)
    {
        if (language == QLatin1String("ru"))
            return;
        for (const char *prefix : {"ORVEX_", "Plotter_", "Scenelink_"}) {
            auto translator = std::make_unique<QTranslator>();
            // A translation that does not load ends the whole run: otherwise the English rows
            // would measure the Russian texts and could pass without having tested anything.
            if (!translator->load(QLatin1String(prefix) + language, QStringLiteral(ORVEX_BIN_DIR "/translations")))
                qFatal("translations not built: %s%s", prefix, qPrintable(language));
            // The application keeps only a pointer to the translator, so m_translators has to own
            // it until the destructor takes it out again.
            qApp->installTranslator(translator.get());
            m_translators.push_back(std::move(translator));
        }
    }
    ~Language()
    {
        // Taken out so that the next data row starts without this language. The translators
        // themselves are freed afterwards, with the vector.
        for (auto &translator : m_translators)
            qApp->removeTranslator(translator.get());
    }

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

/// The demo complex's settings, as scripts/run writes them.
void writeDemoComplex()
{
    QFile in(QStringLiteral(ORVEX_SOURCE_DIR "/demo/complex/ComplexSettings.xml"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(in.readAll());
    // The template's placeholders have to become plain values before the settings are read,
    // because the port fields need numbers. The long render command also gives its table cell a
    // realistic text to fit.
    text.replace(QStringLiteral("@AGENT_PORT@"), QStringLiteral("1"))
        .replace(QStringLiteral("@RENDER_COMMAND@"),
                 QStringLiteral("/opt/complex/bin/launcher -s /opt/complex/run/render/render-node.xml"))
        .replace(QStringLiteral("@DD_RECEIVE_PORT@"), QStringLiteral("11001"))
        .replace(QStringLiteral("@DD_SEND_PORT@"), QStringLiteral("11002"));
    // The name is relative, so the file lands in the temporary folder that initTestCase() made the
    // working directory.
    QFile out(ComplexSettingsStore::kFileName);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
}

} // namespace

class TstLayoutTexts : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the data rows. The working directory moves to a temporary folder because
    // the project folders and the settings file are addressed by relative paths. The two projects
    // give the synchronisation dialog folders to work with.
    void initTestCase()
    {
        orvexresources::init();
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(QDir().mkpath(QStringLiteral("Projects/Демо")));
        QVERIFY(QDir().mkpath(QStringLiteral("Projects/Второй проект")));
    }

    void textsFit_data()
    {
        // Three windows in two languages make six rows, with names such as "connections, ru".
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        for (const char *language : {"ru", "en"}) {
            for (const char *window : {"synchronisation settings", "connections", "viewer selection"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(window), QLatin1String(language))))
                    << QString::fromLatin1(language) << QString::fromLatin1(window);
        }
    }

    void textsFit()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        ScriptedDialogs dialogs;
        // Installed before any window is built, because texts looked up during construction keep
        // the language of that moment.
        Language translation(language);
        std::unique_ptr<QWidget> shown;
        std::unique_ptr<ComplexModel> model;
        if (window == QLatin1String("synchronisation settings")) {
            shown = std::make_unique<DialogSynchroSettings>(QStringLiteral("Projects/Демо"));
        } else if (window == QLatin1String("connections")) {
            writeDemoComplex();
            // The section is chosen before the model is built from this state. It has to be a
            // section of the file just written.
            orvexState().settings().complexSection = QStringLiteral("Демо");
            model = std::make_unique<ComplexModel>(orvexState());
            shown = std::make_unique<ModuleWindow>(model.get());
        } else {
            // The viewer window gets one object with two described parameters, in a running state,
            // so that its lists have Russian names, descriptions and units to show.
            auto feed = std::make_shared<viewer::ViewerFeed>(viewer::builtInVariant());
            viewer::SceneObjectRecord object;
            object.name = QStringLiteral("Главный_объект");
            object.fieldName = object.name.toLocal8Bit();
            object.descriptors = {
                {QStringLiteral("Lat"), QStringLiteral("Широта"), QStringLiteral("double"),
                 QStringLiteral("Географическая широта объекта"), QStringLiteral("град"), -90, 90},
                {QStringLiteral("v"), QStringLiteral("Скорость"), QStringLiteral("double"),
                 QStringLiteral("Скорость объекта"), QStringLiteral("м/с"), 0, 300}};
            object.resetLists();
            feed->objects.append(object);
            feed->lastState.store(int(RunState::Run));
            shown = std::make_unique<WindowSelectParams>(viewer::Mode::Live, feed);
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        // Showing a window posts layout requests. They are worked off here so that the picture and
        // the measurements see the final sizes.
        QCoreApplication::processEvents();
        const QString shots = qEnvironmentVariable("ORVEX_LAYOUT_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // Spaces in the window name become hyphens: "viewer selection" in English is saved as
            // viewer-selection-en.png.
            shown->grab().save(QDir(shots).filePath(QString(window).replace(QLatin1Char(' '), QLatin1Char('-'))
                                                    + QLatin1Char('-') + language + QStringLiteral(".png")));
        }
        const QStringList cut = cutTexts(shown.get());
        // The message starts on a new line and lists every cut text at once, so one run shows all
        // that has to be widened in this window.
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("\n") + cut.join(QLatin1Char('\n'))));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TstLayoutTexts)
#include "tst_layout_texts.moc"
