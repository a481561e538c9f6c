/*
 * Builds an off-line device description from model names chosen by the user. Names from a fixed
 * module list, plus a few further catalogue names, are accepted. Each chosen name becomes a fresh
 * slot record with its family, type code and default channel entries. CheckOfflineSave turns the
 * node ID text and baud position into a checked node ID. SaveOfflineSetting then stores it and
 * identifies every named slot, deriving its ranges and output parameters before marking the
 * configuration loaded.
 */
#include "ntb/config/offline_setup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "ntb/model/catalogue.h"
#include "ntb/model/channel_settings.h"
#include "ntb/util/text.h"
#include "ntb/util/translatable.h"

namespace ntb {
namespace {

// clang-format off
constexpr std::string_view kModuleList[] = {
  "None",
  "4012H8", "4012H16", "4013", "4015", "4016", "4018", "4018A", "4019", "4020", "4021", "4022", "4023", "4025",
  "4026", "4027", "4028", "4029", "4030", "4031", "4032", "4033", "4034", "4035", "4036", "4038", "4039",
  "4043", "4044", "4045", "4047",
  "43101", "43102", "43103", "43103P", "43104", "43105", "43105R", "43105RC", "43105A5", "43106", "43106R",
  "43106Z", "43107R", "43108", "43109", "43109C", "43110", "43111C", "43112", "43112P", "43114", "43115",
  "43116", "43117", "43118", "43118P", "43118A5", "43118E5", "43119", "43120", "43121", "43123", "43124",
  "43125", "43126", "43127", "43128", "43129", "43130",
};
// Catalogue models the list does not offer; a connected device can report them.
constexpr std::string_view kUnlistedModels[] = {"4011H8", "4011H16", "4012C", "43111", "43131"};

// One row of defaults for a parallel ("40") model, applied by SetUpRecordFromModelName.
struct ParallelSetup {
  std::string_view model;
  int channelMode;  // -1: unchanged
  // Channel entries 0 through lastEntry inclusive all get value; for example, "4044" sets entries
  // 0 to 7 to 3.
  int lastEntry;
  std::uint8_t value;
};
constexpr ParallelSetup kParallelSetups[] = {
  {"4011H8", 0, 7, 0},  {"4012H8", 0, 7, 0},  {"4011H16", 1, 15, 0}, {"4012H16", 1, 15, 0},
  {"4012C", -1, 7, 0},  {"4013", -1, 3, 0},   {"4044", -1, 7, 3},    {"4045", -1, 7, 3},
  {"4047", -1, 7, 1},
};

// A serial model may have several rows, each covering its own inclusive entry range: "43104" sets
// entries 0 and 1 to 5 and entries 2 and 3 to 0.
struct SerialSetup {
  std::string_view model;
  int first, last;
  std::uint8_t value;
};
// Default range codes; any other 43K name gets 0x40 on entries 0 to 15.
constexpr SerialSetup kSerialSetups[] = {
  {"43101", 0, 7, 0x60},  {"43102", 0, 3, 0x20},  {"43103", 0, 6, 0x20},   {"43103P", 0, 6, 0x20},
  {"43104", 0, 1, 5},     {"43104", 2, 3, 0},     {"43105", 0, 7, 0x08},   {"43105R", 0, 7, 0x08},
  {"43105RC", 0, 7, 0x0D}, {"43105A5", 0, 7, 0x1B}, {"43106", 0, 7, 0x05}, {"43106R", 0, 7, 0x05},
  {"43106Z", 0, 9, 0x05}, {"43107R", 0, 7, 0x08}, {"43108", 0, 1, 2},      {"43110", 0, 1, 2},
  {"43109", 0, 3, 0x33},  {"43109C", 0, 3, 0},    {"43111C", 0, 7, 0},     {"43131", 0, 3, 0x50},
};
// clang-format on

void Fill(SlotRecord& rec, int first, int last, std::uint8_t value) {
  // Inclusive on both ends; a first greater than last writes nothing.
  for (int i = first; i <= last; ++i) rec.channelSetting.at(static_cast<std::size_t>(i)) = value;
}

}  // namespace

// The span includes the leading "None" entry, which callers filter with IsOfflineModel.
std::span<const std::string_view> OfflineModuleList() { return kModuleList; }

bool IsOfflineModel(std::string_view name) {
  // "None" is rejected even though it heads kModuleList.
  return name != "None" && (std::ranges::find(kModuleList, name) != std::end(kModuleList) ||
                            std::ranges::find(kUnlistedModels, name) != std::end(kUnlistedModels));
}

// Matches regardless of letter case and returns the table's own spelling, so "43105rc" yields
// "43105RC"; "none" yields nothing.
std::optional<std::string_view> OfflineModelNamed(std::string_view typed) {
  const auto sameLetters = [typed](std::string_view name) {
    return name.size() == typed.size() && std::ranges::equal(name, typed, [](char a, char b) {
             return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
  };
  for (const std::string_view name : kModuleList)
    if (name != "None" && sameLetters(name)) return name;
  for (const std::string_view name : kUnlistedModels)
    if (sameLetters(name)) return name;
  return std::nullopt;
}

void SetUpRecordFromModelName(SlotRecord& rec, std::string_view name) {
  // A model applied over another starts from an empty record: nothing of the
  // old module's settings may stay behind.
  rec = SlotRecord{};
  // The family is chosen by the name's first two characters, so a name outside the lists that
  // starts with "40" or "43" is still set up.
  if (name.starts_with("40")) {
    rec.family = ModuleFamily::Parallel;
    rec.modelName = std::string(name);
    if (const ParallelModule* row = FindParallelModelName(name)) rec.typeCode = row->code;
    // Every matching row is applied; each model appears in at most one row, and a model with no
    // row keeps the empty record's channel entries.
    for (const ParallelSetup& setup : kParallelSetups) {
      if (setup.model != name) continue;
      if (setup.channelMode >= 0) rec.channelMode = static_cast<std::uint8_t>(setup.channelMode);
      Fill(rec, 0, setup.lastEntry, setup.value);
    }
    return;
  }
  // Names without a kSerialSetups row, such as "43112", fall back to 0x40 on entries 0 to 15.
  if (name.starts_with("43")) {
    rec.family = ModuleFamily::Serial;
    rec.modelName = std::string(name);
    bool listed = false;
    for (const SerialSetup& setup : kSerialSetups) {
      if (setup.model != name) continue;
      Fill(rec, setup.first, setup.last, setup.value);
      listed = true;
    }
    if (!listed) Fill(rec, 0, 15, 0x40);
    return;
  }
  // The record was already reset above, so the family keeps its default value.
  rec.modelName.clear();  // "None" and anything else: no module
}

std::expected<std::uint8_t, std::string> CheckOfflineSave(std::string_view nodeIdText, int baudPosition) {
  const std::optional<double> number = FindLeadingNumber(nodeIdText);
  const double value = number.value_or(0.0);
  // An absent number counts as 0 here, so the over-127 check fires only for a real number; it is
  // tested before the missing-number case.
  if (value > 127) return std::unexpected(NTB_TRANSLATABLE("ntb", "CANopen Node ID can't more then 127 !"));
  // A text without a number sets no node ID, like an empty one.
  if (!number) return std::unexpected(NTB_TRANSLATABLE("ntb", "CAN Node ID does not set!"));
  // Only the range is checked; the position itself is not returned.
  if (baudPosition < 0 || baudPosition > 7) return std::unexpected(NTB_TRANSLATABLE("ntb", "CAN Baudrate does not set!"));
  // A node ID is a whole number from 0 to 127; a negative one cannot be stored.
  const double rounded = std::nearbyint(value);
  if (rounded < 0) return std::unexpected(NTB_TRANSLATABLE("ntb", "CANopen Node ID can't be negative !"));
  // Rounded is now between 0 and 127, so it fits in a byte.
  return static_cast<std::uint8_t>(rounded);
}

void SaveOfflineSetting(DeviceModel& model, std::uint8_t nodeId, std::uint8_t baudCode) {
  model.totals.Clear();
  model.nodeId = nodeId;
  model.baudCode = baudCode;
  // Off-line there is no device to report a firmware stamp, so fixed values stand in its place.
  model.firmware.year = 2009;
  model.firmware.month = 4;
  model.firmware.day = 31;
  for (std::uint8_t i = 0; i < model.SlotsInUse().size(); ++i) {
    SlotRecord& rec = model.slots[i];
    // Slots left at "None" or given an unknown name have an empty name and are skipped.
    if (rec.modelName.empty()) continue;
    if (rec.family == ModuleFamily::Serial) {
      // The name is copied before the call because the call receives the whole model, which holds
      // rec.
      const std::string name = rec.modelName;
      IdentifySerialModule(model, i, name);
    } else {
      IdentifyParallelModule(model, i, rec.typeCode);
    }
    // Runs after identification so that the ranges and output defaults follow the identified
    // module.
    DeriveChannelRanges(rec);
    InitOutputParameters(rec, i, OutputParameters::Defaults, {});
  }
  model.configurationLoaded = true;
}

}  // namespace ntb
