#pragma once
// The production SerialPort: QSerialPort opens the device file the port name
// resolves to (with its lock file, named after that device) and the port takes
// a lock on the opened device itself, so a second opener finds it occupied
// whatever name it used, root included; it sets 115200,8N1 without flow
// control; the bytes then go through the port's own descriptor, so a wait is
// one poll() in the kernel and a read takes no allocation - at 115200 baud
// characters arrive every 87 us and each wake-up has to be cheap. Also the
// list of the serial ports the system has. The QSerialPort lives from open()
// to close() in the thread that opened it; use the port from a Qt thread (a
// QThread, or the main thread of a QCoreApplication), e.g. RunOnLinkThread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ntb/link/serial_port.h"

class QSerialPort;

namespace ntb {

class QtSerialPort final : public SerialPort {
 public:
  QtSerialPort();
  ~QtSerialPort() override;

  void setPortName(std::string name) override { name_ = std::move(name); }
  std::string portName() const override { return name_; }

  PortOpenResult open() override;
  std::string openFailureReason() const override { return failureReason_; }
  bool isOpen() const override;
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
  std::unique_ptr<QSerialPort> port_;
  int fd_ = -1;             // the open port's descriptor; -1 when closed
  std::size_t unsent_ = 0;  // bytes of the last write the driver did not take
  std::string name_;
  std::string failureReason_;
};

// System paths of the serial ports present (e.g. "/dev/ttyUSB0"), in order.
// Pseudo-terminals are not listed; they can still be opened by path.
std::vector<std::string> ListSerialPorts();

// The device file a port name stands for, as QtSerialPort opens it: a bare
// name ("ttyUSB0") is the node of /dev, a name with a slash the path it is
// ("./tty0" in the current folder).
std::string PortDevicePath(const std::string& name);

// Runs `work` on a thread of its own that Qt knows, and waits for it; an
// exception from `work` is thrown again in the caller.
void RunOnLinkThread(const std::function<void()>& work);

// Runs each of `works` on a thread of its own, all at once, and waits for all
// of them; the first exception (in the order of `works`) is thrown again.
void RunOnLinkThreads(const std::vector<std::function<void()>>& works);

}  // namespace ntb
