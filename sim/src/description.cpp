/*
 * Turns a JSON device description into a DeviceDescription, or into an error text that begins with
 * the path of the offending key, such as slots[2].typeCode. ParseDescription parses with comments
 * allowed and exceptions off, then Read walks the root and calls ReadSlot for each slot, using a
 * few small checkers for each value. Any failed check throws DescriptionError, which
 * ParseDescription catches and returns as the error. LoadDescription reads a whole file and puts
 * its path in front of any error, and DefaultDescription builds the fixed device used when no file
 * is given.
 */
#include "ntbsim/description.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

namespace ntbsim {

namespace {

using nlohmann::json;

// Thrown inside the parser only; ParseDescription turns it into an error value.
struct DescriptionError {
  std::string text;
};

// Joins the key path and the reason, e.g. Fail("eeprom[0].block", "missing") gives
// "eeprom[0].block: missing".
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw DescriptionError{where + ": " + what}; }

// Fails on the first key not in `known`. At the root `where` is empty, so the path is the bare key
// rather than one with a leading dot.
void RejectUnknownKeys(const json& object, const std::string& where, std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (const auto k : known) found = found || key == k;
    if (!found) Fail(where.empty() ? key : where + "." + key, "unknown key");
  }
}

// Only JSON integers pass, so 3.0 is rejected. An unsigned value above INT64_MAX is clamped before
// the range check, so it fails as out of range instead of wrapping to a negative number.
std::int64_t Integer(const json& value, const std::string& where, std::int64_t min, std::int64_t max) {
  if (!value.is_number_integer()) Fail(where, "expected an integer " + std::to_string(min) + ".." + std::to_string(max));
  const auto n = value.is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX))
                                            : value.get<std::int64_t>();
  if (n < min || n > max) Fail(where, "expected an integer " + std::to_string(min) + ".." + std::to_string(max));
  return n;
}

// An absent key leaves `out` at its default. `where` is the parent path with its trailing dot, or
// empty, so the key is appended directly. Every caller passes a range that fits T, so the cast
// keeps the value.
template <typename T>
void ReadOptional(const json& object, const char* key, const std::string& where, std::int64_t min, std::int64_t max, T& out) {
  if (const auto it = object.find(key); it != object.end()) out = static_cast<T>(Integer(*it, where + key, min, max));
}

// Returns the value, so a caller can check it and bind it in one step, as the eeprom entries do.
const json& Object(const json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "expected an object");
  return value;
}

// The kind decides which keys are allowed: parallel needs typeCode and may have mode, serial needs
// name, and empty takes neither. nameReply is allowed for every kind and is read last.
SlotDescription ReadSlot(const json& value, const std::string& where) {
  Object(value, where);
  SlotDescription slot;
  const auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) Fail(where + ".kind", R"(expected "parallel", "serial" or "empty")");
  const auto kindText = kind->get<std::string>();
  if (kindText == "parallel") {
    slot.kind = SlotKind::kParallel;
    RejectUnknownKeys(value, where, {"kind", "typeCode", "mode", "nameReply"});
    // ReadOptional alone would leave a missing typeCode at 0, so the key must be present.
    if (!value.contains("typeCode")) Fail(where + ".typeCode", "missing");
    ReadOptional(value, "typeCode", where + ".", 0, 255, slot.typeCode);
    ReadOptional(value, "mode", where + ".", 0, 255, slot.modeRegister);
  } else if (kindText == "serial") {
    slot.kind = SlotKind::kSerial;
    RejectUnknownKeys(value, where, {"kind", "name", "nameReply"});
    const auto name = value.find("name");
    if (name == value.end() || !name->is_string()) Fail(where + ".name", "expected a text");
    slot.name = name->get<std::string>();
  } else if (kindText == "empty") {
    slot.kind = SlotKind::kEmpty;
    RejectUnknownKeys(value, where, {"kind", "nameReply"});
  } else {
    Fail(where + ".kind", R"(expected "parallel", "serial" or "empty")");
  }
  // Kept as given even when empty, which the console turns into a reply of the prompt alone.
  if (const auto reply = value.find("nameReply"); reply != value.end()) {
    if (!reply->is_string()) Fail(where + ".nameReply", "expected a text");
    slot.nameReply = reply->get<std::string>();
  }
  return slot;
}

// An optional 0x, then one to four hexadecimal digits. The four-digit cap keeps the value within
// 16 bits, so the final cast loses nothing. Example: "1FF" gives (1*16 + 15)*16 + 15 = 511.
std::uint16_t RegisterAddress(const std::string& key, const std::string& where) {
  std::string_view digits = key;
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
  if (digits.empty() || digits.size() > 4) Fail(where, "expected a hexadecimal register address");
  unsigned address = 0;
  for (const char c : digits) {
    unsigned d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      Fail(where, "expected a hexadecimal register address");
    }
    address = address * 16 + d;
  }
  return static_cast<std::uint16_t>(address);
}

