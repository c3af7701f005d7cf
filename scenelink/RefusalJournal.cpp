/*
 * Holds one current cause and its count under a mutex, which refuse() and succeeded() take before
 * they end the old cause through closeCurrent().
 */
#include "scenelink/RefusalJournal.h"

#include "common/Journal.h"

namespace scenelink {

void RefusalJournal::refuse(const QString &line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_line.isEmpty() && line == m_line) {
        ++m_count;
        return;
    }
    closeCurrent();
    m_line = line;
    m_count = 1;
    journal::error(line);
}

void RefusalJournal::succeeded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeCurrent();
}

void RefusalJournal::forget()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_line.clear();
    m_count = 0;
}

QString RefusalJournal::countLine(const QString &line, uint64_t count)
{
    return QStringLiteral("%1 (всего: %2)").arg(line, QString::number(count));
}

void RefusalJournal::closeCurrent()
{
    // A cause that came once gets no count line. The refusals A, A, A, B give the line A, then A
    // with a total of 3, then B.
    if (!m_line.isEmpty() && m_count > 1)
        journal::error(countLine(m_line, m_count));
    m_line.clear();
    m_count = 0;
}

} // namespace scenelink
