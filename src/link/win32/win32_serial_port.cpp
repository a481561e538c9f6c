#include "ntb/link/win32_serial_port.h"

#include "ntb/util/win32_system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <thread>
#include <utility>

namespace ntb {
namespace {

// How long a written command may take to leave for the line (a dozen bytes
// need about a millisecond at 115200 baud).
constexpr DWORD kWriteFlushMilliseconds = 1000;
// The longest single wait for the first byte of a reply (see waitForData).
constexpr DWORD kWaitSliceMilliseconds = 2;

HANDLE Handle(void* handle) { return static_cast<HANDLE>(handle); }

DWORD WholeMilliseconds(std::chrono::microseconds time) {
  // Rounded up, so a short remaining wait is not turned into a busy poll;
  // below MAXDWORD, which would mean "no wait" to the driver.
  const auto ms = (time.count() + 999) / 1000;
  return static_cast<DWORD>(std::clamp<long long>(ms, 0, 1 << 30));
}

bool IsComNumber(std::string_view digits) {
  return !digits.empty() && digits.size() <= 3 && digits.front() != '0' &&
         std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::ranges::equal(text.substr(0, prefix.size()), prefix, [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::string ComPortName(std::string_view typed) {
  std::string_view name = typed;
  if (name.starts_with("\\\\.\\")) name.remove_prefix(4);
  if (StartsWithNoCase(name, "COM") && IsComNumber(name.substr(3))) return "COM" + std::string(name.substr(3));
  return std::string(typed);
}

PortOpenResult OpenResultForError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
      return PortOpenResult::NoSuchPort;
    case ERROR_ACCESS_DENIED:  // what the COM port driver says while another program has the port
    case ERROR_SHARING_VIOLATION:
      return PortOpenResult::Occupied;
    default:
      return PortOpenResult::Failed;
  }
}

std::string ComDevicePath(std::string_view name) {
  if (name.starts_with("\\\\")) return std::string(name);
  return "\\\\.\\" + std::string(name);
}

Win32SerialPort::~Win32SerialPort() { close(); }

PortOpenResult Win32SerialPort::open() {
  close();
  failureReason_.clear();
  pending_.clear();
  unsent_ = 0;
  // No sharing: Windows gives a COM port to one program at a time.
  const HANDLE handle = ::CreateFileA(ComDevicePath(name_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    failureReason_ = SystemErrorText(error);
    return OpenResultForError(error);
  }
  handle_ = handle;

  DCB settings{};
  settings.DCBlength = sizeof settings;
  bool configured = ::GetCommState(handle, &settings) != 0;
  if (configured) {
    settings.BaudRate = CBR_115200;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    configured = ::SetCommState(handle, &settings) != 0;
  }
  // Reads return at once with what is there; a wait is set per read (fill()).
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = kWriteFlushMilliseconds;
  configured = configured && ::SetCommTimeouts(handle, &timeouts) != 0;
  if (!configured) {
    failureReason_ = SystemErrorText(::GetLastError());
    close();
    return PortOpenResult::Failed;
  }
  return PortOpenResult::Opened;
}

void Win32SerialPort::close() {
  if (handle_ != nullptr) ::CloseHandle(Handle(handle_));
  handle_ = nullptr;
  pending_.clear();
  unsent_ = 0;
}

bool Win32SerialPort::fill(unsigned long waitMilliseconds) {
  // ReadIntervalTimeout and ReadTotalTimeoutMultiplier both MAXDWORD with a
  // constant: the read returns as soon as one byte is there, or after the
  // constant; with the constant 0 it returns at once.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = waitMilliseconds > 0 ? MAXDWORD : 0;
  timeouts.ReadTotalTimeoutConstant = waitMilliseconds;
  timeouts.WriteTotalTimeoutConstant = kWriteFlushMilliseconds;
  char buffer[4096];
  DWORD read = 0;
  if (::SetCommTimeouts(Handle(handle_), &timeouts) == 0 ||
      ::ReadFile(Handle(handle_), buffer, sizeof buffer, &read, nullptr) == 0) {
    // The line is gone (e.g. the device was unplugged).
    close();
    return false;
  }
  pending_.append(buffer, read);
  return true;
}

std::size_t Win32SerialPort::bytesWaiting() {
  if (!isOpen()) return 0;
  DWORD errors = 0;
  COMSTAT status{};
  if (::ClearCommError(Handle(handle_), &errors, &status) == 0) {
    close();
    return 0;
  }
  return pending_.size() + status.cbInQue;
}

void Win32SerialPort::clearReceiveBuffer() {
  pending_.clear();
  if (isOpen()) ::PurgeComm(Handle(handle_), PURGE_RXCLEAR);
}

std::size_t Win32SerialPort::bytesToSend() { return isOpen() ? unsent_ : 0; }

std::string Win32SerialPort::readAll() {
  if (!isOpen()) return {};
  if (!fill(0)) return {};
  return std::exchange(pending_, {});
}

bool Win32SerialPort::write(std::string_view bytes) {
  if (!isOpen()) return false;
  unsent_ = bytes.size();
  while (unsent_ > 0) {
    DWORD written = 0;
    const char* from = bytes.data() + (bytes.size() - unsent_);
    const bool ok = ::WriteFile(Handle(handle_), from, static_cast<DWORD>(unsent_), &written, nullptr) != 0;
    unsent_ -= std::min<std::size_t>(written, unsent_);
    if (written > 0) continue;
    if (ok || ::GetLastError() == ERROR_TIMEOUT) return true;  // bytesToSend() tells the caller what is left
    close();
    return false;
  }
  return true;
}

bool Win32SerialPort::waitForData(std::chrono::microseconds timeout) {
  if (!isOpen()) return false;
  if (!pending_.empty()) return true;
  // Windows ends such a read at the first byte. Wine waits out the whole
  // time instead, so the wait goes in short slices: a reply is seen at most
  // one slice late there, and at once on Windows.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (!fill(std::min<DWORD>(WholeMilliseconds(left), kWaitSliceMilliseconds))) return false;
    if (!pending_.empty()) return true;
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::vector<std::string> ListSerialPorts() {
  // Every DOS device name, as a list of texts each ended by a NUL.
  std::string names(64 * 1024, '\0');
  DWORD length = 0;
  while ((length = ::QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()))) == 0 &&
         ::GetLastError() == ERROR_INSUFFICIENT_BUFFER && names.size() < (1u << 24))
    names.resize(names.size() * 2);
  std::vector<std::string> ports;
  for (std::size_t start = 0; start < length;) {
    const std::size_t end = names.find('\0', start);
    const std::string_view name(names.data() + start, (end == std::string::npos ? length : end) - start);
    if (StartsWithNoCase(name, "COM") && IsComNumber(name.substr(3))) ports.push_back(ComPortName(name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::ranges::sort(ports, [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

void RunOnLinkThread(const std::function<void()>& work) {
  std::exception_ptr failure;
  std::thread thread([&work, &failure] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

void RunOnLinkThreads(const std::vector<std::function<void()>>& works) {
  std::vector<std::exception_ptr> failures(works.size());
  std::vector<std::thread> threads;
  threads.reserve(works.size());
  for (std::size_t i = 0; i < works.size(); ++i)
    threads.emplace_back([&works, &failures, i] {
      try {
        works[i]();
      } catch (...) {
        failures[i] = std::current_exception();
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ntb
