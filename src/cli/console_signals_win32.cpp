#include "console_signals_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

#include "commands.h"
#include "interrupt_texts.h"

namespace ntb::cli {
namespace {

std::atomic<int> gInterrupts{0};
std::atomic<bool> gInterruptPolled{false};
// Set while no guarded operation runs; the close events wait for it.
HANDLE gIdle = nullptr;

// Windows ends the process about 5 s after a close event reaches the
// handler; the writes of a download take less than that.
constexpr DWORD kCloseGraceMilliseconds = 4500;

void WriteError(const char* text, DWORD length) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, length, &written, nullptr);
}

BOOL WINAPI OnConsoleEvent(DWORD event) { return HandleConsoleEvent(event) != 0 ? TRUE : FALSE; }

}  // namespace

int HandleConsoleEvent(unsigned long event) {
  const int count = gInterrupts.fetch_add(1) + 1;
  if (count == 1) {
    WriteError(kFirstInterrupt, sizeof kFirstInterrupt - 1);
  } else if (!gInterruptPolled.load()) {
    WriteError(kResetCut, sizeof kResetCut - 1);
    ::ExitProcess(static_cast<UINT>(kExitInterrupted));
  }
  // After a close, logoff or shutdown event Windows ends the process as soon
  // as the handler returns: hold it until the writes are done.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (gIdle != nullptr) ::WaitForSingleObject(gIdle, kCloseGraceMilliseconds);
  }
  return 1;
}

InterruptGuard::InterruptGuard(bool polled) {
  if (gIdle == nullptr) gIdle = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (gIdle != nullptr) ::ResetEvent(gIdle);
  gInterrupts.store(0);
  gInterruptPolled.store(polled);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  if (gIdle != nullptr) ::SetEvent(gIdle);
}

bool InterruptGuard::StopNow() { return gInterrupts.load() >= 2; }
bool InterruptGuard::Interrupted() { return gInterrupts.load() >= 1; }

}  // namespace ntb::cli
