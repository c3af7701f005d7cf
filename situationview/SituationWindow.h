#pragma once
// "Обстановка": the stand's own top-down map of the scene. Live, it draws what the live source
// reports at most ten times a second, and only while it is shown; a replay plays a recorded
// archive back with a time slider and a speed. Fit all, follow the controlled object, PNG export,
// the stations' places and the tracks' length sit in its toolbar.

#include "situation/SituationModel.h"
#include "situation/SituationReplay.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QThread;

namespace situationview {

class LiveSource;
class SituationCanvas;

class SituationWindow : public QMainWindow {
    Q_OBJECT
public:
    /// A window over a live source (null: replays only); the source outlives the window.
    explicit SituationWindow(LiveSource *live, QWidget *parent = nullptr);
    ~SituationWindow() override;

    /// Frames per second the live view draws at most.
    static constexpr int kFrameIntervalMs = 100;

    const situation::SituationModel &model() const { return m_model; }
    SituationCanvas *canvas() const { return m_canvas; }
    bool replaying() const { return m_replay != nullptr; }
    bool playing() const { return m_playing; }
    /// The replay's position, ms of its time.
    qint64 replayPosition() const { return m_replayPosMs; }

    // The toolbar's and the replay bar's steps (public: the tests press them).
    void fitAll();
    void setFollow(bool follow);
    /// Asks for a file and writes the view as PNG; false when nothing was written (cancelled or failed).
    bool exportPng();
    void editStations();
    /// Asks for an archive and starts reading it; false when none was chosen.
    bool openArchive();
    /// Starts reading the archive at path (the dialog's answer) on a worker thread; replayOpened
    /// tells how it went (a failure is told the operator first). False while another is read.
    bool openArchiveFile(const QString &path);
    bool readingArchive() const { return m_reading != nullptr; }
    void setPlaying(bool playing);
    void seek(qint64 positionMs);
    void setSpeedIndex(int index);
    void goLive();
    void setTrackMinutes(int minutes);

    QAction *followAction() const { return m_follow; }

signals:
    void replayOpened(bool opened);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildToolbars();
    void startLive();
    void stopLive();
    void takePacket(const C1_PEVM_DD::kpm_pack &packet);
    /// The scene's catalogue as it is now, on a fresh picture.
    void takeCatalogue();
    void frame();
    void takeReplay(std::shared_ptr<situation::SituationReplay> replay, bool opened, const QString &path);
    void showReplayPosition();
    void updateControls();

    situation::SituationModel m_model;
    QPointer<LiveSource> m_live;
    SituationCanvas *m_canvas = nullptr;
    QTimer *m_frameTimer = nullptr;
    bool m_liveOn = false;
    /// What the canvas showed at its last repaint: a frame repaints only when something moved.
    quint64 m_paintedRevision = ~quint64(0);
    qint64 m_paintedTime = -1;
    int m_paintedState = -1;
    bool m_framed = false;

    std::shared_ptr<situation::SituationReplay> m_replay;
    QThread *m_reading = nullptr; ///< the archive being read, null when none
    qint64 m_replayPosMs = 0;
    bool m_playing = false;
    double m_speed = 1;
    QElapsedTimer m_playClock;

    QAction *m_fit = nullptr;
    QAction *m_follow = nullptr;
    QAction *m_export = nullptr;
    QAction *m_stations = nullptr;
    QAction *m_open = nullptr;
    QAction *m_play = nullptr;
    QAction *m_goLive = nullptr;
    QSpinBox *m_trackMinutes = nullptr;
    QSlider *m_slider = nullptr;
    QComboBox *m_speeds = nullptr;
    QLabel *m_replayTime = nullptr;
};

} // namespace situationview
