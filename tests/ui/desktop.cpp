#include "desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ntb::ui::test {
namespace {

// Starts a program with nothing of the test's open files but `keep` (Xvfb's
// -displayfd pipe, as descriptor 3): a lock the test runs under is not held
// by a server that outlives it. The program ends with the test, however the
// test ends. `extra` ("NAME=value") is added to its environment.
pid_t Spawn(const std::vector<std::string>& arguments, int keep = -1, const std::vector<std::string>& extra = {}) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Made before the fork: the child only execs.
  std::vector<char*> envp;
  const auto replaced = [&extra](std::string_view variable) {
    for (const std::string& e : extra)
      if (variable.starts_with(e.substr(0, e.find('=') + 1))) return true;
    return false;
  };
  for (char** variable = environ; *variable; ++variable)
    if (!replaced(*variable)) envp.push_back(*variable);
  for (const std::string& variable : extra) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, STDOUT_FILENO);
  dup2(quiet, STDERR_FILENO);
  int first = 3;
  if (keep >= 0) {
    dup2(keep, 3);
    first = 4;
  }
  close_range(static_cast<unsigned>(first), ~0U, 0);
  execvpe(argv[0], argv.data(), envp.data());
  _exit(127);
}

void End(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

// The output of a short command, or nothing when it failed.
std::optional<QString> Output(const QString& command) {
  FILE* pipe = popen(command.toLocal8Bit().constData(), "r");
  if (!pipe) return std::nullopt;
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  if (pclose(pipe) != 0) return std::nullopt;
  return QString::fromStdString(text);
}

bool WindowManagerRuns() {
  const auto answer = Output(QStringLiteral("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null"));
  return answer && answer->contains(QLatin1String("window id"));
}

}  // namespace

void Desktop::RemovePanel() {
  if (QCoreApplication::instance())
    panel_.reset();
  else
    (void)panel_.release();
}

Desktop::~Desktop() {
  RemovePanel();
  End(windowManager_);
  End(server_);
}

std::optional<QString> Desktop::Missing() {
  QStringList missing;
  for (const char* program : {"Xvfb", "openbox", "xprop"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) missing << QString::fromLatin1(program);
  if (missing.isEmpty()) return std::nullopt;
  return missing.join(QLatin1String(", "));
}

std::optional<QString> Desktop::Start(int width, int height) {
  if (const auto missing = Missing()) return QStringLiteral("not installed: ") + *missing;
  // The server writes the display number it chose to a pipe: no guessing of free numbers.
  int numberPipe[2];
  if (pipe(numberPipe) != 0) return QStringLiteral("no pipe");
  server_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                   "-dpi", "96", "-nolisten", "tcp"},
                  numberPipe[1]);
  close(numberPipe[1]);
  std::string number;
  pollfd wait{numberPipe[0], POLLIN, 0};
  char c = 0;
  while (server_ > 0 && poll(&wait, 1, 20000) > 0 && read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
  close(numberPipe[0]);
  if (server_ <= 0 || number.empty()) return QStringLiteral("Xvfb did not start");
  display_ = QStringLiteral(":") + QString::fromStdString(number);
  setenv("DISPLAY", display_.toLocal8Bit().constData(), 1);
  // openbox keeps its log and sessions in its cache folder; two desktops
  // starting at once with one folder have seen one openbox end at once (exit
  // code 1, nothing said). Each desktop's has its own, and an openbox that
  // ends before it runs is started again.
  if (!windowManagerCache_.isValid()) return QStringLiteral("no folder for openbox's cache");
  const std::vector<std::string> cache = {"XDG_CACHE_HOME=" + windowManagerCache_.path().toStdString()};
  const auto startWindowManager = [&] { windowManager_ = Spawn({"openbox", "--sm-disable"}, -1, cache); };
  startWindowManager();
  QElapsedTimer waited;
  waited.start();
  int starts = 1;
  while (!WindowManagerRuns()) {
    int status = 0;
    if (waitpid(windowManager_, &status, WNOHANG) == windowManager_) {
      windowManager_ = -1;
      if (starts == 3)
        return QStringLiteral("openbox ended at once %1 times on %2 (exit status %3)")
            .arg(starts)
            .arg(display_)
            .arg(WEXITSTATUS(status));
      startWindowManager();
      ++starts;
    }
    if (waited.elapsed() > 20000) return QStringLiteral("openbox did not start on ") + display_;
    usleep(50 * 1000);
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return std::nullopt;
}

std::optional<QString> Desktop::AddPanel() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QStringLiteral("no screen");
  const QRect whole = screen->geometry();
  const qreal ratio = screen->devicePixelRatio();
  const int pixels = static_cast<int>(std::lround(whole.width() * ratio));
  panel_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  panel_->setObjectName("DesktopPanel");
  panel_->setWindowTitle(QStringLiteral("Panel"));
  const int logical = static_cast<int>(std::ceil(kPanelPixels / ratio));
  panel_->setGeometry(whole.left(), whole.bottom() + 1 - logical, whole.width(), logical);
  panel_->setAutoFillBackground(true);
  panel_->setPalette(QPalette(QColor(0x30, 0x30, 0x38)));
  // A dock, as a taskbar is: Qt gives the window that type itself when it
  // maps it (a type set from outside before would be overwritten then).
  panel_->setAttribute(Qt::WA_X11NetWmWindowTypeDock);
  const QString id = QString::number(panel_->winId());
  // It reserves the bottom strip.
  const QString setStrut =
      QStringLiteral("xprop -id %1 -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "
                     "'0, 0, 0, %2, 0, 0, 0, 0, 0, 0, 0, %3' && "
                     "xprop -id %1 -f _NET_WM_STRUT 32c -set _NET_WM_STRUT '0, 0, 0, %2'")
          .arg(id)
          .arg(kPanelPixels)
          .arg(pixels - 1);
  // The window manager reserves the strip when it manages the panel; on a
  // busy machine a first mapping has been seen to go unnoticed, so the panel
  // is mapped again a few times before the desktop is given up.
  const auto reserved = [screen, whole] { return screen->availableGeometry().height() < whole.height(); };
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!Output(setStrut)) return QStringLiteral("xprop could not set the panel's strut");
    panel_->show();
    if (QTest::qWaitFor(reserved, 5000)) return std::nullopt;
    panel_->hide();
    QTest::qWait(200);
  }
  return QStringLiteral("the window manager did not reserve the panel's strip (the root window's work area: ") +
         Output(QStringLiteral("xprop -root _NET_WORKAREA")).value_or(QStringLiteral("unknown")).trimmed() +
         QStringLiteral(")");
}

bool IsApplicationWindow(const QWidget& window) {
  if (window.objectName() == QLatin1String("DesktopPanel")) return false;
  const Qt::WindowType type = window.windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

QString ShownTitle(const QWidget& window) {
  const auto answer =
      Output(QStringLiteral("xprop -id %1 -notype _NET_WM_NAME 2>/dev/null").arg(window.window()->winId()));
  if (!answer) return {};
  // _NET_WM_NAME = "title"
  const qsizetype first = answer->indexOf(QLatin1Char('"'));
  const qsizetype last = answer->lastIndexOf(QLatin1Char('"'));
  if (first < 0 || last <= first) return {};
  return answer->mid(first + 1, last - first - 1);
}

}  // namespace ntb::ui::test
