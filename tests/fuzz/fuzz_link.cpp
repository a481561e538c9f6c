// Fuzz target: the console transport and the connect, download and reset
// sequences, fed with arbitrary replies. A simulated device answers every
// command; the input rewrites chosen replies (replace, append, cut, drop)
// and sets the size of the pieces the replies arrive in. Time is simulated,
// so a silent device costs nothing. Whatever the replies, every operation
// ends with a result, and a connect that succeeds leaves a sound model.
//
// Input: byte 0 = operations after the connect (bit 0 download, bit 1 reset),
// byte 1 = piece size (1 + value % 16), then records of
// [command number, action, length, length bytes].

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "ntb/config/configuration.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/device_image.h"
#include "ntb/link/download.h"
#include "ntb/link/eeprom_reset.h"
#include "ntbsim/description.h"
#include "ntbsim/device.h"
#include "ntbsim/eeprom_store.h"

namespace {

class SimulatedClock final : public ntb::LinkClock {
 public:
  time_point now() override { return now_; }
  void sleepUntil(time_point until) override { now_ = std::max(now_, until); }
  void advance(std::chrono::microseconds by) { now_ += by; }

 private:
  time_point now_{};
};

enum class Action { Replace, Append, Cut, Drop };

struct Rewrite {
  Action action = Action::Replace;
  std::string bytes;
};

class FuzzPort final : public ntb::SerialPort {
 public:
  FuzzPort(ntbsim::Device& device, SimulatedClock& clock, std::map<std::size_t, Rewrite> rewrites,
           std::size_t pieceSize)
      : device_(device), clock_(clock), rewrites_(std::move(rewrites)), pieceSize_(pieceSize) {}

  void setPortName(std::string name) override { name_ = std::move(name); }
  std::string portName() const override { return name_; }
  ntb::PortOpenResult open() override {
    open_ = true;
    return ntb::PortOpenResult::Opened;
  }
  bool isOpen() const override { return open_; }
  void close() override { open_ = false; }
  std::size_t bytesWaiting() override { return arrived_.size(); }
  void clearReceiveBuffer() override { arrived_.clear(); }
  std::size_t bytesToSend() override { return 0; }
  std::string readAll() override { return std::exchange(arrived_, {}); }
  bool write(std::string_view bytes) override {
    for (const char c : bytes) {
      line_ += c;
      if (c != '\r') continue;
      device_.receive(line_);
      line_.clear();
      inFlight_ += Rewritten(device_.takeOutput());
    }
    return true;
  }
  bool waitForData(std::chrono::microseconds timeout) override {
    if (!arrived_.empty()) return true;
    if (inFlight_.empty()) {
      clock_.advance(std::max(timeout, std::chrono::microseconds(1)));
      return false;
    }
    const std::size_t n = std::min(pieceSize_, inFlight_.size());
    arrived_ += inFlight_.substr(0, n);
    inFlight_.erase(0, n);
    clock_.advance(std::chrono::microseconds(87 * n));  // 10 bits a character at 115200 baud
    return true;
  }

 private:
  std::string Rewritten(std::string reply) {
    const auto found = rewrites_.find(commands_++);
    if (found == rewrites_.end()) return reply;
    const Rewrite& rewrite = found->second;
    switch (rewrite.action) {
      case Action::Replace:
        return rewrite.bytes;
      case Action::Append:
        return reply + rewrite.bytes;
      case Action::Cut:
        return reply.substr(0, std::min(reply.size(), rewrite.bytes.size()));
      case Action::Drop:
        return {};
    }
    return reply;
  }

  ntbsim::Device& device_;
  SimulatedClock& clock_;
  std::map<std::size_t, Rewrite> rewrites_;
  std::size_t pieceSize_;
  std::size_t commands_ = 0;
  std::string name_;
  bool open_ = false;
  std::string line_;
  std::string inFlight_;
  std::string arrived_;
};

void CheckSoundModel(const ntb::DeviceModel& model) {
  NTB_FUZZ_CHECK(model.slotCount == 1 || model.slotCount == 2 || model.slotCount == 4);
  NTB_FUZZ_CHECK(model.slots.size() == model.slotCount);
  NTB_FUZZ_CHECK(model.nodeId <= 127);
  (void)ntb::ModelToJson(model).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t operations = data[0];
  const std::size_t pieceSize = 1 + data[1] % 16;
  std::map<std::size_t, Rewrite> rewrites;
  for (std::size_t at = 2; at + 3 <= size;) {
    const std::size_t command = data[at];
    const auto action = static_cast<Action>(data[at + 1] % 4);
    const std::size_t length = std::min<std::size_t>(data[at + 2], size - at - 3);
    rewrites[command] = {action, std::string(reinterpret_cast<const char*>(data + at + 3), length)};
    at += 3 + length;
  }

  // A device whose replies are all left alone must pass every operation.
  const bool soundDevice = rewrites.empty();

  ntbsim::EepromStore eeprom;
  ntbsim::Device device(ntbsim::DefaultDescription(), eeprom);
  SimulatedClock clock;
  FuzzPort port(device, clock, std::move(rewrites), pieceSize);
  ntb::ConsoleLink link(port, clock);
  link.SelectPort("/dev/ttyFUZZ");

  ntb::DeviceModel model;
  ntb::DeviceImage image;
  const auto connected = ntb::ConnectDevice(link, model, image);
  NTB_FUZZ_CHECK(!port.isOpen());
  NTB_FUZZ_CHECK(!link.LinkBusy());
  if (!connected) {
    NTB_FUZZ_CHECK(!soundDevice);
    NTB_FUZZ_CHECK(!connected.error().message.empty());
    return 0;
  }
  CheckSoundModel(model);
  if (operations & 1) {
    const auto downloaded = ntb::DownloadConfiguration(link, model, image, ntb::ConfigStamp{2024, 5, 6, 7, 8, 9});
    NTB_FUZZ_CHECK(!port.isOpen());
    NTB_FUZZ_CHECK(downloaded.has_value() || !soundDevice);
    if (!downloaded) NTB_FUZZ_CHECK(!downloaded.error().message.empty());
  }
  if (operations & 2) {
    const auto reset = ntb::ResetEeprom(link, model, image);
    NTB_FUZZ_CHECK(!port.isOpen());
    NTB_FUZZ_CHECK(reset.has_value() || !soundDevice);
    if (reset) CheckSoundModel(model);
  }
  NTB_FUZZ_CHECK(!link.LinkBusy());
  return 0;
}
