/*
 * Shows one model on a canvas and fills it from either of two sources: live packets and
 * catalogues, or a recorded archive applied at a chosen position. Incoming data changes the model
 * without repainting; a timer calls frame, which compares the model's revision, time and run state
 * with what was last painted and repaints on a difference. Live feeding and replay exclude each
 * other: takeReplay stops the live source before it installs the recording, and goLive drops the
 * recording before it starts the source again. Showing and hiding the window start and stop the
 * work. Archives are read on a worker thread and handed over on the GUI thread.
 */
#include "situationview/SituationWindow.h"

#include "common/AtomicWrite.h"
#include "common/OperatorDialogs.h"
#include "situation/SituationPainter.h"
#include "situationview/LiveSource.h"
#include "situationview/SituationCanvas.h"
#include "situationview/StationPlacesDialog.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTime>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <iterator>

// Kept outside the namespace because Q_INIT_RESOURCE declares an external function, which would
// get the wrong scope inside one and fail to link.
static void initSituationResources()
{
    Q_INIT_RESOURCE(situationview);
}

namespace situationview {

namespace {

/// The run state the overlay shows for a replay: a playing archive runs, a stopped one pauses.
constexpr int kRunState = 3;
constexpr int kPauseState = 2;

// Negative times show as 00:00:00 and parts of a second are cut off: 3725900 ms gives 3725 s,
// shown as 01:02:05. Hours do not wrap at a day, so 90000 s is 25:00:00.
QString clockText(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

/// Where ORVEX writes its archives, when it is there.
QString archiveFolder()
{
    // Resolved against the working directory, not the program's own folder; without the archive
    // folder the dialog opens in the working directory.
    const QDir archive(QDir::current().filePath(QStringLiteral("../ORVEX/Archive")));
    return archive.exists() ? archive.absolutePath() : QDir::currentPath();
}

} // namespace

SituationWindow::SituationWindow(LiveSource *live, QWidget *parent) : QMainWindow(parent), m_live(live)
{
    initSituationResources();
    setObjectName(QStringLiteral("SituationWindow"));
    setWindowTitle(tr("Обстановка"));
    setWindowIcon(QIcon(QStringLiteral(":/icon/situation.png")));
    m_canvas = new SituationCanvas(m_model, this);
    setCentralWidget(m_canvas);
    connect(m_canvas, &SituationCanvas::viewMoved, this, [this](bool panned) {
        // A drag takes the view away from the controlled object; a zoom keeps following it.
        if (panned && m_follow->isChecked())
            setFollow(false);
    });
    buildToolbars();

    m_frameTimer = new QTimer(this);
    m_frameTimer->setObjectName(QStringLiteral("frameTimer"));
    m_frameTimer->setInterval(kFrameIntervalMs);
    connect(m_frameTimer, &QTimer::timeout, this, &SituationWindow::frame);
    // These connections last as long as both objects do. Switching the feed on and off is done by
    // setActive and by the m_liveOn checks in the slots.
    if (m_live) {
        connect(m_live, &LiveSource::ddPacket, this, &SituationWindow::takePacket);
        connect(m_live, &LiveSource::loadCompleted, this, &SituationWindow::takeCatalogue);
    }
    resize(900, 700);
    updateControls();
}

SituationWindow::~SituationWindow()
{
    stopLive();
    // A read cannot be cut short; the window goes once it has ended (its result is dropped).
    if (m_reading) {
        // Disconnected before the wait, so that the finished handler cannot run on a window being
        // destroyed. The handler would also have scheduled the deletion, hence the explicit delete
        // below.
        m_reading->disconnect(this);
        m_reading->wait();
        delete m_reading;
    }
}

void SituationWindow::buildToolbars()
{
    QToolBar *view = addToolBar(tr("Вид"));
    view->setObjectName(QStringLiteral("viewToolBar"));
    view->setMovable(false);
    m_fit = view->addAction(tr("Вписать всё"), this, &SituationWindow::fitAll);
    m_fit->setObjectName(QStringLiteral("fitAllAction"));
    m_follow = view->addAction(tr("Следовать за объектом управления"));
    m_follow->setObjectName(QStringLiteral("followAction"));
    m_follow->setCheckable(true);
    connect(m_follow, &QAction::toggled, this, &SituationWindow::setFollow);
    m_export = view->addAction(tr("Экспорт PNG"), this, [this] { exportPng(); });
    m_export->setObjectName(QStringLiteral("exportPngAction"));
    view->addSeparator();
    view->addWidget(new QLabel(tr("Трек, мин:"), view));
    m_trackMinutes = new QSpinBox(view);
    m_trackMinutes->setObjectName(QStringLiteral("trackMinutes"));
    m_trackMinutes->setRange(0, 240);
    // Set before the signal is connected, so that filling in the model's own value does not call
    // setTrackMinutes.
    m_trackMinutes->setValue(int(std::lround(m_model.trackMinutes())));
    m_trackMinutes->setToolTip(tr("Длина следа за каждым движущимся объектом, минуты модельного времени"));
    connect(m_trackMinutes, qOverload<int>(&QSpinBox::valueChanged), this, &SituationWindow::setTrackMinutes);
    view->addWidget(m_trackMinutes);
    view->addSeparator();
    m_stations = view->addAction(tr("Станции…"), this, &SituationWindow::editStations);
    m_stations->setObjectName(QStringLiteral("stationsAction"));

    addToolBarBreak(Qt::BottomToolBarArea);
    QToolBar *replay = new QToolBar(tr("Воспроизведение"), this);
    replay->setObjectName(QStringLiteral("replayToolBar"));
    replay->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, replay);
    m_open = replay->addAction(tr("Открыть архив…"), this, [this] { openArchive(); });
    m_open->setObjectName(QStringLiteral("openArchiveAction"));
    m_play = replay->addAction(style()->standardIcon(QStyle::SP_MediaPlay), tr("Пуск"));
    m_play->setObjectName(QStringLiteral("playAction"));
    connect(m_play, &QAction::triggered, this, [this] { setPlaying(!m_playing); });
    m_slider = new QSlider(Qt::Horizontal, replay);
    m_slider->setObjectName(QStringLiteral("replaySlider"));
    m_slider->setMinimumWidth(240);
    // The slider counts milliseconds from the start of the recording, so the start is added back.
    // The window itself moves the slider under a signal blocker; what arrives here is a move by
    // the operator.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_replay)
            seek(m_replay->startMs() + value);
    });
    replay->addWidget(m_slider);
    m_replayTime = new QLabel(replay);
    m_replayTime->setObjectName(QStringLiteral("replayTime"));
    replay->addWidget(m_replayTime);
    m_speeds = new QComboBox(replay);
    m_speeds->setObjectName(QStringLiteral("replaySpeed"));
    // Filled before the connection below: the first item added to an empty combo box becomes the
    // current one and would call setSpeedIndex.
    for (double speed : situation::kReplaySpeeds)
        m_speeds->addItem(tr("%1×").arg(speed));
    connect(m_speeds, qOverload<int>(&QComboBox::currentIndexChanged), this, &SituationWindow::setSpeedIndex);
    replay->addWidget(m_speeds);
    m_goLive = replay->addAction(tr("Живые данные"), this, &SituationWindow::goLive);
    m_goLive->setObjectName(QStringLiteral("goLiveAction"));

    // Each button is named after its action ("fitAllButton" for "fitAllAction"), so that a
    // script driving the window finds it.
    for (QToolBar *bar : {view, replay})
        for (QAction *action : bar->actions())
            if (QWidget *button = bar->widgetForAction(action); button && !action->objectName().isEmpty())
                button->setObjectName(action->objectName().replace(QLatin1String("Action"), QLatin1String("Button")));
}

