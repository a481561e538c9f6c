// app_start_bench: how long ntbconfig takes from the start of its main
// window to the window being shown and painted, without the one-second
// splash: the session, the window with every control, the port scan, the
// first layout and paint. The first run also pays for fonts and styles, so it
// is printed apart. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
//
// Usage: app_start_bench [--runs N]

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ntb/link/qt_serial_port.h"
#include "ntb/ui/main_window/main_window.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/main_window/session.h"

namespace {

using Clock = std::chrono::steady_clock;

double StartOnce() {
  const auto start = Clock::now();
  ntb::QtSerialPort port;
  ntb::ui::QtMessageBoxes messages;
  ntb::ui::Session session(port, messages);
  ntb::ui::MainWindow window(session);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return -1;
  window.repaint();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int runs = 20;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  QApplication app(argc, argv);

  const double first = StartOnce();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) ms.push_back(StartOnce());
  if (first < 0 || std::ranges::any_of(ms, [](double m) { return m < 0; })) {
    std::fprintf(stderr, "app_start_bench: the main window was never shown\n");
    return 1;
  }
  std::ranges::sort(ms);
  std::printf("main window shown and painted, first start: %.1f ms\n", first);
  std::printf("main window shown and painted, %d more starts: median %.1f ms, fastest %.1f ms, slowest %.1f ms\n",
              runs, ms[ms.size() / 2], ms.front(), ms.back());
  return 0;
}
