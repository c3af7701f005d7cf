/*
 * Runs the scene settings window: a scene file is read on a worker thread and the result is queued
 * back to the GUI thread, where new models replace the old ones. Choosing a tree or list row fills
 * the number fields; Enter, leaving a field, saving or closing sends them back, through signals to
 * the models that edit the document and through one engine call with all six values. The selection
 * signal must go out before the boxes are set, because a box change writes into the selected
 * element. A timer closes the window when the published run state calls for it.
 */
#include "scenelink/SynWindow.h"

#include "ui_SynWindow.h"

#include "common/Journal.h"
#include "common/OperatorDialogs.h"
#include "scenelink/BridgeState.h"
#include "scenelink/DomModel.h"
#include "contracts/EngineInterfaces.h"
#include "scenelink/LiveScene.h"
#include "scenelink/SceneDocument.h"
#include "scenelink/SceneListModel.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegExpValidator>
#include <QTimer>

#include <cmath>

// ":enabled" limits the frame to editable fields, so one locked by a look target shows none.
const char *const SynWindow::kRedStyle = ":enabled {border : 1px solid red;}";

namespace {

constexpr int kCheckIntervalMs = 300;
constexpr int kLookBoxChars = 24;
// The channel X edit has always carried its own spelling of the same red frame.
const char *const kRedStyleX = ":enabled{ border: 1px solid red; }";

// On failure *value stays as it was; testNumber relies on this for its fallback of 0.
bool readNumber(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // "inf" and "nan" read as numbers but would reach the engine unclamped.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QByteArray local8(const QDomNode &item)
{
    return scenedoc::itemHeader(item.toElement()).toLocal8Bit();
}

} // namespace

SynWindow::SynWindow(QWidget *parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::SynWindowClass>()),
      m_validator(new QRegExpValidator(QRegExp(QStringLiteral("[+-]?\\d*[\\.]?\\d+")), this)),
      m_timer(new QTimer(this))
{
    m_ui->setupUi(this);
    m_ui->Tabs->setCurrentIndex(0);

    // The field tables tie each edit to its limits, its signal and its place in the document:
    // entries 0 to 2 are the position, 3 to 5 the orientation. Reordering them breaks the index
    // arithmetic below and the pairing with the setter tables in showScene.
    m_channelFields = {{
        {m_ui->lineEditX, {}, {}, &SynWindow::sendX, kRedStyleX},
        {m_ui->lineEditY, {}, {}, &SynWindow::sendY, kRedStyle},
        {m_ui->lineEditZ, {}, {}, &SynWindow::sendZ, kRedStyle},
        {m_ui->yawLineEdit, -180.0, 180.0, &SynWindow::sendYaw, kRedStyle},
        {m_ui->pitchLineEdit, -90.0, 90.0, &SynWindow::sendPitch, kRedStyle},
        {m_ui->rollLineEdit, -180.0, 180.0, &SynWindow::sendRoll, kRedStyle},
    }};
    m_observerFields = {{
        {m_ui->lineEditXobs, -90.0, 90.0, &SynWindow::sendXobs, kRedStyle},
        {m_ui->lineEditYobs, -180.0, 180.0, &SynWindow::sendYobs, kRedStyle},
        {m_ui->lineEditZobs, {}, {}, &SynWindow::sendZobs, kRedStyle},
        {m_ui->yawLineEditObs, -180.0, 180.0, &SynWindow::sendYawObs, kRedStyle},
        {m_ui->pitchLineEditObs, -180.0, 180.0, &SynWindow::sendPitchObs, kRedStyle},
        {m_ui->rollLineEditObs, -90.0, 90.0, &SynWindow::sendRollObs, kRedStyle},
    }};
    for (const Fields *fields : {&m_channelFields, &m_observerFields}) {
        for (const NumberField &field : *fields) {
            // The validator restrains typing only: setText can still put other text in, so
            // readNumber checks again.
            field.edit->setValidator(m_validator);
            field.edit->setText(QStringLiteral("0"));
            field.edit->installEventFilter(this);
        }
    }

    setChannelWidgetsEnabled(false);
    for (const NumberField &field : m_observerFields)
        field.edit->setEnabled(false);
    for (QComboBox *box : {m_ui->lookFrom, m_ui->lookAt}) {
        box->addItem(scenedoc::kNone);
        box->setEnabled(false);
        // Sized by a fixed text width, not by measuring every scene object's name on each show.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kLookBoxChars);
    }

    connect(m_ui->editButton, &QPushButton::clicked, this, &SynWindow::editObserver);
    // The menu is used as a button: opening it starts the save.
    connect(m_ui->menu, &QMenu::aboutToShow, this, &SynWindow::saveFile);
    connect(m_ui->lookFrom, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SynWindow::lookFromChangedInterface);
    connect(m_ui->lookAt, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SynWindow::lookAtChangedInterface);
    connect(m_ui->timeSlider, &QSlider::valueChanged, this, &SynWindow::setTime);
    connect(m_ui->obsInfoCheck, &QCheckBox::stateChanged, this, &SynWindow::setObsInfo);
    connect(m_ui->turnOnCheck, &QCheckBox::stateChanged, this, &SynWindow::setEnvir);

    // The journal's file cannot be written (or is written again): the status bar says so.
    journal::watchTrouble(this, [this](const journal::Trouble &trouble) {
        m_ui->statusBar->showMessage(journal::troubleText(trouble));
    });

    m_timer->setInterval(kCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &SynWindow::checkState);
    m_timer->start();
}

// A std::thread destroyed while joinable ends the program, and the reader still uses this window
// to queue its result.
SynWindow::~SynWindow()
{
    if (m_reader.joinable())
        m_reader.join();
}

void SynWindow::setChannelWidgetsEnabled(bool enabled)
{
    m_ui->observerCombo->setEnabled(enabled);
    m_ui->editButton->setEnabled(enabled);
    for (const NumberField &field : m_channelFields)
        field.edit->setEnabled(enabled);
}

// Deleting the models also drops their connections, so showScene can connect afresh without
// doubling any. setModel(nullptr) does not delete the old selection model, which is why both are
// fetched first and deleted here.
void SynWindow::dropModels()
{
    // Views first, so none of them keeps a model that is about to go.
    QItemSelectionModel *treeSelection = m_ui->treeView->selectionModel();
    QItemSelectionModel *listSelection = m_ui->observerList->selectionModel();
    m_ui->treeView->setModel(nullptr);
    m_ui->observerList->setModel(nullptr);
    delete treeSelection;
    delete listSelection;
    delete m_domModel;
    delete m_observerModel;
    delete m_lookFromModel;
    delete m_lookAtModel;
    m_domModel = nullptr;
    m_observerModel = nullptr;
    m_lookFromModel = nullptr;
    m_lookAtModel = nullptr;
    // The boxes are cleared after the models are gone: clearing changes their text, and no model
    // is left to take that for a choice.
    m_ui->observerCombo->clear();
    m_ui->lookFrom->clear();
    m_ui->lookAt->clear();
}

void SynWindow::openFile(std::string PathToVistorXML)
{
    const QString path = QString::fromLocal8Bit(PathToVistorXML.c_str());
    if (!QFileInfo::exists(path)) {
        ui::dialogs().message(
            QMessageBox::Warning, this, tr("Настройки"),
            tr("Файла с именем '%1' не найден. Пожалуйста, выберите правильный файл в ОРВЕКС!")
                .arg(path));
        return;
    }
    // Taken now, so the menu does not start a second window while this one reads; a file that
    // cannot be read asks for the reload again.
    scenelink::bridge().windowReloadPending.store(false);
    // Waits on the GUI thread for an earlier read; assigning to a joinable std::thread would end
    // the program.
    if (m_reader.joinable())
        m_reader.join();
    // Each open gets its own number. If a file is opened again before a finished read was shown,
    // showScene sees 1 against 2 and drops the older scene.
    const int generation = ++m_generation;
    m_reader = std::thread([this, path, generation] {
        ReadScene scene = readScene(path);
        scene.generation = generation;
        // Joined before this window goes: the window is whole here, and a queued call that has
        // not run when it goes is dropped with it.
        QMetaObject::invokeMethod(this, [this, scene] { showScene(scene); }, Qt::QueuedConnection);
    });
}

// Runs on the reader thread and touches no widget or member: everything goes into the returned
// ReadScene.
SynWindow::ReadScene SynWindow::readScene(const QString &path)
{
    ReadScene scene;
    scene.path = path;
    scene.ok = scenedoc::load(path, scene.document);
    if (!scene.ok)
        return scene;
    // Taken before the preparation moves objects into their scenes, so the list keeps the file's
    // order; the rows are handles and stay valid after the move.
    scene.objectRows = SceneListModel::rowsOf(scene.document, SceneListModel::Kind::SceneObjects);
    scenedoc::prepareForEditing(scene.document);
    scene.observerRows = SceneListModel::rowsOf(scene.document, SceneListModel::Kind::Observers);
    scene.switches = scenedoc::switchesOf(scene.document);
    return scene;
}

// A failed read returns before anything is dropped, so the scene shown so far stays open for
// editing.
void SynWindow::showScene(const ReadScene &scene)
{
    if (scene.generation != m_generation)
        return;
    if (!scene.ok) {
        scenelink::bridge().windowReloadPending.store(true);
        ui::dialogs().message(
            QMessageBox::Warning, this, tr("Настройки"),
            tr("Документ не может быть прочитан! Возможно, неправильный формат данных."));
        return;
    }
    dropModels();
    m_document = scene.document;
    m_icPath = scene.path;
    m_environments = scene.switches.environments;

    m_lookFromModel = new SceneListModel(m_document, scene.objectRows, this);
    m_lookAtModel = new SceneListModel(m_document, scene.objectRows, this);
    const QStringList objectNames = m_lookFromModel->names();
    // Filled before the look slots are connected, so putting in the names is no edit.
    m_ui->lookFrom->addItems(objectNames);
    m_ui->lookAt->addItems(objectNames);

    m_observerModel = new SceneListModel(m_document, scene.observerRows, this);
    m_ui->observerList->setModel(m_observerModel);
    static constexpr void (SceneListModel::*kObserverSetters[6])(const QString &) = {
        &SceneListModel::setXobs,   &SceneListModel::setYobs,     &SceneListModel::setZobs,
        &SceneListModel::setYawObs, &SceneListModel::setPitchObs, &SceneListModel::setRollObs};
    for (int i = 0; i < int(m_observerFields.size()); ++i)
        connect(this, m_observerFields[i].send, m_observerModel, kObserverSetters[i]);
    connect(m_ui->lookAt, &QComboBox::currentTextChanged, m_observerModel,
            &SceneListModel::lookAtChangedDocument);
    connect(m_ui->lookFrom, &QComboBox::currentTextChanged, m_observerModel,
            &SceneListModel::lookFromChangedDocument);
    connect(this, &SynWindow::newObserverSelected, m_observerModel,
            &SceneListModel::setSelectedObserver);
    // Each setModel gives the view a new selection model, so this connection is made anew for
    // every scene and only after setModel.
    connect(m_ui->observerList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SynWindow::chooseObserver);

    m_domModel = new DomModel(m_document, this);
    m_ui->treeView->setModel(m_domModel);
    connect(m_ui->gridCheck, &QCheckBox::stateChanged, m_domModel, &DomModel::setWireframeMode);
    static constexpr void (DomModel::*kChannelSetters[6])(const QString &) = {
        &DomModel::setX,   &DomModel::setY,     &DomModel::setZ,
        &DomModel::setYaw, &DomModel::setPitch, &DomModel::setRoll};
    for (int i = 0; i < int(m_channelFields.size()); ++i)
        connect(this, m_channelFields[i].send, m_domModel, kChannelSetters[i]);
    connect(m_ui->observerCombo, &QComboBox::currentTextChanged, m_domModel,
            &DomModel::setObserverToChannel);
    connect(this, &SynWindow::newChannelSelected, m_domModel, &DomModel::setSelectedChannel);
    connect(m_ui->treeView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SynWindow::chooseChannel);

    m_ui->observerCombo->addItems(m_observerModel->names());

    // Through the connected slots, like the operator's own change: document and engine agree.
    const QString on = QStringLiteral("true");
    m_ui->obsInfoCheck->setChecked(scene.switches.frameRateText == on);
    m_ui->gridCheck->setChecked(scene.switches.wireframeText == on);
    m_ui->turnOnCheck->setChecked(scene.switches.environmentText == on);
    m_ui->timeSlider->setValue(scene.switches.timeOfDay);

    show();
    raise();
    activateWindow();
    emit fileOpened();
}

// Index -1 leaves the box with an empty text, which setLookTarget ignores; without the flag a
// missing name leaves the current entry standing.
void SynWindow::selectByText(QComboBox *box, const QString &text, bool noEntryWhenMissing)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    else if (noEntryWhenMissing)
        box->setCurrentIndex(-1);
}

