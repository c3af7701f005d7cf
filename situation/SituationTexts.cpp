#include "situation/SituationTexts.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace situation {

QString text(const char *source)
{
    return QCoreApplication::translate("situation", source);
}

QString distanceText(double metres)
{
    const QLocale locale;
    if (std::abs(metres) >= 1000.0)
        return text("%1 км").arg(locale.toString(metres / 1000.0, 'g', 6));
    return text("%1 м").arg(locale.toString(metres, 'g', 6));
}

QString runStateText(int state)
{
    switch (state) {
    case 0: return text("Предзапуск");
    case 1: return text("Инициализация");
    case 2: return text("Пауза");
    case 3: return text("Работа");
    case 4: return text("Завершено");
    default: return text("Неизвестно");
    }
}

} // namespace situation
