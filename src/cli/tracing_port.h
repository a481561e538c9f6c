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
// milliseconds since the port was opened (TracedPort's lines, which also
// notice a port that closed itself: closedByItself()).
//
// With a stop request (SetStopRequest) the port acts as closed once the
// request holds, and a wait looks at it at least every tenth of a second: a
// link operation, a connect to a slow device too, ends within that time.
class TracingPort final : public SerialPort {
 public:
  // `label`: put before each line ("/dev/ttyUSB0: "), when several ports are traced at once.
  TracingPort(SerialPort& port, bool enabled, std::string label = {})
      : traced_(port, enabled ? TracedPort::Sink([label = std::move(label)](std::string line) {
                                  std::fprintf(stderr, "%s%s\n", label.c_str(), line.c_str());
                                })
                              : TracedPort::Sink()) {}

  void setPortName(std::string name) override { traced_.setPortName(std::move(name)); }
  std::string portName() const override { return traced_.portName(); }
  void SetStopRequest(std::function<bool()> stop) { stop_ = std::move(stop); }
  // The stop request held when the link last looked at the port.
  bool stopped() const { return stop_ && stop_(); }
  // The port closed itself while it was open, not through close().
  bool closedByItself() const { return traced_.closedByItself(); }

  PortOpenResult open() override { return traced_.open(); }
  std::string openFailureReason() const override { return traced_.openFailureReason(); }
  bool isOpen() const override {
    if (!traced_.isOpen()) return false;
    return !stopped();
  }
  void close() override { traced_.close(); }
  std::size_t bytesWaiting() override { return traced_.bytesWaiting(); }
  void clearReceiveBuffer() override { traced_.clearReceiveBuffer(); }
  std::size_t bytesToSend() override { return traced_.bytesToSend(); }
  std::string readAll() override { return traced_.readAll(); }
  bool write(std::string_view bytes) override { return traced_.write(bytes); }
  bool waitForData(std::chrono::microseconds timeout) override {
    if (!stop_) return traced_.waitForData(timeout);
    constexpr std::chrono::microseconds kStopCheck{100'000};
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (stopped()) return false;
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
      if (traced_.waitForData(std::clamp(left, std::chrono::microseconds(0), kStopCheck))) return true;
      if (!traced_.isOpen() || left <= kStopCheck) return false;
    }
  }
  std::chrono::nanoseconds characterTime() const override { return traced_.characterTime(); }

 private:
  TracedPort traced_;
  std::function<bool()> stop_;
};

}  // namespace ntb::cli
