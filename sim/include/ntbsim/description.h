#pragma once
// The hardware a simulated device has: its slots and what sits in them, the
// node-ID and baud-rate switches, the firmware it runs, and optional raw
// overrides for tests. Read from a JSON file (see sim/README.md for the format).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ntbsim {

enum class SlotKind { kEmpty, kParallel, kSerial };

struct SlotDescription {
  SlotKind kind = SlotKind::kEmpty;
  std::uint8_t typeCode = 0;      // parallel-bus module: the type code register
  std::uint8_t modeRegister = 0;  // parallel-bus module: the register at module address + 3
  std::string name;               // serial-bus module: the name it reports to "$00M"
  // The module's raw answer to "$00M" (without the console prompt) in place of
  // the built one; an empty text means no answer at all.
  std::optional<std::string> nameReply;
};

struct FirmwareDescription {
  std::uint8_t major = 1;
  std::uint8_t minor = 5;
  std::uint16_t year = 2009;
  std::uint8_t month = 4;
  std::uint8_t day = 15;
};

// A register either answers with a byte (printed as two hexadecimal digits after
// "data=") or, for tests of broken devices, with a raw reply line.
using RegisterValue = std::variant<std::uint8_t, std::string>;

// A word the firmware writes when it formats an erased EEPROM.
struct EepromPreset {
  int block = 0;
  int address = 0;
  std::uint32_t value = 0;
};

struct DeviceDescription {
  std::string name;
  std::vector<SlotDescription> slots;
  std::uint8_t nodeId = 1;
  std::uint8_t baudCode = 3;
  FirmwareDescription firmware;
  std::map<std::uint16_t, RegisterValue> registers;  // overrides, by register address
  std::vector<EepromPreset> eepromPresets;
};

std::expected<DeviceDescription, std::string> ParseDescription(std::string_view json);
std::expected<DeviceDescription, std::string> LoadDescription(const std::filesystem::path& path);

// The device the simulator is when no description is given: a 4-slot device
// with a 4012H (single-ended off), a 43105RC, a 4030 and an empty slot.
DeviceDescription DefaultDescription();

}  // namespace ntbsim
