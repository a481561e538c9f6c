#pragma once
// A simulated device driven in-process, and the few readings of its replies
// that the configurator makes, written out here independently of src/link.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ntbsim/description.h"
#include "ntbsim/device.h"
#include "ntbsim/eeprom_store.h"

namespace ntbsim::test {

inline Options Quiet() {
  Options options;
  options.echo = false;
  return options;
}

// Owns the EEPROM and the device; send() types one command with CR.
class SimConsole {
 public:
  explicit SimConsole(DeviceDescription description = DefaultDescription(), Options options = Quiet())
      : device(std::move(description), store, options) {}
  SimConsole(EepromStore existing, DeviceDescription description, Options options = Quiet())
      : store(std::move(existing)), device(std::move(description), store, options) {}

  std::string send(std::string_view command) {
    device.receive(std::string(command) + "\r");
    return device.takeOutput();
  }

  EepromStore store;
  Device device;
};

// Text after "data=" as the tool takes it: the two characters that follow.
inline std::optional<std::string> DataDigits(std::string_view reply) {
  const auto at = reply.find("data=");
  if (at == std::string_view::npos || at + 7 > reply.size()) return std::nullopt;
  return std::string(reply.substr(at + 5, 2));
}

inline unsigned HexValue(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) {
    value *= 16;
    if (c >= '0' && c <= '9') value += static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') value += static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') value += static_cast<unsigned>(c - 'A' + 10);
  }
  return value;
}

// The number between `key` and the "-->" prompt, blanks skipped.
inline std::optional<std::int64_t> ValueAfter(std::string_view reply, std::string_view key) {
  const auto prompt = reply.find("-->");
  const auto at = reply.find(key);
  if (prompt == std::string_view::npos || at == std::string_view::npos || at + key.size() > prompt) return std::nullopt;
  auto text = reply.substr(at + key.size(), prompt - at - key.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t sign = 1;
  if (text.front() == '-') {
    sign = -1;
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return sign * value;
}

// A module name in a "$00M" reply: after the first "!" and two more
// characters, up to the last "{".
inline std::optional<std::string> ModuleName(std::string_view reply) {
  const auto bang = reply.find('!');
  const auto brace = reply.rfind('{');
  if (bang == std::string_view::npos || brace == std::string_view::npos || brace < bang + 3) return std::nullopt;
  return std::string(reply.substr(bang + 3, brace - bang - 3));
}

}  // namespace ntbsim::test
