/*
 * Compares two devices and returns one text line per difference, in the form "where: nameA valueA,
 * nameB valueB". Comparison::Run stops after one line if the slot counts differ. Otherwise it
 * checks the node ID and baud rate, then each slot's module, the channel settings derived through
 * ConfigurationFromModel, and the per-channel and per-output-byte parameters read from the slot
 * records, and finally the lock. The parameters are described by tables of name, count function
 * and value function, so one loop compares them all.
 */
#include "ntb/config/configuration_compare.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <algorithm>

#include "ntb/config/channel_panel.h"
#include "ntb/config/configuration.h"
#include "ntb/model/catalogue.h"

namespace ntb {
namespace {

// Values as hexadecimal with at least two digits, negative ones as their
// 32-bit pattern (-1 is 0xFFFFFFFF), as the EDS file shows them.
std::string HexValue(long long value) {
  char text[16];
  // Casting through uint32_t gives the 32-bit pattern: -1 gives 0xFFFFFFFF, 5 gives 0x05 and 300
  // gives 0x12C. Ten characters plus the terminator fit the 16-byte buffer.
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return text;
}

std::string BaudRateText(std::uint8_t code) {
  if (code < kBaudRatesKbps.size()) return std::to_string(kBaudRatesKbps[code]) + " kbit/s";
  // A code outside the table is shown with its number and BaudText.
  return "code " + std::to_string(code) + " (" + std::string(BaudText(code)) + ")";
}

std::string ModuleText(const std::optional<std::string>& module) { return module ? *module : "no module"; }

std::string LockText(std::optional<bool> lock) {
  if (!lock) return "not set";
  return *lock ? "locked" : "unlocked";
}

// One output parameter of a slot: its name in the lines, how many entries the
// record has, and entry k's value.
struct Parameter {
  // name goes into the line, count gives how many entries a record has, and value reads entry k;
  // at() in each value function throws if k passes the array.
  const char* name;
  std::size_t (*count)(const SlotRecord&);
  long long (*value)(const SlotRecord&, std::size_t);
};

constexpr std::size_t AnalogOutputs(const SlotRecord& r) { return r.aoChannels; }
constexpr std::size_t ParallelCounters(const SlotRecord& r) {
  // Update times, filter widths and pulse words count only for Parallel-family records; other
  // families return 0, so those parameters are never compared for them.
  return r.family == ModuleFamily::Parallel ? r.counterChannels : 0u;
}
constexpr std::size_t ParallelPulses(const SlotRecord& r) {
  return r.family == ModuleFamily::Parallel ? r.pulseChannels : 0u;
}
// Flags cover at most 9 channels, and pulse values at most 8 and only when the module has pulse
// channels. Output bytes count only when there are digital outputs.
constexpr std::size_t CounterFlags(const SlotRecord& r) { return std::min<std::size_t>(r.counterChannels, 9); }
constexpr std::size_t PulseFlags(const SlotRecord& r) { return std::min<std::size_t>(r.pulseChannels, 9); }
constexpr std::size_t PulseValues(const SlotRecord& r) {
  return r.pulseChannels != 0 ? std::min<std::size_t>(r.channelCount, 8) : 0u;
}
constexpr std::size_t OutputBytes(const SlotRecord& r) { return r.doChannels != 0 ? r.doBytes : 0u; }

// The parameters a download stores beside the channel settings, per channel,
// in the order the lines list them.
constexpr std::array<Parameter, 12> kChannelParameters = {{
    {"analog error mode", AnalogOutputs, [](const SlotRecord& r, std::size_t k) -> long long { return r.aoErrorMode.at(k); }},
    {"analog error value", AnalogOutputs,
     [](const SlotRecord& r, std::size_t k) -> long long { return r.aoErrorValue.at(k); }},
    {"counter XOR", CounterFlags, [](const SlotRecord& r, std::size_t k) -> long long { return r.counterXor.at(k); }},
    {"counter frequency mode", CounterFlags,
     [](const SlotRecord& r, std::size_t k) -> long long { return r.counterFrequencyMode.at(k); }},
    {"counter filter on", CounterFlags,
     [](const SlotRecord& r, std::size_t k) -> long long { return r.counterFilterOn.at(k); }},
    {"counter update time", ParallelCounters,
     [](const SlotRecord& r, std::size_t k) -> long long { return r.counterUpdateTime.at(k); }},
    {"counter filter width", ParallelCounters,
     [](const SlotRecord& r, std::size_t k) -> long long { return r.counterFilterWidth.at(k); }},
    {"pulse flag A", PulseFlags, [](const SlotRecord& r, std::size_t k) -> long long { return r.pulseFlagA.at(k); }},
    {"pulse flag B", PulseFlags, [](const SlotRecord& r, std::size_t k) -> long long { return r.pulseFlagB.at(k); }},
    {"pulse word A", ParallelPulses, [](const SlotRecord& r, std::size_t k) -> long long { return r.pulseWordA.at(k); }},
    {"pulse word B", ParallelPulses, [](const SlotRecord& r, std::size_t k) -> long long { return r.pulseWordB.at(k); }},
    {"pulse value", PulseValues, [](const SlotRecord& r, std::size_t k) -> long long { return r.pulseLong.at(k); }},
}};

// Digital output error behaviour, per output byte.
constexpr std::array<Parameter, 2> kByteParameters = {{
    {"error mode", OutputBytes, [](const SlotRecord& r, std::size_t k) -> long long { return r.doErrorMode.at(k); }},
    {"error value", OutputBytes, [](const SlotRecord& r, std::size_t k) -> long long { return r.doErrorValue.at(k); }},
}};

// Holds references to both sides, so it must not outlive them; CompareConfigurations uses it only
// as a temporary.
class Comparison {
 public:
  Comparison(const ComparedSide& first, const ComparedSide& second) : a_(first), b_(second) {}

