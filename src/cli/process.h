#pragma once
// What ntbctl needs from the operating system besides files: standard output
// whose lost writes are noticed, and the interrupt signals (SIGINT, SIGTERM,
// SIGHUP).
// interrupt_rules.cpp holds what an interrupt does; process_posix.cpp hooks
// it up on POSIX systems (sigaction), and process_win32.cpp on Windows (a
// console control handler).
//
// Every command ends on an interrupt with exit code 130 ("Interrupted: ...",
// and with --json the failure object with "outcome": "interrupted"). While the
// EEPROM is written the first interrupt only asks the command to stop after
// the writes (EepromWriteGuard); a second one stops a download at its next
// word (the download polls StopNow) and a reset at once.

#include <optional>
#include <string>
#include <string_view>

#include "ntb/jobs/job_texts.h"

namespace ntb::cli {

// The message of an interrupt outside the EEPROM writes.
using jobs::kInterruptedMessage;
// The message of a second interrupt during a reset's writes.
inline constexpr std::string_view kResetCutMessage =
    "stopped at once: the device holds a partly cleared configuration. Run the reset again.";

// Called first in main: standard output through a buffer that keeps the
// reason of a failed write, a broken pipe reported as a failed write rather
// than ending the process, and the interrupt handlers.
void PrepareProcess();

// Once the options are parsed: whether an interrupt prints the JSON failure object.
void SetInterruptJson(bool json);

// Flushes standard output; the reason of the first write that failed
// ("No space left on device", "Broken pipe"), or nothing when all went out.
std::optional<std::string> StandardOutputFailure();

// Whether standard error is a terminal that takes the cursor movements of
// the live lines of several stations (on Windows: a console that could be
// switched to virtual terminal sequences).
bool StderrTakesRedraws();

// The columns of the terminal standard error is on; when it is none, COLUMNS
// (20 to 1000) or 80.
int StderrColumns();
// Whether the terminal was resized (SIGWINCH) since the last call.
bool TakeTerminalResized();

// Holds the interrupt signals for one EEPROM-writing operation.
class EepromWriteGuard {
 public:
  // `polled`: the operation asks StopNow() itself (the download); otherwise a
  // second interrupt ends the process with kResetCutMessage (the reset).
  explicit EepromWriteGuard(bool polled);
  ~EepromWriteGuard();
  EepromWriteGuard(const EepromWriteGuard&) = delete;
  EepromWriteGuard& operator=(const EepromWriteGuard&) = delete;
  static bool StopNow();      // a second interrupt came
  static bool Interrupted();  // at least one interrupt came
};

// Holds the interrupt signals for a command on devices that stores nothing
// (check): an interrupt is noted (Interrupted()) rather than ending the
// process, so that every station stops at its next exchange and is still
// reported and logged.
class StopGuard {
 public:
  StopGuard();
  ~StopGuard();
  StopGuard(const StopGuard&) = delete;
  StopGuard& operator=(const StopGuard&) = delete;
};

#ifdef _WIN32
// The console control handler (what Windows calls for CTRL_C_EVENT,
// CTRL_CLOSE_EVENT and the others), exposed for tests; 1: handled. After a
// close, logoff or shutdown event it returns only once the EEPROM-writing
// operation has ended (at most 4.5 s), as Windows ends the process then.
int HandleConsoleEvent(unsigned long event);
#endif

}  // namespace ntb::cli
