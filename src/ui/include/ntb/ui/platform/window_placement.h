#pragma once
// Where a window goes and how large it gets: the size its content asks for,
// at most the available area of its screen at any scale, and within that
// area. Content that cannot shrink to it scrolls: windows put their controls
// in a scrolling content widget.

#include <QString>
#include <memory>

class QFont;
class QLockFile;
class QMainWindow;
class QWidget;

namespace ntb::ui {

// Fills `window` with a frameless scroll area and gives the widget inside it,
// for the window's own layout. The area asks for the whole content.
QWidget* ScrollingContent(QWidget& window);
// The same as the central widget of a main window.
QWidget* ScrollingCentralWidget(QMainWindow& window);

// Sizes `window` to its content, at most the screen's available area, and
// moves it back within that area where it stands out.
void FitOnScreen(QWidget& window);
// FitOnScreen, then the window's frame in the middle of its screen.
void CentreOnScreen(QWidget& window);

// A window's title as the platform's title bar shows it: on Linux desktops
// Qt adds the program's name (" — NTB-3x60 Configurator") to every title but
// the program's own; on Windows the app does the same.
QString TitleAsShown(const QString& title);

// Sizes a window that shows text (a guide, a log) for `columns` characters
// by `lines` lines of `font`, at most nine tenths of its screen.
void SizeForText(QWidget& window, const QFont& font, int columns, int lines);

// Which of the user's running copies of a program this one is: 0 for the
// first, 1 for one started while the first runs, and so on. Each number is a
// lock file in the temporary folder, held while the copy runs (one left by a
// copy that crashed is taken over).
class RunningCopy {
 public:
  explicit RunningCopy(const QString& name);
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;
  int number() const { return number_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  int number_ = 0;
};

// Moves a shown window `steps` title-bar heights down and right (up and left
// where its screen has no room), so that a later copy's main window does not
// lie exactly over the first's.
void StepAside(QWidget& window, int steps);

}  // namespace ntb::ui
