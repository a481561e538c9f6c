#pragma once
// The device-wide values and the slot model, held in one object that the
// connect, the off-line setup and the windows pass around by reference.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ntb/model/slot_record.h"

namespace ntb {

struct FirmwareInfo {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::int16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
};

// Baud-rate texts indexed by BaudCode 0..7.
inline constexpr std::array<std::string_view, 8> kBaudRateTexts = {
    "    10   Kbps", "    20   Kbps", "    50   Kbps", "  125   Kbps",
    "  250   Kbps", "  500   Kbps", "  800   Kbps", "1000   Kbps"};
// Bit rates in kbit/s for BaudCode 0..7.
inline constexpr std::array<int, 8> kBaudRatesKbps = {10, 20, 50, 125, 250, 500, 800, 1000};
// BaudCode of a device in its initial mode.
inline constexpr std::uint8_t kBaudCodeInitialMode = 9;

// Product number of the device with `slotCount` slots ("NTB-3460" for 4,
// "NTB-3260" for 2, "NTB-3160" for 1); nothing for any other count.
std::optional<std::string_view> ProductName(std::uint8_t slotCount);

// Text shown for a BaudCode: the rate, "Initial Mode" for 9, "Error" otherwise.
std::string_view BaudText(std::uint8_t baudCode);

struct DeviceModel {
  std::uint8_t slotCount = 0;  // 1, 2 or 4
  std::uint8_t nodeId = 0;     // 0..127
  std::uint8_t baudCode = 0;   // 0..7 rate, 9 initial mode
  FirmwareInfo firmware;
  bool configurationLoaded = false;
  std::vector<SlotRecord> slots;
  AccountingTotals totals;

  // The records of the slots in use: the first slotCount records, or all of
  // them when the model holds fewer. Code that walks the slots goes through
  // this view instead of weighing slotCount against slots.size() itself.
  std::span<const SlotRecord> SlotsInUse() const {
    return std::span<const SlotRecord>(slots).first(std::min<std::size_t>(slotCount, slots.size()));
  }
  std::span<SlotRecord> SlotsInUse() {
    return std::span<SlotRecord>(slots).first(std::min<std::size_t>(slotCount, slots.size()));
  }

  // Starts a new model for `count` slots: totals and list counts cleared,
  // records empty (all numbers 0, texts empty).
  void ResetSlots(std::uint8_t count);
  // The record initialisation of the connect: empty model name, channel mode 0,
  // digital error mode 255 and analog error mode 1 for entries 0 to 7.
  void InitialiseRecordsForConnect();
};

}  // namespace ntb
