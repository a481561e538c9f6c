/*
 * Builds the I/O map from the owner lists the PDO builder also uses, finding each object entry in
 * the PDO mapping tables, and writes the map as text, CSV, JSON or HTML. MapBuilder appends to one
 * IoMap in a fixed order: digital and analog inputs, then counter channels, then digital and
 * analog outputs, then pulse channels. Entries of one object therefore sit together with rising
 * sub-indices. Each entry's carrier and note are set at build time. IoMapNotes later folds runs of
 * neighbouring entries that share a reason into one line, and every writer takes its cells from
 * the one column table.
 */
#include "ntb/canopen/io_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "ntb/config/setting_values.h"
#include "ntb/util/text.h"

namespace ntb {
namespace {

// COB-ID bit 31. When it is set, the PDO is not valid and its channels are reported as
// DisabledPdo.
constexpr std::uint32_t kInvalidBit = 0x80000000;
constexpr int kBitsPerByte = 8;

// The objects a channel's value is in, with the names the file gives them.
struct ProcessObject {
  std::uint16_t index;
  std::string_view name;
  int bits;  // of one sub-index
};
// The bits value is the width of one sub-index. ProcessData narrows each digital entry to 1 bit
// per channel after placing it.
constexpr ProcessObject kDigitalInputs{0x6000, "Read Input 8-Bit", 8};
constexpr ProcessObject kDigitalOutputs{0x6200, "Write Output 8-Bit", 8};
constexpr ProcessObject kAnalogInputs{0x6401, "Read Analogue Input 16-Bit", 16};
constexpr ProcessObject kAnalogOutputs{0x6411, "Write Analogue Output 16-Bit", 16};
// Counter and pulse objects are never looked up in the PDO places. SdoChannels uses them only for
// their index, name and length.
constexpr ProcessObject kCounterValues{0x3000, "Read T-4K Counter Input 32-Bit", 32};
constexpr ProcessObject kPulseStart{0x3100, "Write T-43K Pulse Output Start", 8};

// Where an object entry sits in the PDOs of a direction.
struct PdoPlace {
  std::size_t pdo;  // index, 0 = PDO 1
  int bitOffset;    // from the start of the PDO's data
};

// (index, sub-index) -> place, from the mapping entries as a master decodes
// them: one after the other, the continuation slots of 16-bit objects left out.
std::map<std::pair<std::uint16_t, std::uint8_t>, PdoPlace> PdoPlaces(const PdoTables& pdos, PdoDirection direction) {
  // std::map::emplace keeps the first place if an (index, sub-index) pair is mapped more than
  // once.
  std::map<std::pair<std::uint16_t, std::uint8_t>, PdoPlace> places;
  const auto& table = pdos.pdos(direction);
  for (std::size_t p = 0; p < table.size(); ++p) {
    // Bit offsets restart at 0 for each PDO. Example: 6401h sub 1 (16 bits), then a continuation,
    // then 6401h sub 2 places sub 1 at bit 0, skips the continuation and places sub 2 at bit 16.
    int bit = 0;
    const PdoDefinition& pdo = table[p];
    // Stops at mappedCount and never reads past the eight mapping slots, even when the count
    // claims more.
    for (std::size_t k = 0; k < pdo.mappedCount && k < pdo.mapping.size(); ++k) {
      const std::uint32_t entry = pdo.mapping[k];
      // Zero slots hold no object. Continuation slots add no bits, because the 16-bit entry before
      // them already counted its full length.
      if (entry == kContinuationMapping || entry == 0) continue;
      // As decoded here, a mapping entry has the index in the top 16 bits, the sub-index in bits 8
      // to 15 and the length in bits in the low byte.
      const auto index = static_cast<std::uint16_t>(entry >> 16);
      const auto sub = static_cast<std::uint8_t>((entry >> 8) & 0xFF);
      places.emplace(std::pair{index, sub}, PdoPlace{p, bit});
      bit += static_cast<int>(entry & 0xFF);
    }
  }
  return places;
}

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

// "-10 to 10", "4 to 20 mA": the unit of a range other than a current is
// the one the setting text names (V, mV, degrees).
std::string RangeText(const SlotRecord& rec, std::size_t channel) {
  // A channel past the record's range arrays, or with a zero span, has no range and gets an empty
  // text. Example: low 4, span 16 and current flag 1 give "4 to 20 mA".
  if (channel >= rec.rangeSpan.size() || rec.rangeSpan[channel] == 0) return {};
  const double low = rec.rangeLow[channel];
  const double high = low + rec.rangeSpan[channel];
  return Number(low) + " to " + Number(high) + (rec.rangeIsCurrent[channel] == 1 ? " mA" : "");
}

// Notes build their object references with this function, so IoMapNotes can find the exact same
// text again and widen it to a sub-index range.
std::string ObjectText(std::uint16_t index, std::uint8_t sub) { return Hex(index) + "h sub " + Hex(sub) + "h"; }

std::string CobIdText(std::uint32_t cobId) { return "0x" + Hex(cobId); }

// Fills one IoMap from a model, PDO tables and boot parameters that it only references, so all
// four must outlive the builder. Each public call appends entries and never clears the map.
class MapBuilder {
 public:
  MapBuilder(const DeviceModel& model, const PdoTables& pdos, const BootUpParameters& boot, IoMap& map)
      : model_(model), pdos_(pdos), boot_(boot), map_(map) {}

