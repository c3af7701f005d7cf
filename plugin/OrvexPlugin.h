#pragma once
// ORVEX's entry points over the plug-in frame (frame/PluginFrame.h): initialisation with ORVEX's two
// fields, the tick with the GUI thread's one start, Terminate and Release. The GUI thread creates
// the Qt application, reads the settings, builds the liveness list, asks the window factory for the
// main window and runs the event loop. Tests drive these functions directly with a host double and
// their own factory.

#include <cstdint>
#include <functional>

class ModuleConfig;
class QWidget;
namespace host {
class IHostObject;
class ILogObject;
class IRealTimeObject;
struct InterfaceRequest;
} // namespace host

namespace orvexplugin {

inline constexpr int32_t kRequestCount = 2;

/// Builds the main window with its Tools menu on the GUI thread. The window deletes itself on
/// close; its destruction ends the GUI thread's event loop.
using WindowFactory = std::function<QWidget *(ModuleConfig *config)>;
void setWindowFactory(WindowFactory factory);

/// How Release ends the process once the GUI is gone (default: flush and std::exit). Tests
/// install a recorder so they never end the test process.
using ProcessExit = std::function<void(int code)>;
void setProcessExit(ProcessExit exit);

int32_t initialize(host::IHostObject *host, host::ILogObject *log);
int32_t initializeRt(void *context, host::IRealTimeObject *realTime);
int32_t requestInterfaces(host::InterfaceRequest *records);
int32_t countRequestInterfaces();
int32_t run(uint32_t nowMs);
int32_t terminate();
int32_t release();
/// The host asked ORVEX to stop (its Release came: Ctrl+C, SIGTERM, the complex's stop), as
/// opposed to the operator closing the main window.
bool stopRequested();

/// Waits until the GUI thread has ended (true) or timeoutMs passed (false); true when it never
/// started.
bool waitGuiFinished(int timeoutMs);

/// Back to the state before Initialize (tests only; the GUI thread must have ended).
void resetForTests();

} // namespace orvexplugin
