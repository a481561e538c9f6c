#pragma once
// Ctrl-C on Windows while the EEPROM is written: the same rules as the POSIX
// signal handler of the link commands. The first Ctrl-C (or Ctrl-Break, or
// closing the console window) lets the writes finish; a second one stops at
// once: a download that polls StopNow() stops before its next word, a reset
// (no poll) ends the process with exit code 130. Windows calls the handler
// on a thread of its own.

namespace ntb::cli {

// Holds the console's control events for one EEPROM-writing operation.
class InterruptGuard {
 public:
  explicit InterruptGuard(bool polled);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  static bool StopNow();
  static bool Interrupted();
};

// The console control handler (what Windows calls for CTRL_C_EVENT and the
// others); exposed for tests. True: the event is handled.
int HandleConsoleEvent(unsigned long event);

}  // namespace ntb::cli
