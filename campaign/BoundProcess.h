#pragma once
// A program the station starts for a while (a run's DD partner) that must not outlive the station,
// however the station ends, a kill included. Linux: the child asks the kernel for SIGTERM when the
// thread that started it ends (its ordered stop, since the partner ends on SIGTERM). Windows: the
// child goes into a job object that ends its programs when the station's process, the job's only
// holder, is gone.

#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace campaign {

class BoundProcess : public QProcess {
public:
    using QProcess::QProcess;
    /// Once started: binds the child to the station where that comes after the start (Windows).
    /// False with why; the child then runs unbound.
    bool bindToStation(QString *why);

protected:
    void setupChildProcess() override;

private:
    /// The station's process id, as the child sees its parent.
    qint64 m_starter = QCoreApplication::applicationPid();
};

} // namespace campaign
