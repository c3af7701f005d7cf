#include "scenelink/SynWindow.h"

#include "ui_SynWindow.h"

#include "common/OperatorDialogs.h"
#include "scenelink/BridgeState.h"
#include "scenelink/DomModel.h"
#include "contracts/EngineInterfaces.h"
#include "scenelink/LiveScene.h"
#include "scenelink/SceneDocument.h"
#include "scenelink/SceneListModel.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QRegExpValidator>
#include <QTimer>

#include <cmath>

const char *const SynWindow::kRedStyle = ":enabled {border : 1px solid red;}";

namespace {

constexpr int kCheckIntervalMs = 300;
// The channel X edit has always carried its own spelling of the same red frame.
const char *const kRedStyleX = ":enabled{ border: 1px solid red; }";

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
      ui_(std::make_unique<Ui::SynWindowClass>()),
      validator_(new QRegExpValidator(QRegExp(QStringLiteral("[+-]?\\d*[\\.]?\\d+")), this)),
      timer_(new QTimer(this))
{
    ui_->setupUi(this);
    ui_->Tabs->setCurrentIndex(0);

    channelFields_ = {{
        {ui_->lineEditX, {}, {}, &SynWindow::sendX, kRedStyleX},
        {ui_->lineEditY, {}, {}, &SynWindow::sendY, kRedStyle},
        {ui_->lineEditZ, {}, {}, &SynWindow::sendZ, kRedStyle},
        {ui_->yawLineEdit, -180.0, 180.0, &SynWindow::sendYaw, kRedStyle},
        {ui_->pitchLineEdit, -90.0, 90.0, &SynWindow::sendPitch, kRedStyle},
        {ui_->rollLineEdit, -180.0, 180.0, &SynWindow::sendRoll, kRedStyle},
    }};
    observerFields_ = {{
        {ui_->lineEditXobs, -90.0, 90.0, &SynWindow::sendXobs, kRedStyle},
        {ui_->lineEditYobs, -180.0, 180.0, &SynWindow::sendYobs, kRedStyle},
        {ui_->lineEditZobs, {}, {}, &SynWindow::sendZobs, kRedStyle},
        {ui_->yawLineEditObs, -180.0, 180.0, &SynWindow::sendYawObs, kRedStyle},
        {ui_->pitchLineEditObs, -180.0, 180.0, &SynWindow::sendPitchObs, kRedStyle},
        {ui_->rollLineEditObs, -90.0, 90.0, &SynWindow::sendRollObs, kRedStyle},
    }};
    for (const Fields *fields : {&channelFields_, &observerFields_}) {
        for (const NumberField &field : *fields) {
            field.edit->setValidator(validator_);
            field.edit->setText(QStringLiteral("0"));
        }
    }

    setChannelWidgetsEnabled(false);
    for (const NumberField &field : observerFields_)
        field.edit->setEnabled(false);
    for (QComboBox *box : {ui_->lookFrom, ui_->lookAt}) {
        box->addItem(scenedoc::kNone);
        box->setEnabled(false);
    }

    connect(ui_->editButton, &QPushButton::clicked, this, &SynWindow::editObserver);
    connect(ui_->menu, &QMenu::aboutToShow, this, &SynWindow::saveFile);
    connect(ui_->lookFrom, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SynWindow::lookFromChangedInterface);
    connect(ui_->lookAt, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SynWindow::lookAtChangedInterface);
    connect(ui_->timeSlider, &QSlider::valueChanged, this, &SynWindow::setTime);
    connect(ui_->obsInfoCheck, &QCheckBox::stateChanged, this, &SynWindow::setObsInfo);
    connect(ui_->turnOnCheck, &QCheckBox::stateChanged, this, &SynWindow::setEnvir);

    timer_->setInterval(kCheckIntervalMs);
    connect(timer_, &QTimer::timeout, this, &SynWindow::checkState);
    timer_->start();
}

SynWindow::~SynWindow() = default;

void SynWindow::setChannelWidgetsEnabled(bool enabled)
{
    ui_->observerCombo->setEnabled(enabled);
    ui_->editButton->setEnabled(enabled);
    for (const NumberField &field : channelFields_)
        field.edit->setEnabled(enabled);
}

void SynWindow::dropModels()
{
    // Views first, so none of them keeps a model that is about to go.
    QItemSelectionModel *treeSelection = ui_->treeView->selectionModel();
    QItemSelectionModel *listSelection = ui_->observerList->selectionModel();
    ui_->treeView->setModel(nullptr);
    ui_->observerList->setModel(nullptr);
    delete treeSelection;
    delete listSelection;
    delete domModel_;
    delete observerModel_;
    delete lookFromModel_;
    delete lookAtModel_;
    domModel_ = nullptr;
    observerModel_ = nullptr;
    lookFromModel_ = nullptr;
    lookAtModel_ = nullptr;
    ui_->observerCombo->clear();
    ui_->lookFrom->clear();
    ui_->lookAt->clear();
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
    QDomDocument parsed;
    if (!scenedoc::load(path, parsed)) {
        ui::dialogs().message(
            QMessageBox::Warning, this, tr("Настройки"),
            tr("Документ не может быть прочитан! Возможно, неправильный формат данных."));
        return;
    }
    scenelink::bridge().windowReloadPending.store(false);
    dropModels();
    document_ = parsed;
    icPath_ = path;

    lookFromModel_ = new SceneListModel(document_, SceneListModel::Kind::SceneObjects, this);
    lookAtModel_ = new SceneListModel(document_, SceneListModel::Kind::SceneObjects, this);
    ui_->lookFrom->addItems(lookFromModel_->names());
    ui_->lookAt->addItems(lookAtModel_->names());

    scenedoc::prepareForEditing(document_);

    observerModel_ = new SceneListModel(document_, SceneListModel::Kind::Observers, this);
    ui_->observerList->setModel(observerModel_);
    static constexpr void (SceneListModel::*kObserverSetters[6])(const QString &) = {
        &SceneListModel::setXobs,   &SceneListModel::setYobs,     &SceneListModel::setZobs,
        &SceneListModel::setYawObs, &SceneListModel::setPitchObs, &SceneListModel::setRollObs};
    for (int i = 0; i < int(observerFields_.size()); ++i)
        connect(this, observerFields_[i].send, observerModel_, kObserverSetters[i]);
    connect(ui_->lookAt, &QComboBox::currentTextChanged, observerModel_,
            &SceneListModel::lookAtChangedDocument);
    connect(ui_->lookFrom, &QComboBox::currentTextChanged, observerModel_,
            &SceneListModel::lookFromChangedDocument);
    connect(this, &SynWindow::newObserverSelected, observerModel_,
            &SceneListModel::setSelectedObserver);
    connect(ui_->observerList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SynWindow::chooseObserver);

    domModel_ = new DomModel(document_, this);
    ui_->treeView->setModel(domModel_);
    connect(ui_->gridCheck, &QCheckBox::stateChanged, domModel_, &DomModel::setWireframeMode);
    static constexpr void (DomModel::*kChannelSetters[6])(const QString &) = {
        &DomModel::setX,   &DomModel::setY,     &DomModel::setZ,
        &DomModel::setYaw, &DomModel::setPitch, &DomModel::setRoll};
    for (int i = 0; i < int(channelFields_.size()); ++i)
        connect(this, channelFields_[i].send, domModel_, kChannelSetters[i]);
    connect(ui_->observerCombo, &QComboBox::currentTextChanged, domModel_,
            &DomModel::setObserverToChannel);
    connect(this, &SynWindow::newChannelSelected, domModel_, &DomModel::setSelectedChannel);
    connect(ui_->treeView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SynWindow::chooseChannel);

    ui_->observerCombo->addItems(observerModel_->names());

    // Through the connected slots, like the operator's own change: document and engine agree.
    const QString on = QStringLiteral("true");
    ui_->obsInfoCheck->setChecked(scenedoc::firstText(document_, QStringLiteral("IsFrameRateEnabled")) == on);
    ui_->gridCheck->setChecked(scenedoc::firstText(document_, QStringLiteral("IsWireframeEnabled")) == on);
    ui_->turnOnCheck->setChecked(scenedoc::environmentEnabledText(document_) == on);
    ui_->timeSlider->setValue(scenedoc::timeOfDay(document_));

    show();
    raise();
    activateWindow();
}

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
    const QDomElement channel = domModel_ ? domModel_->nodeAt(index).toElement() : QDomElement();
    if (channel.tagName() != QLatin1String("Channel")) {
        setChannelWidgetsEnabled(false);
        return;
    }
    emit newChannelSelected(channel);
    const QDomElement offset = channel.firstChildElement(QStringLiteral("Offset"));
    for (int i = 0; i < int(channelFields_.size()); ++i)
        channelFields_[i].edit->setText(
            scenedoc::childTextAt(scenedoc::childElementAt(offset, i / 3), i % 3));
    selectByText(ui_->observerCombo,
                 scenedoc::referencedName(channel.firstChildElement(QStringLiteral("Observer")),
                                          QStringLiteral("Observer")),
                 false);
    restyle(channelFields_);
    setChannelWidgetsEnabled(true);
}

