#pragma once
// A simulated device on a SimPort with a link, a model and an image, for the
// tests of the link operations.

#include <optional>
#include <string>
#include <vector>

#include "ntb/link/console_link.h"
#include "ntb/link/device_image.h"
#include "ntb/model/device_model.h"
#include "ntbsim/description.h"
#include "ntbsim/device.h"
#include "ntbsim/eeprom_store.h"
#include "sim_port.h"

namespace ntb::test {

inline ntbsim::SlotDescription Parallel(std::uint8_t typeCode, std::uint8_t mode = 0) {
  ntbsim::SlotDescription slot;
  slot.kind = ntbsim::SlotKind::kParallel;
  slot.typeCode = typeCode;
  slot.modeRegister = mode;
  return slot;
}

inline ntbsim::SlotDescription Serial(std::string name) {
  ntbsim::SlotDescription slot;
  slot.kind = ntbsim::SlotKind::kSerial;
  slot.name = std::move(name);
  return slot;
}

inline ntbsim::SlotDescription Empty() { return {}; }

inline ntbsim::DeviceDescription Describe(std::vector<ntbsim::SlotDescription> slots, std::uint8_t nodeId = 1,
                                          std::uint8_t baudCode = 3) {
  ntbsim::DeviceDescription description;
  description.name = "test device";
  description.slots = std::move(slots);
  description.nodeId = nodeId;
  description.baudCode = baudCode;
  return description;
}

// 4012H, 43105RC, 4030, empty: the simulator's default device.
inline ntbsim::DeviceDescription FourSlotMixed(std::uint8_t nodeId = 32) {
  return Describe({Parallel(3), Serial("43105RC"), Parallel(20), Empty()}, nodeId);
}

struct SimDevice {
  explicit SimDevice(ntbsim::DeviceDescription description, ntbsim::Options options = {}) {
    device.emplace(std::move(description), eeprom, options);
    port.emplace(*device);
    port->setPieceSize(7);
    // A line pace (kept tiny) so the link also sleeps through characters still to come.
    port->setCharacterTime(std::chrono::nanoseconds(500));
    link.emplace(*port, port->clock());
    link->SelectPort(PieceLine::kPortName);
    // A silent device ends an exchange after this long; kept short for the failure tests.
    link->SetResponseTimeout(60);
  }

  // Another device (e.g. other modules) on the same EEPROM.
  void Replace(ntbsim::DeviceDescription description, ntbsim::Options options = {}) {
    device.emplace(std::move(description), eeprom, options);
    port->setDevice(*device);
  }

  // Commands sent from the first one equal to `first` on (for order checks).
  std::vector<std::string> CommandsSince(std::size_t index) const {
    const auto& all = port->commands();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(index, all.size())), all.end()};
  }

  ntbsim::EepromStore eeprom;
  std::optional<ntbsim::Device> device;
  std::optional<SimPort> port;
  std::optional<ConsoleLink> link;
  DeviceModel model;
  DeviceImage image;
};

}  // namespace ntb::test
