#include "ntb/ui/texts/ui_texts.h"

#include <QCoreApplication>
#include <algorithm>
#include <optional>
#include <string>

namespace ntb::ui {
namespace {

constexpr char kCoreContext[] = "ntb";
constexpr char kDigits[] = "0123456789";

// The translation of `source`, or nothing when the catalogue has none.
std::optional<QString> Translated(const std::string& source) {
  QString shown = QCoreApplication::translate(kCoreContext, source.c_str());
  if (shown == QString::fromStdString(source)) return std::nullopt;
  return shown;
}

}  // namespace

QString CoreText(std::string_view text) {
  const std::string source(text);
  if (std::optional<QString> shown = Translated(source)) return *shown;
  // The first number of the text may be one the core filled in.
  const std::size_t from = source.find_first_of(kDigits);
  if (from != std::string::npos) {
    const std::size_t to = std::min(source.find_first_not_of(kDigits, from), source.size());
    std::string pattern = source;
    pattern.replace(from, to - from, "%1");
    if (std::optional<QString> shown = Translated(pattern))
      return shown->arg(QString::fromStdString(source.substr(from, to - from)));
  }
  return ToQString(text);
}

std::optional<QString> CoreText(const ComposedText& text) {
  std::optional<QString> pattern = Translated(std::string(text.pattern));
  if (!pattern) return std::nullopt;
  // Every mark filled at once: a piece holding "%1" stays as it is.
  QString shown;
  for (qsizetype i = 0; i < pattern->size(); ++i) {
    const int number = i + 1 < pattern->size() ? pattern->at(i + 1).digitValue() : -1;
    if (pattern->at(i) == u'%' && number >= 1 && static_cast<std::size_t>(number) <= text.pieces.size()) {
      shown += CoreText(text.pieces[static_cast<std::size_t>(number) - 1]);
      ++i;
    } else {
      shown += pattern->at(i);
    }
  }
  return shown;
}

}  // namespace ntb::ui
