#pragma once
// The in-memory model of the device being configured: one SlotRecord per slot,
// the process-data totals over all slots and the device-wide values. Every field
// keeps the width the device image and the EDS writer expect.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ntb {

// 1 = parallel-bus (4K) module, 0 = serial-bus (43K) module.
enum class ModuleFamily : std::uint8_t { Serial = 0, Parallel = 1 };

// Bits of SlotRecord::functionFlags.
namespace FunctionFlags {
inline constexpr std::uint8_t DigitalInputs = 0x01;
inline constexpr std::uint8_t DigitalOutputs = 0x02;
inline constexpr std::uint8_t AnalogInputs = 0x04;
inline constexpr std::uint8_t AnalogOutputs = 0x08;
inline constexpr std::uint8_t DirectionPerChannel = 0x10;
inline constexpr std::uint8_t Counters = 0x20;
inline constexpr std::uint8_t PulseOutputs = 0x40;
// A module with any of these bits has a channel panel.
inline constexpr std::uint8_t PanelMask = 0x7C;
}  // namespace FunctionFlags

// TypeCode of a slot whose module is not recognised.
inline constexpr std::uint8_t kUnrecognisedType = 255;
// Slot value of an unused slot-list entry.
inline constexpr std::uint8_t kNoSlot = 9;

// Everything the tool knows about the module in one slot.
struct SlotRecord {
  std::uint8_t functionFlags = 0;
  ModuleFamily family = ModuleFamily::Serial;
  std::uint8_t typeCode = 0;
  std::uint8_t channelCount = 0;
  std::uint8_t settingScope = 0;  // 0 none, 1 one setting for all channels, 2 per channel
  std::array<std::uint8_t, 17> channelSetting{};
  std::uint8_t channelMode = 0;  // 4011H/4012H: 0 differential (8 ch), 1 single-ended (16 ch)
  std::array<std::uint8_t, 9> doErrorValue{};
  std::array<std::uint8_t, 9> doErrorMode{};
  std::array<std::int32_t, 9> aoErrorValue{};
  std::array<std::uint8_t, 9> aoErrorMode{};
  std::array<float, 17> rangeSpan{};
  std::array<float, 17> rangeLow{};
  std::array<std::uint8_t, 17> rangeIsCurrent{};
  std::string modelName;
  std::string kindText;
  std::array<std::uint8_t, 9> counterXor{};
  std::array<std::uint8_t, 9> counterFilterOn{};
  std::array<std::uint8_t, 9> counterFrequencyMode{};
  std::array<std::int16_t, 9> counterUpdateTime{};
  std::array<std::int16_t, 9> counterFilterWidth{};
  std::array<std::uint8_t, 9> pulseFlagA{};
  std::array<std::uint8_t, 9> pulseFlagB{};
  std::array<std::int16_t, 9> pulseWordA{};
  std::array<std::int16_t, 9> pulseWordB{};
  std::array<std::int32_t, 9> pulseLong{};
  std::uint8_t doBytes = 0;
  std::uint8_t aoBytes = 0;
  std::uint8_t diBytes = 0;
  std::uint8_t aiBytes = 0;
  std::uint8_t counterBytes = 0;
  std::uint8_t pulseBytes = 0;
  std::uint8_t doChannels = 0;
  std::uint8_t diChannels = 0;
  std::uint8_t aoChannels = 0;
  std::uint8_t aiChannels = 0;
  std::uint8_t counterChannels = 0;
  std::uint8_t pulseChannels = 0;

  // Caption of the slot's label in the windows: the model name without the
  // channel-mode suffix for 4K modules, the full matched name for 43K modules.
  // Set by the catalogues; untouched for an unrecognised module.
  std::string label;

  bool recognised() const { return typeCode != kUnrecognisedType && !modelName.empty(); }
  bool hasChannelPanel() const { return (functionFlags & FunctionFlags::PanelMask) != 0; }
};

// One entry of the input or output slot list.
struct SlotListEntry {
  std::uint8_t slot = kNoSlot;
  std::uint8_t kind = 0;  // 0 digital, 1 analog (and 4047 pulse), 2 counter or mixed 43104
  std::uint8_t channels = 0;
  std::uint8_t units = 0;  // bytes for kind 0, channels otherwise

  friend bool operator==(const SlotListEntry&, const SlotListEntry&) = default;
};

// Process-data totals over all slots, and the two slot lists.
struct AccountingTotals {
  std::uint8_t analogInputBytes = 0;
  std::uint8_t analogOutputBytes = 0;
  std::uint8_t digitalInputBytes = 0;
  std::uint8_t digitalOutputBytes = 0;
  std::uint8_t counterInputBytes = 0;
  std::uint8_t pulseOutputBytes = 0;
  std::array<SlotListEntry, 8> inputSlotList{};
  std::uint8_t inputSlotListCount = 0;
  std::array<SlotListEntry, 8> outputSlotList{};
  std::uint8_t outputSlotListCount = 0;

  // Zeroes the byte totals only.
  void ClearBytes();
  // Zeroes the byte totals and the list counts; list entries stay as they are.
  void Clear();
};

}  // namespace ntb
