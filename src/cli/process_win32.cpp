// The Windows side of process.h: a console control handler (Ctrl-C,
// Ctrl-Break, closing the console window, logoff, shutdown) that does what
// interrupt_rules.h says, as the POSIX signal handlers do, and a stream buffer on the
// standard output handle that remembers why a write failed. Windows calls the
// handler on a thread of its own; it only touches atomics, texts made before
// it is installed, WriteFile and ExitProcess.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <streambuf>

#include "commands.h"
#include "ntb/util/win32_system.h"
#include "process.h"
#include "checked_output.h"
#include "interrupt_rules.h"
#include "process_texts.h"

namespace ntb::cli {
namespace {

// Signalled while no EEPROM-writing operation runs; the close events wait for it.
HANDLE gIdle = nullptr;

// Windows ends the process about 5 s after a close event reaches the
// handler; the writes of a download take less than that.
constexpr DWORD kCloseGraceMilliseconds = 4500;

// Writes all of `text` to a standard handle; the Win32 error of a failure, or 0.
DWORD WriteRaw(DWORD standardHandle, const char* data, std::size_t size) {
  const HANDLE handle = ::GetStdHandle(standardHandle);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (::WriteFile(handle, data, chunk, &written, nullptr) == 0) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    size -= written;
  }
  return 0;
}

[[noreturn]] void StopNowWith(const StopTexts& texts, bool json) {
  WriteRaw(STD_ERROR_HANDLE, texts.line.data(), texts.line.size());
  if (json) WriteRaw(STD_OUTPUT_HANDLE, texts.json.data(), texts.json.size());
  ::ExitProcess(static_cast<UINT>(kExitInterrupted));
}

BOOL WINAPI OnConsoleEvent(DWORD event) { return HandleConsoleEvent(event) != 0 ? TRUE : FALSE; }

// The reason of a failed write in the words ntbctl uses on every system.
std::string WriteFailureText(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "Broken pipe";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    default:
      return SystemErrorText(error);
  }
}

DWORD WriteStdout(const char* data, std::size_t size) { return WriteRaw(STD_OUTPUT_HANDLE, data, size); }

// Made once and never destroyed: std::cout is flushed by the library's own
// clean-up at exit, after every static object of ours is gone.
CheckedOutputBuffer<DWORD>& Stdout() {
  static auto* const buffer = new CheckedOutputBuffer<DWORD>(WriteStdout);
  return *buffer;
}

}  // namespace

int HandleConsoleEvent(unsigned long event) {
  const InterruptReaction reaction = TakeInterrupt();
  if (reaction.stop != nullptr) StopNowWith(*reaction.stop, reaction.json);
  if (!reaction.line.empty()) WriteRaw(STD_ERROR_HANDLE, reaction.line.data(), reaction.line.size());
  // After a close, logoff or shutdown event Windows ends the process as soon
  // as the handler returns: hold it until the writes are done.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (gIdle != nullptr) ::WaitForSingleObject(gIdle, kCloseGraceMilliseconds);
  }
  return 1;
}

void PrepareProcess() {
  PrepareInterruptTexts();
  if (gIdle == nullptr) gIdle = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
  std::cout.rdbuf(&Stdout());
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::optional<std::string> StandardOutputFailure() {
  std::cout.flush();
  if (Stdout().error() != 0) return WriteFailureText(Stdout().error());
  if (!std::cout) return std::string("the stream failed");
  return std::nullopt;
}

// A close event waits for gIdle: signalled while no EEPROM-writing operation runs.
void WritesBegin() {
  if (gIdle == nullptr) gIdle = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
  if (gIdle != nullptr) ::ResetEvent(gIdle);
}
void WritesEnd() {
  if (gIdle != nullptr) ::SetEvent(gIdle);
}

int StderrColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 80;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

// A console window's width is looked at on each redraw instead.
bool TakeTerminalResized() { return false; }

bool StderrTakesRedraws() {
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error == INVALID_HANDLE_VALUE || error == nullptr || !::GetConsoleMode(error, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace ntb::cli