// Only slots is required. Every other top-level key keeps the DeviceDescription default when
// absent, e.g. nodeId 1 and baudCode 3.
DeviceDescription Read(const json& root) {
  Object(root, "description");
  RejectUnknownKeys(root, "", {"name", "nodeId", "baudCode", "firmware", "slots", "registers", "eeprom"});
  DeviceDescription device;
  if (const auto it = root.find("name"); it != root.end()) {
    if (!it->is_string()) Fail("name", "expected a text");
    device.name = it->get<std::string>();
  }
  ReadOptional(root, "nodeId", "", 0, 255, device.nodeId);
  ReadOptional(root, "baudCode", "", 0, 255, device.baudCode);

  if (const auto it = root.find("firmware"); it != root.end()) {
    Object(*it, "firmware");
    RejectUnknownKeys(*it, "firmware", {"major", "minor", "year", "month", "day"});
    ReadOptional(*it, "major", "firmware.", 0, 255, device.firmware.major);
    ReadOptional(*it, "minor", "firmware.", 0, 255, device.firmware.minor);
    ReadOptional(*it, "year", "firmware.", 0, 65535, device.firmware.year);
    ReadOptional(*it, "month", "firmware.", 0, 255, device.firmware.month);
    ReadOptional(*it, "day", "firmware.", 0, 255, device.firmware.day);
  }

  const auto slots = root.find("slots");
  // The checks short-circuit, so size() is asked only of an array.
  if (slots == root.end() || !slots->is_array() || slots->empty() || slots->size() > 16) {
    Fail("slots", "expected a list of 1 to 16 slots");
  }
  for (std::size_t i = 0; i < slots->size(); ++i) {
    device.slots.push_back(ReadSlot((*slots)[i], "slots[" + std::to_string(i) + "]"));
  }

  // A text value becomes a raw reply line and a number becomes a byte. Keys such as "ff" and
  // "0xFF" name the same address, so the one visited later replaces the other.
  if (const auto it = root.find("registers"); it != root.end()) {
    Object(*it, "registers");
    for (const auto& [key, value] : it->items()) {
      const auto where = "registers." + key;
      const auto address = RegisterAddress(key, where);
      if (value.is_string()) {
        device.registers[address] = value.get<std::string>();
      } else {
        device.registers[address] = static_cast<std::uint8_t>(Integer(value, where, 0, 255));
      }
    }
  }

  if (const auto it = root.find("eeprom"); it != root.end()) {
    if (!it->is_array()) Fail("eeprom", "expected a list of words");
    for (std::size_t i = 0; i < it->size(); ++i) {
      const auto where = "eeprom[" + std::to_string(i) + "]";
      const auto& entry = Object((*it)[i], where);
      RejectUnknownKeys(entry, where, {"block", "address", "value"});
      // All three keys are checked first, so entry[...] is never used on a missing key.
      for (const char* key : {"block", "address", "value"}) {
        if (!entry.contains(key)) Fail(where + "." + key, "missing");
      }
      EepromPreset preset;
      preset.block = static_cast<int>(Integer(entry["block"], where + ".block", 0, 7));
      preset.address = static_cast<int>(Integer(entry["address"], where + ".address", 0, 252));
      // With the range check this allows 0, 4, ... 252: the 64 words of a block.
      if (preset.address % 4 != 0) Fail(where + ".address", "expected a multiple of 4");
      // Signed or unsigned 32-bit, as the console shows words signed.
      preset.value = static_cast<std::uint32_t>(Integer(entry["value"], where + ".value", INT32_MIN, UINT32_MAX));
      device.eepromPresets.push_back(preset);
    }
  }
  return device;
}

}  // namespace

// With exceptions off, bad syntax gives a discarded value, so only DescriptionError has to be
// caught.
std::expected<DeviceDescription, std::string> ParseDescription(std::string_view text) {
  const auto root = json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (root.is_discarded()) return std::unexpected(std::string("not valid JSON"));
  try {
    return Read(root);
  } catch (const DescriptionError& error) {
    return std::unexpected(error.text);
  }
}

std::expected<DeviceDescription, std::string> LoadDescription(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("cannot read device description " + path.string());
  std::ostringstream text;
  text << file.rdbuf();
  auto device = ParseDescription(text.str());
  if (!device) return std::unexpected(path.string() + ": " + device.error());
  return device;
}

// With four slots the module registers sit at 0x100, 0x180, 0x200 and 0x280. Slot 1 answers "$00M"
// with the name 43105RC, and slot 3 answers as an empty slot.
DeviceDescription DefaultDescription() {
  DeviceDescription device;
  device.name = "NTB-3460 mixed";
  device.nodeId = 32;
  device.baudCode = 3;
  device.slots = {
      {.kind = SlotKind::kParallel, .typeCode = 3, .modeRegister = 0, .name = {}, .nameReply = {}},
      {.kind = SlotKind::kSerial, .typeCode = 0, .modeRegister = 0, .name = "43105RC", .nameReply = {}},
      {.kind = SlotKind::kParallel, .typeCode = 20, .modeRegister = 0, .name = {}, .nameReply = {}},
      {.kind = SlotKind::kEmpty, .typeCode = 0, .modeRegister = 0, .name = {}, .nameReply = {}},
  };
  return device;
}

}  // namespace ntbsim
