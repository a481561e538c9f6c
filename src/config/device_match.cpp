#include "ntb/config/device_match.h"

#include <optional>
#include <utility>

#include "ntb/config/configuration_compare.h"
#include "ntb/model/catalogue.h"
#include "ntb/model/channel_settings.h"

namespace ntb {
namespace {

std::string ModuleText(const std::optional<std::string>& module) { return module ? *module : "no module"; }

// The two models of a switchable analog input module (4011H8 and 4011H16, or
// 4012H8 and 4012H16) differ only in the channel mode the panel switches.
const ParallelModule* ChannelModeVariant(const std::optional<std::string>& wanted,
                                         const std::optional<std::string>& found) {
  if (!wanted || !found) return nullptr;
  const ParallelModule* want = FindParallelModelName(*wanted);
  const ParallelModule* have = FindParallelModelName(*found);
  if (want == nullptr || have == nullptr || want->code != have->code) return nullptr;
  return want->channelMode == kAnyChannelMode ? nullptr : want;
}

}  // namespace

std::vector<std::string> MatchDevice(const Configuration& config, DeviceModel& model) {
  if (config.slotCount != model.slotCount)
    return {"slot count: the configuration has " + std::to_string(config.slotCount) + ", the device has " +
            std::to_string(model.slotCount)};
  const Configuration device = ConfigurationFromModel(model);
  std::vector<std::string> differences;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> modeSwitches;
  for (std::size_t i = 0; i < config.slotCount; ++i) {
    const auto& wanted = config.modules.at(i);
    const auto& found = device.modules.at(i);
    // Equal, or 43K variants the device stores under one name (the four 43118 variants).
    if (SameDeviceModule(wanted, found)) continue;
    if (const ParallelModule* variant = ChannelModeVariant(wanted, found)) {
      modeSwitches.emplace_back(static_cast<std::uint8_t>(i), variant->channelMode);
      continue;
    }
    differences.push_back("slot " + std::to_string(i) + ": the configuration has " + ModuleText(wanted) +
                          ", the device has " + ModuleText(found));
  }
  if (!differences.empty()) return differences;
  for (const auto& [slot, mode] : modeSwitches) {
    model.slots.at(slot).channelMode = mode;
    ApplyChannelMode(model, slot);
  }
  return {};
}

}  // namespace ntb