void SynWindow::chooseChannel(const QModelIndex &index)
{
    const QDomElement channel = m_domModel ? m_domModel->nodeAt(index).toElement() : QDomElement();
    if (channel.tagName() != QLatin1String("Channel")) {
        setChannelWidgetsEnabled(false);
        return;
    }
    // The model has to know the channel before the observer box changes below, since that change
    // goes to setObserverToChannel.
    emit newChannelSelected(channel);
    // Offset holds two groups of three: i / 3 picks the group and i % 3 the child, so pitch, i =
    // 4, is child 1 of group 1.
    const QDomElement offset = channel.firstChildElement(QStringLiteral("Offset"));
    for (int i = 0; i < int(m_channelFields.size()); ++i)
        m_channelFields[i].edit->setText(
            scenedoc::childTextAt(scenedoc::childElementAt(offset, i / 3), i % 3));
    selectByText(m_ui->observerCombo,
                 scenedoc::referencedName(channel.firstChildElement(QStringLiteral("Observer")),
                                          QStringLiteral("Observer")),
                 false);
    restyle(m_channelFields);
    setChannelWidgetsEnabled(true);
}

void SynWindow::chooseObserver(const QModelIndex &index)
{
    const QDomElement observer =
        m_observerModel ? m_observerModel->nodeAt(index.row()).toElement() : QDomElement();
    // Without a current row the index has row -1, nodeAt gives a null node, and the page stays as
    // it is.
    if (observer.isNull())
        return;
    // Sent first, so that the box changes made by selectTarget reach this observer and put its own
    // target back; sent later, they would write it into the observer chosen before.
    emit newObserverSelected(observer);
    m_ui->editButton->setEnabled(true);
    m_ui->lookFrom->setEnabled(true);
    m_ui->lookAt->setEnabled(true);

    const QDomElement orientation = observer.firstChildElement(QStringLiteral("Orientation"));
    for (int i = 0; i < 3; ++i)
        m_observerFields[3 + i].edit->setText(scenedoc::childTextAt(orientation, i));

    const QDomElement coordinates = observer.firstChildElement(QStringLiteral("Coordinates"));
    bool ok = false;
    const int type =
        coordinates.firstChildElement(QStringLiteral("CoordinatesType")).text().trimmed().toInt(&ok);
    // Any other type, or none, leaves the three fields empty. Empty text does not read as a
    // number, so it is never sent to the document.
    if (ok && (type == 0 || type == 1)) {
        const QDomElement spherical =
            coordinates.firstChildElement(QStringLiteral("CoordinatesSpherical"));
        for (int i = 0; i < 3; ++i)
            m_observerFields[i].edit->setText(scenedoc::childTextAt(spherical, i));
        m_ui->labelXobs->setText(tr("Широта"));
        m_ui->labelYobs->setText(tr("Долгота"));
        m_ui->labelZobs->setText(tr("Высота"));
        m_ui->unitXobs->setText(tr("град"));
        m_ui->unitYobs->setText(tr("град"));
    } else {
        for (int i = 0; i < 3; ++i)
            m_observerFields[i].edit->clear();
    }

    // Index 0 is the "none" row. A target missing from the list gives an empty box rather than
    // "none", because "none" would delete the target from the document.
    const auto selectTarget = [&observer](QComboBox *box, const QString &tag) {
        const QDomElement target = observer.firstChildElement(tag);
        if (target.isNull())
            box->setCurrentIndex(0);
        else
            selectByText(box, scenedoc::referencedName(target, QStringLiteral("SceneObject")), true);
    };
    selectTarget(m_ui->lookFrom, QStringLiteral("LookFromTarget"));
    selectTarget(m_ui->lookAt, QStringLiteral("LookAtTarget"));

    restyle(m_observerFields);
    for (const NumberField &field : m_observerFields)
        field.edit->setEnabled(true);
    // Called here as well as from the box slots: when two observers share the same targets no
    // index changes and no slot runs, and the loop above has just enabled all six fields.
    applyLookRules();
}

