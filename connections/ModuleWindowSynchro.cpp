// The project synchronisation controls of the connections window. The widgets are placed by the
// window's form; these slots are filled in by the synchronisation code.

#include "connections/ModuleWindow.h"

void ModuleWindow::synchroSettings_clicked() {}

void ModuleWindow::slotCancel_synchro() {}

void ModuleWindow::SetDBCopiedStatus(int, SynchroStatus) {}

void ModuleWindow::SetDBVerifiedStatus(int, SynchroStatus) {}

void ModuleWindow::checkEndOfCopying_synchro() {}

void ModuleWindow::checkEndOfVerifying_synchro() {}

void ModuleWindow::setStateWidgets_synchro(bool) {}

void ModuleWindow::setButtonSynchroEnabled(bool) {}

void ModuleWindow::showMsgBoxWarn(const QString &) {}

void ModuleWindow::startChangeCheck(int) {}
