#include "ntb/ui/texts/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace ntb::ui {

namespace {

// The catalogues built into the app (translations/ntbconfig_LANG.ts, and Qt's qtbase_LANG.qm).
constexpr const char* kCatalogueFolder = ":/translations";

}  // namespace

Translations::Translations(const QLocale& locale) {
  for (const QString& name : locale.uiLanguages()) {
    // "de-DE", "de_AT", "de": the language is the part before the territory.
    const QString language = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (language == QLatin1String("en") || language == QLatin1String("C")) break;
    if (!app_.load(QStringLiteral("ntbconfig_") + language, kCatalogueFolder)) continue;
    QCoreApplication::installTranslator(&app_);
    language_ = language;
    // Qt's own texts (Yes, No, Cancel, the file dialogs): built in, or the system's copy.
    if (qt_.load(QStringLiteral("qtbase_") + language, kCatalogueFolder) ||
        qt_.load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(&qt_);
    return;
  }
}

Translations::~Translations() {
  QCoreApplication::removeTranslator(&qt_);
  QCoreApplication::removeTranslator(&app_);
}

}  // namespace ntb::ui
