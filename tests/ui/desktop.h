#pragma once
// A desktop as users have one, for window tests and pictures: an X server of
// its own (Xvfb) of a given size, a window manager that draws title bars and
// borders (openbox), and a 40-pixel panel along the bottom edge that reserves
// its strip of the screen (_NET_WM_STRUT), as a taskbar does. Qt then runs on
// its X11 platform (xcb) on that display.
//
// Start() comes before the QApplication; AddPanel() after it.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <sys/types.h>

class QWidget;

namespace ntb::ui::test {

class Desktop {
 public:
  // The panel's height in pixels of the screen.
  static constexpr int kPanelPixels = 40;

  Desktop() = default;
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // What is missing for a desktop on this machine (Xvfb, openbox, xprop), or
  // nothing.
  static std::optional<QString> Missing();
  // Starts the X server with a screen of width x height pixels and the
  // window manager on it, and points DISPLAY and QT_QPA_PLATFORM there. Gives
  // why it could not, or nothing.
  std::optional<QString> Start(int width, int height);
  // The panel, once the application runs: shown, its strut set, and the
  // screen's available area (Qt's, from the window manager) without it.
  // Gives why it could not, or nothing.
  std::optional<QString> AddPanel();
  const QWidget* panel() const { return panel_.get(); }
  // Takes the panel away. It is a widget: once the application has ended
  // (a run that returned early) it is left to the end of the process.
  void RemovePanel();

 private:
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  // The window manager's own cache folder (its log and sessions), apart
  // from other tests' desktops and from the user's.
  QTemporaryDir windowManagerCache_;
  QString display_;
  std::unique_ptr<QWidget> panel_;
};

// Whether `window` is one the tests look at (not the desktop's panel, nor a
// popup or tooltip).
bool IsApplicationWindow(const QWidget& window);

// The title the window manager shows for `window`, as the X server holds it
// (_NET_WM_NAME: Qt adds the program's name to the window's title).
QString ShownTitle(const QWidget& window);

}  // namespace ntb::ui::test
