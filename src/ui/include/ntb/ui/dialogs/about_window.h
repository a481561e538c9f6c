#pragma once
// The About window (AboutForm), a modeless dialog of the main window, and the
// splash window (Logo) shown for one second at start-up. Both show the
// program's version as --version prints it.

#include <QDialog>

#include "ntb/ui/platform/window_placement.h"

namespace ntb::ui {

// "Version X.Y.Z", X.Y.Z being the project version this build was made with.
QString ProgramVersionText();

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget* parent = nullptr);
};

class SplashWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SplashWindow(QWidget* parent = nullptr);
};

}  // namespace ntb::ui
