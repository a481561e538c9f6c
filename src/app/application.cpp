#include "application.h"

#include <QTimer>

#include "ntb/ui/dialogs/about_window.h"
#include "ntb/ui/main_window/main_window.h"
#include "ntb/ui/platform/window_placement.h"

namespace ntb::app {

Application::Application(QString port, QString configurationFile)
    : port_(std::move(port)),
      configurationFile_(std::move(configurationFile)),
      // Per user, in an INI file on every system (readable, and the same place under Wine).
      settings_(QSettings::IniFormat, QSettings::UserScope, "ntb-configurator", "ntbconfig"),
      memory_(settings_),
      session_(serialPort_, messages_) {
  session_.memory = &memory_;
}

Application::~Application() = default;

void Application::Start() {
  auto* splash = new ui::SplashWindow;
  splash->show();
  ui::CentreOnScreen(*splash);
  // QTimer runs on a monotonic clock: the pause is one second whatever the time of day.
  QTimer::singleShot(1000, this, [this, splash] {
    splash->close();
    ShowMainWindow();
  });
}

void Application::ShowMainWindow() {
  mainWindow_ = std::make_unique<ui::MainWindow>(session_);
  mainWindow_->RestoreMemory();
  // --port wins over the port remembered.
  if (!port_.isEmpty()) mainWindow_->PreselectPort(port_);
  mainWindow_->show();
  if (!mainWindow_->geometryRestored()) ui::CentreOnScreen(*mainWindow_);
  // A second copy's window beside the first's, where the user sees there are two.
  ui::StepAside(*mainWindow_, copy_.number());
  // A file that cannot be opened is reported in a box naming it, over the window.
  if (!configurationFile_.isEmpty()) mainWindow_->OpenConfiguration(configurationFile_);
}

}  // namespace ntb::app
