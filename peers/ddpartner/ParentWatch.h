#pragma once
// Ends the partner with the program that started it: a campaign's partner must not go on sending
// after the complex that started it was killed (no stop request reaches it then). The one
// platform layer of it:
//   Linux:   the process is gone (no such process, or a zombie), or it was the parent and this
//            process was handed to another one;
//   Windows: the process's handle, opened at the start (so its id cannot be reused meanwhile), is
//            signalled.

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace ddpartner {

class ParentWatch : public QObject {
public:
    /// Polls every intervalMs; onGone runs once on the event loop's thread.
    ParentWatch(qint64 pid, std::function<void()> onGone, int intervalMs = 250, QObject *parent = nullptr);
    ~ParentWatch() override;
    /// Whether the process is gone now.
    bool gone() const;

private:
    struct Handle;
    qint64 m_pid;
    std::unique_ptr<Handle> m_handle;
    QTimer m_timer;
};

} // namespace ddpartner