  // The digital and analog channels of one direction, in object order.
  void ProcessData(IoDirection direction) {
    const bool input = direction == IoDirection::Input;
    // Inputs travel in the device's transmit PDOs and outputs in its receive PDOs.
    const PdoDirection pdoDirection = input ? PdoDirection::Transmit : PdoDirection::Receive;
    const auto places = PdoPlaces(pdos_, pdoDirection);
    // Sub-indices count up from 1 across all owners of the direction. The PDO builder maps byte i
    // as sub-index i + 1 from the same owner list, so both agree on which module owns which
    // sub-index.
    int sub = 0;
    for (const ProcessDataOwner& owner : ProcessDataOwners(ProcessDataKind::Digital, pdoDirection, model_)) {
      for (int byte = 0; byte < owner.units; ++byte) {
        ++sub;
        const int first = kBitsPerByte * byte;
        // Each byte yields up to eight channel entries: fewer for a module's last, partly used
        // byte, and at least one even when the module reports no channels. Example: 12 channels in
        // 2 bytes give channels 0 to 7 at sub n and channels 8 to 11 at sub n + 1.
        const int last = std::min<int>(first + kBitsPerByte, std::max<int>(owner.channels, first + 1));
        for (int channel = first; channel < last; ++channel) {
          IoMapEntry e = Channel(owner.slot, channel, direction, "digital");
          // The last argument is the channel's bit within its byte. Place adds it to the byte's
          // place in the PDO.
          Place(e, input ? kDigitalInputs : kDigitalOutputs, static_cast<std::uint8_t>(sub), pdoDirection, places,
                channel - first);
          // Place has set the object's 8-bit length, but a single digital channel is one bit.
          e.bitLength = 1;
          map_.entries.push_back(std::move(e));
        }
      }
    }
    // Analog sub-indices restart at 1 because they number a different object.
    sub = 0;
    for (const ProcessDataOwner& owner : ProcessDataOwners(ProcessDataKind::Analog, pdoDirection, model_)) {
      for (int channel = 0; channel < owner.units; ++channel) {
        ++sub;
        IoMapEntry e = Channel(owner.slot, channel, direction, "analog");
        // Each analog channel fills a whole 16-bit sub-index, so it has no offset within the
        // entry.
        Place(e, input ? kAnalogInputs : kAnalogOutputs, static_cast<std::uint8_t>(sub), pdoDirection, places, 0);
        map_.entries.push_back(std::move(e));
      }
    }
  }