// With a look-from target the position fields lock, with a look-at target the orientation fields.
// An empty box, which stands for an unknown target, is not "none" and locks them too.
void SynWindow::applyLookRules()
{
    const bool positionFree = m_ui->lookFrom->currentText() == scenedoc::kNone;
    const bool orientationFree = m_ui->lookAt->currentText() == scenedoc::kNone;
    for (int i = 0; i < 3; ++i) {
        m_observerFields[i].edit->setEnabled(positionFree);
        m_observerFields[3 + i].edit->setEnabled(orientationFree);
    }
}

void SynWindow::lookFromChangedInterface()
{
    applyLookRules();
}

void SynWindow::lookAtChangedInterface()
{
    applyLookRules();
}

void SynWindow::editObserver()
{
    if (m_observerModel == nullptr)
        return;
    const int row = m_observerModel->rowOf(m_ui->observerCombo->currentText());
    if (row < 0)
        return;
    m_ui->Tabs->setCurrentWidget(m_ui->Observer);
    // The tree first: clearing its row disables the channel widgets, and chooseObserver, run last,
    // enables the edit button again.
    m_ui->treeView->setCurrentIndex(QModelIndex());
    const QModelIndex index = m_observerModel->index(row);
    // Read before setCurrentIndex, after which the comparison could no longer tell whether the row
    // had changed.
    const bool alreadyCurrent = m_ui->observerList->currentIndex() == index;
    m_ui->observerList->setCurrentIndex(index);
    // A change of the current row runs chooseObserver through its connection.
    if (alreadyCurrent)
        chooseObserver(index);
}