  // Equal texts add nothing, so lines_ holds only differences, in the order the checks run.
  void Add(const std::string& where, const std::string& first, const std::string& second) {
    if (first != second) lines_.push_back(where + ": " + a_.name + " " + first + ", " + b_.name + " " + second);
  }

  std::vector<std::string> Run() {
    const DeviceModel& a = a_.model;
    const DeviceModel& b = b_.model;
    // Slots cannot be paired when the counts differ, so this one line is the whole result.
    if (a.slotCount != b.slotCount) {
      Add("slot count", std::to_string(a.slotCount), std::to_string(b.slotCount));
      return lines_;
    }
    Add("node ID", std::to_string(a.nodeId), std::to_string(b.nodeId));
    Add("baud rate", BaudRateText(a.baudCode), BaudRateText(b.baudCode));
    const Configuration configA = ConfigurationFromModel(a);
    const Configuration configB = ConfigurationFromModel(b);
    for (std::size_t s = 0; s < a.slotCount; ++s) {
      const std::string slot = "slot " + std::to_string(s);
      const auto& moduleA = configA.modules.at(s);
      const auto& moduleB = configB.modules.at(s);
      // A slot whose modules differ reports only that; its settings and parameters are skipped.
      if (!SameDeviceModule(moduleA, moduleB)) {
        Add(slot, ModuleText(moduleA), ModuleText(moduleB));
        continue;
      }
      CompareSettings(s, configA, configB);
      CompareParameters(slot, a.slots.at(s), b.slots.at(s));
    }
    // Reported only when at least one side carries a lock value.
    if (a_.lock || b_.lock) Add("lock", LockText(a_.lock), LockText(b_.lock));
    return lines_;
  }

 private:
  void CompareSettings(std::size_t s, const Configuration& configA, const Configuration& configB) {
    const auto entriesA = configA.channelSettings.find(static_cast<int>(s));
    const auto entriesB = configB.channelSettings.find(static_cast<int>(s));
    // A slot is skipped when either side has no entries for it.
    if (entriesA == configA.channelSettings.end() || entriesB == configB.channelSettings.end()) return;
    // Side A's record sets the wording and the scope rule; at this point both sides hold the same
    // module.
    const SlotRecord& rec = a_.model.slots.at(s);
    const ModelOptions* options = FindModelOptions(rec.family, rec.modelName);
    // The 4022 stores one direction bit map per 8 channels, not one entry per channel.
    const char* entryWord = options != nullptr && options->kind == ListKind::Directions ? " directions " : " channel ";
    // A module with one setting for all channels holds it once.
    if (rec.settingScope == 1 && !entriesA->second.empty() && !entriesB->second.empty()) {
      Add("slot " + std::to_string(s) + " all channels", HexValue(entriesA->second.front()),
          HexValue(entriesB->second.front()));
      return;
    }
    // Runs to the longer list; a side without an entry at that index shows "none".
    const std::size_t count = std::max(entriesA->second.size(), entriesB->second.size());
    for (std::size_t ch = 0; ch < count; ++ch) {
      const auto text = [ch](const std::vector<int>& entries) {
        return ch < entries.size() ? HexValue(entries[ch]) : std::string("none");
      };
      Add("slot " + std::to_string(s) + entryWord + std::to_string(ch), text(entriesA->second),
          text(entriesB->second));
    }
  }

  void CompareParameters(const std::string& slot, const SlotRecord& a, const SlotRecord& b) {
    for (const Parameter& p : kChannelParameters) {
      // Only entries present in both records are compared.
      const std::size_t count = std::min(p.count(a), p.count(b));
      for (std::size_t k = 0; k < count; ++k)
        Add(slot + " channel " + std::to_string(k) + " " + p.name, HexValue(p.value(a, k)), HexValue(p.value(b, k)));
    }
    for (const Parameter& p : kByteParameters) {
      const std::size_t count = std::min(p.count(a), p.count(b));
      for (std::size_t k = 0; k < count; ++k)
        Add(slot + " output byte " + std::to_string(k) + " " + p.name, HexValue(p.value(a, k)),
            HexValue(p.value(b, k)));
    }
  }

  const ComparedSide& a_;
  const ComparedSide& b_;
  std::vector<std::string> lines_;
};

}  // namespace

// Equal names, including two empty slots, match. Otherwise, two different names match only when
// both are serial modules with the same storedName, so different labels for one stored module
// count as the same module.
bool SameDeviceModule(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  const SerialModule* first = FindSerialModule(*a);
  const SerialModule* second = FindSerialModule(*b);
  return first != nullptr && second != nullptr && first->storedName == second->storedName;
}

std::vector<std::string> CompareConfigurations(const ComparedSide& first, const ComparedSide& second) {
  return Comparison(first, second).Run();
}

}  // namespace ntb
