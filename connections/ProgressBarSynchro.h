#pragma once
// The synchronisation's common progress bar: bytes to copy over all remote computers and bytes
// copied so far, shown as a whole percentage. Fed by queued signals from the copy threads.
// GUI thread only, so the counters have no lock.

#include <QProgressBar>

class ProgressBarSynchro : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBarSynchro(QWidget *parent = nullptr);

    qulonglong totalSize() const;
    qulonglong loadedSize() const;
    /// Both counters to 0 and the bar to 0 (start of a run, "OK" of the window).
    void resetCounters();

public slots:
    void addTotalSize(qulonglong size);
    void setTotalSize(qulonglong size);
    void addLoadedSize(qulonglong size);

private:
    void showPercent();

    qulonglong m_total = 0;
    qulonglong m_loaded = 0;
};
