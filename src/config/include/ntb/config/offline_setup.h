#pragma once
// The off-line configuration without its window: the module list it offers,
// the record setup from a model name ("Apply Module"), and the checks and
// model building of "Save Setting".

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ntb/model/device_model.h"

namespace ntb {

// The off-line module list, "None" first.
std::span<const std::string_view> OfflineModuleList();

// True for a name the record setup turns into a module: the list's models and
// "4011H8", "4011H16", "4012C", "43111", "43131" (catalogue models a device can report).
bool IsOfflineModel(std::string_view name);
// The model a person typed, letter case aside ("4012h8" is "4012H8"); nothing
// when no model has that name. Names reported by a device are compared exactly.
std::optional<std::string_view> OfflineModelNamed(std::string_view typed);

// "Apply Module": sets up a record from a model name ("None" empties the slot).
void SetUpRecordFromModelName(SlotRecord& rec, std::string_view name);

// The checks of "Save Setting" on the node-ID text and the chosen baud-rate
// position (-1 when none is chosen), in their order; the node ID on success,
// the warning text otherwise.
std::expected<std::uint8_t, std::string> CheckOfflineSave(std::string_view nodeIdText, int baudPosition);

// "Save Setting": runs the catalogues and the setting procedures on the set-up
// records and stores the device values; marks the configuration as loaded.
void SaveOfflineSetting(DeviceModel& model, std::uint8_t nodeId, std::uint8_t baudCode);

// Firmware text the off-line window shows.
inline constexpr std::string_view kOfflineFirmwareText = "Unknow";

}  // namespace ntb
