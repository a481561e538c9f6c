#pragma once
// The desktop app for one run: the serial port, the session the windows
// share, the splash window for one second, then the main window.

#include <QObject>
#include <QSettings>
#include <QString>
#include <memory>

#include "ntb/ui/platform/app_memory.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/main_window/session.h"
#include "ntb/ui/platform/window_placement.h"
#include "system.h"

namespace ntb::ui {
class MainWindow;
}

namespace ntb::app {

class Application : public QObject {
  Q_OBJECT

 public:
  // `port`: a port path to add to the list and preselect; empty for none.
  // `configurationFile`: a file to open as File -> Open does; empty for none.
  Application(QString port, QString configurationFile);
  ~Application() override;

  // Shows the splash window, then the main window after one second.
  void Start();

 private:
  void ShowMainWindow();

  QString port_;
  QString configurationFile_;
  ui::RunningCopy copy_{QStringLiteral("ntbconfig")};
  QSettings settings_;
  ui::AppMemory memory_;
  SystemSerialPort serialPort_;
  ui::QtMessageBoxes messages_;
  ui::Session session_;
  std::unique_ptr<ui::MainWindow> mainWindow_;
};

}  // namespace ntb::app