void SynWindow::saveFile()
{
    // What the operator typed and did not confirm yet is part of what he saves.
    applyPendingEdits();
    // Starts in the folder of the opened file; a save does not change m_icPath, so the next dialog
    // starts there again.
    const QString fileName = ui::dialogs().saveFileName(
        this, tr("Save File"), QFileInfo(m_icPath).absolutePath(),
        tr("XML files (*.xml);; ic files (*.ic)"));
    if (fileName.isEmpty() || ui::closing())
        return;
    QString reason;
    // The suffix picks the form: "scene.xml" is written flat, "scene.ic" nested. m_document stays
    // nested either way, so editing can go on.
    if (!scenedoc::save(m_document, fileName, &reason)) {
        // Saying nothing here would let the operator believe the scene was kept.
        ui::dialogs().message(QMessageBox::Critical, this, tr("Настройки"),
                              tr("Не удалось сохранить файл '%1': %2").arg(fileName, reason));
        return;
    }
    m_ui->statusBar->showMessage(tr("Файл сохранён: %1").arg(fileName));
}

// Returns whether the field's text may go into the document; coor is set in every case. Unreadable
// text falls back to the element's number, or to 0 if that is unreadable too, and gives false. A
// number out of range is replaced by the limit: 200 in yaw becomes "180" with a red frame, coor is
// 180 and the result is true, so the caller sends the corrected text.
bool SynWindow::testNumber(const NumberField &field, const QDomElement &element, double &coor)
{
    double value = 0.0;
    if (!readNumber(field.edit->text(), &value)) {
        field.edit->setStyleSheet(QLatin1String(field.redStyle));
        coor = 0.0;
        readNumber(element.text(), &coor);
        return false;
    }
    double clamped = value;
    if (field.max && value > *field.max)
        clamped = *field.max;
    else if (field.min && value < *field.min)
        clamped = *field.min;
    if (clamped != value) {
        field.edit->setStyleSheet(QLatin1String(field.redStyle));
        field.edit->setText(QString::number(clamped, 'g', 6));
    }
    coor = clamped;
    return true;
}

