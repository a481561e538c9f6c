/*
 * Clears the totals, names the product by slot count, gives the baud text, and sets up slot
 * records for a new model or a connect.
 */
#include "ntb/model/device_model.h"

namespace ntb {

void AccountingTotals::ClearBytes() {
  analogInputBytes = analogOutputBytes = digitalInputBytes = digitalOutputBytes = 0;
  counterInputBytes = pulseOutputBytes = 0;
}

void AccountingTotals::Clear() {
  ClearBytes();
  inputSlotListCount = 0;
  outputSlotListCount = 0;
}

std::optional<std::string_view> ProductName(std::uint8_t slotCount) {
  switch (slotCount) {
    case 4: return "NTB-3460";
    case 2: return "NTB-3260";
    case 1: return "NTB-3160";
    default: return std::nullopt;
  }
}

std::string_view BaudText(std::uint8_t baudCode) {
  // Codes 0 to 7 index the table; 8 and anything above 9 give "Error".
  if (baudCode < kBaudRateTexts.size()) return kBaudRateTexts[baudCode];
  if (baudCode == kBaudCodeInitialMode) return "Initial Mode";
  return "Error";
}

void DeviceModel::ResetSlots(std::uint8_t count) {
  totals.Clear();
  slotCount = count;
  // assign replaces every record with a default one, so earlier settings are lost and slots.size()
  // becomes count.
  slots.assign(count, SlotRecord{});
}

void DeviceModel::InitialiseRecordsForConnect() {
  // Walks every record, not only SlotsInUse, and leaves entry 8 of each 9-entry array as it was.
  for (SlotRecord& rec : slots) {
    rec.modelName.clear();
    rec.channelMode = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      rec.doErrorValue[k] = 0;
      rec.doErrorMode[k] = 255;
      rec.aoErrorValue[k] = 0;
      rec.aoErrorMode[k] = 1;
    }
  }
}

}  // namespace ntb
