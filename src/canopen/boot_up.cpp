/*
 * Checks and converts the values a user asks a node to take at boot: the heartbeat time, the event
 * timer and inhibit time of transmit PDOs, and chosen PDO COB-IDs. ParsePdoCobIdChoice and
 * ParseCobId turn command-line text such as "5=0x1C5" into a choice. BootUpProblem checks all
 * values against the device model and the PDO tables and returns the first refusal with a reason
 * the windows can translate. OptionWording words that refusal for the command line.
 * BootUpParameterValues turns accepted values into pairs of object-dictionary section names and
 * hexadecimal values.
 */
#include "ntb/canopen/boot_up.h"

#include <array>
#include <charconv>
#include <map>

#include "ntb/util/text.h"
#include "ntb/util/translatable.h"

namespace ntb {
namespace {

// CAN identifiers CANopen keeps for its own services (CiA 301): NMT, the
// nodes' emergency messages and time stamp, SDO, the LSS and the error
// control range. A PDO never uses them. The reasons below are marked for
// the windows' catalogues (the EDS wizard shows them in the user's language).
struct ReservedRange {
  // first and last are both inclusive. A range of one identifier has first equal to last and gets
  // the shorter message.
  std::uint32_t first;
  std::uint32_t last;
  std::string_view what;
};
// The ranges do not overlap, so at most one can match a COB-ID.
constexpr std::array kReservedRanges = std::to_array<ReservedRange>({
    {0x000, 0x000, NTB_TRANSLATABLE("ntb", "NMT")},
    {0x001, 0x07F, NTB_TRANSLATABLE("ntb", "reserved")},
    {0x101, 0x180, NTB_TRANSLATABLE("ntb", "reserved (time stamp and emergency messages)")},
    {0x581, 0x5FF, NTB_TRANSLATABLE("ntb", "SDO (server to client)")},
    {0x601, 0x67F, NTB_TRANSLATABLE("ntb", "SDO (client to server)")},
    {0x6E0, 0x6FF, NTB_TRANSLATABLE("ntb", "reserved")},
    {0x701, 0x77F, NTB_TRANSLATABLE("ntb", "NMT error control (heartbeat and node guarding)")},
    {0x780, 0x7FF, NTB_TRANSLATABLE("ntb", "reserved (LSS)")},
});
// %1 and %2 take the range's hexadecimal bounds and %3 its reason.
constexpr std::string_view kReservedRangePattern =
    NTB_TRANSLATABLE("ntb", "%1 to %2 is %3 in CANopen; choose another (PDOs commonly use 0x181 to 0x57F)");
constexpr std::string_view kReservedIdPattern =
    NTB_TRANSLATABLE("ntb", "%1 is %2 in CANopen; choose another (PDOs commonly use 0x181 to 0x57F)");
constexpr std::string_view kMillisecondsPattern = NTB_TRANSLATABLE("ntb", "%1 is beyond 0 to %2 ms");
constexpr std::string_view kInhibitUnitsPattern = NTB_TRANSLATABLE("ntb", "%1 is beyond 0 to %2 (100 us units)");
constexpr std::string_view kNodeGuarding = NTB_TRANSLATABLE(
    "ntb",
    "the configuration uses node guarding, so the node has no heartbeat producer time (1017); choose the heartbeat "
    "protocol (\"errorControl\": \"heartbeat\" in a configuration file)");
constexpr std::string_view kNoAnalogPdo =
    NTB_TRANSLATABLE("ntb", "no transmit PDO of this configuration carries analog inputs");
constexpr std::string_view kPdoNumberRange = NTB_TRANSLATABLE("ntb", "the PDO number is 1 to 16");
constexpr std::string_view kNotANumber =
    NTB_TRANSLATABLE("ntb", "the COB-ID is a number, decimal or hexadecimal with 0x");
constexpr std::string_view kBeyondElevenBits =
    NTB_TRANSLATABLE("ntb", "the COB-ID is an 11-bit CAN identifier, 0x1 to 0x7FF");
constexpr std::string_view kTwicePattern = NTB_TRANSLATABLE("ntb", "%1 is given a COB-ID twice");
constexpr std::string_view kMapsNoDataPattern = NTB_TRANSLATABLE("ntb", "%1 maps no data in this configuration");
constexpr std::string_view kUsedTooPattern =
    NTB_TRANSLATABLE("ntb", "%1 uses %2 too; every PDO needs an identifier of its own");
constexpr std::string_view kUsedByPattern = NTB_TRANSLATABLE("ntb", "%1 is %2");
constexpr std::string_view kTransmitPdoPattern = NTB_TRANSLATABLE("ntb", "transmit PDO %1");
constexpr std::string_view kReceivePdoPattern = NTB_TRANSLATABLE("ntb", "receive PDO %1");
constexpr std::uint32_t kLargestBasicId = 0x7FF;
constexpr std::uint32_t kSyncId = 0x80;
// Bit 31 of a PDO's COB-ID entry marks that PDO as not valid. Such PDOs are skipped in the clash
// check.
constexpr std::uint32_t kInvalidBit = 0x80000000;

std::string HexId(std::uint32_t id) { return "0x" + Hex(id); }

// "transmit PDO 5", "receive PDO 2".
std::string PdoName(PdoDirection d, std::size_t number) {
  return WithNumber(d == PdoDirection::Transmit ? kTransmitPdoPattern : kReceivePdoPattern,
                    static_cast<std::int64_t>(number));
}
const char* OptionName(PdoDirection d) { return d == PdoDirection::Transmit ? "--tpdo-cob-id" : "--rpdo-cob-id"; }
std::uint16_t ParameterObject(PdoDirection d) { return d == PdoDirection::Transmit ? 0x1800 : 0x1400; }

// Pads the index to four hex digits and appends the sub-index. For example, index 0x80 gives
// "0080", and index 0x1800 with sub 2 gives "1800sub2".
std::string SectionName(std::uint16_t index, std::optional<unsigned> sub = std::nullopt) {
  std::string name(4, '0');
  const std::string hex = Hex(index);
  name.replace(4 - hex.size(), hex.size(), hex);
  if (sub) name += "sub" + Hex(*sub);
  return name;
}

std::optional<ComposedText> TimeProblem(const std::optional<std::int64_t>& value, std::string_view pattern) {
  // A value that is not given passes. A given value must lie from 0 to kMaxBootUpTime inclusive.
  if (!value || (*value >= 0 && *value <= kMaxBootUpTime)) return std::nullopt;
  return ComposedText{pattern, {Dec(*value), Dec(kMaxBootUpTime)}};
}

// Who uses an identifier in the node's file besides the PDOs, and in its
// pre-defined connection set.
std::map<std::uint32_t, std::string> NodeIdentifiers(std::uint8_t nodeId) {
  // Maps each identifier to its user. For example, node 5 has SYNC at 0x80, emergency at 0x85,
  // transmit PDO 1 at 0x185, receive PDO 1 at 0x205, and so on up to transmit PDO 4 at 0x485 and
  // receive PDO 4 at 0x505.
  std::map<std::uint32_t, std::string> users;
  users[kSyncId] = NTB_TRANSLATABLE("ntb", "SYNC (1005)");
  users[0x80u + nodeId] = NTB_TRANSLATABLE("ntb", "the node's emergency message (1014)");
  for (std::uint32_t p = 0; p < 4; ++p) {
    users[0x180 + 0x100 * p + nodeId] =
        WithNumber(NTB_TRANSLATABLE("ntb", "transmit PDO %1 in the node's pre-defined connection set"), p + 1);
    users[0x200 + 0x100 * p + nodeId] =
        WithNumber(NTB_TRANSLATABLE("ntb", "receive PDO %1 in the node's pre-defined connection set"), p + 1);
  }
  return users;
}

}  // namespace

// For example, "0x1C5" gives 453 and "453" gives 453. An empty number, trailing characters, or a
// value too large for std::from_chars are all "not a number". Values above 0x7FF get their own
// message.
std::expected<std::uint32_t, std::string> ParseCobId(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::unexpected(std::string(kNotANumber));
  if (value > kLargestBasicId) return std::unexpected(std::string(kBeyondElevenBits));
  return static_cast<std::uint32_t>(value);
}

// Splits at the first '='. The number must be a whole decimal from 1 to kPdosPerDirection. Each
// error starts with the option and the text given, such as "--tpdo-cob-id 17=0x1C5: the PDO number
// is 1 to 16".
std::expected<PdoCobIdChoice, std::string> ParsePdoCobIdChoice(PdoDirection direction, std::string_view text) {
  const std::string option = OptionName(direction);
  const auto bad = [&](std::string why) {
    return std::unexpected(option + " " + std::string(text) + ": " + why);
  };
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return bad("give N=ID, the PDO number 1 to 16 and its COB-ID (5=0x1C5)");
  const std::string_view number = text.substr(0, equals);
  PdoCobIdChoice choice{direction, 0, 0};
  const auto [numberEnd, numberError] = std::from_chars(number.data(), number.data() + number.size(), choice.pdoNumber);
  if (number.empty() || numberError != std::errc() || numberEnd != number.data() + number.size() ||
      choice.pdoNumber < 1 || choice.pdoNumber > static_cast<int>(kPdosPerDirection))
    return bad(std::string(kPdoNumberRange));
  const auto id = ParseCobId(text.substr(equals + 1));
  if (!id) return bad(id.error());
  choice.cobId = *id;
  return choice;
}

// Looks only at the first mappedCount entries, and never past the array's end. An entry's top 16
// bits are its object index, so 0x64010110 matches 0x6401.
bool MapsAnalogInputs(const PdoDefinition& pdo) {
  for (std::size_t k = 0; k < pdo.mappedCount && k < pdo.mapping.size(); ++k)
    if ((pdo.mapping[k] >> 16) == 0x6401) return true;
  return false;
}

// A boot-time choice for this PDO overrides the table's COB-ID, and the first matching choice
// wins. index is 0-based, so PDO number 1 is index 0.
std::uint32_t BootCobId(const PdoTables& pdos, const BootUpParameters& parameters, PdoDirection direction,
                        std::size_t index) {
  for (const PdoCobIdChoice& c : parameters.cobIds)
    if (c.direction == direction && static_cast<std::size_t>(c.pdoNumber) == index + 1) return c.cobId;
  return pdos.pdos(direction).at(index).cobId;
}

// Runs the checks in order and returns at the first failure: the three times, heartbeat against
// node guarding, the timers' need for an analog transmit PDO, and then each COB-ID choice in the
// order given. std::nullopt means every value is accepted.
std::optional<BootUpRefusal> BootUpProblem(const DeviceModel& model, const PdoTables& pdos, bool heartbeat,
                                           const BootUpParameters& parameters) {
  const auto refused = [](BootUpValue value, ComposedText reason, PdoCobIdChoice pdo = {}) {
    return BootUpRefusal{value, pdo, std::move(reason)};
  };
  if (auto p = TimeProblem(parameters.heartbeatMs, kMillisecondsPattern))
    return refused(BootUpValue::HeartbeatTime, *p);
  if (auto p = TimeProblem(parameters.eventTimerMs, kMillisecondsPattern)) return refused(BootUpValue::EventTimer, *p);
  if (auto p = TimeProblem(parameters.inhibitTime100us, kInhibitUnitsPattern))
    return refused(BootUpValue::InhibitTime, *p);
  if (parameters.heartbeatMs && !heartbeat) return refused(BootUpValue::HeartbeatTime, {kNodeGuarding, {}});
  // Event timer and inhibit time apply only to transmit PDOs mapping 0x6401. When both are given
  // but no such PDO exists, the event timer is named.
  if (parameters.eventTimerMs || parameters.inhibitTime100us) {
    bool any = false;
    for (const PdoDefinition& pdo : pdos.transmitPdos) any = any || MapsAnalogInputs(pdo);
    if (!any)
      return refused(parameters.eventTimerMs ? BootUpValue::EventTimer : BootUpValue::InhibitTime,
                     {kNoAnalogPdo, {}});
  }

  const std::map<std::uint32_t, std::string> node = NodeIdentifiers(model.nodeId);
  for (std::size_t n = 0; n < parameters.cobIds.size(); ++n) {
    const PdoCobIdChoice& c = parameters.cobIds[n];
    const auto cobIdRefused = [&](std::string_view pattern, std::vector<std::string> pieces = {}) {
      return refused(BootUpValue::PdoCobId, {pattern, std::move(pieces)}, c);
    };
    // The range is checked again here because choices need not come from ParsePdoCobIdChoice. The
    // indexing below depends on it.
    if (c.pdoNumber < 1 || c.pdoNumber > static_cast<int>(kPdosPerDirection)) return cobIdRefused(kPdoNumberRange);
    const auto index = static_cast<std::size_t>(c.pdoNumber - 1);
    const std::string pdo = PdoName(c.direction, index + 1);
    // Compares only with earlier choices, so the second choice for the same PDO is the one
    // refused.
    for (std::size_t m = 0; m < n; ++m)
      if (parameters.cobIds[m].direction == c.direction && parameters.cobIds[m].pdoNumber == c.pdoNumber)
        return cobIdRefused(kTwicePattern, {pdo});
    if (pdos.pdos(c.direction)[index].mappedCount == 0) return cobIdRefused(kMapsNoDataPattern, {pdo});
    if (c.cobId > kLargestBasicId) return cobIdRefused(kBeyondElevenBits);
    for (const ReservedRange& r : kReservedRanges)
      if (c.cobId >= r.first && c.cobId <= r.last)
        return r.first == r.last
                   ? cobIdRefused(kReservedIdPattern, {HexId(r.first), std::string(r.what)})
                   : cobIdRefused(kReservedRangePattern, {HexId(r.first), HexId(r.last), std::string(r.what)});
    // Another PDO of the file with this identifier at boot.
    for (const PdoDirection d : {PdoDirection::Transmit, PdoDirection::Receive})
      for (std::size_t p = 0; p < kPdosPerDirection; ++p) {
        if (d == c.direction && p == index) continue;
        const std::uint32_t other = BootCobId(pdos, parameters, d, p);
        if ((other & kInvalidBit) == 0 && (other & 0x1FFFFFFF) == c.cobId)
          return cobIdRefused(kUsedTooPattern, {PdoName(d, p + 1), HexId(c.cobId)});
      }
    // The node's own services and its pre-defined set: a PDO may keep its own
    // pre-defined identifier, never take another's.
    const std::uint32_t own = (c.direction == PdoDirection::Transmit ? 0x180u : 0x200u) +
                              0x100u * static_cast<std::uint32_t>(index) + model.nodeId;
    // For example, on node 5, transmit PDO 2 may take its own 0x285 but not 0x185, which belongs
    // to transmit PDO 1. Only PDOs 1 to 4 have a pre-defined identifier.
    if (const auto user = node.find(c.cobId); user != node.end() && !(index < 4 && c.cobId == own))
      return cobIdRefused(kUsedByPattern, {HexId(c.cobId), user->second});
  }
  return std::nullopt;
}

// For example, "--tpdo-cob-id 5=0x1C5: " followed by the reason, which names the option and the
// value that were refused.
std::string OptionWording(const BootUpRefusal& refusal) {
  std::string option;
  switch (refusal.value) {
    case BootUpValue::HeartbeatTime: option = "--heartbeat-ms"; break;
    case BootUpValue::EventTimer: option = "--event-timer-ms"; break;
    case BootUpValue::InhibitTime: option = "--inhibit-time-100us"; break;
    case BootUpValue::PdoCobId:
      option = std::string(OptionName(refusal.pdo.direction)) + " " + Dec(refusal.pdo.pdoNumber) + "=" +
               HexId(refusal.pdo.cobId);
      break;
  }
  return option + ": " + refusal.Reason();
}

// Heartbeat goes to 1017. Each transmit PDO mapping 0x6401 gets its transmission type in sub 2,
// the inhibit time in sub 3 and the event timer in sub 5, when those are given. Each COB-ID choice
// goes to sub 1 of its parameter object; receive PDO 2, for example, goes to "1401sub1".
std::vector<std::pair<std::string, std::string>> BootUpParameterValues(const PdoTables& pdos,
                                                                       const BootUpParameters& parameters) {
  std::vector<std::pair<std::string, std::string>> values;
  const auto hex = [](std::int64_t v) { return "0x" + Hex(static_cast<std::uint64_t>(v)); };
  if (parameters.heartbeatMs) values.emplace_back("1017", hex(*parameters.heartbeatMs));
  const bool timers = parameters.eventTimerMs || parameters.inhibitTime100us;
  // Putting timers in the loop condition skips the loop entirely when neither timer is given.
  for (std::size_t p = 0; timers && p < kPdosPerDirection; ++p) {
    if (!MapsAnalogInputs(pdos.transmitPdos[p])) continue;
    const auto object = static_cast<std::uint16_t>(0x1800 + p);
    values.emplace_back(SectionName(object, 2), hex(kEventDrivenTransmission));
    if (parameters.inhibitTime100us) values.emplace_back(SectionName(object, 3), hex(*parameters.inhibitTime100us));
    if (parameters.eventTimerMs) values.emplace_back(SectionName(object, 5), hex(*parameters.eventTimerMs));
  }
  for (const PdoCobIdChoice& c : parameters.cobIds) {
    const auto object = static_cast<std::uint16_t>(ParameterObject(c.direction) + c.pdoNumber - 1);
    values.emplace_back(SectionName(object, 1), hex(c.cobId));
  }
  return values;
}

}  // namespace ntb
