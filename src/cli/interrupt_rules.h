#pragma once
// The rules of an interrupt (Ctrl-C, SIGTERM, SIGHUP, a closed console), the
// same on every system: process_posix.cpp and process_win32.cpp only hook them
// up to the system's signals or console events and write what they say.
// Everything here may run in a signal handler: lock-free atomics and texts
// made before the handlers are installed.

#include <string_view>

#include "process_texts.h"

namespace ntb::cli {

// What the hook does for one interrupt.
struct InterruptReaction {
  // Write these (the JSON object on standard output only with --json) and
  // end the process with exit code 130; null: go on.
  const StopTexts* stop = nullptr;
  bool json = false;
  // When going on: the line to write on standard error (may be empty).
  std::string_view line;
};

// Makes the stop texts; called before the hook is installed.
void PrepareInterruptTexts();

// Counts an interrupt and says what to do about it.
InterruptReaction TakeInterrupt();

// The system's side of EepromWriteGuard: an EEPROM-writing operation begins
// and ends (Windows holds a closing console until it has ended).
void WritesBegin();
void WritesEnd();

}  // namespace ntb::cli