// Equal min and max stand for no limits, so 0 and 0 accept any finite number.
bool SynWindow::edgeTest(QLineEdit *line, QDomElement element, double &coor, double min, double max)
{
    NumberField field{line, {}, {}, nullptr, kRedStyle};
    if (min != max) {
        field.min = min;
        field.max = max;
    }
    return testNumber(field, element, coor);
}

bool SynWindow::edgeTest(QLineEdit *line, QDomElement element, double &coor, double min)
{
    return testNumber({line, min, {}, nullptr, kRedStyle}, element, coor);
}

bool SynWindow::edgeTest(QLineEdit *line, QDomElement element, double &coor)
{
    return testNumber({line, {}, {}, nullptr, kRedStyle}, element, coor);
}

// Judges readability only, not limits, so it must run before testNumber: run after it, it would
// wipe the frame of a clamped value, whose new text reads well.
void SynWindow::restyle(const Fields &fields)
{
    for (const NumberField &field : fields) {
        double unused = 0.0;
        field.edit->setStyleSheet(readNumber(field.edit->text(), &unused)
                                      ? QString()
                                      : QLatin1String(field.redStyle));
    }
}

// Enter applies the whole tab, changed or not, so it also sends unchanged values to the engine
// again.
void SynWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (m_ui->Tabs->currentWidget() == m_ui->window)
        applyChannelEdits();
    else if (m_ui->Tabs->currentWidget() == m_ui->Observer)
        applyObserverEdits();
}