  // Counter values (3000) and pulse starts (3100) of the parallel-bus
  // modules; the counters of serial-bus modules have no object.
  void SdoChannels(IoDirection direction) {
    const bool input = direction == IoDirection::Input;
    // Counter entries appear only when the totals count counter input bytes, and pulse entries
    // only when they count pulse output bytes.
    const bool counters = input && model_.totals.counterInputBytes != 0;
    const bool pulses = !input && model_.totals.pulseOutputBytes != 0;
    int sub = 0;
    const auto slots = model_.SlotsInUse();
    // s is the position in SlotsInUse, and it is passed to Channel as the slot number.
    for (std::size_t s = 0; s < slots.size(); ++s) {
      const SlotRecord& rec = slots[s];
      const int channels = input ? rec.counterChannels : rec.pulseChannels;
      if ((!counters && !pulses) || channels == 0) continue;
      const bool parallel = rec.family == ModuleFamily::Parallel;
      for (int channel = 0; channel < channels; ++channel) {
        IoMapEntry e = Channel(static_cast<std::uint8_t>(s), channel, direction, input ? "counter" : "pulse");
        const ProcessObject& object = input ? kCounterValues : kPulseStart;
        e.bitLength = object.bits;
        if (parallel) {
          e.index = object.index;
          // Sub-indices of 3000h or 3100h count up across parallel-bus slots only. Serial-bus
          // channels take none and keep index 0.
          e.subIndex = static_cast<std::uint8_t>(++sub);
          e.objectName = object.name;
          e.carrier = IoCarrier::SdoOnly;
          e.note = input ? "counter values are in no PDO: read " + ObjectText(e.index, e.subIndex) + " by SDO"
                         : "pulse starts are in no PDO: write " + ObjectText(e.index, e.subIndex) + " by SDO";
        } else {
          // NoObject entries keep index 0 and pdoNumber 0, so the index, sub-index and PDO columns
          // print empty.
          e.carrier = IoCarrier::NoObject;
          e.note = "the file describes no object for the counters of a serial-bus module; the master cannot "
                   "reach them through it";
        }
        map_.entries.push_back(std::move(e));
      }
    }
  }

 private:
  // Fills the identity fields. When the slot number lies within model_.slots, it also fills the
  // module name, the setting and, for analog channels only, the range. An out-of-range slot leaves
  // these empty.
  IoMapEntry Channel(std::uint8_t slot, int channel, IoDirection direction, std::string_view kind) const {
    IoMapEntry e;
    e.slot = slot;
    e.channel = channel;
    e.direction = direction;
    e.kind = kind;
    if (slot < model_.slots.size()) {
      const SlotRecord& rec = model_.slots[slot];
      e.module = rec.modelName;
      e.setting = ChannelSettingText(rec, static_cast<std::size_t>(channel));
      if (kind == "analog") e.range = RangeText(rec, static_cast<std::size_t>(channel));
    }
    return e;
  }

  // Sets the object fields, then the carrier. If no PDO maps the (index, sub-index), the carrier
  // is NoPdo. Otherwise the entry gets the PDO number, the boot COB-ID, and the byte and bit
  // offset of the channel's first bit.
  void Place(IoMapEntry& e, const ProcessObject& object, std::uint8_t sub, PdoDirection direction,
             const std::map<std::pair<std::uint16_t, std::uint8_t>, PdoPlace>& places, int bitInEntry) const {
    e.index = object.index;
    e.subIndex = sub;
    e.objectName = object.name;
    e.bitLength = object.bits;
    const bool transmit = direction == PdoDirection::Transmit;
    const auto place = places.find({object.index, sub});
    if (place == places.end()) {
      e.carrier = IoCarrier::NoPdo;
      e.note = std::string("the 16 ") + (transmit ? "transmit" : "receive") + " PDOs have no room for it: " +
               (transmit ? "read " : "write ") + ObjectText(e.index, e.subIndex) + " by SDO";
      return;
    }
    const std::size_t p = place->second.pdo;
    // Example: a byte placed at bit 16 plus channel bit 3 gives bit 19, which is byte offset 2,
    // bit offset 3.
    const int bit = place->second.bitOffset + bitInEntry;
    e.pdoNumber = static_cast<int>(p + 1);
    // The COB-ID comes from BootCobId with the boot parameters rather than straight from the
    // table, so a PDO given a COB-ID at boot counts as enabled here.
    e.cobId = BootCobId(pdos_, boot_, direction, p);
    e.pdoEnabled = (e.cobId & kInvalidBit) == 0;
    e.byteOffset = bit / kBitsPerByte;
    e.bitOffset = bit % kBitsPerByte;
    e.carrier = e.pdoEnabled ? IoCarrier::EnabledPdo : IoCarrier::DisabledPdo;
    if (!e.pdoEnabled) {
      const std::string number = Dec(e.pdoNumber);
      // The PDO's communication parameter object is 1800h + p for transmit and 1400h + p for
      // receive. For example, transmit PDO 5 (p = 4) is 1804h.
      const auto parameterObject = static_cast<std::uint16_t>((transmit ? 0x1800 : 0x1400) + p);
      e.note = std::string(transmit ? "transmit" : "receive") + " PDO " + number + " is disabled (COB-ID " +
               CobIdText(e.cobId) + "): give it a COB-ID in the DCF (ntbctl dcf " +
               (transmit ? "--tpdo-cob-id " : "--rpdo-cob-id ") + number + "=ID) or have the master write one to " +
               Hex(parameterObject) + "h sub 1 at boot; until then " + (transmit ? "read " : "write ") +
               ObjectText(e.index, e.subIndex) + " by SDO";
    }
  }

