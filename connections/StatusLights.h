#pragma once
// The 20-pixel status lights of the connections window and its station panels.

#include "model/GlobalDiagnosticState.h"

#include <QString>

class QLabel;
class QWidget;

namespace statuslight {

/// The picture of a light.
QString picturePath(GlobalDiagnosticState light);
/// A centred label showing the light, with a tooltip.
QLabel *create(GlobalDiagnosticState light, const QString &toolTip, QWidget *parent = nullptr);
/// Re-points an existing light label.
void set(QLabel *label, GlobalDiagnosticState light, const QString &toolTip);
/// The light a label shows (Inactive when it is none of ours).
GlobalDiagnosticState lightOf(const QLabel *label);

} // namespace statuslight
