/*
 * Keeps the interrupt count and the current mode in lock-free atomics, so the system hooks can
 * call TakeInterrupt from a signal handler. The guards switch the mode for the length of one
 * operation, reset the count at its start and set the mode back to Immediate at its end.
 * PrepareInterruptTexts must run before the hooks are installed.
 */
#include "interrupt_rules.h"

#include <atomic>

#include "process.h"

namespace ntb::cli {
namespace {

// Immediate: no operation holds the interrupts (the first one ends the
// process); Polled: a download, which asks StopNow; Unpolled: a reset, which
// a second interrupt ends; Stopping: a command that stores nothing.
enum class Mode : int { Immediate, Polled, Unpolled, Stopping };
std::atomic<int> gInterrupts{0};
std::atomic<int> gMode{static_cast<int>(Mode::Immediate)};
std::atomic<bool> gJson{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

StopTexts gInterruptedTexts;
StopTexts gResetCutTexts;

}  // namespace

void PrepareInterruptTexts() {
  gInterruptedTexts = MakeStopTexts(kInterruptedMessage);
  gResetCutTexts = MakeStopTexts(kResetCutMessage);
}

// Example in Polled mode: the first interrupt gives count 1, so the process goes on and the
// first-interrupt line is printed. The second gives count 2, so it goes on with no line while
// StopNow now returns true. In Unpolled mode the second interrupt instead returns the reset-cut
// texts.
InterruptReaction TakeInterrupt() {
  const int count = gInterrupts.fetch_add(1) + 1;
  const auto mode = static_cast<Mode>(gMode.load());
  const bool json = gJson.load();
  if (mode == Mode::Immediate) return {&gInterruptedTexts, json, {}};
  if (mode == Mode::Stopping)
    return {nullptr, json, count == 1 ? std::string_view(kStoppingInterrupt, sizeof kStoppingInterrupt - 1) : std::string_view()};
  if (count == 1) return {nullptr, json, std::string_view(kFirstInterrupt, sizeof kFirstInterrupt - 1)};
  if (mode == Mode::Unpolled) return {&gResetCutTexts, json, {}};
  return {nullptr, json, {}};
}

void SetInterruptJson(bool json) { gJson.store(json); }

// The count is reset so that interrupts from an earlier operation do not carry over.
EepromWriteGuard::EepromWriteGuard(bool polled) {
  WritesBegin();
  gInterrupts.store(0);
  gMode.store(static_cast<int>(polled ? Mode::Polled : Mode::Unpolled));
}
EepromWriteGuard::~EepromWriteGuard() {
  gMode.store(static_cast<int>(Mode::Immediate));
  WritesEnd();
}
StopGuard::StopGuard() {
  gInterrupts.store(0);
  gMode.store(static_cast<int>(Mode::Stopping));
}
StopGuard::~StopGuard() { gMode.store(static_cast<int>(Mode::Immediate)); }

bool EepromWriteGuard::StopNow() { return gInterrupts.load() >= 2; }
bool EepromWriteGuard::Interrupted() { return gInterrupts.load() >= 1; }

}  // namespace ntb::cli
