/*
 * Renders a DeviceModel as plain text lines. It starts with a device line (product, slot count,
 * node ID, baud rate). Each slot in use follows with its module and its visible channel choices,
 * taken from ShowChannelSettings. Byte totals and the input and output slot lists come last.
 */
#include <sstream>

#include "commands.h"
#include "ntb/config/channel_panel.h"
#include "ntb/util/text.h"

namespace ntb::cli {
namespace {

// Indexed by SlotListEntry::kind; any kind of 3 or more prints "?".
constexpr std::string_view kListKinds[] = {"digital", "analog", "counter/mixed"};

void PrintList(std::ostringstream& out, std::string_view title, const std::array<SlotListEntry, 8>& list,
               std::uint8_t count) {
  out << title << ":";
  if (count == 0) out << " none";
  for (std::size_t i = 0; i < count; ++i) {
    const SlotListEntry& e = list[i];
    // Slot 2 of kind 0 with 16 channels and 2 units prints "slot 2 digital 16 ch 2 bytes". Entries
    // after the first are separated by "; ".
    out << (i == 0 ? " " : "; ") << "slot " << int(e.slot) << " "
        << (e.kind < 3 ? kListKinds[e.kind] : std::string_view("?")) << " " << int(e.channels) << " ch "
        << int(e.units) << (e.kind == 0 ? " bytes" : " units");
  }
  out << "\n";
}

}  // namespace

std::string ModelSummary(const DeviceModel& model) {
  std::ostringstream out;
  const AccountingTotals& t = model.totals;
  out << "Device: " << ProductName(model.slotCount).value_or("unknown device") << " (" << int(model.slotCount) << " slot"
      << (model.slotCount == 1 ? "" : "s") << "), node ID " << int(model.nodeId) << ", baud rate ";
  // A code the table lacks prints BaudText with the raw code in parentheses.
  if (model.baudCode < kBaudRatesKbps.size()) {
    out << kBaudRatesKbps[model.baudCode] << " kbit/s\n";
  } else {
    out << BaudText(model.baudCode) << " (code " << int(model.baudCode) << ")\n";
  }
  for (std::size_t s = 0; s < model.SlotsInUse().size(); ++s) {
    const SlotRecord& rec = model.slots[s];
    out << "Slot " << s << ": ";
    // Unrecognised slots keep their line so slot numbers still line up.
    if (!rec.recognised()) {
      out << "(empty or not supported)\n";
      continue;
    }
    out << rec.label;
    // The model name is added only when the label differs from it.
    if (rec.label != rec.modelName) out << " (" << rec.modelName << ")";
    out << "  " << rec.kindText << "  " << int(rec.channelCount) << " channels  "
        << (rec.family == ModuleFamily::Parallel ? "4K" : "43K") << " type code " << int(rec.typeCode) << "\n";
    const ChannelPanel panel = ShowChannelSettings(rec.family, rec.modelName, rec);
    for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
      const ChannelList& list = panel.lists[ch];
      if (!list.visible()) continue;
      // Single-digit channel numbers get a blank, so "CH 3" and "CH12" line up.
      out << "    CH" << (ch < 10 ? " " : "") << ch << "  " << list.items[static_cast<std::size_t>(list.selected)]
          << "\n";
    }
  }
  out << "Totals (bytes): AI " << int(t.analogInputBytes) << ", AO " << int(t.analogOutputBytes) << ", DI "
      << int(t.digitalInputBytes) << ", DO " << int(t.digitalOutputBytes) << ", counter "
      << int(t.counterInputBytes) << ", pulse " << int(t.pulseOutputBytes) << "\n";
  PrintList(out, "Input slot list", t.inputSlotList, t.inputSlotListCount);
  PrintList(out, "Output slot list", t.outputSlotList, t.outputSlotListCount);
  return out.str();
}

}  // namespace ntb::cli
