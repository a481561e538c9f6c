#pragma once
// What a configuration file's names and setting entries may be, in words for
// the people who write the files: the model names it accepts with the closest
// one to a typo, and each setting value a model's channel lists offer with its
// meaning as the channel panel shows it ("0: -10.00 V ~ +10.00 V",
// "1A: 0mA ~ +20mA").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ntb/config/channel_panel.h"
#include "ntb/config/configuration.h"

namespace ntb {

// Every model name a configuration file may give, in the off-line list's
// order, then the catalogue models that list does not offer.
std::vector<std::string_view> ConfigurationModelNames();

// The accepted model name closest to `name` (letter case ignored, at most a
// third of the name's letters different); nullopt when none is that close.
std::optional<std::string_view> ClosestModelName(std::string_view name);

struct SettingValue {
  int value;         // the entry a configuration file gives
  std::string text;  // the list item with its blank runs shortened: "0: -10.00 V ~ +10.00 V"
};

// The values a model's lists offer, in list order. For range-code lists the
// text starts with the code as two hexadecimal digits ("1A: 0mA ~ +20mA");
// for fixed lists with the position. Empty for the 4022's direction bit maps.
std::vector<SettingValue> SettingValues(const ModelOptions& options);

// The setting of one channel of a slot's module as the channel panel shows
// it, with its value first: "1A: 0mA ~ +20mA", "0: Burst Count", "1: DI" (a
// 4022 channel set as input). Empty for a module or channel without a list.
std::string ChannelSettingText(const SlotRecord& rec, std::size_t channel);

// The allowed values of a setting entry with their meanings, for an error:
// `0 (-10.00 V ~ +10.00 V), 1 (...)`, or for range codes
// `"07" (+4mA ~ +20mA), "0D" (-20mA ~ +20mA)`.
std::string AllowedValuesText(const ModelOptions& options);

// What one entry of channelSettings means for a model: "one entry per
// channel, channels 0 to 7", "one entry for all 8 channels", or the 4022's
// direction bit maps.
std::string EntryMeaning(const ModelOptions& options, std::uint8_t settingScope);

// Values a configuration may hold but that deserve a word: node ID 0 (the
// device accepts it, but CANopen slaves use 1 to 127).
std::vector<std::string> ConfigurationWarnings(const Configuration& config);

}  // namespace ntb
