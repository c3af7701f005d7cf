#include "connections/StatusLights.h"

#include <QHash>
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
    // The lights are set again with every datagram and answer: only a change touches the label,
    // since a new picture lays the label out again and loading one asks the file system. The four
    // pictures are loaded once (GUI thread only), so a label showing one has its cache key.
    static QHash<int, QPixmap> pictures;
    auto it = pictures.find(int(light));
    if (it == pictures.end())
        it = pictures.insert(int(light), QPixmap(picturePath(light)));
    if (label->pixmap(Qt::ReturnByValue).cacheKey() != it->cacheKey()) {
        label->setPixmap(*it);
        label->setProperty(kLightProperty, int(light));
    }
    if (label->alignment() != Qt::AlignCenter)
        label->setAlignment(Qt::AlignCenter);
    if (label->toolTip() != toolTip)
        label->setToolTip(toolTip);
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
