#pragma once
// The scene settings window: channels, observers, switches and time of day of the IC the engine
// was last loaded with. Number edits apply on Return; every applied change goes to the document
// and, while the engine holds a scene, to the engine at once. Lives on ORVEX's GUI thread; the IC
// file is read and prepared for editing on a thread of its own, so a large scene never holds it.

#include "scenelink/SceneDocument.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QMainWindow>
#include <QModelIndex>

#include <QList>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class DomModel;
class QComboBox;
class QLineEdit;
class QRegExpValidator;
class QTimer;
class SceneListModel;

namespace Ui {
class SynWindowClass;
}

class SynWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit SynWindow(QWidget *parent = nullptr);
    ~SynWindow() override;

    /// Red frame of a number edit that holds no number or was clamped.
    static const char *const kRedStyle;

    const QDomDocument &document() const { return m_document; }
    DomModel *domModel() const { return m_domModel; }
    SceneListModel *observerModel() const { return m_observerModel; }

signals:
    void sendX(const QString &text);
    void sendY(const QString &text);
    void sendZ(const QString &text);
    void sendYaw(const QString &text);
    void sendPitch(const QString &text);
    void sendRoll(const QString &text);
    void sendXobs(const QString &text);
    void sendYobs(const QString &text);
    void sendZobs(const QString &text);
    void sendYawObs(const QString &text);
    void sendPitchObs(const QString &text);
    void sendRollObs(const QString &text);
    void newObserverSelected(const QDomNode &observer);
    void newChannelSelected(const QDomNode &channel);
    /// The file asked for with openFile() is shown.
    void fileOpened();

public slots:
    /// Opens the IC file (8-bit path as the engine got it) and shows the window once the file has
    /// been read (fileOpened()); a file that cannot be read is reported then. A later call
    /// supersedes an open still under way.
    void openFile(std::string PathToVistorXML);
    void chooseChannel(const QModelIndex &index);
    void chooseObserver(const QModelIndex &index);
    void editObserver();
    void saveFile();
    /// Reads a number edit: false when it holds no number (value from element, edit red); a
    /// number outside min..max (when they differ) is clamped, shown and marked red.
    bool edgeTest(QLineEdit *line, QDomElement element, double &coor, double min, double max);
    /// Lower limit only.
    bool edgeTest(QLineEdit *line, QDomElement element, double &coor, double min);
    /// No limits.
    bool edgeTest(QLineEdit *line, QDomElement element, double &coor);
    void setTime(int hour);
    void lookFromChangedInterface();
    void lookAtChangedInterface();
    void setObsInfo(int checkState);
    void setEnvir(int checkState);
    void checkState();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    /// A number edit that is left applies what it holds, as Return would.
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// Edits still pending in a field are applied before the window goes.
    void closeEvent(QCloseEvent *event) override;

private:
    /// One number edit: its limits, its signal and the red style it takes.
    struct NumberField {
        QLineEdit *edit;
        std::optional<double> min, max;
        void (SynWindow::*send)(const QString &);
        const char *redStyle;
    };
    using Fields = std::array<NumberField, 6>;

    /// An IC file read and prepared off the GUI thread, with the rows of the window's lists.
    struct ReadScene {
        int generation = 0;
        QString path;
        bool ok = false;
        QDomDocument document;
        QList<QDomNode> objectRows;   // taken before the scene objects move into their scenes
        QList<QDomNode> observerRows;
        scenedoc::Switches switches;
    };
    static ReadScene readScene(const QString &path);
    void showScene(const ReadScene &scene);

    bool testNumber(const NumberField &field, const QDomElement &element, double &coor);
    void restyle(const Fields &fields);
    void setChannelWidgetsEnabled(bool enabled);
    void applyLookRules();
    /// Which edits an apply takes: every one (Return), or only when a field holds a number that
    /// the document does not have yet (a field left, a save, a close).
    enum class Apply { All, Pending };
    void applyChannelEdits(Apply which = Apply::All);
    void applyObserverEdits(Apply which = Apply::All);
    void applyPendingEdits();
    static bool pending(const NumberField &field, const QDomElement &element);
    void dropModels();
    static void selectByText(QComboBox *box, const QString &text, bool noEntryWhenMissing);

    std::unique_ptr<Ui::SynWindowClass> m_ui;
    QRegExpValidator *m_validator;
    QTimer *m_timer;
    QDomDocument m_document;
    QList<QDomElement> m_environments; // the document's "Environment" elements, found with it
    QString m_icPath;
    DomModel *m_domModel = nullptr;
    SceneListModel *m_observerModel = nullptr;
    SceneListModel *m_lookFromModel = nullptr;
    SceneListModel *m_lookAtModel = nullptr;
    Fields m_channelFields;
    Fields m_observerFields;
    std::thread m_reader;  // the last file read; joined before the next and on destruction
    int m_generation = 0;  // the open asked for last: an earlier one is not shown
};
