/*
 * Derives the fixed PDO set of each direction from the model's slot lists and totals, and formats
 * the viewer cells and warnings. ProcessDataOwners turns the slot list into owner stretches.
 * BuildPdoDefinitions walks the direction's digital bytes and analog channels in order, uses
 * Locate to tag each mapping slot with its owning module, and hands overflow to UnmappedCollector,
 * which merges neighbouring channels into the tables' unmapped list. Digital bytes fill PDO 1,
 * then PDO 5 on. Analog channels fill PDOs 2 to 4, then continue after the last extra digital PDO.
 */
#include "ntb/canopen/pdo_definitions.h"

#include <algorithm>
#include <optional>

#include "ntb/util/text.h"

namespace ntb {
namespace {

struct DirectionConstants {
  std::uint32_t cobIdBase;     // COB-ID of PDO 1 without the node ID
  std::uint32_t invalidCobId;  // COB-ID of the extra PDOs from PDO 5 on
  std::uint32_t digitalEntry;  // mapping entry of sub-index 1 (8 bits)
  std::uint32_t analogEntry;   // mapping entry of sub-index 1 (16 bits)
};

// Predefined PDO n of node N gets base + 256 * (n - 1) + N. For example, transmit PDO 2 of node 5
// is 180h + 100h + 5 = 285h. Both invalid COB-IDs have bit 31 set.
constexpr DirectionConstants kReceiveConstants{0x200, 0xC0000000, 0x62000108, 0x64110110};
constexpr DirectionConstants kTransmitConstants{0x180, 0x80000000, 0x60000108, 0x64010110};

constexpr int kLastPdo = static_cast<int>(kPdosPerDirection) - 1;
constexpr int kFirstExtraPdo = 4;      // PDOs from index 4 on have an invalid COB-ID
constexpr int kLastPredefinedPdo = 3;  // PDOs 1 to 4 of the predefined connection set
constexpr int kBytesPerDigitalPdo = 8;
constexpr int kChannelsPerAnalogPdo = 4;

using Owner = ProcessDataOwner;

// Where one unit of the direction's data lives: its slot, the unit within that module, and the
// module's channel count for that kind.
struct Location {
  std::uint8_t slot;
  int unit;  // byte or channel within the module
  std::uint8_t channels;
};

}  // namespace

std::vector<ProcessDataOwner> ProcessDataOwners(ProcessDataKind kind, PdoDirection direction,
                                                const DeviceModel& model) {
  const AccountingTotals& t = model.totals;
  const bool receive = direction == PdoDirection::Receive;
  const auto& list = receive ? t.outputSlotList : t.inputSlotList;
  // The count is clamped to the list's size, so a larger count never reads past the list.
  const std::size_t count = std::min<std::size_t>(receive ? t.outputSlotListCount : t.inputSlotListCount, list.size());
  std::vector<Owner> owners;
  for (std::size_t n = 0; n < count; ++n) {
    const SlotListEntry& e = list[n];
    // An entry naming a slot outside model.slots has no record, and a kind 2 entry then owns
    // nothing.
    const SlotRecord* rec = e.slot < model.slots.size() ? &model.slots[e.slot] : nullptr;
    std::optional<Owner> owner;
    if (kind == ProcessDataKind::Digital) {
      if (e.kind == 0) {
        owner = Owner{e.slot, e.channels, e.units};
      } else if (e.kind == 2 && rec != nullptr) {
        // Kind 2 takes its counts from the slot record, not from the list entry.
        owner = receive ? Owner{e.slot, rec->doChannels, rec->doBytes} : Owner{e.slot, rec->diChannels, rec->diBytes};
      }
    } else {
      if (e.kind == 1) {
        // A kind 1 entry owns analog data unless its record has no analog channels in this
        // direction. Without a record, it counts as listed.
        const bool hasAnalog = rec == nullptr || (receive ? rec->aoChannels : rec->aiChannels) != 0;
        if (hasAnalog) owner = Owner{e.slot, e.channels, e.units};
      } else if (e.kind == 2 && rec != nullptr) {
        const std::uint8_t channels = receive ? rec->aoChannels : rec->aiChannels;
        // Kind 2 analog channels take one unit each.
        owner = Owner{e.slot, channels, channels};
      }
    }
    // Owners of zero units are dropped, so Locate never lands on them.
    if (owner && owner->units != 0) owners.push_back(*owner);
  }
  return owners;
}

namespace {

// The module that owns unit `index` of the direction's data, if any.
std::optional<Location> Locate(const std::vector<Owner>& owners, int index) {
  // Subtracts each owner's units until the index falls inside one. Example: with owners of 2 and 3
  // units, index 3 lands on the second owner, unit 1. Index 5 is past all owners and gives
  // nullopt.
  int r = index;
  for (const Owner& o : owners) {
    if (r < o.units) return Location{o.slot, r, o.channels};
    r -= o.units;
  }
  return std::nullopt;
}

std::string SlotText(std::uint8_t slot) { return " " + Dec(slot); }

std::string DigitalChannelsText(const Location& at) {
  const int first = kBytesPerDigitalPdo * at.unit;
  // Gives the channels of the module's byte `unit`, clamped to its channel count and never below
  // the first. Example: unit 1 of a 12-channel module is "08~11", and a module listing 0 channels
  // gives "00~00".
  const int last = std::max(first, std::min(kBytesPerDigitalPdo * (at.unit + 1), static_cast<int>(at.channels)) - 1);
  return TwoDigits(first) + "~" + TwoDigits(last);
}

// Collects data without a PDO, joining neighbouring channels of one module.
class UnmappedCollector {
 public:
  UnmappedCollector(PdoDirection direction, std::vector<UnmappedChannels>& out) : direction_(direction), out_(out) {}

