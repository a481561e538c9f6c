// The POSIX side of process.h: sigaction handlers (SIGINT, SIGTERM, SIGHUP)
// that do what interrupt_rules.h says with async-signal-safe calls only
// (write, _exit), and a stream buffer on descriptor 1 that remembers why a
// write failed.

#include <cstdlib>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "commands.h"
#include "process.h"
#include "checked_output.h"
#include "interrupt_rules.h"
#include "process_texts.h"

namespace ntb::cli {
namespace {

std::atomic<bool> gResized{false};

void WriteRaw(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void StopNowWith(const StopTexts& texts, bool json) {
  WriteRaw(STDERR_FILENO, texts.line);
  if (json) WriteRaw(STDOUT_FILENO, texts.json);
  ::_exit(kExitInterrupted);
}

extern "C" void OnInterrupt(int) {
  const int savedErrno = errno;
  const InterruptReaction reaction = TakeInterrupt();
  if (reaction.stop != nullptr) StopNowWith(*reaction.stop, reaction.json);
  if (!reaction.line.empty()) WriteRaw(STDERR_FILENO, reaction.line);
  errno = savedErrno;
}

extern "C" void OnResize(int) { gResized.store(true); }

// Writes all of `data` to descriptor 1: 0, or the errno of the failure.
int WriteStdout(const char* data, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Made once and never destroyed: std::cout is flushed by the library's own
// clean-up at exit, after every static object of ours is gone.
CheckedOutputBuffer<int>& Stdout() {
  static auto* const buffer = new CheckedOutputBuffer<int>(WriteStdout);
  return *buffer;
}

}  // namespace

void PrepareProcess() {
  PrepareInterruptTexts();
  std::cout.rdbuf(&Stdout());
  // A reader that went away is a failed write (EPIPE), reported like any other.
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // A closed terminal or ssh session (SIGHUP) ends a command as Ctrl-C does.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &resize, nullptr);
}

std::optional<std::string> StandardOutputFailure() {
  std::cout.flush();
  if (Stdout().error() != 0) return std::string(std::strerror(Stdout().error()));
  if (!std::cout) return std::string("the stream failed");
  return std::nullopt;
}

// Nothing waits for the writes here: a signal does not end the process by itself.
void WritesBegin() {}
void WritesEnd() {}

bool StderrTakesRedraws() { return ::isatty(STDERR_FILENO) == 1; }

int StderrColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0) return size.ws_col;
  // Not a terminal: COLUMNS, as shells export it, else 80.
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
    const int value = std::atoi(columns);
    if (value >= 20 && value <= 1000) return value;
  }
  return 80;
}

bool TakeTerminalResized() { return gResized.exchange(false); }

}  // namespace ntb::cli
