// The CiA 401 objects of the EDS file: 8-bit digital inputs and outputs,
// 16-bit analog inputs and outputs, and the error behaviour of the outputs.

#include <algorithm>
#include <array>
#include <utility>

#include "eds_text.h"
#include "ntb/util/text.h"

namespace ntb::eds {
namespace {

enum class Total { DigitalInputs, DigitalOutputs, AnalogInputs, AnalogOutputs };

enum class ElementName {
  InputBytes,   // "Number of Inputs 1h to 8h"
  OutputBytes,  // "Number of Outputs 1h to 8h"
  Numbered,     // prefix + element number
};

enum class ElementDefault { None, Zero, DoErrorMode, DoErrorValue, AoErrorMode, AoErrorValue };

struct ProfileObject {
  std::uint16_t index;
  Total total;  // written when this total is not 0
  std::string_view recordName;
  std::string_view sub0Name;
  ElementName elementName;
  std::string_view numberedPrefix;
  std::string_view dataType;
  std::string_view access;
  ElementDefault elementDefault;
  std::string_view pdoMapping;
};

// clang-format off
// The error behaviour of a digital output byte of a fresh module (as the
// channel settings' defaults have it): outputs keep their value, error value 0.
constexpr std::uint8_t kFreshDoErrorMode = 0xFF;
constexpr std::uint8_t kFreshDoErrorValue = 0x00;

constexpr std::array kProfileObjects = std::to_array<ProfileObject>({
  {0x6000, Total::DigitalInputs,  "Read Input 8-Bit",             "Number of Inputs 8-Bit",            ElementName::InputBytes,  "",                             "0x0005", "ro",  ElementDefault::None,         "1"},
  {0x6200, Total::DigitalOutputs, "Write Output 8-Bit",           "Number of Outputs 8-Bit",           ElementName::OutputBytes, "",                             "0x0005", "rww", ElementDefault::Zero,         "1"},
  {0x6206, Total::DigitalOutputs, "Error Mode Output 8-Bit",      "Number of Outputs 8-Bit",           ElementName::OutputBytes, "",                             "0x0005", "rw",  ElementDefault::DoErrorMode,  "0"},
  {0x6207, Total::DigitalOutputs, "Error Value Output 8-Bit",     "Number of Outputs 8-Bit",           ElementName::OutputBytes, "",                             "0x0005", "rw",  ElementDefault::DoErrorValue, "0"},
  {0x6401, Total::AnalogInputs,   "Read Analogue Input 16-Bit",   "Number of Analogue Inputs 16-Bit",  ElementName::Numbered,    "Analogue Inputs ",             "0x0003", "ro",  ElementDefault::None,         "1"},
  {0x6411, Total::AnalogOutputs,  "Write Analogue Output 16-Bit", "Number of Analogue Outputs 16-Bit", ElementName::Numbered,    "Analogue Outputs ",            "0x0003", "rww", ElementDefault::Zero,         "1"},
  {0x6443, Total::AnalogOutputs,  "Analog Output Error Mode",     "Number of Analogue Outputs 16-Bit", ElementName::Numbered,    "Error Mode Analogue Outputs ", "0x0005", "rw",  ElementDefault::AoErrorMode,  "0"},
  {0x6444, Total::AnalogOutputs,  "Write Analogue Output 16-Bit", "Number of Analogue Outputs 16-Bit", ElementName::Numbered,    "Analogue Outputs ",            "0x0007", "rw",  ElementDefault::AoErrorValue, "0"},
});
// clang-format on

// CiA 401's names where the device's own flavour has others: there 6443 is
// spelt "Analog" and 6444 carries 6411's name, so a master that looks objects
// up by name finds 6444 for "Write Analogue Output 16-Bit".
struct ProfileName {
  std::uint16_t index;
  std::string_view name;
};
constexpr std::array kCiA401Names = std::to_array<ProfileName>({
    {0x6443, "Analogue Output Error Mode"},
    {0x6444, "Analogue Output Error Value Integer"},
});

std::string_view RecordName(const ProfileObject& o, bool strict) {
  if (strict)
    for (const ProfileName& p : kCiA401Names)
      if (p.index == o.index) return p.name;
  return o.recordName;
}

int TotalBytes(const AccountingTotals& t, Total total) {
  switch (total) {
    case Total::DigitalInputs: return t.digitalInputBytes;
    case Total::DigitalOutputs: return t.digitalOutputBytes;
    case Total::AnalogInputs: return t.analogInputBytes;
    case Total::AnalogOutputs: return t.analogOutputBytes;
  }
  return 0;
}

int ElementCount(const AccountingTotals& t, Total total) {
  const int bytes = TotalBytes(t, total);
  const bool analog = total == Total::AnalogInputs || total == Total::AnalogOutputs;
  return analog ? bytes / 2 : bytes;
}

// Digital output bytes in order (slot by slot, byte 0 of a module first): (slot, byte).
std::vector<std::pair<std::size_t, std::size_t>> DigitalOutputBytes(const DeviceModel& model) {
  std::vector<std::pair<std::size_t, std::size_t>> bytes;
  for (std::size_t s = 0; s < model.SlotsInUse().size(); ++s)
    for (std::size_t b = 0; b < model.slots[s].doBytes && b < model.slots[s].doErrorMode.size(); ++b)
      bytes.emplace_back(s, b);
  return bytes;
}

// Analog output channels in order: (slot, channel). Only a slot's analog output
// channels count: the 43104 has four channels but a single analog output.
std::vector<std::pair<std::size_t, std::size_t>> AnalogOutputChannels(const DeviceModel& model) {
  std::vector<std::pair<std::size_t, std::size_t>> channels;
  for (std::size_t s = 0; s < model.SlotsInUse().size(); ++s) {
    const SlotRecord& rec = model.slots[s];
    if ((rec.functionFlags & FunctionFlags::AnalogOutputs) == 0) continue;
    for (std::size_t j = 0; j < rec.aoChannels && j < rec.aoErrorMode.size(); ++j) channels.emplace_back(s, j);
  }
  return channels;
}

std::string ElementParameterName(const ProfileObject& o, int k) {
  switch (o.elementName) {
    case ElementName::InputBytes:
    case ElementName::OutputBytes: {
      const char* what = o.elementName == ElementName::InputBytes ? "Number of Inputs " : "Number of Outputs ";
      return what + Hex(static_cast<std::uint64_t>(8 * k - 7)) + "h to " + Hex(static_cast<std::uint64_t>(8 * k)) + "h";
    }
    case ElementName::Numbered: break;
  }
  return std::string(o.numberedPrefix) + Dec(k);
}

// Element k's default value. The element count comes from the totals; an
// element without a matching byte or channel in the records (a model whose
// totals and records disagree) gets the default of a fresh module, so every
// element has exactly one line.
std::optional<std::string> ElementDefaultValue(const ProfileObject& o, const DeviceModel& model, bool online,
                                               std::size_t k) {
  switch (o.elementDefault) {
    case ElementDefault::None: return std::nullopt;
    case ElementDefault::Zero: return "0x0";
    case ElementDefault::DoErrorMode:
    case ElementDefault::DoErrorValue: {
      const bool mode = o.elementDefault == ElementDefault::DoErrorMode;
      const auto bytes = DigitalOutputBytes(model);
      // Off-line the fresh module's values, spelled as on-line ("0x" + Hex), so
      // that one configuration gives one file on-line and off-line.
      if (!online || k > bytes.size()) return "0x" + Hex(mode ? kFreshDoErrorMode : kFreshDoErrorValue);
      const auto [s, b] = bytes[k - 1];
      const SlotRecord& rec = model.slots[s];
      return "0x" + Hex(mode ? rec.doErrorMode[b] : rec.doErrorValue[b]);
    }
    case ElementDefault::AoErrorMode:
    case ElementDefault::AoErrorValue: {
      const bool mode = o.elementDefault == ElementDefault::AoErrorMode;
      const auto channels = AnalogOutputChannels(model);
      if (k > channels.size()) return mode ? "0x1" : "0x0";
      const auto [s, j] = channels[k - 1];
      const SlotRecord& rec = model.slots[s];
      // The error value is signed 32-bit: -1 is written FFFFFFFF.
      return "0x" + (mode ? Hex(rec.aoErrorMode[j]) : Hex(static_cast<std::uint32_t>(rec.aoErrorValue[j])));
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint16_t> DeviceProfileObjectList(const DeviceModel& model) {
  std::vector<std::uint16_t> list;
  for (const ProfileObject& o : kProfileObjects)
    if (TotalBytes(model.totals, o.total) != 0) list.push_back(o.index);
  return list;
}

void WriteDeviceProfileObjects(EdsText& out, const DeviceModel& model, bool online, bool strict) {
  for (const ProfileObject& o : kProfileObjects) {
    if (TotalBytes(model.totals, o.total) == 0) continue;
    const int elements = ElementCount(model.totals, o.total);
    const std::string name = ObjectName(o.index);
    out.RecordHeader(name, elements + 1, RecordName(o, strict), "0x8");
    out.Block(name + "sub0", o.sub0Name, {"0x7", "0x0005", "ro", "0"}, "0x" + Hex(static_cast<std::uint64_t>(elements)));
    const BlockFields fields{"0x7", o.dataType, o.access, o.pdoMapping};
    for (int k = 1; k <= elements; ++k) {
      const std::optional<std::string> value = ElementDefaultValue(o, model, online, static_cast<std::size_t>(k));
      out.Block(SubName(o.index, static_cast<unsigned>(k)), ElementParameterName(o, k), fields,
                value ? std::optional<std::string_view>(*value) : std::nullopt);
    }
  }
}

}  // namespace ntb::eds
