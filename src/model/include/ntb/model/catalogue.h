#pragma once
// The two module catalogues. A 4K (parallel-bus) module reports a one-byte type
// code; a 43K (serial-bus) module reports its model name. Identifying a module
// fills its SlotRecord and adds its process data to the totals and slot lists.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ntb/model/device_model.h"

namespace ntb {

struct ProcessCounts {
  std::uint8_t diChannels = 0, diBytes = 0;
  std::uint8_t doChannels = 0, doBytes = 0;
  std::uint8_t aiChannels = 0, aiBytes = 0;
  std::uint8_t aoChannels = 0, aoBytes = 0;
  std::uint8_t counterChannels = 0, counterBytes = 0;
  std::uint8_t pulseChannels = 0, pulseBytes = 0;
};

// Bytes a module adds to the totals.
struct ByteTotals {
  std::uint8_t analogInput = 0, analogOutput = 0;
  std::uint8_t digitalInput = 0, digitalOutput = 0;
  std::uint8_t counterInput = 0, pulseOutput = 0;
};

struct ListEntrySpec {
  bool present = false;
  std::uint8_t kind = 0, channels = 0, units = 0;
};

// Channel mode a catalogue row applies to (the switchable 4011H and 4012H).
inline constexpr std::uint8_t kAnyChannelMode = 0xFF;

struct ParallelModule {
  std::uint8_t code;
  std::uint8_t channelMode;  // kAnyChannelMode, or 0 / 1 for the switchable rows
  std::string_view modelName;
  std::string_view label;  // model name without channel-mode suffix
  std::string_view kindText;
  std::uint8_t flags;
  std::uint8_t channelCount;
  std::uint8_t scope;
  ProcessCounts counts;
  ListEntrySpec input;
  ListEntrySpec output;
  ByteTotals totals;
};

struct SerialModule {
  std::string_view name;        // the name the module reports
  std::string_view storedName;  // ModelName kept in the record
  std::uint8_t code;
  std::string_view kindText;
  std::uint8_t flags;
  std::uint8_t channelCount;
  std::uint8_t scope;
  ProcessCounts counts;
  ListEntrySpec input;
  ListEntrySpec output;
  ByteTotals totals;
};

std::span<const ParallelModule> ParallelCatalogue();
std::span<const SerialModule> SerialCatalogue();

// Catalogue row for a type code and channel mode, if any.
const ParallelModule* FindParallelModule(std::uint8_t typeCode, std::uint8_t channelMode);
// Catalogue row whose model name (with suffix, e.g. "4012H16") equals `modelName`.
const ParallelModule* FindParallelModelName(std::string_view modelName);
// Catalogue row whose reported name equals `name` exactly (letter case counts).
const SerialModule* FindSerialModule(std::string_view name);

// Identifies the 4K module of `slot` from its type code; for codes 3 and 8 the
// slot's channelMode must already be set. Unknown codes leave the slot
// unrecognised (TypeCode 255) and add nothing.
void IdentifyParallelModule(DeviceModel& model, std::uint8_t slot, std::uint8_t typeCode);
// Identifies the 43K module of `slot` from the name it reported (blanks at both
// ends removed, letter case significant).
void IdentifySerialModule(DeviceModel& model, std::uint8_t slot, std::string_view name);
// Switches a 4011H or 4012H between 8 and 16 channels after its channelMode
// was changed; does nothing for any other module. Calling it twice with the
// same mode changes nothing the second time.
void ApplyChannelMode(DeviceModel& model, std::uint8_t slot);

}  // namespace ntb
