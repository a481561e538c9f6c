#pragma once
// A SerialPort that shows every byte written and read on stderr (ntbctl -v).

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "ntb/link/exchange_trace.h"
#include "ntb/link/serial_port.h"

namespace ntb::cli {

// The port with every byte written and read shown on stderr (-v), with the
// milliseconds since the port was opened.
class TracingPort final : public SerialPort {
 public:
  // `label`: put before each line ("/dev/ttyUSB0: "), when several ports are traced at once.
  TracingPort(SerialPort& port, bool enabled, std::string label = {})
      : port_(port), enabled_(enabled), label_(std::move(label)) {}

  void setPortName(std::string name) override { port_.setPortName(std::move(name)); }
  std::string portName() const override { return port_.portName(); }
  PortOpenResult open() override {
    start_ = std::chrono::steady_clock::now();
    const PortOpenResult result = port_.open();
    if (enabled_) Log("open " + port_.portName() + (result == PortOpenResult::Opened ? "" : ": failed"));
    return result;
  }
  std::string openFailureReason() const override { return port_.openFailureReason(); }
  bool isOpen() const override { return port_.isOpen(); }
  void close() override {
    if (enabled_ && port_.isOpen()) Log("close");
    port_.close();
  }
  std::size_t bytesWaiting() override { return port_.bytesWaiting(); }
  void clearReceiveBuffer() override { port_.clearReceiveBuffer(); }
  std::size_t bytesToSend() override { return port_.bytesToSend(); }
  std::string readAll() override {
    std::string bytes = port_.readAll();
    if (enabled_ && !bytes.empty()) Log("<- " + Visible(bytes));
    return bytes;
  }
  bool write(std::string_view bytes) override {
    if (enabled_) {
      std::string_view command = bytes;
      if (command.ends_with('\r')) command.remove_suffix(1);
      Log("-> " + Visible(command));
    }
    return port_.write(bytes);
  }
  bool waitForData(std::chrono::microseconds timeout) override { return port_.waitForData(timeout); }
  std::chrono::nanoseconds characterTime() const override { return port_.characterTime(); }

 private:
  static std::string Visible(std::string_view bytes) { return VisibleBytes(bytes); }
  void Log(const std::string& line) const {
    std::fprintf(stderr, "%s%s\n", label_.c_str(), TraceLine(std::chrono::steady_clock::now() - start_, line).c_str());
  }

  SerialPort& port_;
  bool enabled_;
  std::string label_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace ntb::cli