// Compares text, not numbers: "1.0" over a stored "1" counts as pending. Locked and unreadable
// fields do not count.
bool SynWindow::pending(const NumberField &field, const QDomElement &element)
{
    double unused = 0.0;
    return field.edit->isEnabled() && readNumber(field.edit->text(), &unused) && field.edit->text() != element.text();
}

void SynWindow::applyPendingEdits()
{
    applyChannelEdits(Apply::Pending);
    applyObserverEdits(Apply::Pending);
}

// Leaving a field applies its group at once, to the row that is current at that moment. The event
// is passed on, so the edit still handles its own focus change.
bool SynWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A popup (the edit's own context menu) takes the focus for a moment: the field is not left.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        for (const NumberField &field : m_channelFields)
            if (field.edit == watched)
                applyChannelEdits(Apply::Pending);
        for (const NumberField &field : m_observerFields)
            if (field.edit == watched)
                applyObserverEdits(Apply::Pending);
    }
    return QMainWindow::eventFilter(watched, event);
}

void SynWindow::closeEvent(QCloseEvent *event)
{
    applyPendingEdits();
    QMainWindow::closeEvent(event);
}

// The signals edit the channel last sent by newChannelSelected, while the engine call names the
// tree's current row; chooseChannel keeps the two the same.
void SynWindow::applyChannelEdits(Apply which)
{
    if (m_domModel == nullptr)
        return;
    const QDomElement channel = m_domModel->nodeAt(m_ui->treeView->currentIndex()).toElement();
    if (channel.tagName() != QLatin1String("Channel"))
        return;
    const QDomElement offset = channel.firstChildElement(QStringLiteral("Offset"));
    std::array<QDomElement, 6> elements;
    bool any = which == Apply::All;
    for (int i = 0; i < int(m_channelFields.size()); ++i) {
        elements[i] = scenedoc::childElementAt(scenedoc::childElementAt(offset, i / 3), i % 3);
        // One pending field is enough to send all six, because the engine call takes the whole
        // offset.
        any = any || pending(m_channelFields[i], elements[i]);
    }
    if (!any)
        return;
    restyle(m_channelFields);
    std::array<double, 6> values{};
    for (int i = 0; i < int(m_channelFields.size()); ++i) {
        const NumberField &field = m_channelFields[i];
        const QDomElement &element = elements[i];
        // The text is read after testNumber, which may have replaced it by a limit; read before,
        // the document would get the number out of range.
        if (testNumber(field, element, values[i]))
            emit(this->*field.send)(field.edit->text());
    }
    scenelink::applyChannelOffset(local8(channel).constData(), values[0], values[1], values[2],
                                  values[3], values[4], values[5]);
}

