#pragma once
// The channel panel of the main window as plain data: which models get option
// lists, on how many channels, with which items, which item is preselected
// from the stored settings, the rules that run when a list changes, and how
// "Set" stores the chosen items back into the slot's record.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ntb/model/slot_record.h"

namespace ntb {

inline constexpr std::size_t kPanelChannels = 16;

enum class ListKind {
  FixedItems,  // the stored value is the item's position
  RangeCodes,  // items are range-code texts; the stored value is the code
  Directions,  // 4022: " 0: DO " / " 1: DI ", stored as a bit map per 8 channels
};

struct CodeSpan {
  std::uint8_t first;
  std::uint8_t last;
};

// One row of the option tables.
struct ModelOptions {
  ModuleFamily family;
  std::string_view modelName;
  std::uint8_t lastChannel;
  ListKind kind;
  std::span<const std::string_view> items;  // FixedItems, Directions
  std::span<const CodeSpan> codes;          // RangeCodes
  std::uint8_t fallbackPosition;            // preselected when the stored value is not offered
};

// The option row for a module, matched exactly on family and model name.
const ModelOptions* FindModelOptions(ModuleFamily family, std::string_view modelName);
std::span<const ModelOptions> AllModelOptions();

// The values a setting entry may hold for a model ("Set" stores these).
std::vector<int> OfferedValues(const ModelOptions& options);

struct ChannelList {
  std::vector<std::string_view> items;
  std::vector<std::uint8_t> codes;  // code of each item (RangeCodes), else the position
  int selected = -1;                // -1: nothing selected (a list without items)
  bool visible() const { return !items.empty(); }
};

struct ChannelPanel {
  const ModelOptions* options = nullptr;  // null: the module has no option lists
  std::uint8_t settingScope = 0;
  std::string modelName;
  std::array<ChannelList, kPanelChannels> lists;
  bool setButtonShown = false;  // false also means: left as the caller had it

  // Selects `position` in list `index` and runs the list rules: a common
  // setting is copied to every list; a counter channel's two-input mode is
  // copied to its partner. Selecting the item a list already shows does nothing.
  void Choose(std::size_t index, int position);

  // What "Set" stores for list `index`: the item code of the selected item
  // (its position for fixed lists); 0 for an empty list.
  std::uint8_t StoredValue(std::size_t index) const;
};

// The counter channels of "4044" and "4045" come in pairs (0,1), (2,3), (4,5),
// (6,7): a two-input counting mode takes both channels of its pair.
bool HasCounterPairs(std::string_view modelName);

// Builds the panel for a slot's module, preselecting from rec.channelSetting.
ChannelPanel ShowChannelSettings(ModuleFamily family, std::string_view modelName, const SlotRecord& rec);

// "Set": stores the panel into the record (a direction bit map for 4022, the
// item values otherwise), then derives the ranges.
void StoreChannelSettings(SlotRecord& rec, const ChannelPanel& panel);

// The code an item text carries in its first two characters (blanks removed,
// read as hexadecimal).
std::uint8_t ItemCode(std::string_view itemText);

}  // namespace ntb
