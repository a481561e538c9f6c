#pragma once
// The windows' texts in the user's language: the catalogue of the first
// language of the user's list that the app has, with Qt's own catalogue of
// that language for its standard buttons and dialogs. English (or the C
// locale) before any such language keeps the texts as they are written.

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace ntb::ui {

class Translations {
 public:
  // Installs the catalogues for `locale`'s languages into the application;
  // they stay installed while this object lives.
  explicit Translations(const QLocale& locale);
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;
  ~Translations();

  // The language of the installed catalogue ("de"); empty when the texts stay English.
  const QString& language() const { return language_; }

 private:
  QTranslator app_;
  QTranslator qt_;
  QString language_;
};

}  // namespace ntb::ui
