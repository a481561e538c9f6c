#pragma once
// The File menu's jobs between the device on the chosen port and a
// configuration file, as ntbctl runs them: "Download Configuration File..."
// (ntbctl download: the file is read and checked, the device connected,
// matched and written, then shown as it now is), "Save Device
// Configuration..." (ntbctl pull: the file it writes, byte for byte) and
// "Compare Device with File..." (ntbctl check: the differences in a dialog).
// Each runs on the session's LinkRunner; the reading connects store nothing.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "ntb/config/configured_device.h"
#include "ntb/ui/dialogs/compare_dialog.h"

class QAction;
class QMenu;

namespace ntb::ui {

class MainWindow;
struct Session;

class DeviceFileActions : public QObject {
  Q_OBJECT

 public:
  DeviceFileActions(Session& session, MainWindow& window);

  // Adds the three items to `menu`.
  void AddTo(QMenu& menu);
  // The items can run when no link job runs and a port is chosen.
  void Render(bool idle, bool portChosen);

  // Each starts its job on the port chosen in the main window's list; false
  // when nothing was started (busy, the file refused, the user cancelled).
  bool DownloadConfigurationFile(const QString& path);
  bool SaveDeviceConfiguration(const QString& path);
  bool CompareDeviceWithFile(const QString& path);

  QAction* downloadAction() const { return download_; }
  QAction* saveDeviceAction() const { return saveDevice_; }
  QAction* compareAction() const { return compare_; }
  // The dialog of the last compare while it is open.
  CompareDialog* compareDialog() const { return compareDialog_; }

 private:
  QString ChosenPort() const;
  QString AskConfigurationFile(const QString& title);
  // The file as every job reads it, its warnings shown; nothing (its reason
  // shown) when it cannot be used.
  std::optional<ConfiguredDevice> ReadFileForDevice(const QString& path);
  // What a reading job does when it ends in an exception on the link thread:
  // the status it found comes back and the user is told what happened.
  std::function<void(const std::string&)> UnexpectedEnd(QString status);

  Session& session_;
  MainWindow& window_;
  QAction* download_ = nullptr;
  QAction* saveDevice_ = nullptr;
  QAction* compare_ = nullptr;
  QPointer<CompareDialog> compareDialog_;
};

}  // namespace ntb::ui
