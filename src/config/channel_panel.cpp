/*
 * Builds the per-channel choice lists of an I/O module and maps them back to the slot's
 * channel-setting bytes. ShowChannelSettings finds the model's row in kOptions by family and name,
 * builds each list with BuildList and preselects it from the SlotRecord through Choose. Choose
 * keeps linked channels in step: all of them when settingScope is 1, or the counter pairs of the
 * 4044 and 4045. StoreChannelSettings reads each channel's StoredValue and adds the flag bits the
 * lists do not show. It then has DeriveChannelRanges recompute the slot's ranges.
 */
#include "ntb/config/channel_panel.h"

#include <algorithm>

#include "ntb/config/range_codes.h"
#include "ntb/model/channel_settings.h"
#include "ntb/util/text.h"
#include "ntb/util/translatable.h"

namespace ntb {
namespace {

using namespace std::string_view_literals;

// clang-format off
constexpr std::string_view kSwitchableInputItems[] = {
  " 0: -10.00   V   ~  +10.00   V"sv,
  " 1: -  5.00   V   ~  +  5.00    V"sv,
  " 2: -  2.50   V   ~  +  2.50    V"sv,
  " 3: -  1.25   V   ~  +  1.25    V"sv,
  " 4: -20.00mA  ~  +20.00mA"sv,
};
// Fixed item texts begin with their position, which ItemCode reads back.
constexpr std::string_view kAnalogOutputItems[] = {
  " 0: -10.00   V  ~  +10.00   V"sv,
  " 1: -  0.00mA  ~  +20.00mA"sv,
};
constexpr std::string_view kDirectionItems[] = {" 0: DO "sv, " 1: DI "sv};
// The modes of the counter and pulse modules, in the user's language in the windows.
constexpr std::string_view kCounterItems[] = {
  NTB_TRANSLATABLE("ntb", " 0: Dir/Pulse Counting"),
  NTB_TRANSLATABLE("ntb", " 1: Up/Down Counting"),
  NTB_TRANSLATABLE("ntb", " 2: Frequency Mode"),
  NTB_TRANSLATABLE("ntb", " 3: Up Counting"),
};
constexpr std::string_view kCounterAbItems[] = {
  NTB_TRANSLATABLE("ntb", " 0: Dir/Pulse Counting"),
  NTB_TRANSLATABLE("ntb", " 1: Up/Down Counting"),
  NTB_TRANSLATABLE("ntb", " 2: Frequency Mode"),
  NTB_TRANSLATABLE("ntb", " 3: Up Counting"),
  NTB_TRANSLATABLE("ntb", " 4: AB Phase"),
};
constexpr std::string_view kPulseItems[] = {NTB_TRANSLATABLE("ntb", " 0: Burst Count"), NTB_TRANSLATABLE("ntb", " 1: Continuos")};
constexpr std::string_view kCurrentVoltageOutputItems[] = {
  "   0.00mA  ~  +20.00 mA"sv, "   4.00mA  ~  +20.00 mA"sv, "   0.00  V  ~  +10.00 V"sv,
};
constexpr std::string_view kCurrentOutputItems[] = {"   0.00mA  ~  +20.00 mA"sv, "   4.00mA  ~  +20.00 mA"sv};

// Inclusive spans of range codes, each listed through RangeCodeTable; kRtd7 gives 16 + 4 = 20
// items.
constexpr CodeSpan kRtd4[] = {{0x20, 0x2A}, {0x2E, 0x2F}, {0x80, 0x83}};
constexpr CodeSpan kRtd7[] = {{0x20, 0x2F}, {0x80, 0x83}};
constexpr CodeSpan kVoltageCurrent8[] = {{0x08, 0x0D}};
constexpr CodeSpan kCurrent8[] = {{0x07, 0x07}, {0x0D, 0x0D}, {0x1A, 0x1A}};
constexpr CodeSpan kHighVoltage8[] = {{0x1B, 0x1C}};
constexpr CodeSpan kThermocouple8[] = {{0x00, 0x06}, {0x0E, 0x19}};
constexpr CodeSpan kThermocouple10[] = {{0x00, 0x06}, {0x0E, 0x1A}};
constexpr CodeSpan kUniversal8[] = {{0x00, 0x1A}};
constexpr CodeSpan kAnalogOutput4[] = {{0x30, 0x35}};
constexpr CodeSpan kCounterModes[] = {{0x50, 0x51}};

// One-letter aliases keep each row of kOptions on one line.
constexpr auto P = ModuleFamily::Parallel;
constexpr auto S = ModuleFamily::Serial;
constexpr auto F = ListKind::FixedItems;
constexpr auto C = ListKind::RangeCodes;

// Each row holds family, model name, last channel index (7 means channels 0 to 7), list kind,
// fixed items, code spans, and the position used when a stored fixed value has no item.
constexpr ModelOptions kOptions[] = {
  {P, "4012H8",  7,  F, kSwitchableInputItems, {}, 0},
  {P, "4012H16", 15, F, kSwitchableInputItems, {}, 0},
  {P, "4013",    3,  F, kAnalogOutputItems, {}, 0},
  {P, "4022",    15, ListKind::Directions, kDirectionItems, {}, 0},
  {P, "4044",    7,  F, kCounterItems, {}, 0},
  {P, "4045",    7,  F, kCounterAbItems, {}, 0},
  {P, "4047",    7,  F, kPulseItems, {}, 1},
  {S, "43102",   3,  C, {}, kRtd4, 0},
  {S, "43103",   6,  C, {}, kRtd7, 0},
  {S, "43103P",  6,  C, {}, kRtd7, 0},
  {S, "43105",   7,  C, {}, kVoltageCurrent8, 0},
  {S, "43105R",  7,  C, {}, kVoltageCurrent8, 0},
  {S, "43105RC", 7,  C, {}, kCurrent8, 0},
  {S, "43105A5", 7,  C, {}, kHighVoltage8, 0},
  {S, "43106",   7,  C, {}, kThermocouple8, 0},
  {S, "43106R",  7,  C, {}, kThermocouple8, 0},
  {S, "43106Z",  9,  C, {}, kThermocouple10, 0},
  {S, "43107R",  7,  C, {}, kUniversal8, 0},
  {S, "43109",   3,  C, {}, kAnalogOutput4, 0},
  {S, "43131",   1,  C, {}, kCounterModes, 0},
  {S, "43108",   1,  F, kCurrentVoltageOutputItems, {}, 0},
  {S, "43110",   1,  F, kCurrentVoltageOutputItems, {}, 0},
  {S, "43109C",  3,  F, kCurrentOutputItems, {}, 0},
  {S, "43111C",  7,  F, kCurrentOutputItems, {}, 0},
};
// clang-format on

bool IsTwoInputMode(int position) { return position == 0 || position == 1 || position == 4; }

// For range codes the item is the table text at that code and the code is the code itself.
// Otherwise items keep their order and the code is the position, 0 and 1 for the directions.
ChannelList BuildList(const ModelOptions& options) {
  ChannelList list;
  if (options.kind == ListKind::RangeCodes) {
    for (const CodeSpan& span : options.codes) {
      for (int code = span.first; code <= span.last; ++code) {
        list.items.push_back(RangeCodeTable()[static_cast<std::size_t>(code)]);
        list.codes.push_back(static_cast<std::uint8_t>(code));
      }
    }
  } else {
    for (std::size_t i = 0; i < options.items.size(); ++i) {
      list.items.push_back(options.items[i]);
      list.codes.push_back(static_cast<std::uint8_t>(i));
    }
  }
  return list;
}

// Directions pack eight channels per byte, so channel 10 reads bit 2 of byte 1. A range code not
// in the list selects position 0. A fixed value is the position itself, and an out-of-range value
// takes the fallback, e.g. 4047 with value 7 selects 1.
int Preselect(const ModelOptions& options, const ChannelList& list, const SlotRecord& rec, std::size_t ch) {
  const std::uint8_t v = rec.channelSetting[ch];
  switch (options.kind) {
    case ListKind::Directions:
      return (rec.channelSetting[ch / 8] >> (ch % 8)) & 1;
    case ListKind::RangeCodes: {
      const auto it = std::ranges::find(list.codes, v);
      return it == list.codes.end() ? 0 : static_cast<int>(it - list.codes.begin());
    }
    case ListKind::FixedItems:
      break;
  }
  return v < list.items.size() ? v : options.fallbackPosition;
}

}  // namespace

std::span<const ModelOptions> AllModelOptions() { return kOptions; }

bool HasCounterPairs(std::string_view modelName) { return modelName == "4044" || modelName == "4045"; }

// A model not in kOptions gives nullptr.
const ModelOptions* FindModelOptions(ModuleFamily family, std::string_view modelName) {
  const auto it = std::ranges::find_if(
      kOptions, [&](const ModelOptions& o) { return o.family == family && o.modelName == modelName; });
  return it == std::end(kOptions) ? nullptr : &*it;
}

// A direction byte holds eight channels' bits, so every byte value 0 to 255 is offered. Other
// lists offer their codes.
std::vector<int> OfferedValues(const ModelOptions& options) {
  std::vector<int> values;
  if (options.kind == ListKind::Directions) {
    for (int v = 0; v <= 255; ++v) values.push_back(v);
  } else {
    for (std::uint8_t code : BuildList(options).codes) values.push_back(code);
  }
  return values;
}

// Reads the first two characters as hex with blanks removed, so " 1: ..." gives 1.
std::uint8_t ItemCode(std::string_view itemText) {
  std::string code(itemText.substr(0, 2));
  std::erase(code, ' ');
  return static_cast<std::uint8_t>(HexTextToNumber(code));
}

void ChannelPanel::Choose(std::size_t index, int position) {
  ChannelList& changed = lists.at(index);
  // Returning on an unchanged value also ends the recursion between linked channels.
  if (changed.selected == position) return;
  // A position the list does not have (a program's or a stale list's) is no choice.
  if (position < -1 || (position >= 0 && static_cast<std::size_t>(position) >= changed.items.size())) return;
  changed.selected = position;
  // Nothing is linked without options or while channel 0's list is not visible.
  if (options == nullptr || !lists[0].visible()) return;

  if (settingScope == 1) {
    for (std::size_t i = 0; i < kPanelChannels; ++i) {
      // Each visible channel is set at most once; the recursive calls find the chosen channel
      // already equal and stop.
      if (i != index && lists[i].visible()) Choose(i, position);
    }
    return;
  }
  if (HasCounterPairs(modelName)) {
    // Channels pair as 0-1, 2-3 and so on. The partner follows only when either the new or its
    // current position is a two-input mode (0, 1 or 4): choosing 1 on channel 2 sets channel 3 to
    // 1, while choosing 2 leaves a channel 3 at 3 alone.
    const std::size_t partner = index % 2 == 0 ? index + 1 : index - 1;
    if (partner >= kPanelChannels || !lists[partner].visible()) return;
    if (IsTwoInputMode(position) || IsTwoInputMode(lists[partner].selected)) Choose(partner, position);
  }
}

std::uint8_t ChannelPanel::StoredValue(std::size_t index) const {
  const ChannelList& list = lists.at(index);
  // Hidden or unselected lists store 0.
  if (!list.visible() || list.selected < 0 || static_cast<std::size_t>(list.selected) >= list.items.size()) return 0;
  const std::string_view text = list.items[static_cast<std::size_t>(list.selected)];
  // The serial-bus fixed lists begin with blanks instead of a code.
  if (options != nullptr && options->family == ModuleFamily::Serial && options->kind == ListKind::FixedItems)
    return static_cast<std::uint8_t>(list.selected);
  // Parallel and range-code lists store the code at the head of the item text.
  return ItemCode(text);
}

ChannelPanel ShowChannelSettings(ModuleFamily family, std::string_view modelName, const SlotRecord& rec) {
  ChannelPanel panel;
  // Set before the lists are built, because Choose already applies the scope and pairing during
  // preselection.
  panel.settingScope = rec.settingScope;
  panel.modelName = std::string(modelName);
  panel.options = FindModelOptions(family, modelName);
  // An unknown model gives a panel with no lists and no Set button.
  if (panel.options == nullptr) return panel;
  for (std::size_t ch = 0; ch <= panel.options->lastChannel; ++ch) {
    panel.lists[ch] = BuildList(*panel.options);
    panel.Choose(ch, Preselect(*panel.options, panel.lists[ch], rec, ch));
  }
  panel.setButtonShown = true;
  return panel;
}

namespace {

// The lists show only the mode of a counter or pulse channel; its flag bits
// (counter XOR, filter, frequency mode; pulse flags A and B) come from the
// device and go back with the mode, so "Set" never clears them.
std::uint8_t FlagBitsShownNowhere(const SlotRecord& rec, std::size_t ch) {
  // Only parallel counters and pulse outputs have such bits. A counter with XOR 1, filter 0 and
  // frequency mode 2 gives 0x80 | 0x20 = 0xA0, leaving the low bits for the mode.
  if (rec.family != ModuleFamily::Parallel) return 0;
  switch (rec.typeCode) {
    case 97: case 113:  // counters
      return static_cast<std::uint8_t>(rec.counterXor.at(ch) << 7 | rec.counterFilterOn.at(ch) << 6 |
                                       (rec.counterFrequencyMode.at(ch) & 3) << 4);
    case 100:  // pulse outputs
      return static_cast<std::uint8_t>(rec.pulseFlagA.at(ch) << 7 | rec.pulseFlagB.at(ch) << 6);
    default:
      return 0;
  }
}

}  // namespace

void StoreChannelSettings(SlotRecord& rec, const ChannelPanel& panel) {
  // Never more channels than the panel has.
  const std::size_t n = std::min<std::size_t>(rec.channelCount, kPanelChannels);
  if (rec.modelName == "4022") {
    unsigned accumulator = 0;
    for (std::size_t ch = 0; ch < n; ++ch) {
      if (ch % 8 == 0) accumulator = 0;
      // Channel ch sets bit ch % 8 of byte ch / 8, so channels 0 and 3 at DI (1) give byte 0 =
      // 0x09.
      accumulator += static_cast<unsigned>(panel.StoredValue(ch)) << (ch % 8);
      if ((ch + 1) % 8 == 0) rec.channelSetting[ch / 8] = static_cast<std::uint8_t>(accumulator);
    }
  } else {
    for (std::size_t ch = 0; ch < n; ++ch)
      rec.channelSetting[ch] = static_cast<std::uint8_t>(panel.StoredValue(ch) | FlagBitsShownNowhere(rec, ch));
  }
  // The derived ranges are recomputed from the new setting bytes.
  DeriveChannelRanges(rec);
}

}  // namespace ntb
