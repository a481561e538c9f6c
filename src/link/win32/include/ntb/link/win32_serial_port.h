#pragma once
// The production SerialPort of the Windows build: the COM port through the
// Win32 communications API. CreateFile on \\.\COMn (exclusive, so a port held
// by another program reports "Access is denied"), 115200,8N1 without flow
// control through SetCommState, reads that return at once or wait for the
// first byte through COMMTIMEOUTS, PurgeComm where the receive buffer is
// emptied. The system's reasons come from FormatMessage. Also the list of the
// COM ports the system knows and the link thread of ntbctl.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ntb/link/serial_port.h"

namespace ntb {

// The port name a user typed, as Windows names it: "com3" and "\\.\COM12"
// become "COM3" and "COM12"; any other name (e.g. "\\.\CNCA0") stays as typed.
std::string ComPortName(std::string_view typed);

// The file name CreateFile opens for a port name: "COM12" -> "\\.\COM12"
// (the only form that reaches ports above COM9); a name that already starts
// with "\\" stays as it is.
std::string ComDevicePath(std::string_view name);

// What a failed CreateFile of a port means: "Access is denied" is another
// program holding the port (Windows gives a COM port to one program at a
// time), a missing file no such port.
PortOpenResult OpenResultForError(unsigned long error);

class Win32SerialPort final : public SerialPort {
 public:
  Win32SerialPort() = default;
  ~Win32SerialPort() override;
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  void setPortName(std::string name) override { name_ = ComPortName(name); }
  std::string portName() const override { return name_; }

  PortOpenResult open() override;
  std::string openFailureReason() const override { return failureReason_; }
  bool isOpen() const override { return handle_ != nullptr; }
  void close() override;

  std::size_t bytesWaiting() override;
  void clearReceiveBuffer() override;
  std::size_t bytesToSend() override;
  std::string readAll() override;
  bool write(std::string_view bytes) override;
  bool waitForData(std::chrono::microseconds timeout) override;
  std::chrono::nanoseconds characterTime() const override { return kCharacterTime; }

  // 10 bits (start, 8 data, stop) at 115200 baud.
  static constexpr std::chrono::nanoseconds kCharacterTime{86'806};

 private:
  // Reads what the driver holds, waiting up to `waitMilliseconds` for the
  // first byte (0: not at all), into pending_. False when the port failed.
  bool fill(unsigned long waitMilliseconds);

  void* handle_ = nullptr;  // HANDLE of the open port
  std::string pending_;     // bytes read from the driver, not yet handed out
  std::size_t unsent_ = 0;  // bytes of the last write the driver did not take
  std::string name_;
  std::string failureReason_;
};

// The COM ports the system knows ("COM1", "COM9", "COM12"), by number.
std::vector<std::string> ListSerialPorts();

// Runs `work` on a thread of its own and waits for it; an exception from
// `work` is thrown again in the caller.
void RunOnLinkThread(const std::function<void()>& work);

// Runs each of `works` on a thread of its own, all at once, and waits for all
// of them; the first exception (in the order of `works`) is thrown again.
void RunOnLinkThreads(const std::vector<std::function<void()>>& works);

}  // namespace ntb
