/*
 * Keeps the app's remembered values in QSettings under fixed keys: the link port and response
 * timeout, the EDS and configuration folders, the recent configuration files and the main window
 * geometry. Readers return empty values when nothing is stored.
 */
#include "ntb/ui/platform/app_memory.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ntb::ui {
namespace {

constexpr const char* kPort = "link/port";
constexpr const char* kTimeout = "link/responseTimeoutMs";
constexpr const char* kEdsFolder = "files/edsFolder";
constexpr const char* kConfigurationFolder = "files/configurationFolder";
constexpr const char* kRecent = "files/recentConfigurations";
constexpr const char* kGeometry = "window/mainGeometry";

}  // namespace

QString AppMemory::lastPort() const { return settings_.value(kPort).toString(); }

void AppMemory::RememberPort(const QString& port) { settings_.setValue(kPort, port); }

std::optional<std::int16_t> AppMemory::responseTimeout() const {
  bool ok = false;
  const int value = settings_.value(kTimeout).toInt(&ok);
  // Unset, non-numeric or out-of-range values count as not remembered; 1 to 32767 is the positive
  // range of std::int16_t.
  if (!ok || value < 1 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

void AppMemory::RememberResponseTimeout(std::int16_t milliseconds) { settings_.setValue(kTimeout, milliseconds); }

QString AppMemory::edsFolder() const { return settings_.value(kEdsFolder).toString(); }

void AppMemory::RememberEdsFolder(const QString& folder) { settings_.setValue(kEdsFolder, folder); }

QString AppMemory::configurationFolder() const { return settings_.value(kConfigurationFolder).toString(); }

QStringList AppMemory::recentConfigurations() const {
  QStringList existing;
  // Paths whose files are gone are dropped on read, and at most kRecentFiles are kept.
  for (const QString& path : settings_.value(kRecent).toStringList())
    if (QFileInfo(path).isFile() && existing.size() < kRecentFiles) existing.push_back(path);
  return existing;
}

void AppMemory::RememberConfiguration(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // Starting from the filtered list means that remembering a file also drops vanished files from
  // storage.
  QStringList recent = recentConfigurations();
  recent.removeAll(absolute);
  // Moves the path to the front without duplicates, so [a, b] with b remembered becomes [b, a].
  recent.prepend(absolute);
  while (recent.size() > kRecentFiles) recent.removeLast();
  settings_.setValue(kRecent, recent);
  // The file's folder is also stored as the configuration folder.
  settings_.setValue(kConfigurationFolder, QFileInfo(absolute).absolutePath());
}

QByteArray AppMemory::mainWindowGeometry() const { return settings_.value(kGeometry).toByteArray(); }

void AppMemory::RememberMainWindowGeometry(const QByteArray& geometry) { settings_.setValue(kGeometry, geometry); }

}  // namespace ntb::ui
