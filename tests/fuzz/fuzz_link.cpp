// Fuzz target: the console transport and the connect, download and reset
// sequences, fed with arbitrary replies. A simulated device answers every
// command; the input rewrites chosen replies (replace, append, cut, drop)
// and sets the size of the pieces the replies arrive in. The line is the link
// tests' SimPort on its simulated clock, so a silent device costs nothing.
// Whatever the replies, every operation ends with a result, and a connect
// that succeeds leaves a sound model.
//
// Each input exercises one stage: a connect, a download or a reset that
// starts from a connected device holding a stored configuration (made once
// per process, so an input pays only for the stage it rewrites), or the whole
// run of connect, download and reset. A connect or a whole run meets either
// that device or an erased one.
//
// Input: byte 0 = stage (value % 4: connect, download, reset, whole run) and
// device (bit 2 set: erased), byte 1 = piece size (1 + value % 16), then records of
// [command number low byte, high byte, action, length, length bytes]; the
// command number (0..1023) counts the stage's commands from 0.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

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
#include "sim_port.h"

namespace {

using ntb::test::SimPort;

enum class Stage { Connect, Download, Reset, WholeRun };
enum class Action { Replace, Append, Cut, Drop };

struct Rewrite {
  Action action = Action::Replace;
  std::string bytes;
};
using Rewrites = std::map<std::size_t, Rewrite>;

constexpr ntb::ConfigStamp kStamp{2024, 5, 6, 7, 8, 9};

// The device's reply to the command with the given number, as the input
// rewrites it.
std::string Rewritten(const Rewrites& rewrites, std::size_t command, const std::string& reply) {
  const auto found = rewrites.find(command);
  if (found == rewrites.end()) return reply;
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

void CheckSoundModel(const ntb::DeviceModel& model) {
  NTB_FUZZ_CHECK(model.slotCount == 1 || model.slotCount == 2 || model.slotCount == 4);
  NTB_FUZZ_CHECK(model.slots.size() == model.slotCount);
  NTB_FUZZ_CHECK(model.nodeId <= 127);
  (void)ntb::ModelToJson(model).dump();
}

using EepromContent = std::span<const std::uint8_t, ntbsim::kEepromSize>;

ntbsim::EepromStore& Filled(ntbsim::EepromStore& store, EepromContent content) {
  store.replace(content);
  return store;
}

// A device with the given EEPROM content on a simulated line whose replies
// the rewrites change, and a link to it.
struct Bench {
  ntbsim::EepromStore eeprom;
  ntbsim::Device device;
  SimPort port;
  ntb::ConsoleLink link;

  Bench(EepromContent content, std::size_t pieceSize, const Rewrites* rewrites)
      : device(ntbsim::DefaultDescription(), Filled(eeprom, content)), port(device), link(port, port.clock()) {
    port.setPieceSize(pieceSize);
    if (rewrites) {
      port.setOverride([rewrites, command = std::size_t{0}](const std::string&, const std::string& reply) mutable {
        return std::optional<std::string>(Rewritten(*rewrites, command++, reply));
      });
    }
    link.SelectPort(SimPort::kPortName);
  }
};

// What a sound device and the link hold after a connect to a device with a
// stored configuration: the starting point of the download and reset stages.
struct Connected {
  std::array<std::uint8_t, ntbsim::kEepromSize> erased{};
  std::array<std::uint8_t, ntbsim::kEepromSize> eeprom{};
  ntb::DeviceModel model;
  ntb::DeviceImage image;
};

const Connected& ConnectedState() {
  static const Connected state = [] {
    Connected made;
    std::ranges::copy(ntbsim::EepromStore().image(), made.erased.begin());
    Bench first(made.erased, 16, nullptr);
    NTB_FUZZ_CHECK(ntb::ConnectDevice(first.link, made.model, made.image).has_value());
    NTB_FUZZ_CHECK(ntb::DownloadConfiguration(first.link, made.model, made.image, kStamp).has_value());
    std::ranges::copy(first.eeprom.image(), made.eeprom.begin());
    Bench second(made.eeprom, 16, nullptr);
    made.model = {};
    made.image = {};
    NTB_FUZZ_CHECK(ntb::ConnectDevice(second.link, made.model, made.image).has_value());
    return made;
  }();
  return state;
}

bool RunConnect(Bench& bench, ntb::DeviceModel& model, ntb::DeviceImage& image, bool soundDevice) {
  const auto connected = ntb::ConnectDevice(bench.link, model, image);
  NTB_FUZZ_CHECK(!bench.port.isOpen());
  NTB_FUZZ_CHECK(!bench.link.LinkBusy());
  if (!connected) {
    NTB_FUZZ_CHECK(!soundDevice);
    NTB_FUZZ_CHECK(!connected.error().message.empty());
    return false;
  }
  CheckSoundModel(model);
  return true;
}

void RunDownload(Bench& bench, ntb::DeviceModel& model, ntb::DeviceImage& image, bool soundDevice) {
  const auto downloaded = ntb::DownloadConfiguration(bench.link, model, image, kStamp);
  NTB_FUZZ_CHECK(!bench.port.isOpen());
  NTB_FUZZ_CHECK(!bench.link.LinkBusy());
  NTB_FUZZ_CHECK(downloaded.has_value() || !soundDevice);
  if (!downloaded) NTB_FUZZ_CHECK(!downloaded.error().message.empty());
}

void RunReset(Bench& bench, ntb::DeviceModel& model, ntb::DeviceImage& image, bool soundDevice) {
  const auto reset = ntb::ResetEeprom(bench.link, model, image);
  NTB_FUZZ_CHECK(!bench.port.isOpen());
  NTB_FUZZ_CHECK(!bench.link.LinkBusy());
  NTB_FUZZ_CHECK(reset.has_value() || !soundDevice);
  if (reset) CheckSoundModel(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto stage = static_cast<Stage>(data[0] % 4);
  const bool erasedDevice = (data[0] & 4) != 0 && (stage == Stage::Connect || stage == Stage::WholeRun);
  const std::size_t pieceSize = 1 + data[1] % 16;
  Rewrites rewrites;
  for (std::size_t at = 2; at + 4 <= size;) {
    const std::size_t command = data[at] + 256 * (data[at + 1] % 4);
    const auto action = static_cast<Action>(data[at + 2] % 4);
    const std::size_t length = std::min<std::size_t>(data[at + 3], size - at - 4);
    rewrites[command] = {action, std::string(reinterpret_cast<const char*>(data + at + 4), length)};
    at += 4 + length;
  }

  // A device whose replies are all left alone must pass every operation.
  const bool soundDevice = rewrites.empty();
  const Connected& connected = ConnectedState();
  Bench bench(erasedDevice ? connected.erased : connected.eeprom, pieceSize, &rewrites);
  ntb::DeviceModel model = connected.model;
  ntb::DeviceImage image = connected.image;

  switch (stage) {
    case Stage::Connect:
      model = {};
      image = {};
      RunConnect(bench, model, image, soundDevice);
      break;
    case Stage::Download:
      RunDownload(bench, model, image, soundDevice);
      break;
    case Stage::Reset:
      RunReset(bench, model, image, soundDevice);
      break;
    case Stage::WholeRun:
      model = {};
      image = {};
      if (!RunConnect(bench, model, image, soundDevice)) break;
      RunDownload(bench, model, image, soundDevice);
      RunReset(bench, model, image, soundDevice);
      break;
  }
  return 0;
}
