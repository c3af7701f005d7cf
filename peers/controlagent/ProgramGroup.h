#pragma once
// Binds the programs the agent starts to the agent's own life, the agent's one platform-specific
// part. A program must not outlive its agent: an agent started again knows nothing of it, so it
// could never be reported or closed, and it would hold the computer's devices and files.
//   Linux: each program leads a process group of its own, so closing it (and the agent's ordered
//   end) reaches whatever it started too, and it gets SIGKILL the moment the agent dies in any way
//   (the parent-death signal). That signal reaches the program only: what the program itself
//   started outlives an agent that is killed.
//   Windows: the agent puts itself into a job object that kills every process in it when its last
//   handle closes; the system closes that handle however the agent ends, and programs started by
//   the agent (and theirs) belong to the job from their first instruction.

#include <QString>

class QObject;
class QProcess;

namespace programgroup {

/// Sets up the binding for this process; once, before the first program. False (and why) when the
/// system refuses: programs then start unbound and may outlive the agent.
bool bindToThisProcess(QString *error);

/// A process object whose program, once started, is bound as above.
QProcess *newProgram(QObject *parent);

/// Asks the program (and what it started) to end.
void terminate(QProcess *process);
/// Ends the program (and what it started) at once.
void kill(QProcess *process);

} // namespace programgroup