  void Add(ProcessDataKind kind, const std::optional<Location>& at, int subIndex) {
    // Without a location, the slot stays kNoSlot and first and last hold the 1-based sub-index.
    UnmappedChannels item{direction_, kind, kNoSlot, subIndex, subIndex};
    if (at) {
      item.slot = at->slot;
      if (kind == ProcessDataKind::Digital) {
        item.firstChannel = kBytesPerDigitalPdo * at->unit;
        item.lastChannel =
            std::max(item.firstChannel,
                     std::min(kBytesPerDigitalPdo * (at->unit + 1), static_cast<int>(at->channels)) - 1);
      } else {
        item.firstChannel = item.lastChannel = at->unit;
      }
    }
    if (!out_.empty()) {
      UnmappedChannels& last = out_.back();
      // Merges into the previous item only for the same kind and slot, with the new channel
      // directly following. Direction is not compared because each collector serves one direction.
      if (last.kind == item.kind && last.slot == item.slot && last.lastChannel + 1 == item.firstChannel) {
        last.lastChannel = item.lastChannel;
        return;
      }
    }
    out_.push_back(item);
  }

 private:
  PdoDirection direction_;
  std::vector<UnmappedChannels>& out_;
};

}  // namespace

const std::vector<UnmappedChannels>& BuildPdoDefinitions(PdoDirection direction, const DeviceModel& model,
                                                         PdoTables& tables) {
  const bool receive = direction == PdoDirection::Receive;
  const DirectionConstants& dc = receive ? kReceiveConstants : kTransmitConstants;
  const AccountingTotals& t = model.totals;
  const int digitalBytes = receive ? t.digitalOutputBytes : t.digitalInputBytes;
  const int analogBytes = receive ? t.analogOutputBytes : t.analogInputBytes;

  auto& table = tables.pdos(direction);
  std::uint8_t& count = receive ? tables.receivePdoCount : tables.transmitPdoCount;
  std::vector<UnmappedChannels>& unmapped = receive ? tables.receiveUnmapped : tables.transmitUnmapped;
  // Every build starts from empty records, so nothing of an earlier build survives.
  table.fill(PdoDefinition{});
  // The count is reset together with the table and the unmapped list, so a shorter build leaves
  // nothing of an earlier one.
  count = 0;
  unmapped.clear();
  UnmappedCollector surplus(direction, unmapped);

  // open sets only the communication fields and keeps any mapping already written. Predefined PDOs
  // 1 to 4 get base + 256 * p + node ID; the rest get the direction's invalid COB-ID.
  auto open = [&](int p) {
    PdoDefinition& pdo = table[static_cast<std::size_t>(p)];
    pdo.cobId = p <= kLastPredefinedPdo ? dc.cobIdBase + 256u * static_cast<std::uint32_t>(p) + model.nodeId
                                        : dc.invalidCobId;
    pdo.transmissionTypeIndex = 1;
    pdo.inhibitTime = 0;
    pdo.eventTimer = 0;
  };
  // openEmpty first clears the whole record, including the mapping and the owner texts.
  auto openEmpty = [&](int p) {
    table[static_cast<std::size_t>(p)] = PdoDefinition{};
    open(p);
  };

  // Digital groups: PDO 1, then PDO 5, 6, ...
  int lastDigital = 0;
  if (digitalBytes == 0) {
    // Without digital bytes, PDO 1 is still opened, empty, with its valid COB-ID.
    openEmpty(0);
  } else {
    const std::vector<Owner> owners = ProcessDataOwners(ProcessDataKind::Digital, direction, model);
    int p = 0;
    for (int i = 0; i < digitalBytes; ++i) {
      const int s = i % kBytesPerDigitalPdo;
      if (s == 0) {
        // After PDO 1 (index 0), the next digital group goes to index 4 (PDO 5), then on one by
        // one. Example: 20 bytes put bytes 1 to 8 in PDO 1, 9 to 16 in PDO 5 and 17 to 20 in PDO
        // 6, so lastDigital ends at 5.
        if (i > 0) p = p == 0 ? kFirstExtraPdo : p + 1;
        if (p <= kLastPdo) {
          open(p);
          lastDigital = p;
        }
      }
      const std::optional<Location> at = Locate(owners, i);
      // Once p passes the last index, every further byte is reported as surplus under sub-index i
      // + 1.
      if (p > kLastPdo) {
        surplus.Add(ProcessDataKind::Digital, at, i + 1);
        continue;
      }
      PdoDefinition& pdo = table[static_cast<std::size_t>(p)];
      const auto k = static_cast<std::size_t>(s);
      // Adding 256 per byte raises the sub-index field of the sub-index 1 entry, so byte i maps
      // sub-index i + 1.
      pdo.mapping[k] = dc.digitalEntry + 256u * static_cast<std::uint32_t>(i);
      if (at) {
        pdo.mappingSlot[k] = SlotText(at->slot);
        pdo.mappingChannels[k] = DigitalChannelsText(*at);
      }
      // Every written entry counts, whether or not its module was found.
      pdo.mappedCount = static_cast<std::uint8_t>(s + 1);
    }
  }

  // Analog groups: PDOs 2 to 4, then on after the extra digital PDOs.
  int lastAnalog = 0;
  // Each analog channel takes two bytes.
  const int analogChannels = analogBytes / 2;
  if (analogChannels > 0) {
    const std::vector<Owner> owners = ProcessDataOwners(ProcessDataKind::Analog, direction, model);
    int p = 1;
    for (int i = 0; i < analogChannels; ++i) {
      const int group = i % kChannelsPerAnalogPdo;
      if (group == 0) {
        // After PDO 4 (index 3), analog groups skip past the extra digital PDOs. Example: with
        // lastDigital 5, channels 13 to 16 go to index 6 (PDO 7). With no extra digital PDO, they
        // go to index 4 (PDO 5).
        if (i > 0) p = (p == kLastPredefinedPdo && lastDigital >= kFirstExtraPdo) ? lastDigital + 1 : p + 1;
        if (p <= kLastPdo) {
          open(p);
          lastAnalog = p;
        }
      }
      const std::optional<Location> at = Locate(owners, i);
      if (p > kLastPdo) {
        surplus.Add(ProcessDataKind::Analog, at, i + 1);
        continue;
      }
      PdoDefinition& pdo = table[static_cast<std::size_t>(p)];
      // Each channel takes two mapping slots, its entry and a continuation, so four channels fill
      // all eight.
      const auto k = static_cast<std::size_t>(2 * group);
      pdo.mapping[k] = dc.analogEntry + 256u * static_cast<std::uint32_t>(i);
      pdo.mapping[k + 1] = kContinuationMapping;
      if (at) {
        pdo.mappingSlot[k] = pdo.mappingSlot[k + 1] = SlotText(at->slot);
        pdo.mappingChannels[k] = pdo.mappingChannels[k + 1] = " " + Dec(at->unit);
      }
      pdo.mappedCount = static_cast<std::uint8_t>(2 * group + 2);
    }
  }

  // Remaining PDOs are empty; the predefined ones keep their valid COB-IDs.
  if (lastAnalog > kLastPredefinedPdo) {
    // The count covers every PDO up to and including the last one written.
    count = static_cast<std::uint8_t>(lastAnalog + 1);
    for (int p = lastAnalog + 1; p <= kLastPdo; ++p) openEmpty(p);
  } else {
    for (int p = lastAnalog + 1; p <= kLastPredefinedPdo; ++p) openEmpty(p);
    // Analog data reach at most PDO 4 here, so the count covers the four predefined PDOs or the
    // extra digital ones, whichever reaches further. For example, lastDigital 5 gives a count of
    // 6, and no extra digital PDO gives 4.
    const int firstUnused = lastDigital != 0 ? lastDigital + 1 : kFirstExtraPdo;
    count = static_cast<std::uint8_t>(firstUnused);
    for (int p = firstUnused; p <= kLastPdo; ++p) openEmpty(p);
  }
  return unmapped;
}

PdoTables RebuildPdoTables(const DeviceModel& model) {
  PdoTables tables;
  tables.transmissionTypeNames = {"0", "255", "", "", ""};
  // Receive is built first, then transmit. Each build touches only its own direction's fields.
  BuildPdoDefinitions(PdoDirection::Receive, model, tables);
  BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  return tables;
}

std::string FormatCobIdHex(const PdoDefinition& pdo) { return Hex(pdo.cobId); }

std::string MappingCellText(const PdoDefinition& pdo, std::size_t k) {
  // std::array::at throws std::out_of_range for k of 8 or more.
  return "s" + pdo.mappingSlot.at(k) + "c" + pdo.mappingChannels.at(k);
}

std::string DescribeUnmapped(const UnmappedChannels& u) {
  const bool receive = u.direction == PdoDirection::Receive;
  const bool digital = u.kind == ProcessDataKind::Digital;
  const std::string what = std::string(digital ? "digital" : "analog") + (receive ? " output" : " input");
  const std::string pdo = receive ? " receive PDO" : " transmit PDO";
  const bool single = u.firstChannel == u.lastChannel;
  const std::string range = single ? Dec(u.firstChannel) : Dec(u.firstChannel) + " to " + Dec(u.lastChannel);
  const std::string verb = single ? " has no" : " have no";
  if (u.slot == kNoSlot) {
    // No module owns the data: name them by their place in the direction's object.
    std::string text = what + (digital ? " byte" : " channel") + (single ? " " : "s ") + range + verb + pdo;
    // The text starts with the lower-case "digital" or "analog", so shifting the first letter
    // capitalises it.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
  }
  return "Slot " + Dec(u.slot) + " " + what + (single ? " channel " : " channels ") + range + verb + pdo;
}

}  // namespace ntb
