/*
 * Windows-only start-up helpers for the app. UseParentConsole sends stdout and stderr to the
 * console of the process that started the program, leaving any stream the caller redirected alone.
 * UseOneTitleSeparator installs an application-wide event filter that appends " — " and the
 * display name to each top-level window title as it changes.
 */
#include <windows.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

#include "system.h"

namespace ntb::app {

void UseParentConsole() {
  // Outputs redirected by the caller (a file, a pipe) are kept.
  const auto redirected = [](DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    // A handle of unknown file type has no real file, pipe or console behind it, so that stream is
    // treated as not redirected.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
  };
  const bool outRedirected = redirected(STD_OUTPUT_HANDLE);
  const bool errRedirected = redirected(STD_ERROR_HANDLE);
  // Returns when there is nothing to reattach, or when there is no parent console to attach to
  // (for example, when started from Explorer).
  if ((outRedirected && errRedirected) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // Unbuffered, so each line reaches the console as it is written rather than when the buffer
  // fills.
  if (!outRedirected && std::freopen("CONOUT$", "w", stdout) != nullptr) std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (!errRedirected && std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

namespace {

class TitleSeparator : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returns false in every case, so the event always goes on to the window as usual.
    if (event->type() != QEvent::WindowTitleChange) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const QString program = QApplication::applicationDisplayName();
    if (widget == nullptr || !widget->isWindow() || program.isEmpty()) return false;
    const QString title = widget->windowTitle();
    // Setting the title sends this event again; then it ends with the name.
    if (!title.isEmpty() && !title.endsWith(program)) widget->setWindowTitle(title + QStringLiteral(" — ") + program);
    return false;
  }
};

}  // namespace

// The filter is parented to the app, so Qt deletes it with the app. Installed on the application,
// it sees the events of every object.
void UseOneTitleSeparator(QApplication& app) { app.installEventFilter(new TitleSeparator(&app)); }

}  // namespace ntb::app
