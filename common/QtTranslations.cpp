#include "common/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVariant>

namespace qttranslations {
namespace {
// A child of the application object, which all the plug-ins' copies of this file share; it goes
// with the application (or with whoever removes the application's translators).
constexpr char kMarkerName[] = "orvexQtTranslations";
constexpr char kLanguage[] = "language";

QTranslator *marker()
{
    return qApp ? qApp->findChild<QTranslator *>(QLatin1String(kMarkerName), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

QString installedLanguage()
{
    const QTranslator *m = marker();
    return m ? m->property(kLanguage).toString() : QString();
}

bool install(const QString &language)
{
    if (!qApp)
        return false;
    if (marker())
        return true;
    const QString wanted = language.isEmpty() ? QStringLiteral("ru") : language;
    auto *translator = new QTranslator(qApp);
    translator->setObjectName(QLatin1String(kMarkerName));
    translator->setProperty(kLanguage, wanted);
    if (wanted == QLatin1String("en"))
        return true; // Qt's source texts: nothing to install
    if (!translator->load(QStringLiteral("qtbase_") + wanted, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    qApp->installTranslator(translator);
    return true;
}

} // namespace qttranslations
