#include "connections/StatusLights.h"

#include <QLabel>
#include <QPixmap>
#include <QVariant>

namespace statuslight {

namespace {
const char *const kLightProperty = "orvexLight";
}

QString picturePath(GlobalDiagnosticState light)
{
    switch (light) {
    case GlobalDiagnosticState::Warning:
        return QStringLiteral(":/img/yCer20.png");
    case GlobalDiagnosticState::Error:
        return QStringLiteral(":/img/RedCer(20pix).png");
    case GlobalDiagnosticState::Ok:
        return QStringLiteral(":/img/greenCercle(20pix).png");
    case GlobalDiagnosticState::Inactive:
        break;
    }
    return QStringLiteral(":/img/greyCer(20pix).png");
}

void set(QLabel *label, GlobalDiagnosticState light, const QString &toolTip)
{
    if (!label)
        return;
    label->setPixmap(QPixmap(picturePath(light)));
    label->setAlignment(Qt::AlignCenter);
    label->setToolTip(toolTip);
    label->setProperty(kLightProperty, int(light));
}

QLabel *create(GlobalDiagnosticState light, const QString &toolTip, QWidget *parent)
{
    auto *label = new QLabel(parent);
    set(label, light, toolTip);
    return label;
}

GlobalDiagnosticState lightOf(const QLabel *label)
{
    if (!label)
        return GlobalDiagnosticState::Inactive;
    return GlobalDiagnosticState(label->property(kLightProperty).toInt());
}

} // namespace statuslight
