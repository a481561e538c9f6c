/*
 * Turns a configuration's text into a ConfiguredDevice and applies it to a connected device's
 * model. ReadConfiguredDevice and ReadConfiguredDeviceFile read the bytes once and hand them to
 * FromText, which parses them, builds the model through ConfigureDevice and records the SHA-256 of
 * those same bytes. ConfigureConnectedDevice first runs MatchDevice and, only when that finds no
 * differences, rewrites a copy of the device's model and swaps it in. SwitchNotices compares the
 * configured node ID and bit rate with the device's switch values.
 */
#include "ntb/config/configured_device.h"

#include <utility>

#include "ntb/config/device_match.h"
#include "ntb/model/channel_settings.h"
#include "ntb/util/sha256.h"

namespace ntb {
namespace {

// Both parse and configure errors are prefixed with `name` and ": ", so a message reads like
// "standard input: ...". The hash is set only after both steps succeed; ConfigureDevice alone
// leaves `sha256` empty.
std::expected<ConfiguredDevice, std::string> FromText(const std::string& text, std::string_view name) {
  auto config = ParseConfiguration(text);
  if (!config) return std::unexpected(std::string(name) + ": " + config.error());
  auto configured = ConfigureDevice(*config);
  if (!configured) return std::unexpected(std::string(name) + ": " + configured.error());
  configured->sha256 = Sha256Hex(text);
  return configured;
}

// Codes below the table size map to kbit/s, e.g. code 3 gives kBaudRatesKbps[3] followed by "
// kbit/s". The initial-mode code and any other out-of-table code get their own wording.
std::string BitRateText(std::uint8_t baudCode) {
  if (baudCode < kBaudRatesKbps.size()) return std::to_string(kBaudRatesKbps[baudCode]) + " kbit/s";
  if (baudCode == kBaudCodeInitialMode) return "no bit rate (the initial position)";
  return "an unknown bit rate (code " + std::to_string(baudCode) + ")";
}

}  // namespace

std::expected<ConfiguredDevice, std::string> ConfigureDevice(const Configuration& config) {
  auto model = BuildOfflineModel(config);
  if (!model) return std::unexpected(model.error());
  ConfiguredDevice configured;
  configured.config = config;
  configured.model = std::move(*model);
  // A file without a lock field yields false, which is the unlocked download.
  configured.lock = config.lock.value_or(false);
  return configured;
}

std::expected<ConfiguredDevice, std::string> ReadConfiguredDevice(std::istream& in, std::string_view name) {
  const auto text = ReadConfigurationText(in, name);
  if (!text) return std::unexpected(text.error());
  return FromText(*text, name);
}

std::expected<ConfiguredDevice, std::string> ReadConfiguredDeviceFile(const std::filesystem::path& path) {
  const auto text = ReadConfigurationFileText(path);
  if (!text) return std::unexpected(text.error());
  return FromText(*text, path.string());
}

std::vector<std::string> ConfigureConnectedDevice(const ConfiguredDevice& configured, DeviceModel& device) {
  // MatchDevice changes channel modes only when it finds no differences, so on a mismatch `device`
  // is returned untouched.
  if (auto differences = MatchDevice(configured.config, device); !differences.empty()) return differences;
  // Every entry of every slot as "Set" would store it from the configured
  // device, so that nothing the device held before is kept.
  const Configuration whole = ConfigurationFromModel(configured.model);
  // Edits go to a copy: if ApplyChannelSettings fails partway, the early return leaves `device` as
  // it was, and only the move at the end commits all slots at once.
  DeviceModel result = device;
  for (std::uint8_t slot = 0; slot < result.SlotsInUse().size(); ++slot) {
    SlotRecord& rec = result.slots[slot];
    // Slots whose record is not recognised get neither settings nor output defaults.
    if (!rec.recognised()) continue;
    if (const auto entries = whole.channelSettings.find(slot); entries != whole.channelSettings.end()) {
      // The entries come from a model of the same modules: they always fit.
      if (auto applied = ApplyChannelSettings(result, slot, entries->second); !applied)
        return {applied.error()};
    }
    // Runs for every recognised slot, including one without settings entries, so no output
    // parameter the device held before survives.
    InitOutputParameters(rec, slot, OutputParameters::Defaults, {});
  }
  device = std::move(result);
  return {};
}

std::vector<std::string> SwitchNotices(const ConfiguredDevice& configured, const DeviceModel& device) {
  std::vector<std::string> notices;
  const Configuration& config = configured.config;
  // The notice reports the switch value as the one the EDS file uses.
  if (config.nodeId != device.nodeId)
    notices.push_back("the device's node ID switches give " + std::to_string(device.nodeId) + ", not " +
                      std::to_string(config.nodeId) + "; the EDS file uses " + std::to_string(device.nodeId));
  if (config.baudCode != device.baudCode)
    notices.push_back("the device's bit rate switch gives " + BitRateText(device.baudCode) + ", not " +
                      BitRateText(config.baudCode) + "; the device runs at the rate of its switch");
  return notices;
}

}  // namespace ntb