void SynWindow::chooseObserver(const QModelIndex &index)
{
    const QDomElement observer =
        observerModel_ ? observerModel_->nodeAt(index.row()).toElement() : QDomElement();
    if (observer.isNull())
        return;
    emit newObserverSelected(observer);
    ui_->editButton->setEnabled(true);
    ui_->lookFrom->setEnabled(true);
    ui_->lookAt->setEnabled(true);

    const QDomElement orientation = observer.firstChildElement(QStringLiteral("Orientation"));
    for (int i = 0; i < 3; ++i)
        observerFields_[3 + i].edit->setText(scenedoc::childTextAt(orientation, i));

    const QDomElement coordinates = observer.firstChildElement(QStringLiteral("Coordinates"));
    bool ok = false;
    const int type =
        coordinates.firstChildElement(QStringLiteral("CoordinatesType")).text().trimmed().toInt(&ok);
    if (ok && (type == 0 || type == 1)) {
        const QDomElement spherical =
            coordinates.firstChildElement(QStringLiteral("CoordinatesSpherical"));
        for (int i = 0; i < 3; ++i)
            observerFields_[i].edit->setText(scenedoc::childTextAt(spherical, i));
        ui_->labelXobs->setText(tr("Широта"));
        ui_->labelYobs->setText(tr("Долгота"));
        ui_->labelZobs->setText(tr("Высота"));
        ui_->unitXobs->setText(tr("град"));
        ui_->unitYobs->setText(tr("град"));
    } else {
        for (int i = 0; i < 3; ++i)
            observerFields_[i].edit->clear();
    }

    const auto selectTarget = [&observer](QComboBox *box, const QString &tag) {
        const QDomElement target = observer.firstChildElement(tag);
        if (target.isNull())
            box->setCurrentIndex(0);
        else
            selectByText(box, scenedoc::referencedName(target, QStringLiteral("SceneObject")), true);
    };
    selectTarget(ui_->lookFrom, QStringLiteral("LookFromTarget"));
    selectTarget(ui_->lookAt, QStringLiteral("LookAtTarget"));

    restyle(observerFields_);
    for (const NumberField &field : observerFields_)
        field.edit->setEnabled(true);
    applyLookRules();
}

