// The manufacturer objects of the EDS file: one object per slot with the type
// codes of its analog channels (2004 and up), and the counter (3000 to 3007)
// and pulse output (3100 to 3106) objects of the 4K counter and pulse modules.

#include <algorithm>
#include <array>

#include "eds_text.h"
#include "ntb/util/text.h"

namespace ntb::eds {
namespace {

// Slot s gets object 0x2004 + s, so slot 0 is 2004 and slot 7 is 200B. The DCF writer treats 2004
// to 200B as configured objects and repeats their element defaults as ParameterValue lines.
constexpr std::uint16_t kFirstSlotObject = 0x2004;
// Counter row e becomes object 0x3000 + e. Rows 3, 4 and 6 (Xor, frequency mode, filter status)
// land on 3003, 3004 and 3006, the counter objects the DCF writer copies to ParameterValue lines.
constexpr std::uint16_t kFirstCounterObject = 0x3000;
constexpr std::uint16_t kFirstPulseObject = 0x3100;

// Selects which per-channel setting of a slot record a counter object's elements take as their
// default; None writes no DefaultValue line.
enum class CounterValue { None, Xor, FrequencyMode, UpdateTime, FilterOn, FilterWidth };

// One table row: the record and element names, plus the fixed fields that every element of that
// object shares.
struct ChannelObject {
  std::string_view recordName;
  std::string_view elementPrefix;  // followed by the element number
  std::string_view dataType;
  std::string_view access;
  std::string_view pdoMapping;
  CounterValue value = CounterValue::None;
  std::string_view sub0Name = {};  // pulse objects only; empty: the common one
};

// clang-format off
constexpr std::array kCounterObjects = std::to_array<ChannelObject>({
  {"Read T-4K Counter Input 32-Bit",         "Counter Inputs ",                    "0x0007", "ro", "1"},
  {"Read T-4K Counter Overflow 16-Bit",      "Counter Overflow ",                  "0x0006", "ro", "1"},
  {"Reset T-4K Counter",                     "Reset Counter ",                     "0x0005", "wo", "1"},
  {"Xor Register of T-4K Counter",           "Xor Register of Counter ",           "0x0005", "rw", "0", CounterValue::Xor},
  {"Frequency Mode of T-4K Counter",         "Frequency Mode of Counter ",         "0x0005", "rw", "0", CounterValue::FrequencyMode},
  {"Frequency Update Time of T-4K Counter",  "Frequency Update Time of Counter ",  "0x0006", "rw", "0", CounterValue::UpdateTime},
  {"Low Pass Filter Status of T-4K Counter", "Low Pass Filter Status of Counter ", "0x0005", "rw", "0", CounterValue::FilterOn},
  {"Low Pass Filter of T-4K Counter",        "Low Pass Filter of Counter ",        "0x0006", "rw", "0", CounterValue::FilterWidth},
});

constexpr std::array kPulseObjects = std::to_array<ChannelObject>({
  {"Write T-43K Pulse Output Start",  "Pulse Outputs ",     "0x0005", "rw", "1"},
  {"Set T-4K Burst Count 16-Bit",     "Burst Count ",       "0x0006", "rw", "0"},
  {"Set T-4K Pulse Frequency 32-Bit", "Pulse Frequency ",   "0x0007", "rw", "0"},
  {"Set T-4K Pulse Duty (%) 16-Bit",  "Pulse Duty (%) ",    "0x0006", "rw", "0"},
  {"Set T-4K Hardware Trig 8-Bit",    "Hardware Trig ",     "0x0005", "rw", "0"},
  {"Set T-4K Sync Channel 8-Bit",     "Sync Channel ",      "0x0005", "rw", "0"},
  {"Set T-4K Sync Start 8-Bit",       "Sync Start Module ", "0x0005", "rw", "0", CounterValue::None, "Number of PWM Module"},
});
// clang-format on

constexpr std::string_view kCounterSub0Name = "Number of Channels of Counter Module";
constexpr std::string_view kPulseSub0Name = "Number of Channels of PWM Module";
// Every sub0 count element uses these fields, so each count is read-only and not PDO mapped.
constexpr BlockFields kCountBlock{"0x7", "0x0005", "ro", "0"};

bool IsParallel(const SlotRecord& rec) { return rec.family == ModuleFamily::Parallel; }

// Counter channels (C) or pulse channels (P) of the 4K modules; 0 when the
// device has no such bytes. 43K counters do not count.
std::uint8_t ParallelChannels(const DeviceModel& model, std::uint8_t bytes, std::uint8_t SlotRecord::*channels) {
  // With no such bytes in the totals, the slots are not read at all and the whole object family is
  // left out.
  if (bytes == 0) return 0;
  std::uint8_t total = 0;
  // Sums over the in-use slots, with the member pointer choosing counterChannels or pulseChannels.
  // The sum is kept in a byte; for example, parallel slots with 4 and 2 counter channels give 6.
  for (std::size_t s = 0; s < model.SlotsInUse().size(); ++s)
    if (IsParallel(model.slots[s])) total = static_cast<std::uint8_t>(total + model.slots[s].*channels);
  return total;
}

// The value of one counter channel, as written after "DefaultValue=0x0".
std::string CounterValueHex(const SlotRecord& rec, std::size_t ch, CounterValue value) {
  // at() throws std::out_of_range for a channel past the record's arrays. The update time and
  // filter width are cast to 16 bits before formatting, and None gives an empty string.
  switch (value) {
    case CounterValue::Xor: return Hex(rec.counterXor.at(ch));
    case CounterValue::FrequencyMode: return Hex(rec.counterFrequencyMode.at(ch));
    case CounterValue::UpdateTime: return Hex(static_cast<std::uint16_t>(rec.counterUpdateTime.at(ch)));
    case CounterValue::FilterOn: return Hex(rec.counterFilterOn.at(ch));
    case CounterValue::FilterWidth: return Hex(static_cast<std::uint16_t>(rec.counterFilterWidth.at(ch)));
    case CounterValue::None: break;
  }
  return {};
}

// The 4K counter channels in order: (slot, channel).
std::vector<std::pair<std::size_t, std::size_t>> ParallelCounterChannels(const DeviceModel& model) {
  std::vector<std::pair<std::size_t, std::size_t>> channels;
  for (std::size_t s = 0; s < model.SlotsInUse().size(); ++s) {
    const SlotRecord& rec = model.slots[s];
    if (!IsParallel(rec)) continue;
    // Stops at the smaller of the channel count and the Xor array's size. Element k of a counter
    // object uses entry k - 1; for example, slots 1 and 4 with 2 and 3 channels make element 3
    // slot 4, channel 0.
    for (std::size_t ch = 0; ch < rec.counterChannels && ch < rec.counterXor.size(); ++ch) channels.emplace_back(s, ch);
  }
  return channels;
}

void WriteSlotObject(EdsText& out, const DeviceModel& model, std::size_t s) {
  // Slot s maps to object 0x2004 + s, and the same s, counted from 0, numbers the slot in the
  // parameter name.
  const auto index = static_cast<std::uint16_t>(kFirstSlotObject + s);
  const std::string name = ObjectName(index);
  const std::string parameterName = "Type Code of 4K / 43K Module on the slot " + Dec(static_cast<std::int64_t>(s));
  const SlotRecord* rec = s < model.slots.size() ? &model.slots[s] : nullptr;
  // A slot beyond the records, or one without analog channels, still gets its object: a record
  // with only sub0 and a count of 0.
  if (rec == nullptr || rec->aoChannels + rec->aiChannels == 0) {
    out.RecordHeader(name, 1, parameterName, "0x8");
    out.Block(name + "sub0", "Number of Channels of AI / AO Module", kCountBlock, "0x0");
    return;
  }
  // The element count is capped by the channelSetting array, so the indexing below stays in range.
  const std::size_t n = std::min<std::size_t>(rec->channelCount, rec->channelSetting.size());
  out.RecordHeader(name, static_cast<int>(n) + 1, parameterName, "0x8");
  out.Block(name + "sub0", "Number of Channels of AI / AO Module", kCountBlock, "0x" + Hex(n));
  // Sub-indices run from 1 while the channel numbers in the names run from 0, so sub-index 1 is
  // "Type Code of Channel 0". Each element is read-write, not mapped, and takes its channel
  // setting as default.
  for (std::size_t j = 1; j <= n; ++j) {
    out.Block(SubName(index, static_cast<unsigned>(j)), "Type Code of Channel " + Dec(static_cast<std::int64_t>(j - 1)),
              {"0x7", "0x0005", "rw", "0"}, "0x" + Hex(rec->channelSetting[j - 1]));
  }
}

// Writes one counter or pulse object with `count` elements.
void WriteChannelObject(EdsText& out, const DeviceModel& model, std::uint16_t index, const ChannelObject& o,
                        std::string_view sub0Name, std::uint8_t count,
                        const std::vector<std::pair<std::size_t, std::size_t>>& channels) {
  const std::string name = ObjectName(index);
  // SubNumber counts sub0 as well, so count elements give count + 1; for example, 8 elements give
  // 9.
  out.RecordHeader(name, count + 1, o.recordName, "0x8");
  // "0x0" + Hex: one leading zero (8 gives 0x08).
  out.Block(name + "sub0", o.sub0Name.empty() ? sub0Name : o.sub0Name, kCountBlock, "0x0" + Hex(count));
  // Every element takes its data type, access and PDO mapping from the table row.
  const BlockFields fields{"0x7", o.dataType, o.access, o.pdoMapping};
  for (std::size_t k = 1; k <= count; ++k) {
    std::optional<std::string> value;
    // Only rows with a CounterValue get defaults, and only for elements that have a channel. Other
    // elements get no DefaultValue line, and neither does any element of the pulse objects, which
    // are called with no channels.
    if (o.value != CounterValue::None && k <= channels.size()) {
      const auto [s, ch] = channels[k - 1];
      value = "0x0" + CounterValueHex(model.slots[s], ch, o.value);
    }
    out.Block(SubName(index, static_cast<unsigned>(k)), std::string(o.elementPrefix) + Dec(static_cast<std::int64_t>(k)),
              fields, value ? std::optional<std::string_view>(*value) : std::nullopt);
  }
}

}  // namespace

void WriteManufacturerObjects(EdsText& out, const DeviceModel& model, bool strict) {
  out.Section("ManufacturerObjects");
  // With no slots, the section holds only a zero count and no object blocks follow.
  if (model.slotCount == 0) {
    out.Line("SupportedObjects=0");
    return;
  }
  // Each count sizes every object of its family. A count of zero leaves that family out of both
  // the list and the blocks.
  const std::uint8_t counters = ParallelChannels(model, model.totals.counterInputBytes, &SlotRecord::counterChannels);
  const std::uint8_t pulses = ParallelChannels(model, model.totals.pulseOutputBytes, &SlotRecord::pulseChannels);

  // The list order (slot objects, then counter objects, then pulse objects) is also the order in
  // which the blocks are written below.
  std::vector<std::uint16_t> objects;
  for (std::size_t s = 0; s < model.slotCount; ++s) objects.push_back(static_cast<std::uint16_t>(kFirstSlotObject + s));
  if (counters != 0)
    for (std::size_t e = 0; e < kCounterObjects.size(); ++e)
      objects.push_back(static_cast<std::uint16_t>(kFirstCounterObject + e));
  if (pulses != 0)
    for (std::size_t e = 0; e < kPulseObjects.size(); ++e)
      objects.push_back(static_cast<std::uint16_t>(kFirstPulseObject + e));

  // The device's flavour writes this count in hexadecimal; strict CiA 306 in decimal.
  out.Key("SupportedObjects", strict ? Dec(static_cast<std::int64_t>(objects.size())) : "0x" + Hex(objects.size()));
  int number = 0;
  // Entries are numbered from 1, each with its index in hex; for example, 1=0x2004 for the first
  // slot.
  for (const std::uint16_t index : objects) out.Key(Dec(++number), "0x" + ObjectName(index));
  out.Empty();

  // The loop runs to slotCount, so a slot without a record still gets the empty object from
  // WriteSlotObject.
  for (std::size_t s = 0; s < model.slotCount; ++s) WriteSlotObject(out, model, s);
  if (counters != 0) {
    // The channel list is built once and shared by all counter objects, so element k names the
    // same channel in each of them.
    const auto channels = ParallelCounterChannels(model);
    for (std::size_t e = 0; e < kCounterObjects.size(); ++e)
      WriteChannelObject(out, model, static_cast<std::uint16_t>(kFirstCounterObject + e), kCounterObjects[e],
                         kCounterSub0Name, counters, channels);
  }
  if (pulses != 0) {
    for (std::size_t e = 0; e < kPulseObjects.size(); ++e)
      WriteChannelObject(out, model, static_cast<std::uint16_t>(kFirstPulseObject + e), kPulseObjects[e],
                         kPulseSub0Name, pulses, {});
  }
}

}  // namespace ntb::eds
