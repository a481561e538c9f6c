/*
 * Builds two JSON views of a DeviceModel. ModelToJson is the user-facing form, with kinds as
 * words, the bit rate in kbit/s and per slot only the model, family, kind, counts, mode and the
 * settings that are in use. ModelRecordsJson dumps every field of the model and each SlotRecord
 * with raw numbers, for comparing models in tests. Both use ordered_json, so keys come out in the
 * order they are assigned here, and both list every element of `slots` rather than only the first
 * slotCount.
 */
#include <nlohmann/json.hpp>

#include "ntb/config/configuration.h"

namespace ntb {
namespace {

using json = nlohmann::ordered_json;

// The names of a slot list entry's kinds.
std::string_view SlotListKindName(std::uint8_t kind) {
  // Kinds 0, 1 and 2 get names; any other value becomes "unknown" instead of failing.
  switch (kind) {
    case 0: return "digital";
    case 1: return "analog";
    case 2: return "counter";
    default: return "unknown";
  }
}

json ListJson(const std::array<SlotListEntry, 8>& list, std::uint8_t count) {
  json out = json::array();
  // Only the first `count` of the eight entries are in use; the rest are left out. A count above 8
  // would read past the array.
  for (std::size_t i = 0; i < count; ++i) {
    const SlotListEntry& e = list[i];
    out.push_back({{"slot", e.slot}, {"kind", SlotListKindName(e.kind)}, {"channels", e.channels},
                   {"units", e.units}});
  }
  return out;
}

json SlotJson(std::size_t slot, const SlotRecord& r) {
  json j = json::object();
  j["slot"] = slot;
  // A record with an empty model name counts as an empty slot: its family is null instead of "4K"
  // or "43K".
  const bool present = !r.modelName.empty();
  j["modelName"] = r.modelName;
  j["family"] = present ? json(FamilyName(r)) : json();
  j["typeCode"] = r.typeCode;
  j["kind"] = r.kindText;
  j["channels"] = ChannelCountsJson(r);
  j["channelMode"] = r.channelMode;
  // The configurable digital module keeps one direction map per byte.
  const std::size_t used = r.functionFlags == 16 ? r.diBytes : (r.settingScope == 0 ? 0 : r.channelCount);
  json settings = json::array();
  // The second bound keeps a count larger than the array from reading past channelSetting.
  for (std::size_t ch = 0; ch < used && ch < r.channelSetting.size(); ++ch) settings.push_back(r.channelSetting[ch]);
  j["channelSetting"] = settings;
  return j;
}

// Every record field, for ModelRecordsJson.
template <typename T, std::size_t N>
json Array(const std::array<T, N>& values) {
  json out = json::array();
  for (const T& v : values) out.push_back(v);
  return out;
}

json RecordListJson(const std::array<SlotListEntry, 8>& list, std::uint8_t count) {
  json out = json::array();
  for (std::size_t i = 0; i < count; ++i) {
    const SlotListEntry& e = list[i];
    // Unlike ListJson, kind stays its raw number, so two models compare on the stored value.
    out.push_back({{"slot", e.slot}, {"kind", e.kind}, {"channels", e.channels}, {"units", e.units}});
  }
  return out;
}

json RecordJson(const SlotRecord& r) {
  json j = json::object();
  j["functionFlags"] = r.functionFlags;
  // The enum is written as its underlying number, matching the record dump's rule of enum values
  // as numbers.
  j["family"] = static_cast<int>(r.family);
  j["typeCode"] = r.typeCode;
  j["channelCount"] = r.channelCount;
  j["settingScope"] = r.settingScope;
  j["channelSetting"] = Array(r.channelSetting);
  j["channelMode"] = r.channelMode;
  j["doErrorValue"] = Array(r.doErrorValue);
  j["doErrorMode"] = Array(r.doErrorMode);
  j["aoErrorValue"] = Array(r.aoErrorValue);
  j["aoErrorMode"] = Array(r.aoErrorMode);
  j["rangeSpan"] = Array(r.rangeSpan);
  j["rangeLow"] = Array(r.rangeLow);
  j["rangeIsCurrent"] = Array(r.rangeIsCurrent);
  j["modelName"] = r.modelName;
  j["kindText"] = r.kindText;
  j["counterXor"] = Array(r.counterXor);
  j["counterFilterOn"] = Array(r.counterFilterOn);
  j["counterFrequencyMode"] = Array(r.counterFrequencyMode);
  j["counterUpdateTime"] = Array(r.counterUpdateTime);
  j["counterFilterWidth"] = Array(r.counterFilterWidth);
  j["pulseFlagA"] = Array(r.pulseFlagA);
  j["pulseFlagB"] = Array(r.pulseFlagB);
  j["pulseWordA"] = Array(r.pulseWordA);
  j["pulseWordB"] = Array(r.pulseWordB);
  j["pulseLong"] = Array(r.pulseLong);
  j["doBytes"] = r.doBytes;
  j["aoBytes"] = r.aoBytes;
  j["diBytes"] = r.diBytes;
  j["aiBytes"] = r.aiBytes;
  j["counterBytes"] = r.counterBytes;
  j["pulseBytes"] = r.pulseBytes;
  j["doChannels"] = r.doChannels;
  j["diChannels"] = r.diChannels;
  j["aoChannels"] = r.aoChannels;
  j["aiChannels"] = r.aiChannels;
  j["counterChannels"] = r.counterChannels;
  j["pulseChannels"] = r.pulseChannels;
  j["label"] = r.label;
  return j;
}

}  // namespace

json ChannelCountsJson(const SlotRecord& rec) {
  return {{"digitalInputs", rec.diChannels},  {"digitalOutputs", rec.doChannels},
          {"analogInputs", rec.aiChannels},   {"analogOutputs", rec.aoChannels},
          {"counters", rec.counterChannels},  {"pulseOutputs", rec.pulseChannels}};
}

// Any family other than Parallel, the serial bus included, is reported as "43K".
std::string_view FamilyName(const SlotRecord& rec) { return rec.family == ModuleFamily::Parallel ? "4K" : "43K"; }

json ModelToJson(const DeviceModel& model) {
  const AccountingTotals& t = model.totals;
  json j = json::object();
  j["slotCount"] = model.slotCount;
  j["nodeId"] = model.nodeId;
  // The table index doubles as the range check: the initial-mode code or any unknown code gives
  // null instead of a rate.
  j["baudRate"] = model.baudCode < kBaudRatesKbps.size() ? json(kBaudRatesKbps[model.baudCode]) : json();
  j["totals"] = {{"analogInputBytes", t.analogInputBytes},   {"analogOutputBytes", t.analogOutputBytes},
                 {"digitalInputBytes", t.digitalInputBytes}, {"digitalOutputBytes", t.digitalOutputBytes},
                 {"counterInputBytes", t.counterInputBytes}, {"pulseOutputBytes", t.pulseOutputBytes}};
  j["inputSlotList"] = ListJson(t.inputSlotList, t.inputSlotListCount);
  j["outputSlotList"] = ListJson(t.outputSlotList, t.outputSlotListCount);
  json slots = json::array();
  // The slot number is the index in the array, starting at 0.
  for (std::size_t i = 0; i < model.slots.size(); ++i) slots.push_back(SlotJson(i, model.slots[i]));
  j["slots"] = slots;
  return j;
}

json ModelRecordsJson(const DeviceModel& model) {
  const AccountingTotals& t = model.totals;
  json j = json::object();
  j["slotCount"] = model.slotCount;
  j["nodeId"] = model.nodeId;
  // Here the code stays raw, so the initial mode and unknown codes remain distinguishable in
  // comparisons.
  j["baudCode"] = model.baudCode;
  j["totals"] = {{"analogInputBytes", t.analogInputBytes},   {"analogOutputBytes", t.analogOutputBytes},
                 {"digitalInputBytes", t.digitalInputBytes}, {"digitalOutputBytes", t.digitalOutputBytes},
                 {"counterInputBytes", t.counterInputBytes}, {"pulseOutputBytes", t.pulseOutputBytes}};
  j["inputSlotList"] = RecordListJson(t.inputSlotList, t.inputSlotListCount);
  j["outputSlotList"] = RecordListJson(t.outputSlotList, t.outputSlotListCount);
  json slots = json::array();
  for (const SlotRecord& rec : model.slots) slots.push_back(RecordJson(rec));
  j["slots"] = slots;
  return j;
}

}  // namespace ntb
