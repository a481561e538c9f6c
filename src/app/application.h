#pragma once
// The desktop app for one run: the serial port, the session the windows
// share, the splash window for one second, then the main window.

#include <QObject>
#include <QString>
#include <memory>

#include "ntb/ui/message_boxes.h"
#include "ntb/ui/session.h"
#include "system.h"

namespace ntb::ui {
class MainWindow;
}

namespace ntb::app {

class Application : public QObject {
  Q_OBJECT

 public:
  // `port`: a port path to add to the list and preselect; empty for none.
  explicit Application(QString port);
  ~Application() override;

  // Shows the splash window, then the main window after one second.
  void Start();

 private:
  void ShowMainWindow();

  QString port_;
  SystemSerialPort serialPort_;
  ui::QtMessageBoxes messages_;
  ui::Session session_;
  std::unique_ptr<ui::MainWindow> mainWindow_;
};

}  // namespace ntb::app
