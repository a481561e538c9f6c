#pragma once
// A SerialPort that shows every byte written and read on stderr (ntbctl -v),
// notices a port that closed itself (the device or its adapter went away) and
// acts as closed once the command is asked to stop (Ctrl-C).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "ntb/link/exchange_trace.h"
#include "ntb/link/serial_port.h"

namespace ntb::cli {

// The port with every byte written and read shown on stderr (-v), with the
// milliseconds since the port was opened.
//
// A port that failed (EIO, ENXIO, a hang-up: the device or a USB adapter
// went away) closes itself; the link then fails at once. closedByItself()
// tells that apart from a device that stayed silent.
//
// With a stop request (SetStopRequest) the port acts as closed once the
// request holds, and a wait looks at it at least every tenth of a second: a
// link operation, a connect to a slow device too, ends within that time.
class TracingPort final : public SerialPort {
 public:
  // `label`: put before each line ("/dev/ttyUSB0: "), when several ports are traced at once.
  TracingPort(SerialPort& port, bool enabled, std::string label = {})
      : port_(port), enabled_(enabled), label_(std::move(label)) {}

  void setPortName(std::string name) override { port_.setPortName(std::move(name)); }
  std::string portName() const override { return port_.portName(); }
  void SetStopRequest(std::function<bool()> stop) { stop_ = std::move(stop); }
  // The stop request held when the link last looked at the port.
  bool stopped() const { return stop_ && stop_(); }
  // The port closed itself while it was open, not through close().
  bool closedByItself() const { return closedByItself_; }

  PortOpenResult open() override {
    start_ = std::chrono::steady_clock::now();
    closedByItself_ = false;
    const PortOpenResult result = port_.open();
    opened_ = result == PortOpenResult::Opened;
    if (enabled_) Log("open " + port_.portName() + (result == PortOpenResult::Opened ? "" : ": failed"));
    return result;
  }
  std::string openFailureReason() const override { return port_.openFailureReason(); }
  bool isOpen() const override {
    if (!SeesOpen()) return false;
    return !stopped();
  }
  void close() override {
    // Looked at first: a port that closed itself (a failed write) is noted before it is closed here.
    if (SeesOpen() && enabled_) Log("close");
    opened_ = false;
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
  bool waitForData(std::chrono::microseconds timeout) override {
    if (!stop_) return port_.waitForData(timeout);
    constexpr std::chrono::microseconds kStopCheck{100'000};
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (stopped()) return false;
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
      if (port_.waitForData(std::clamp(left, std::chrono::microseconds(0), kStopCheck))) return true;
      if (!SeesOpen() || left <= kStopCheck) return false;
    }
  }
  std::chrono::nanoseconds characterTime() const override { return port_.characterTime(); }

 private:
  static std::string Visible(std::string_view bytes) { return VisibleBytes(bytes); }
  void Log(const std::string& line) const {
    std::fprintf(stderr, "%s%s\n", label_.c_str(), TraceLine(std::chrono::steady_clock::now() - start_, line).c_str());
  }

  // Whether the port is open, noting when it closed itself.
  bool SeesOpen() const {
    const bool open = port_.isOpen();
    if (opened_ && !open) {
      closedByItself_ = true;
      if (enabled_) Log("the port closed");
      opened_ = false;
    }
    return open;
  }

  SerialPort& port_;
  bool enabled_;
  std::string label_;
  std::function<bool()> stop_;
  mutable bool opened_ = false;
  mutable bool closedByItself_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace ntb::cli
