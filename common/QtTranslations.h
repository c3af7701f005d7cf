#pragma once
// Qt's own texts (standard buttons, file dialogs, input boxes) in the interface's language, from the
// translations Debian installs beside Qt (package qttranslations5-l10n).

#include <QString>

namespace qttranslations {

/// Installs Qt's translation for `language` ("ru", "en"; empty means the source language, Russian)
/// in the application object. Every plug-in links its own copy and they share one application, so
/// the first call for an application decides and later calls leave it. English needs no file.
/// Returns false when the translation file was wanted but not found.
bool install(const QString &language);

/// The language Qt's texts were set up for in this application, empty before the first install.
QString installedLanguage();

} // namespace qttranslations
