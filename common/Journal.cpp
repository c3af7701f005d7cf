#include "common/Journal.h"

#include "contracts/HostInterface.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDynamicPropertyChangeEvent>
#include <QVariant>

#include <atomic>

namespace journal {
namespace {
std::atomic<host::ILogObject *> g_log{nullptr};
std::atomic<const char *> g_prefix{""};

QByteArray line(const QString &message)
{
    // The prefix is ASCII; the message arrives as UTF-8 literals converted to QString.
    return QByteArray(g_prefix.load()) + message.toLocal8Bit();
}
} // namespace

void attach(host::ILogObject *log, const char *prefix)
{
    g_prefix.store(prefix ? prefix : "");
    g_log.store(log);
}

host::ILogObject *logObject()
{
    return g_log.load();
}

void info(const QString &message)
{
    if (host::ILogObject *log = g_log.load()) {
        const QByteArray text = line(message);
        log->LogInfo(text.constData());
    }
}

void error(const QString &message)
{
    if (host::ILogObject *log = g_log.load()) {
        const QByteArray text = line(message);
        log->LogError(text.constData());
    }
}

// ------------------------------------------------------------------ the file's trouble

namespace {
// One dynamic property of the application object carries the trouble: the application object is
// the process's one, whichever copy of this library sets or watches it.
const char *const kTroubleProperty = "orvexJournalTrouble";

QVariantMap toVariant(const Trouble &t)
{
    return {{QStringLiteral("failing"), t.failing},
            {QStringLiteral("file"), t.file},
            {QStringLiteral("reason"), t.reason},
            {QStringLiteral("lost"), t.lost}};
}

Trouble fromVariant(const QVariant &v)
{
    const QVariantMap m = v.toMap();
    Trouble t;
    t.failing = m.value(QStringLiteral("failing")).toBool();
    t.file = m.value(QStringLiteral("file")).toString();
    t.reason = m.value(QStringLiteral("reason")).toString();
    t.lost = m.value(QStringLiteral("lost")).toLongLong();
    return t;
}

/// Sees the property change on the application object and hands it to its window.
class TroubleWatcher final : public QObject {
public:
    TroubleWatcher(QObject *receiver, std::function<void(const Trouble &)> show)
        : QObject(receiver), m_show(std::move(show))
    {
    }
    void show(const Trouble &t) const { m_show(t); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application object sees every event of its thread: the cheap test first.
        if (event->type() == QEvent::DynamicPropertyChange && watched == QCoreApplication::instance() &&
            static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == kTroubleProperty) {
            // Shown from the event loop, not inside the property's change: the window may open a box.
            const Trouble t = fromVariant(watched->property(kTroubleProperty));
            QMetaObject::invokeMethod(this, [this, t] { m_show(t); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void(const Trouble &)> m_show;
};
} // namespace

QString troubleText(const Trouble &t)
{
    if (t.failing)
        return QCoreApplication::translate("Journal", "Журнал %1 не записывается: %2. Последние строки хранятся в "
                                                      "памяти и будут записаны, когда место освободится.")
            .arg(QDir::toNativeSeparators(t.file), t.reason);
    return QCoreApplication::translate("Journal", "Журнал %1 снова записывается; потеряно строк: %2.")
        .arg(QDir::toNativeSeparators(t.file))
        .arg(t.lost);
}

bool announceTrouble(const Trouble &trouble)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    const QVariantMap value = toVariant(trouble);
    // Set on the application's own thread, where the watchers' filters run.
    QMetaObject::invokeMethod(app, [app, value] { app->setProperty(kTroubleProperty, value); }, Qt::QueuedConnection);
    return true;
}

void watchTrouble(QObject *receiver, std::function<void(const Trouble &trouble)> show)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || receiver == nullptr)
        return;
    auto *watcher = new TroubleWatcher(receiver, std::move(show));
    app->installEventFilter(watcher);
    const Trouble standing = fromVariant(app->property(kTroubleProperty));
    if (standing.failing)
        QMetaObject::invokeMethod(watcher, [watcher, standing] { watcher->show(standing); }, Qt::QueuedConnection);
}

// ------------------------------------------------------------------ the file

LineFile::LineFile(Format format, qint64 heldBytes, std::chrono::milliseconds retry)
    : m_format(std::move(format)), m_heldLimit(heldBytes), m_retry(retry)
{
}

bool LineFile::open(const QString &path, QString *errorText)
{
    m_file.close();
    m_file.setFileName(path);
    // Unbuffered: a write reaches the system at once, and its failure is this write's. Text: the
    // lines end as the system's text files do (CR LF on Windows), as the console's do.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered | QIODevice::Text)) {
        if (errorText)
            *errorText = m_file.errorString();
        return false;
    }
    return true;
}

bool LineFile::writeWhole(const QByteArray &bytes)
{
    const qint64 before = m_file.size();
    // A write the disk takes only in part returns short without a reason; the next one fails
    // with it.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done == bytes.size())
        return true;
    m_trouble.reason = m_file.errorString();
    // What part of it went in is cut off again: the file ends in a whole line.
    m_file.resize(before);
    return false;
}

bool LineFile::writeHeld(const QByteArray &extra)
{
    QByteArray block = m_format(true, QStringLiteral("journal: %1 lines lost while the file could not be written "
                                                     "(%2); the %3 lines kept in memory follow")
                                          .arg(m_lost)
                                          .arg(m_trouble.reason)
                                          .arg(m_held.size()));
    block += '\n';
    for (const QByteArray &held : m_held)
        block += held;
    block += extra;
    return writeWhole(block);
}

LineFile::~LineFile()
{
    if (m_failing && m_file.isOpen())
        writeHeld(QByteArray());
}

void LineFile::hold(const QByteArray &bytes)
{
    m_held.push_back(bytes);
    m_heldBytes += bytes.size();
    while (m_heldBytes > m_heldLimit && !m_held.empty()) {
        m_heldBytes -= m_held.front().size();
        m_held.pop_front();
        ++m_lost;
    }
}

Trouble LineFile::append(const QByteArray &line)
{
    if (!m_file.isOpen())
        return {};
    const QByteArray bytes = line + '\n';
    const auto now = std::chrono::steady_clock::now();
    bool changed = false;
    if (!m_failing) {
        if (!writeWhole(bytes)) {
            m_failing = true;
            m_trouble.failing = true;
            m_trouble.file = m_file.fileName();
            m_trouble.lost = 0;
            m_lastTry = now;
            hold(bytes);
            changed = true;
        }
    } else {
        bool written = false;
        if (now - m_lastTry >= m_retry) {
            m_lastTry = now;
            written = writeHeld(bytes);
        }
        if (written) {
            m_failing = false;
            m_trouble.failing = false;
            m_trouble.lost = m_lost;
            m_held.clear();
            m_heldBytes = 0;
            m_lost = 0;
            changed = true;
        } else {
            hold(bytes);
        }
    }
    if (changed)
        m_unannounced = true;
    if (m_unannounced && announceTrouble(m_trouble))
        m_unannounced = false;
    return changed ? m_trouble : Trouble{};
}

} // namespace journal
