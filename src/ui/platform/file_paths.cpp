/*
 * Converts between QString and std::filesystem::path through UTF-8 in both directions, so no
 * character is lost to a local code page, and gives each side the platform's own separators.
 */
#include "ntb/ui/platform/file_paths.h"

#include <QDir>
#include <string>

namespace ntb::ui {

std::filesystem::path FilePath(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::filesystem::path path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()),
                                           static_cast<std::size_t>(utf8.size())));
  // On Windows make_preferred turns each "/" into "\"; on Linux the path stays as given.
  return path.make_preferred();
}

QString ShownPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QDir::toNativeSeparators(
      QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size())));
}

}  // namespace ntb::ui