void SynWindow::applyLookRules()
{
    const bool positionFree = ui_->lookFrom->currentText() == scenedoc::kNone;
    const bool orientationFree = ui_->lookAt->currentText() == scenedoc::kNone;
    for (int i = 0; i < 3; ++i) {
        observerFields_[i].edit->setEnabled(positionFree);
        observerFields_[3 + i].edit->setEnabled(orientationFree);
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
    if (observerModel_ == nullptr)
        return;
    const int row = observerModel_->rowOf(ui_->observerCombo->currentText());
    if (row < 0)
        return;
    ui_->Tabs->setCurrentWidget(ui_->Observer);
    // The tree first: clearing its row disables the channel widgets, and chooseObserver, run last,
    // enables the edit button again.
    ui_->treeView->setCurrentIndex(QModelIndex());
    const QModelIndex index = observerModel_->index(row);
    const bool alreadyCurrent = ui_->observerList->currentIndex() == index;
    ui_->observerList->setCurrentIndex(index);
    // A change of the current row runs chooseObserver through its connection.
    if (alreadyCurrent)
        chooseObserver(index);
}

void SynWindow::saveFile()
{
    const QString fileName = ui::dialogs().saveFileName(
        this, tr("Save File"), QFileInfo(icPath_).absolutePath(),
        QStringLiteral("XML files (*.xml);; ic files (*.ic)"));
    if (fileName.isEmpty())
        return;
    QString reason;
    if (!scenedoc::save(document_, fileName, &reason)) {
        // Saying nothing here would let the operator believe the scene was kept.
        ui::dialogs().message(QMessageBox::Critical, this, tr("Настройки"),
                              tr("Не удалось сохранить файл '%1': %2").arg(fileName, reason));
        return;
    }
    ui_->statusBar->showMessage(tr("Файл сохранён: %1").arg(fileName));
}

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

void SynWindow::restyle(const Fields &fields)
{
    for (const NumberField &field : fields) {
        double unused = 0.0;
        field.edit->setStyleSheet(readNumber(field.edit->text(), &unused)
                                      ? QString()
                                      : QLatin1String(field.redStyle));
    }
}

void SynWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (ui_->Tabs->currentWidget() == ui_->window)
        applyChannelEdits();
    else if (ui_->Tabs->currentWidget() == ui_->Observer)
        applyObserverEdits();
}