void SynWindow::applyObserverEdits(Apply which)
{
    if (m_observerModel == nullptr)
        return;
    const QDomElement observer =
        m_observerModel->nodeAt(m_ui->observerList->currentIndex().row()).toElement();
    if (observer.isNull())
        return;
    // The first three fields are compared with the spherical coordinates, the others with the
    // orientation: i = 4 is child 1 of Orientation.
    const QDomElement spherical = observer.firstChildElement(QStringLiteral("Coordinates"))
                                      .firstChildElement(QStringLiteral("CoordinatesSpherical"));
    const QDomElement orientation = observer.firstChildElement(QStringLiteral("Orientation"));
    std::array<QDomElement, 6> elements;
    bool any = which == Apply::All;
    for (int i = 0; i < int(m_observerFields.size()); ++i) {
        elements[i] = scenedoc::childElementAt(i < 3 ? spherical : orientation, i % 3);
        any = any || pending(m_observerFields[i], elements[i]);
    }
    if (!any)
        return;
    restyle(m_observerFields);
    std::array<double, 6> values{};
    for (int i = 0; i < int(m_observerFields.size()); ++i) {
        const NumberField &field = m_observerFields[i];
        const QDomElement &element = elements[i];
        if (testNumber(field, element, values[i]))
            emit(this->*field.send)(field.edit->text());
    }
    // values holds a number for every field, even an unreadable or locked one, so the engine gets
    // a full pose.
    scenelink::applyObserverPose(local8(observer).constData(), values[0], values[1], values[2],
                                 values[3], values[4], values[5]);
}

// Despite its name the parameter counts half hours: 25 is 12:30. The environments found at load
// are used, so a slider drag does not search the document at each step.
void SynWindow::setTime(int hour)
{
    scenedoc::setTimeOfDay(m_environments, hour);
    scenelink::applyTimeOfDay(scenelink::sliderHours(hour));
}

// switchFlag rejects a partly checked box, and then engine and document both stay as they are; a
// checked one gives -1 to the engine and "true" to the document.
void SynWindow::setObsInfo(int checkState)
{
    int16_t on = 0;
    if (!scenedoc::switchFlag(checkState, &on))
        return;
    scenelink::applyRenderFlag(tellurn::kRenderObserverInfo, on);
    scenedoc::setSwitch(m_document, QStringLiteral("IsFrameRateEnabled"), checkState);
}

void SynWindow::setEnvir(int checkState)
{
    int16_t on = 0;
    if (!scenedoc::switchFlag(checkState, &on))
        return;
    scenelink::applyRenderFlag(tellurn::kRenderEnvironment, on);
    scenedoc::setEnvironmentEnabled(m_document, m_environments, checkState);
}

void SynWindow::checkState()
{
    const scenelink::BridgeState &bridge = scenelink::bridge();
    const auto state = static_cast<RunState>(bridge.publishedState.load());
    if (state == RunState::Preinit || state == RunState::Init || state == RunState::Closed) {
        close();
        // Only Closed ends the window object itself: deleteLater waits for the event loop, and the
        // timer is stopped so that no further check runs before that. In the other states the
        // timer goes on.
        if (state == RunState::Closed) {
            m_timer->stop();
            deleteLater();
        }
    } else if (bridge.terminated.load()) {
        close();
    }
}
