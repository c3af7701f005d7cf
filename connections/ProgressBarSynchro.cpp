#include "connections/ProgressBarSynchro.h"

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
    return m_total;
}

qulonglong ProgressBarSynchro::loadedSize() const
{
    return m_loaded;
}

void ProgressBarSynchro::resetCounters()
{
    m_loaded = 0;
    setTotalSize(0);
    setValue(0);
}

// A computer whose total arrives after another one has started copying lowers the share already
// shown: the bar never claims 100 while bytes are still to come.
void ProgressBarSynchro::addTotalSize(qulonglong size)
{
    m_total += size;
    showPercent();
}

void ProgressBarSynchro::setTotalSize(qulonglong size)
{
    m_total = size;
    showPercent();
}

void ProgressBarSynchro::addLoadedSize(qulonglong size)
{
    m_loaded += size;
    showPercent();
}

void ProgressBarSynchro::showPercent()
{
    const qulonglong loaded = loadedSize();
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
