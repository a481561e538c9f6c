#pragma once
// The console exchanges as people read them, for a support request or a
// look at what went wrong: what was sent ("-> el 40"), what came back
// ("<- Long(40)= 0\r\n"), with the milliseconds since the port was opened.
// ntbctl -v prints these lines; the app's console view shows the same ones.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "ntb/link/serial_port.h"

namespace ntb {

// Bytes as a line can show them: printable ASCII as it is, CR and LF as
// "\r" and "\n", any other byte as "\xNN".
std::string VisibleBytes(std::string_view bytes);

// "[    12.345 ms] text": a trace line, the time since the port was opened.
std::string TraceLine(std::chrono::duration<double, std::milli> sinceOpen, std::string_view text);

// A port that hands a trace line to `sink` for every open, close, write and
// read, and otherwise passes everything to the port it wraps.
//
// It also notices a port that closed itself while open (EIO, ENXIO, a
// hang-up: the device or its USB adapter went away), traced as "the port
// closed": the link then fails at once, and closedByItself() tells that
// apart from a device that stayed silent (DescribeFailureAt).
class TracedPort final : public SerialPort {
 public:
  using Sink = std::function<void(std::string line)>;
  // No sink: nothing is traced, a closure is still noticed.
  TracedPort(SerialPort& port, Sink sink) : port_(port), sink_(std::move(sink)) {}

  void setPortName(std::string name) override { port_.setPortName(std::move(name)); }
  std::string portName() const override { return port_.portName(); }
  PortOpenResult open() override;
  std::string openFailureReason() const override { return port_.openFailureReason(); }
  bool isOpen() const override { return SeesOpen(); }
  void close() override;
  std::size_t bytesWaiting() override { return port_.bytesWaiting(); }
  void clearReceiveBuffer() override { port_.clearReceiveBuffer(); }
  std::size_t bytesToSend() override { return port_.bytesToSend(); }
  std::string readAll() override;
  bool write(std::string_view bytes) override;
  bool waitForData(std::chrono::microseconds timeout) override { return port_.waitForData(timeout); }
  std::chrono::nanoseconds characterTime() const override { return port_.characterTime(); }

  // The port closed itself since the last open, not through close().
  bool closedByItself() const { return closedByItself_; }

 private:
  void Trace(std::string_view text) const;
  // Whether the port is open, noting when it closed itself.
  bool SeesOpen() const;

  SerialPort& port_;
  Sink sink_;
  mutable bool opened_ = false;
  mutable bool closedByItself_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace ntb
