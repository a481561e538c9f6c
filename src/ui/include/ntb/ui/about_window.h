#pragma once
// The About window (AboutForm) and the splash window (Logo) shown for one
// second at start-up.

#include <QWidget>

namespace ntb::ui {

class AboutWindow : public QWidget {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget* parent = nullptr);
};

class SplashWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SplashWindow(QWidget* parent = nullptr);
};

// Places a window's frame in the middle of the screen it is on.
void CentreOnScreen(QWidget& window);

}  // namespace ntb::ui
