#include "connections/ProgressBarSynchro.h"

#include <QMutexLocker>

#include <limits>

ProgressBarSynchro::ProgressBarSynchro(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setStyleSheet(QStringLiteral(" QProgressBar { border: 2px solid grey; border-radius: 0px; text-align: center; }"
                                 " QProgressBar::chunk {background-color: #3add36; width: 1px;}"));
}

qulonglong ProgressBarSynchro::totalSize() const
{
    QMutexLocker lock(&m_totalLock);
    return m_total;
}

qulonglong ProgressBarSynchro::loadedSize() const
{
    QMutexLocker lock(&m_loadedLock);
    return m_loaded;
}

void ProgressBarSynchro::resetCounters()
{
    setTotalSize(0);
    {
        QMutexLocker lock(&m_loadedLock);
        m_loaded = 0;
    }
    setValue(0);
}

void ProgressBarSynchro::addTotalSize(qulonglong size)
{
    QMutexLocker lock(&m_totalLock);
    m_total += size;
}

void ProgressBarSynchro::setTotalSize(qulonglong size)
{
    QMutexLocker lock(&m_totalLock);
    m_total = size;
}

void ProgressBarSynchro::addLoadedSize(qulonglong size)
{
    qulonglong loaded;
    {
        QMutexLocker lock(&m_loadedLock);
        m_loaded += size;
        loaded = m_loaded;
    }
    if (loaded == 0)
        return;
    const qulonglong total = totalSize();
    if (loaded > total) {
        setValue(100);
        return;
    }
    // Whole percent, rounded down, without overflowing for very large totals.
    constexpr qulonglong kLimit = std::numeric_limits<qulonglong>::max() / 100;
    const qulonglong percent = total <= kLimit ? loaded * 100 / total : loaded / (total / 100);
    setValue(int(percent));
}
