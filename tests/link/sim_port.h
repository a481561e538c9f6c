#pragma once
// Test adapters behind the link's SerialPort interface: SimPort carries bytes
// to and from the in-process device simulator, delivering each reply in small
// pieces as a real line would; ScriptedPort answers each command with a reply
// the test gives, for replies no sound device sends. Both run on a simulated
// clock: a link made with `clock()` waits out a silent device at once, so the
// tests never depend on how fast the machine is.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ntb/link/console_link.h"
#include "ntb/link/serial_port.h"
#include "ntbsim/device.h"
#include "ntbsim/eeprom_store.h"

namespace ntb::test {

// Time that passes only when the link waits: a wait for data that finds the
// line silent, a sleep, a pause.
class SimulatedClock final : public LinkClock {
 public:
  time_point now() override { return now_; }
  void sleepUntil(time_point until) override { now_ = std::max(now_, until); }
  void advance(std::chrono::microseconds by) { now_ += by; }
  // Simulated time since the clock was made.
  std::chrono::steady_clock::duration elapsed() const { return now_ - time_point{}; }

 private:
  time_point now_{};
};

// Shared behaviour: a name that opens, one that is held elsewhere, pieces of
// replies that arrive one per wait, and a log of the command lines written.
class PieceLine : public SerialPort {
 public:
  static constexpr const char* kPortName = "/dev/ttySIM0";
  static constexpr const char* kOccupiedName = "/dev/ttyHELD";
  static constexpr const char* kDeniedName = "/dev/ttyDENIED";  // the user lacks the rights
  static constexpr const char* kBrokenName = "/dev/ttyBROKEN";  // fails with a system reason

  void setPortName(std::string name) override { name_ = std::move(name); }
  std::string portName() const override { return name_; }
  PortOpenResult open() override;
  std::string openFailureReason() const override { return reason_; }
  bool isOpen() const override { return open_; }
  void close() override { open_ = false; }
  std::size_t bytesWaiting() override { return arrived_.size(); }
  void clearReceiveBuffer() override { arrived_.clear(); }
  std::size_t bytesToSend() override { return stuckTransmit_ ? 1 : 0; }
  std::string readAll() override;
  bool write(std::string_view bytes) override;
  bool waitForData(std::chrono::microseconds timeout) override;
  std::chrono::nanoseconds characterTime() const override { return characterTime_; }

  // Command lines written (without the carriage return), in order.
  const std::vector<std::string>& commands() const { return commands_; }
  std::size_t opens() const { return opens_; }
  void setPieceSize(std::size_t size) { pieceSize_ = size; }
  // Every open of any name fails this way (the device unplugged, or taken by
  // another program) until set back to nothing.
  void refuseOpens(std::optional<PortOpenResult> refusal) { refusal_ = refusal; }
  void setStuckTransmit(bool stuck) { stuckTransmit_ = stuck; }
  // A line pace makes the link sleep through characters still to come.
  void setCharacterTime(std::chrono::nanoseconds time) { characterTime_ = time; }
  // Bytes that have arrived without being asked for (e.g. a late reply).
  void arriveNow(const std::string& bytes) { arrived_ += bytes; }
  // The clock a link on this line should run on.
  SimulatedClock& clock() { return clock_; }

 protected:
  virtual std::string answer(const std::string& commandLine) = 0;

 private:
  std::string name_;
  std::string reason_;
  std::optional<PortOpenResult> refusal_;
  bool open_ = false;
  bool stuckTransmit_ = false;
  std::size_t opens_ = 0;
  std::size_t pieceSize_ = 5;
  std::chrono::nanoseconds characterTime_{0};
  std::string pendingLine_;
  std::string inFlight_;
  std::string arrived_;
  std::vector<std::string> commands_;
  SimulatedClock clock_;
};

class SimPort final : public PieceLine {
 public:
  explicit SimPort(ntbsim::Device& device) : device_(&device) {}
  void setDevice(ntbsim::Device& device) { device_ = &device; }
  // Replaces the device's answer to a command when it returns a text (the
  // device still receives the command).
  using Override = std::function<std::optional<std::string>(const std::string& commandLine, const std::string& answer)>;
  void setOverride(Override override) { override_ = std::move(override); }

 protected:
  std::string answer(const std::string& commandLine) override;

 private:
  ntbsim::Device* device_;
  Override override_;
};

class ScriptedPort final : public PieceLine {
 public:
  // Replies in order, one per command; an exhausted script stays silent.
  explicit ScriptedPort(std::deque<std::string> replies) : replies_(std::move(replies)) {}

 protected:
  std::string answer(const std::string& commandLine) override;

 private:
  std::deque<std::string> replies_;
};

}  // namespace ntb::test
