// Fuzz target: the console transport and the connect, download and reset
// sequences, fed with arbitrary replies. A simulated device answers every
// command; the input rewrites chosen replies (replace, append, cut, drop)
// and sets the size of the pieces the replies arrive in. The line is the link
// tests' SimPort on its simulated clock, so a silent device costs nothing.
// Whatever the replies, every operation ends with a result, and a connect
// that succeeds leaves a sound model.
//
// Input: byte 0 = operations after the connect (bit 0 download, bit 1 reset),
// byte 1 = piece size (1 + value % 16), then records of
// [command number, action, length, length bytes].

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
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

enum class Action { Replace, Append, Cut, Drop };

struct Rewrite {
  Action action = Action::Replace;
  std::string bytes;
};

// The device's reply to the command with the given number, as the input
// rewrites it.
std::string Rewritten(const std::map<std::size_t, Rewrite>& rewrites, std::size_t command, const std::string& reply) {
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
  SimPort port(device);
  port.setPieceSize(pieceSize);
  port.setOverride([&rewrites, command = std::size_t{0}](const std::string&, const std::string& reply) mutable {
    return std::optional<std::string>(Rewritten(rewrites, command++, reply));
  });
  ntb::ConsoleLink link(port, port.clock());
  link.SelectPort(SimPort::kPortName);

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
