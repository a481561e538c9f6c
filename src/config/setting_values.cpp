/*
 * Turns model options and range code texts into what users see and type. This covers the list of
 * values a channel can take, a readable list of allowed values, the meaning of the entries, and
 * the text of a slot's current channel setting. It also gathers every accepted model name and
 * offers the nearest one for a mistyped name. Fixed items are numbered by their position and range
 * codes by their hex code, and all texts pass through Tidy before use.
 */
#include "ntb/config/setting_values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ntb/config/offline_setup.h"
#include "ntb/config/range_codes.h"
#include "ntb/model/catalogue.h"
#include "ntb/util/edit_distance.h"
#include "ntb/util/text.h"

namespace ntb {
namespace {

// The item text with blanks at both ends removed and every run of blanks
// shortened to one.
std::string Tidy(std::string_view text) {
  std::string out;
  for (const char c : TrimBlanks(text)) {
    // Only the space character is collapsed; tabs and other blanks inside the text are kept. For
    // example, "21: Pt100 (385)      0 ~ +100℃ " becomes "21: Pt100 (385) 0 ~ +100℃".
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c);
  }
  return out;
}

std::string TwoHexDigits(int code) {
  char buffer[8];
  // Upper-case and zero-padded to at least two digits: 5 gives "05" and 0x1A gives "1A".
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(code));
  return buffer;
}

}  // namespace

std::vector<std::string_view> ConfigurationModelNames() {
  std::vector<std::string_view> names;
  for (const std::string_view name : OfflineModuleList())
    if (IsOfflineModel(name)) names.push_back(name);
  const auto add = [&names](std::string_view name) {
    // Catalogue names join only if IsOfflineModel accepts them and they are not already present,
    // so no name appears twice.
    if (IsOfflineModel(name) && std::ranges::find(names, name) == names.end()) names.push_back(name);
  };
  for (const ParallelModule& row : ParallelCatalogue()) add(row.modelName);
  for (const SerialModule& row : SerialCatalogue()) add(row.name);
  return names;
}

std::optional<std::string_view> ClosestModelName(std::string_view name) {
  std::optional<std::string_view> best;
  // Only distances strictly below this bound are accepted. For a 6-letter name the bound is max(1,
  // 2) + 1 = 3, so at most 2 edits are allowed. On a tie the earlier name in
  // ConfigurationModelNames wins.
  std::size_t bestDistance = std::max<std::size_t>(1, name.size() / 3) + 1;
  for (const std::string_view candidate : ConfigurationModelNames()) {
    const std::size_t d = EditDistance(name, candidate, LetterCase::Ignored);
    if (d < bestDistance) {
      best = candidate;
      bestDistance = d;
    }
  }
  return best;
}

std::vector<SettingValue> SettingValues(const ModelOptions& options) {
  std::vector<SettingValue> values;
  switch (options.kind) {
    case ListKind::Directions:
      // Direction bit maps have no list of values, so the result is empty.
      break;
    case ListKind::FixedItems:
      for (std::size_t i = 0; i < options.items.size(); ++i) {
        std::string text = Tidy(options.items[i]);
        // The 43K fixed items carry no position of their own.
        if (!text.starts_with(std::to_string(i) + ":")) text = std::to_string(i) + ": " + text;
        values.push_back({static_cast<int>(i), std::move(text)});
      }
      break;
    case ListKind::RangeCodes:
      for (const int code : OfferedValues(options))
        values.push_back({code, Tidy(RangeCodeTable().at(static_cast<std::size_t>(code)))});
      break;
  }
  return values;
}

std::string ChannelSettingText(const SlotRecord& rec, std::size_t channel) {
  const ModelOptions* options = FindModelOptions(rec.family, rec.modelName);
  // The channel must also be below kPanelChannels before it is used to index panel.lists; any
  // failed check yields an empty text.
  if (options == nullptr || channel > options->lastChannel || channel >= kPanelChannels) return {};
  const ChannelPanel panel = ShowChannelSettings(rec.family, rec.modelName, rec);
  const ChannelList& list = panel.lists[channel];
  // A negative or out-of-range selection means nothing is selected, so an empty text is returned.
  if (list.selected < 0 || static_cast<std::size_t>(list.selected) >= list.items.size()) return {};
  std::string text = Tidy(list.items[static_cast<std::size_t>(list.selected)]);
  const std::string position = std::to_string(list.selected) + ":";
  if (options->kind == ListKind::FixedItems && !text.starts_with(position)) text = position + " " + text;
  return text;
}

std::string AllowedValuesText(const ModelOptions& options) {
  if (options.kind == ListKind::Directions) return "a bit map from 0 to 255 (bit set = input)";
  std::string text;
  for (const SettingValue& v : SettingValues(options)) {
    if (!text.empty()) text += ", ";
    const std::size_t colon = v.text.find(": ");
    // Everything after the first ": " is the meaning, so "1A: 0mA ~ +20mA" is shown as "1A" (0mA ~
    // +20mA).
    const std::string meaning = colon == std::string::npos ? v.text : v.text.substr(colon + 2);
    text += options.kind == ListKind::RangeCodes ? "\"" + TwoHexDigits(v.value) + "\"" : std::to_string(v.value);
    text += " (" + meaning + ")";
  }
  return text;
}

std::string EntryMeaning(const ModelOptions& options, std::uint8_t settingScope) {
  const int channels = options.lastChannel + 1;
  if (options.kind == ListKind::Directions)
    return "one direction bit map per 8 channels: entry 0 for channels 0 to 7, entry 1 for channels 8 to 15; "
           "bit n set = channel n of the group is an input (DI), clear = an output (DO)";
  // A scope of 1 means that one setting is shared by every channel; any other scope means one
  // entry per channel.
  if (settingScope == 1)
    return "one setting for all " + std::to_string(channels) + " channels: give one entry (or equal entries)";
  return "one entry per channel, channels 0 to " + std::to_string(channels - 1) + " (entry n is channel n)";
}

std::vector<std::string> ConfigurationWarnings(const Configuration& config) {
  std::vector<std::string> warnings;
  // Node ID 0 is the only case that gives a warning; any other configuration yields an empty list.
  if (config.nodeId == 0)
    warnings.push_back("nodeId 0: the device accepts it, but CANopen slaves use node IDs 1 to 127");
  return warnings;
}

}  // namespace ntb