void SynWindow::applyChannelEdits()
{
    if (domModel_ == nullptr)
        return;
    const QDomElement channel = domModel_->nodeAt(ui_->treeView->currentIndex()).toElement();
    if (channel.tagName() != QLatin1String("Channel"))
        return;
    const QDomElement offset = channel.firstChildElement(QStringLiteral("Offset"));
    restyle(channelFields_);
    std::array<double, 6> values{};
    for (int i = 0; i < int(channelFields_.size()); ++i) {
        const NumberField &field = channelFields_[i];
        const QDomElement element =
            scenedoc::childElementAt(scenedoc::childElementAt(offset, i / 3), i % 3);
        if (testNumber(field, element, values[i]))
            emit(this->*field.send)(field.edit->text());
    }
    scenelink::applyChannelOffset(local8(channel).constData(), values[0], values[1], values[2],
                                  values[3], values[4], values[5]);
}

void SynWindow::applyObserverEdits()
{
    if (observerModel_ == nullptr)
        return;
    const QDomElement observer =
        observerModel_->nodeAt(ui_->observerList->currentIndex().row()).toElement();
    if (observer.isNull())
        return;
    const QDomElement spherical = observer.firstChildElement(QStringLiteral("Coordinates"))
                                      .firstChildElement(QStringLiteral("CoordinatesSpherical"));
    const QDomElement orientation = observer.firstChildElement(QStringLiteral("Orientation"));
    restyle(observerFields_);
    std::array<double, 6> values{};
    for (int i = 0; i < int(observerFields_.size()); ++i) {
        const NumberField &field = observerFields_[i];
        const QDomElement element = scenedoc::childElementAt(i < 3 ? spherical : orientation, i % 3);
        if (testNumber(field, element, values[i]))
            emit(this->*field.send)(field.edit->text());
    }
    scenelink::applyObserverPose(local8(observer).constData(), values[0], values[1], values[2],
                                 values[3], values[4], values[5]);
}

void SynWindow::setTime(int hour)
{
    scenedoc::setTimeOfDay(document_, hour);
    scenelink::applyTimeOfDay(scenelink::sliderHours(hour));
}

void SynWindow::setObsInfo(int checkState)
{
    int16_t on = 0;
    if (!scenedoc::switchFlag(checkState, &on))
        return;
    scenelink::applyRenderFlag(tellurn::kRenderObserverInfo, on);
    scenedoc::setSwitch(document_, QStringLiteral("IsFrameRateEnabled"), checkState);
}

void SynWindow::setEnvir(int checkState)
{
    int16_t on = 0;
    if (!scenedoc::switchFlag(checkState, &on))
        return;
    scenelink::applyRenderFlag(tellurn::kRenderEnvironment, on);
    scenedoc::setEnvironmentEnabled(document_, checkState);
}

void SynWindow::checkState()
{
    const scenelink::BridgeState &bridge = scenelink::bridge();
    const auto state = static_cast<RunState>(bridge.publishedState.load());
    if (state == RunState::Preinit || state == RunState::Init || state == RunState::Closed) {
        close();
        if (state == RunState::Closed) {
            timer_->stop();
            deleteLater();
        }
    } else if (bridge.terminated.load()) {
        close();
    }
}
