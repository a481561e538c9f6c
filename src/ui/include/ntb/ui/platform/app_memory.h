#pragma once
// What the app remembers from one run to the next, per user (QSettings): the
// port of the last good connect, the reply time-out, the folder of the EDS
// files and of the configuration files, the recent configuration files and
// the main window's geometry.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QSettings;

namespace ntb::ui {

class AppMemory {
 public:
  // At most this many recent configuration files are kept.
  static constexpr int kRecentFiles = 8;

  explicit AppMemory(QSettings& settings) : settings_(settings) {}

  QString lastPort() const;
  void RememberPort(const QString& port);

  // The time-out remembered, when it is one the app takes (1 to 32767 ms).
  std::optional<std::int16_t> responseTimeout() const;
  void RememberResponseTimeout(std::int16_t milliseconds);

  QString edsFolder() const;
  void RememberEdsFolder(const QString& folder);

  // The folder of the last configuration file opened or saved.
  QString configurationFolder() const;
  // The configuration files opened or saved, newest first, those that still exist.
  QStringList recentConfigurations() const;
  // Puts `path` first in the recent files and makes its folder the configuration folder.
  void RememberConfiguration(const QString& path);

  QByteArray mainWindowGeometry() const;
  void RememberMainWindowGeometry(const QByteArray& geometry);

 private:
  QSettings& settings_;
};

}  // namespace ntb::ui