  const DeviceModel& model_;
  const PdoTables& pdos_;
  const BootUpParameters& boot_;
  IoMap& map_;
};

std::string_view DirectionText(IoDirection d) { return d == IoDirection::Input ? "input" : "output"; }

// Entries without an object (index 0) show empty index and sub-index cells.
std::string SubText(const IoMapEntry& e) { return e.index == 0 ? std::string() : Hex(e.subIndex) + "h"; }
std::string IndexText(const IoMapEntry& e) { return e.index == 0 ? std::string() : Hex(e.index) + "h"; }
// A negative offset marks an entry in no PDO and prints as an empty cell.
std::string OffsetText(int offset) { return offset < 0 ? std::string() : Dec(offset); }

// The columns every writer shows, in order, with each entry's text.
struct Column {
  // The Note column must stay last. IoMapText and IoMapHtml leave out exactly the last column,
  // while IoMapCsv writes all of them.
  std::string_view heading;
  // Captureless lambdas convert to this plain function pointer, which lets kColumns be constexpr.
  std::string (*text)(const IoMapEntry&);
};
// clang-format off
constexpr std::array kColumns = std::to_array<Column>({
  {"Slot",        [](const IoMapEntry& e) { return Dec(e.slot); }},
  {"Module",      [](const IoMapEntry& e) { return e.module; }},
  {"Channel",     [](const IoMapEntry& e) { return Dec(e.channel); }},
  {"Direction",   [](const IoMapEntry& e) { return std::string(DirectionText(e.direction)); }},
  {"Kind",        [](const IoMapEntry& e) { return std::string(e.kind); }},
  {"Index",       [](const IoMapEntry& e) { return IndexText(e); }},
  {"Sub-index",   [](const IoMapEntry& e) { return SubText(e); }},
  {"Object",      [](const IoMapEntry& e) { return std::string(e.objectName); }},
  {"PDO",         [](const IoMapEntry& e) { return e.pdoNumber == 0 ? std::string() : Dec(e.pdoNumber); }},
  {"COB-ID",      [](const IoMapEntry& e) { return e.pdoNumber == 0 ? std::string() : CobIdText(e.cobId); }},
  {"Enabled",     [](const IoMapEntry& e) { return std::string(e.pdoNumber == 0 ? "" : e.pdoEnabled ? "yes" : "no"); }},
  {"Byte",        [](const IoMapEntry& e) { return OffsetText(e.byteOffset); }},
  {"Bit",         [](const IoMapEntry& e) { return OffsetText(e.bitOffset); }},
  {"Length",      [](const IoMapEntry& e) { return Dec(e.bitLength); }},
  {"Setting",     [](const IoMapEntry& e) { return e.setting; }},
  {"Range",       [](const IoMapEntry& e) { return e.range; }},
  {"Carried by",  [](const IoMapEntry& e) { return std::string(CarrierText(e.carrier)); }},
  {"Note",        [](const IoMapEntry& e) { return e.note; }},
});
// clang-format on

std::string CsvField(const std::string& text) {
  // Fields without a comma, quote, CR or LF pass unchanged. Others are quoted with inner quotes
  // doubled, e.g. a,"b" becomes "a,""b""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Escapes the four characters that matter in element content and double-quoted attributes. All
// other bytes, UTF-8 included, pass through unchanged.
std::string HtmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Entries that one note line covers: same slot, object, reason and PDO, with
// neighbouring sub-indices.
bool SameGroup(const IoMapEntry& a, const IoMapEntry& b) {
  // Digital channels of one byte share a sub-index and the next byte is one higher, so a run can
  // span several bytes. Comparing carrier and PDO keeps a run from joining entries that have
  // different reasons.
  return a.slot == b.slot && a.direction == b.direction && a.index == b.index && a.carrier == b.carrier &&
         a.pdoNumber == b.pdoNumber && a.kind == b.kind && (b.subIndex == a.subIndex || b.subIndex == a.subIndex + 1);
}

std::string Title(const IoMap& map) {
  // An empty product falls back to a generic name in the title.
  return "I/O map of " + (map.product.empty() ? std::string("NTB-3x60") : map.product) + ", node " + Dec(map.nodeId);
}

}  // namespace

IoMap BuildIoMap(const DeviceModel& model, const PdoTables& pdos, const BootUpParameters& boot) {
  IoMap map;
  map.nodeId = model.nodeId;
  // product stays empty when ProductName has no name for the slot count.
  map.product = std::string(ProductName(model.slotCount).value_or(""));
  MapBuilder builder(model, pdos, boot, map);
  // The order sets the entry order: inputs, then outputs. IoMapNotes groups only neighbouring
  // entries.
  builder.ProcessData(IoDirection::Input);
  builder.SdoChannels(IoDirection::Input);
  builder.ProcessData(IoDirection::Output);
  builder.SdoChannels(IoDirection::Output);
  return map;
}

std::string_view CarrierText(IoCarrier carrier) {
  switch (carrier) {
    case IoCarrier::EnabledPdo: return "PDO";
    case IoCarrier::DisabledPdo: return "disabled PDO";
    case IoCarrier::NoPdo: return "no PDO";
    case IoCarrier::SdoOnly: return "SDO only";
    case IoCarrier::NoObject: return "no object";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::vector<std::string> IoMapNotes(const IoMap& map) {
  std::vector<std::string> lines;
  const auto& entries = map.entries;
  // i advances by whole groups. Entries carried by an enabled PDO produce no line.
  for (std::size_t i = 0; i < entries.size();) {
    const IoMapEntry& first = entries[i];
    if (first.carrier == IoCarrier::EnabledPdo) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < entries.size() && SameGroup(entries[j - 1], entries[j])) ++j;
    const IoMapEntry& last = entries[j - 1];
    // Plural wording and a channel range are used only when the group spans more than one channel,
    // so the eight channels of one digital byte already count as many.
    const bool many = last.channel != first.channel;
    std::string line = "Slot " + Dec(first.slot) + " " + first.module + " " + std::string(first.kind) + " " +
                       std::string(DirectionText(first.direction)) + (many ? "s " : " ") + Dec(first.channel) +
                       (many ? " to " + Dec(last.channel) : "");
    if (first.index != 0) {
      line += " (" + Hex(first.index) + "h sub " + Hex(first.subIndex) + "h";
      if (last.subIndex != first.subIndex) line += " to " + Hex(last.subIndex) + "h";
      line += ")";
    }
    // The note of a group names its first sub-index; say the range instead.
    std::string note = first.note;
    // Example: a group of 6401h sub 0Dh to 10h whose first note reads "read 6401h sub 0Dh by SDO"
    // ends up with "read 6401h sub 0Dh to 10h by SDO". Only the first occurrence is replaced.
    if (last.subIndex != first.subIndex) {
      const std::string one = ObjectText(first.index, first.subIndex);
      if (const auto at = note.find(one); at != std::string::npos)
        note.replace(at, one.size(), ObjectText(first.index, first.subIndex) + " to " + Hex(last.subIndex) + "h");
    }
    lines.push_back(line + ": " + note);
    i = j;
  }
  return lines;
}

std::string IoMapText(const IoMap& map) {
  // Every column but the note, which the lines after the table give grouped.
  constexpr std::size_t kShown = kColumns.size() - 1;
  // The heading is the first row, so the column widths cover it too.
  std::vector<std::array<std::string, kShown>> rows;
  std::array<std::string, kShown> heading;
  for (std::size_t c = 0; c < kShown; ++c) heading[c] = kColumns[c].heading;
  rows.push_back(heading);
  for (const IoMapEntry& e : map.entries) {
    std::array<std::string, kShown> row;
    for (std::size_t c = 0; c < kShown; ++c) row[c] = kColumns[c].text(e);
    rows.push_back(std::move(row));
  }
  std::array<std::size_t, kShown> widths{};
  for (const auto& row : rows)
    for (std::size_t c = 0; c < kShown; ++c) widths[c] = std::max(widths[c], row[c].size());
  std::string out = Title(map) + "\n\n";
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < kShown; ++c) {
      line += row[c];
      if (c + 1 < kShown) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  const std::vector<std::string> notes = IoMapNotes(map);
  if (!notes.empty()) {
    out += "\nChannels no enabled PDO carries:\n";
    for (const std::string& n : notes) out += "  " + n + "\n";
  }
  return out;
}

std::string IoMapCsv(const IoMap& map) {
  std::string out;
  // Lines end in CR LF, and every column, Note included, is written.
  for (std::size_t c = 0; c < kColumns.size(); ++c) out += (c ? "," : "") + std::string(kColumns[c].heading);
  out += "\r\n";
  for (const IoMapEntry& e : map.entries) {
    for (std::size_t c = 0; c < kColumns.size(); ++c) out += (c ? "," : "") + CsvField(kColumns[c].text(e));
    out += "\r\n";
  }
  return out;
}

std::string IoMapJson(const IoMap& map) {
  // ordered_json keeps keys in insertion order, so fields come out in the order set here.
  nlohmann::ordered_json j;
  j["nodeId"] = map.nodeId;
  j["product"] = map.product;
  nlohmann::ordered_json channels = nlohmann::ordered_json::array();
  for (const IoMapEntry& e : map.entries) {
    nlohmann::ordered_json c;
    c["slot"] = e.slot;
    c["module"] = e.module;
    c["channel"] = e.channel;
    c["direction"] = DirectionText(e.direction);
    c["kind"] = e.kind;
    c["index"] = e.index;
    c["subIndex"] = e.subIndex;
    c["object"] = e.objectName;
    c["pdo"] = e.pdoNumber;
    // Values stay numeric. The COB-ID is a plain integer here rather than the hex text of the
    // other writers, and a pdo of 0 with offsets of -1 marks an entry in no PDO.
    c["cobId"] = e.cobId;
    c["pdoEnabled"] = e.pdoEnabled;
    c["byteOffset"] = e.byteOffset;
    c["bitOffset"] = e.bitOffset;
    c["bitLength"] = e.bitLength;
    c["setting"] = e.setting;
    c["range"] = e.range;
    c["carrier"] = CarrierText(e.carrier);
    c["note"] = e.note;
    channels.push_back(std::move(c));
  }
  j["channels"] = std::move(channels);
  // The grouped notes follow the channels, alongside each entry's own note.
  j["notes"] = IoMapNotes(map);
  return j.dump(2) + "\n";
}

std::string IoMapHtml(const IoMap& map) {
  // The title is escaped once and used for both the title element and the h1.
  const std::string title = HtmlText(Title(map));
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; font-size: 10pt; margin: 1em; }\n"
      "table { border-collapse: collapse; width: 100%; }\n"
      "th, td { border: 1px solid #888; padding: 2px 4px; text-align: left; vertical-align: top; }\n"
      "thead { display: table-header-group; }\n"
      "tr { page-break-inside: avoid; }\n"
      "tr.off td { background: #f3f3f3; }\n"
      "@page { size: A4 landscape; margin: 10mm; }\n"
      "@media print { body { font-size: 7pt; margin: 0; } }\n"
      "</style>\n</head>\n<body>\n<h1>" +
      title + "</h1>\n";
  // The notes come before the table, because the table leaves out the Note column.
  const std::vector<std::string> notes = IoMapNotes(map);
  if (!notes.empty()) {
    out += "<h2>Channels no enabled PDO carries</h2>\n<ul>\n";
    for (const std::string& n : notes) out += "<li>" + HtmlText(n) + "</li>\n";
    out += "</ul>\n";
  }
  out += "<table>\n<thead>\n<tr>";
  // The notes above say what the last column would; the page keeps its width.
  for (std::size_t c = 0; c + 1 < kColumns.size(); ++c) out += "<th>" + HtmlText(kColumns[c].heading) + "</th>";
  out += "</tr>\n</thead>\n<tbody>\n";
  for (const IoMapEntry& e : map.entries) {
    // Rows not carried by an enabled PDO get the off class, which the style shades grey.
    out += e.carrier == IoCarrier::EnabledPdo ? "<tr>" : "<tr class=\"off\">";
    for (std::size_t c = 0; c + 1 < kColumns.size(); ++c) out += "<td>" + HtmlText(kColumns[c].text(e)) + "</td>";
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n</body>\n</html>\n";
  return out;
}

}  // namespace ntb