void SituationWindow::updateControls()
{
    // Enabled states and the play button's look are derived here from m_reading, m_live, m_replay
    // and m_playing; call this after changing one of them.
    const bool replay = m_replay != nullptr;
    m_open->setEnabled(!m_reading);
    m_stations->setEnabled(m_live != nullptr);
    m_play->setEnabled(replay);
    m_slider->setEnabled(replay);
    m_speeds->setEnabled(replay);
    m_goLive->setEnabled(replay && m_live);
    m_play->setText(m_playing ? tr("Пауза") : tr("Пуск"));
    m_play->setIcon(style()->standardIcon(m_playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    if (!replay)
        m_replayTime->clear(); // live: the greyed "Живые данные" says so
}

// ------------------------------------------------------------------------------ live

void SituationWindow::showEvent(QShowEvent *event)
{
    // A replay set playing while the window was hidden has no timer yet, because setPlaying starts
    // it only for a visible window; it is started here.
    QMainWindow::showEvent(event);
    if (!m_replay)
        startLive();
    else if (m_playing)
        m_frameTimer->start();
}

void SituationWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // Closed or minimised: nothing is fed, nothing is drawn, a replay holds where it is.
    if (m_playing)
        setPlaying(false);
    stopLive();
    // Needed besides stopLive, which returns early when a replay is shown and would leave the
    // timer running.
    m_frameTimer->stop();
}

void SituationWindow::startLive()
{
    if (!m_live || m_liveOn)
        return;
    // Set before the source is switched on and before takeCatalogue, since both takePacket and
    // takeCatalogue return at once while it is false.
    m_liveOn = true;
    m_live->setActive(true);
    // Nothing was fed while the window was closed, and another IC may have been loaded meanwhile:
    // the picture starts afresh from the scene as it is now. Later loads come through loadCompleted.
    takeCatalogue();
    m_frameTimer->start();
    frame();
}

void SituationWindow::stopLive()
{
    if (!m_liveOn)
        return;
    m_liveOn = false;
    // The QPointer turns null if the source has been destroyed; the timer is still stopped then.
    if (m_live)
        m_live->setActive(false);
    m_frameTimer->stop();
}

void SituationWindow::takePacket(const C1_PEVM_DD::kpm_pack &packet)
{
    if (!m_liveOn)
        return;
    QString name = m_live->controlledObjectName();
    if (name.isEmpty())
        name = tr("Объект управления");
    // No repaint is asked for here. The next timer tick picks the change up, so ten packets within
    // 100 ms lead to one repaint, not ten.
    m_model.placeControlled(name, packet);
}

void SituationWindow::takeCatalogue()
{
    if (!m_liveOn)
        return;
    // A new scene: a new origin, new objects, the old tracks gone.
    m_model.clear();
    // Lets frame fit the view to the new scene once it has something in it, provided the operator
    // has not moved the view.
    m_framed = false;
    std::vector<TypeLib::MTM_Object> models;
    std::vector<TypeLib::RLI> targets;
    m_live->catalogue(models, targets);
    m_model.setCatalogue(models, targets);
    // A message about the station places goes to the status bar only; whatever stations were
    // returned are set in either case.
    QString why;
    const StationContext context = m_live->stations();
    m_model.setStations(loadPlacedStations(context, &why));
    if (!why.isEmpty())
        statusBar()->showMessage(why);
}

// One tick, also called directly when a change must show at once. It first brings the model up to
// date from the live source or the playing replay, then decides whether to repaint.
void SituationWindow::frame()
{
    if (m_liveOn) {
        m_model.setModelTime(std::max<qint64>(0, m_live->modelTimeMs()));
        m_model.setRunState(m_live->runState());
    }
    if (m_replay && m_playing) {
        // The step comes from the measured time, not the timer's interval, so late ticks do not
        // slow the replay: 130 ms elapsed at speed 4 advance it by 520 ms. Calling seek here does
        // not re-enter frame, because m_playing is still true.
        const qint64 elapsed = m_playClock.restart();
        const qint64 next = m_replayPosMs + qint64(std::llround(double(elapsed) * m_speed));
        seek(std::min(next, m_replay->endMs()));
        // Stopping here, before the comparison below, lets the pause state be painted together
        // with the last position.
        if (m_replayPosMs >= m_replay->endMs())
            setPlaying(false);
        showReplayPosition();
    }
    // The painted values start at ones chosen to differ from the model's, so the first frame is
    // drawn.
    const bool moved = m_model.revision() != m_paintedRevision || m_model.modelTime() != m_paintedTime ||
                       m_model.runState() != m_paintedState;
    if (!moved)
        return;
    m_paintedRevision = m_model.revision();
    m_paintedTime = m_model.modelTime();
    m_paintedState = m_model.runState();
    // The first picture with something in it is framed, unless the operator has moved the view.
    if (!m_framed && m_canvas->untouched() && (!m_model.objects().empty() || !m_model.stations().isEmpty())) {
        // The canvas is called directly because the window's own fitAll would also switch
        // following off.
        m_canvas->fitAll();
        m_framed = true;
    }
    // After the fit, so that following decides the centre while the fit decides the scale. With no
    // controlled object the canvas ignores an index outside its list.
    if (m_follow->isChecked())
        m_canvas->centreOn(m_model.controlledIndex());
    m_canvas->update();
}

// ------------------------------------------------------------------------------ the view's tools

void SituationWindow::fitAll()
{
    // Following must end first, or the next repainted frame would move the centre back to the
    // controlled object.
    setFollow(false);
    m_canvas->fitAll();
}

void SituationWindow::setFollow(bool follow)
{
    {
        // This method is also the handler of the action's toggled signal; the blocker keeps
        // setChecked from calling it again when code changes the state.
        const QSignalBlocker blocker(m_follow);
        m_follow->setChecked(follow);
    }
    if (follow)
        m_canvas->centreOn(m_model.controlledIndex());
}

void SituationWindow::setTrackMinutes(int minutes)
{
    {
        const QSignalBlocker blocker(m_trackMinutes);
        m_trackMinutes->setValue(minutes);
    }
    m_model.setTrackMinutes(minutes);
    if (m_replay)
        seek(m_replayPosMs); // the recorded tracks again, as long as asked
    m_canvas->update();
}

bool SituationWindow::exportPng()
{
    const QString title = tr("Экспорт PNG");
    QString path = ui::dialogs().saveFileName(
        this, title,
        QDir::current().filePath(tr("обстановка-%1.png").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))),
        tr("Изображения PNG (*.png)"));
    if (path.isEmpty() || ui::closing())
        return false;
    // A name without a suffix gets one: "view" becomes "view.png". Another suffix is kept, though
    // the contents are PNG all the same.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    // The picture is encoded in memory first, so a failed encoding never reaches the target file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Empty means success after the chain below: a successful write clears it, and a failed one
    // that gave no reason gets a general text.
    QString why;
    if (!m_canvas->image().save(&buffer, "PNG"))
        why = tr("изображение не построено");
    else if (atomicwrite::replaceFile(path, bytes, &why))
        why.clear();
    else if (why.isEmpty())
        why = tr("запись не удалась");
    if (!why.isEmpty()) {
        ui::dialogs().message(QMessageBox::Critical, this, title,
                              tr("Снимок обстановки не сохранён в %1: %2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    statusBar()->showMessage(tr("Снимок обстановки сохранён: %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

void SituationWindow::editStations()
{
    if (!m_live)
        return;
    // Needs a live source but not live mode, so the stations can be edited during a replay as
    // well.
    StationPlacesDialog dialog(m_live->stations(), this);
    ui::runModal(dialog);
    if (ui::closing())
        return;
    // A failed save keeps the dialog's edits in it; the view draws what the file holds.
    m_model.setStations(dialog.saved());
    m_canvas->update();
}

// ------------------------------------------------------------------------------ replay

bool SituationWindow::openArchive()
{
    const QString path = ui::dialogs().openFileName(this, tr("Открыть архив"), archiveFolder(),
                                                    tr("Архивы (*.csv);;Все файлы (*)"));
    if (path.isEmpty() || ui::closing())
        return false;
    return openArchiveFile(path);
}

bool SituationWindow::openArchiveFile(const QString &path)
{
    if (m_reading)
        return false; // one archive at a time
    // Read off the GUI thread: a long recording takes seconds, and the view stays live meanwhile.
    auto replay = std::make_shared<situation::SituationReplay>();
    // Both lambdas share ownership of the result and the flag, so they survive until the worker
    // and the handler are done with them. The GUI thread reads them only after finished.
    auto opened = std::make_shared<bool>(false);
    m_reading = QThread::create([replay, opened, path] { *opened = replay->open(path); });
    // With the window as context the handler is queued to the GUI thread, where widgets may be
    // touched.
    connect(m_reading, &QThread::finished, this, [this, replay, opened, path] {
        m_reading->deleteLater();
        // Cleared before takeReplay, which may show a message: by then the open action is enabled
        // again and another archive can be read.
        m_reading = nullptr;
        statusBar()->clearMessage();
        updateControls();
        takeReplay(replay, *opened, path);
    });
    statusBar()->showMessage(tr("Чтение архива %1…").arg(QDir::toNativeSeparators(path)));
    m_reading->start();
    updateControls();
    return true;
}

void SituationWindow::takeReplay(std::shared_ptr<situation::SituationReplay> replay, bool opened, const QString &path)
{
    // A failed or empty archive returns before anything is changed, so the live view or the
    // earlier replay goes on.
    if (!opened || replay->isEmpty()) {
        ui::dialogs().message(QMessageBox::Warning, this, tr("Открыть архив"),
                              tr("Архив %1 не воспроизводится: %2")
                                  .arg(QDir::toNativeSeparators(path),
                                       opened ? tr("в нём нет положений объектов") : replay->error()));
        emit replayOpened(false);
        return;
    }
    stopLive();
    setPlaying(false);
    m_replay = std::move(replay);
    // Copied before the model is cleared and then put back: the replay is drawn with the stations
    // already on the picture.
    const QVector<situation::StationPlace> stations = m_model.stations();
    m_model.clear();
    m_model.setStations(stations);
    m_framed = false;
    {
        const QSignalBlocker blocker(m_slider);
        // A slider holds an int, so the span is capped at INT_MAX ms, about 24.8 days. The blocker
        // keeps the range and value changes from seeking.
        m_slider->setRange(0, int(std::min<qint64>(m_replay->endMs() - m_replay->startMs(), INT_MAX)));
        m_slider->setValue(0);
    }
    seek(m_replay->startMs());
    setWindowTitle(tr("Обстановка — %1").arg(QFileInfo(path).fileName()));
    updateControls();
    // Framed on the whole recording, not on its first moment only: the objects stay in the view
    // as they play.
    situation::SituationModel whole;
    // The same origin as the shown model, so that a view fitted to this temporary model also holds
    // for the real one.
    whole.setOrigin(m_model.plane().origin());
    // Long enough to reach back from the end to the start with a minute to spare: a recording of
    // 600000 ms gives 11 minutes. Applying the end position then brings in the tracks of the whole
    // recording.
    whole.setTrackMinutes(double(m_replay->endMs() - m_replay->startMs()) / 60000.0 + 1);
    whole.setStations(stations);
    m_replay->applyAt(m_replay->endMs(), whole);
    m_canvas->setView(situation::fitAll(whole, m_canvas->size()));
    // Keeps frame from replacing this view with a fit to the current moment.
    m_framed = true;
    // stopLive may have stopped the timer. It runs for a paused replay too, so later changes to
    // the model are still drawn.
    if (isVisible())
        m_frameTimer->start();
    frame();
    emit replayOpened(true);
}

void SituationWindow::setPlaying(bool playing)
{
    playing = playing && m_replay;
    // Pressing play at the end would otherwise stop again at the first tick.
    if (playing && m_replayPosMs >= m_replay->endMs())
        seek(m_replay->startMs()); // from the start again
    m_playing = playing;
    // Restarted at each change, so that time spent paused is not counted as elapsed when playing
    // resumes.
    m_playClock.start();
    // Live, the run state is left alone, as frame takes it from the source.
    if (m_replay)
        m_model.setRunState(playing ? kRunState : kPauseState);
    if (playing && isVisible())
        m_frameTimer->start();
    updateControls();
}

void SituationWindow::seek(qint64 positionMs)
{
    if (!m_replay)
        return;
    // Positions outside the recording land on its nearest end. While playing, the next tick
    // continues from here.
    m_replayPosMs = std::clamp(positionMs, m_replay->startMs(), m_replay->endMs());
    m_replay->applyAt(m_replayPosMs, m_model);
    m_model.setModelTime(m_replayPosMs);
    showReplayPosition();
    if (!m_playing)
        frame(); // a step by hand is drawn at once
}

void SituationWindow::showReplayPosition()
{
    if (!m_replay)
        return;
    {
        // Without the blocker the slider would answer with another seek, and a capped slider value
        // would pull the position back.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(int(std::min<qint64>(m_replayPosMs - m_replay->startMs(), INT_MAX)));
    }
    m_replayTime->setText(QStringLiteral("%1 / %2").arg(clockText(m_replayPosMs), clockText(m_replay->endMs())));
}

void SituationWindow::setSpeedIndex(int index)
{
    // Also turns away -1, which a combo box reports when nothing is selected.
    if (index < 0 || index >= int(std::size(situation::kReplaySpeeds)))
        return;
    // The play clock is left running, so the time since the last tick counts at the new speed.
    m_speed = situation::kReplaySpeeds[index];
    if (m_speeds->currentIndex() != index) {
        const QSignalBlocker blocker(m_speeds);
        m_speeds->setCurrentIndex(index);
    }
}

void SituationWindow::goLive()
{
    if (!m_replay)
        return;
    // Must come before the reset, while the recording is still there for the pause state to be
    // set.
    setPlaying(false);
    m_replay.reset();
    m_model.clear();
    m_framed = false;
    setWindowTitle(tr("Обстановка"));
    updateControls();
    // A hidden window starts the live feed at its next showEvent, which finds no replay.
    if (isVisible())
        startLive();
}

} // namespace situationview
