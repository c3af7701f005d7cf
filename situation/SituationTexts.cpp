/*
 * Builds the translated wording for distances and run states, with numbers formatted by the
 * default locale.
 */
#include "situation/SituationTexts.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace situation {

QString distanceText(double metres)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The absolute value lets negative distances switch units too: -2000 becomes "-2 км", while
    // -500 stays "-500 м". Six significant digits are kept, so 1234567 m reads as 1234.57 km,
    // without a group separator.
    if (std::abs(metres) >= 1000.0)
        return QCoreApplication::translate("situation", "%1 км").arg(locale.toString(metres / 1000.0, 'g', 6));
    return QCoreApplication::translate("situation", "%1 м").arg(locale.toString(metres, 'g', 6));
}

QString runStateText(int state)
{
    switch (state) {
    case 0: return QCoreApplication::translate("situation", "Предзапуск");
    case 1: return QCoreApplication::translate("situation", "Инициализация");
    case 2: return QCoreApplication::translate("situation", "Пауза");
    case 3: return QCoreApplication::translate("situation", "Работа");
    case 4: return QCoreApplication::translate("situation", "Завершено");
    // Any state outside 0 to 4 ends here.
    default: return QCoreApplication::translate("situation", "Неизвестно");
    }
}

} // namespace situation
