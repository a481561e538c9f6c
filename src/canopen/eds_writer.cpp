/*
 * Builds the text of a CANopen EDS file for one configured device. EdsWriter appends sections in a
 * fixed order into one EdsText buffer: file and device info, the dummy usage list, the mandatory
 * objects, then the optional communication and PDO objects, the device profile and manufacturer
 * objects, and the comments. Each object section first writes an object list and then the blocks
 * of exactly the objects it listed, filtered the same way. The `strict` flag is passed down to
 * every writer and changes keywords, COB-ID texts, empty defaults and mapping access; `heartbeat`
 * picks between the node guarding objects and 1017. The free functions at the end format the
 * header date and time and check header texts.
 */
#include "ntb/canopen/eds_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <span>
#include <vector>

#include "eds_text.h"
#include "ntb/util/text.h"

namespace ntb {
namespace {

using eds::BlockFields;
using eds::EdsText;
using eds::ObjectName;

// Used when the wizard's text is empty or loses every character in PrintableOnly.
constexpr std::string_view kDefaultDescription = "OMBRIX CANopen I/O Slave Device";
constexpr std::string_view kDefaultCreatedBy = "OMBRIX";

// Baud-rate lines are written from the highest code down.
constexpr std::array<std::uint8_t, 8> kBaudLineOrder = {7, 6, 5, 4, 3, 2, 1, 0};

// The vendor number, in [DeviceInfo] and (strict flavour) in 1018 sub-index 1.
constexpr std::string_view kVendorNumber = "0x00000A6B";

// The device's own flavour of the [DeviceInfo] tail, written line by line after the baud rate
// lines: Granularity=8 and the mixed-case PDO count keywords.
constexpr std::array<std::string_view, 8> kDeviceInfoTail = {
    "SimpleBootUpSlave=1", "SimpleBootUpMaster=0", "Granularity=8", "DynamicChannelsSupported=0",
    "GroupMessaging=0",    "NrOfRxPdo=16",         "NrOfTxPdo=16",  "LSS_Supported=0",
};
// The strict flavour: CiA 306's spelling of the PDO counts, and Granularity=0
// because the device's PDO mapping is fixed (it follows the modules in the
// slots; nothing the master writes can change it).
constexpr std::array<std::string_view, 8> kStrictDeviceInfoTail = {
    "SimpleBootUpSlave=1", "SimpleBootUpMaster=0", "Granularity=0", "DynamicChannelsSupported=0",
    "GroupMessaging=0",    "NrOfRXPDO=16",         "NrOfTXPDO=16",  "LSS_Supported=0",
};

// Header texts never carry a character that could start a new line.
std::string PrintableOnly(std::string_view text) {
  // Characters outside 0x20..0x7E are dropped, not replaced, so "A\nB" becomes "AB" and a text
  // made only of control characters becomes empty and then takes the default.
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u <= 0x7E) out.push_back(c);
  }
  return out;
}

// --- communication objects -------------------------------------------------

enum class ErrorControlOnly { Any, NodeGuarding, Heartbeat };

// One object block of a communication object; for a record, one sub-index.
struct CommBlock {
  // Appended to the object name to form the section name, e.g. "1003" + "sub2".
  std::string_view suffix;  // "" for a plain object, "sub0" ... for a record's sub-indices
  std::string_view parameterName;
  BlockFields fields;
  std::optional<std::string_view> defaultValue;
  // When set, WriteBlocks ignores defaultValue; if ProductName gives no value, the block gets no
  // default.
  bool productDefault = false;  // the default is the product name, when there is one
};

// A communication object of [OptionalObjects]: a non-empty recordName makes WriteOptionalObjects
// write a record header with recordType and a sub-index count equal to the number of blocks before
// the blocks themselves.
struct CommObject {
  std::uint16_t index;
  ErrorControlOnly when;
  std::string_view recordName;  // empty: a plain object
  std::string_view recordType;
  std::span<const CommBlock> blocks;
};

// The block fields of a simple variable with the given data type and access; the other two fields
// are the same for every communication object.
constexpr BlockFields Var(std::string_view dataType, std::string_view access) {
  return {"0x7", dataType, access, "0"};
}

// clang-format off
constexpr std::array k1003Blocks = std::to_array<CommBlock>({
  {"sub0", "number of errors",     Var("0x0005", "rw"), "0x0"},
  {"sub1", "standard error field", Var("0x0007", "ro"), "0x0"},
  {"sub2", "standard error field", Var("0x0007", "ro"), "0x0"},
  {"sub3", "standard error field", Var("0x0007", "ro"), "0x0"},
  {"sub4", "standard error field", Var("0x0007", "ro"), "0x0"},
  {"sub5", "standard error field", Var("0x0007", "ro"), "0x0"},
});
// The remaining single-block tables describe plain objects: one section each, no record header.
constexpr std::array k1005Blocks = std::to_array<CommBlock>({{"", "COB-ID SYNC", Var("0x0007", "rw"), "0x80"}});
constexpr std::array k1008Blocks = std::to_array<CommBlock>({
  {"", "Manufacturer device name", Var("0x0009", "const"), std::nullopt, true}});
constexpr std::array k1009Blocks = std::to_array<CommBlock>({
  {"", "Manufacturer hardware version", Var("0x0009", "const"), "01"}});
constexpr std::array k100ABlocks = std::to_array<CommBlock>({
  {"", "Manufacturer software version", Var("0x0009", "const"), "0.00-20030130"}});
constexpr std::array k100CBlocks = std::to_array<CommBlock>({{"", "Guard Time", Var("0x0006", "rw"), "0x0"}});
constexpr std::array k100DBlocks = std::to_array<CommBlock>({{"", "life time factor", Var("0x0005", "rw"), "0x0"}});
constexpr std::array k1014Blocks = std::to_array<CommBlock>({
  {"", "COB-ID Emergency Message", Var("0x0007", "rw"), "$NODEID+0x80"}});
constexpr std::array k1015Blocks = std::to_array<CommBlock>({{"", "Inhibit Time EMCY", Var("0x0006", "rw"), "0x0"}});
constexpr std::array k1017Blocks = std::to_array<CommBlock>({
  {"", "Producer Heartbeat Time", Var("0x0006", "rw"), "0x0"}});
constexpr std::array k1200Blocks = std::to_array<CommBlock>({
  {"sub0", "number of entries",           Var("0x0005", "ro"), "0x02"},
  {"sub1", "COB_ID Client->Server (rx)",  Var("0x0007", "ro"), "$NODEID+0x600"},
  {"sub2", "COB_ID Server ->Client (tx)", Var("0x0007", "ro"), "$NODEID+0x580"},
});

// Both the object list and the block writing in WriteOptionalObjects walk this table, so its order
// is the order of the file.
constexpr std::array kCommunicationObjects = std::to_array<CommObject>({
  {0x1003, ErrorControlOnly::Any,          "pre-defined error field", "0x08", k1003Blocks},
  {0x1005, ErrorControlOnly::Any,          "", "", k1005Blocks},
  {0x1008, ErrorControlOnly::Any,          "", "", k1008Blocks},
  {0x1009, ErrorControlOnly::Any,          "", "", k1009Blocks},
  {0x100A, ErrorControlOnly::Any,          "", "", k100ABlocks},
  {0x100C, ErrorControlOnly::NodeGuarding, "", "", k100CBlocks},
  {0x100D, ErrorControlOnly::NodeGuarding, "", "", k100DBlocks},
  {0x1014, ErrorControlOnly::Any,          "", "", k1014Blocks},
  {0x1015, ErrorControlOnly::Any,          "", "", k1015Blocks},
  {0x1017, ErrorControlOnly::Heartbeat,    "", "", k1017Blocks},
  {0x1200, ErrorControlOnly::Any,          "Server SDO Parameter", "0x09", k1200Blocks},
});

// The device's flavour leaves the identity values empty, as plain "" defaults rather than no
// default.
constexpr std::array k1018Blocks = std::to_array<CommBlock>({
  {"sub0", "number of entries", Var("0x0005", "ro"), "0x4"},
  {"sub1", "Vendor ID",         Var("0x0007", "ro"), ""},
  {"sub2", "Product code",      Var("0x0007", "ro"), ""},
  {"sub3", "Revision number",   Var("0x0007", "ro"), ""},
  {"sub4", "Serial number",     Var("0x0007", "ro"), ""},
});
// The strict flavour has no empty value: a master reads the identity from it
// and a node simulated from the file answers with it. The vendor ID is the
// [DeviceInfo] vendor number; product code, revision and serial number are 0,
// which masters take as "do not check" (the product has no numeric code, and
// RevisionNumber is 0).
constexpr std::array kStrict1018Blocks = std::to_array<CommBlock>({
  {"sub0", "number of entries", Var("0x0005", "ro"), "0x4"},
  {"sub1", "Vendor ID",         Var("0x0007", "ro"), kVendorNumber},
  {"sub2", "Product code",      Var("0x0007", "ro"), "0x0"},
  {"sub3", "Revision number",   Var("0x0007", "ro"), "0x0"},
  {"sub4", "Serial number",     Var("0x0007", "ro"), "0x0"},
});
// clang-format on

bool Applies(ErrorControlOnly when, bool heartbeat) {
  // With heartbeat on, 1017 is written and 100C/100D are left out; with it off, the reverse. Every
  // other object is written in both cases.
  switch (when) {
    case ErrorControlOnly::NodeGuarding: return !heartbeat;
    case ErrorControlOnly::Heartbeat: return heartbeat;
    case ErrorControlOnly::Any: break;
  }
  return true;
}

// `slotCount` is only needed for blocks whose default is the product name.
void WriteBlocks(EdsText& out, std::uint16_t index, std::span<const CommBlock> blocks, std::uint8_t slotCount) {
  for (const CommBlock& b : blocks) {
    std::optional<std::string_view> value = b.defaultValue;
    if (b.productDefault) value = ProductName(slotCount);
    out.Block(ObjectName(index) + std::string(b.suffix), b.parameterName, b.fields, value);
  }
}

// --- PDO objects -------------------------------------------------------------

struct PdoObjectTexts {
  // Parameter object n is parameterBase + n and mapping object n is mappingBase + n, with n
  // counted from 0.
  std::uint16_t parameterBase;  // 0x1400 / 0x1800
  std::uint16_t mappingBase;    // 0x1600 / 0x1A00
  std::string_view pdoName;     // "Receive PDO " / "Transmit PDO "
  std::uint16_t digitalObject;  // object of the digital entries
  std::string_view analogSuffix;  // after the analog entry number
  std::uint32_t cobIdBase;      // PDO 1's COB-ID less the node ID in the pre-defined connection set
};

constexpr PdoObjectTexts kReceiveTexts{0x1400, 0x1600, "Receive PDO ", 0x6200, "h", 0x200};
constexpr PdoObjectTexts kTransmitTexts{0x1800, 0x1A00, "Transmit PDO ", 0x6000, " h", 0x180};

// PDOs 1 to 4 of each direction have their COB-IDs in the pre-defined
// connection set.
constexpr std::size_t kPredefinedPdos = 4;

// PDO parameter sub-indices are read-write, except sub-index 0, whose read-only block uses
// kPdoLargestSub.
constexpr BlockFields kPdoVar8{"0x7", "0x0005", "rw", "0"};
constexpr BlockFields kPdoVar16{"0x7", "0x0006", "rw", "0"};
constexpr BlockFields kPdoVar32{"0x7", "0x0007", "rw", "0"};
constexpr BlockFields kPdoLargestSub{"0x7", "0x0005", "ro", "0"};

// The COB-ID's value text. The strict flavour writes a COB-ID of the
// pre-defined connection set relative to the node ID ("$NODEID+0x180"), as
// 1014 and 1200 have it, so a master that takes the file for another node ID
// gets that node's identifiers throughout; other COB-IDs (the invalid ones of
// PDOs 5 and up) stay as they are.
std::string CobIdValue(const PdoObjectTexts& t, std::size_t index, const PdoDefinition& pdo, std::uint8_t nodeId,
                       bool strict) {
  // Only PDOs 1 to 4 (index 0 to 3) are compared against the pre-defined set. For transmit index 1
  // the pre-defined base is 0x180 + 0x100 = 0x280; with node ID 5 and a COB-ID of 0x285 the text
  // is "$NODEID+0x" followed by the hex of 0x280.
  if (strict && index < kPredefinedPdos) {
    const auto predefined = static_cast<std::uint32_t>(t.cobIdBase + 0x100 * index);
    if (pdo.cobId == predefined + nodeId) return "$NODEID+0x" + Hex(predefined);
  }
  // Any other COB-ID, or any COB-ID in the device's flavour, is written as its formatted hex
  // value.
  return "0x" + FormatCobIdHex(pdo);
}

void WriteParameterObject(EdsText& out, PdoDirection direction, std::size_t index, const PdoDefinition& pdo,
                          std::uint8_t nodeId, bool strict) {
  const bool receive = direction == PdoDirection::Receive;
  const PdoObjectTexts& t = receive ? kReceiveTexts : kTransmitTexts;
  // Index 0 is PDO 1, so transmit PDO index 2 becomes object 0x1802.
  const auto object = static_cast<std::uint16_t>(t.parameterBase + index);
  const std::string name = ObjectName(object);
  const std::string cobId = CobIdValue(t, index, pdo, nodeId, strict);
  // The sub-index count matches the blocks written below: 3 for receive (sub0 to sub2), 5 for
  // transmit (sub0 to sub3 and sub5).
  out.RecordHeader(name, receive ? 3 : 5, std::string(t.pdoName) + Dec(static_cast<std::int64_t>(index)) + " Parameter",
                   "0x9");
  // Largest sub-index is 2 for receive and 5 for transmit, although transmit writes only five
  // sub-indices.
  out.Block(name + "sub0", "Largest Sub-Index Supported", kPdoLargestSub, receive ? "0x2" : "0x5");
  out.Block(name + "sub1", "COB-ID used by PDO", kPdoVar32, cobId);
  out.Block(name + "sub2", "Transmission Type", kPdoVar8, "0xFF");
  if (receive) return;
  // A transmit PDO has no sub-index 4 (compatibility entry).
  out.Block(name + "sub3", "Inhibit Time", kPdoVar16, "0x" + Hex(static_cast<std::uint32_t>(pdo.inhibitTime)));
  // Inhibit time and event timer come from the PDO table; transmission type is always 0xFF in this
  // text.
  out.Block(name + "sub5", "Event Timer", kPdoVar16, "0x" + Hex(static_cast<std::uint32_t>(pdo.eventTimer)));
}

// The numbers of the digital and analog entries written so far in one direction.
struct EntryCounters {
  // Kept across all mapping objects of one direction so that entry names keep counting from PDO to
  // PDO instead of restarting at 1.
  int digital = 0;
  int analog = 0;
};

// The strict flavour describes the mapping as what it is, fixed: its count
// (sub-index 0) and entries are read-only, as [DeviceInfo] Granularity=0 says.
// The device's own flavour has them read-write.
constexpr BlockFields kFixedMappingVar8{"0x7", "0x0005", "ro", "0"};
constexpr BlockFields kFixedMappingVar32{"0x7", "0x0007", "ro", "0"};

void WriteMappingObject(EdsText& out, PdoDirection direction, std::size_t index, const PdoDefinition& pdo,
                        EntryCounters& counters, bool strict) {
  const PdoObjectTexts& t = direction == PdoDirection::Receive ? kReceiveTexts : kTransmitTexts;
  const auto object = static_cast<std::uint16_t>(t.mappingBase + index);
  const std::string name = ObjectName(object);
  // Only the first mappedCount slots count, capped at the array size; continuation entries are
  // skipped. Example: mappedCount 3 with one continuation entry among the three gives n = 2 and
  // sub0 "0x2".
  const std::size_t used = std::min<std::size_t>(pdo.mappedCount, pdo.mapping.size());
  std::vector<std::uint32_t> entries;
  for (std::size_t s = 0; s < used; ++s)
    if (pdo.mapping[s] != kContinuationMapping) entries.push_back(pdo.mapping[s]);
  const auto n = static_cast<int>(entries.size());

  // n + 1 covers sub0 plus one sub-index for each mapping entry that is kept.
  out.RecordHeader(name, n + 1, std::string(t.pdoName) + Dec(static_cast<std::int64_t>(index)) + " Mapping", "0x9");
  out.Block(name + "sub0", "Number of Mapped Objects", strict ? kFixedMappingVar8 : kPdoVar8, "0x" + Dec(n));
  unsigned k = 0;
  for (const std::uint32_t entry : entries) {
    std::string parameterName;
    // The top 16 bits of a mapping entry are its object index. A digital entry names the next
    // eight channels: the first is 1h to 8h, the second 9h to 10h (8·2−7 = 9 and 16, both in hex).
    if ((entry >> 16) == t.digitalObject) {
      const int d = ++counters.digital;
      parameterName = "Write Output " + Hex(static_cast<std::uint64_t>(8 * d - 7)) + "h to " +
                      Hex(static_cast<std::uint64_t>(8 * d)) + "h";
    } else {
      // Any entry that is not of the digital object counts as analog, with the direction's suffix.
      parameterName = "Write Analog Output " + Dec(++counters.analog) + std::string(t.analogSuffix);
    }
    // Entry sub-indices run from 1 upward in hex, so the tenth is "subA".
    out.Block(name + "sub" + Hex(++k), parameterName, strict ? kFixedMappingVar32 : kPdoVar32, "0x" + Hex(entry));
  }
}

void WritePdoObjects(EdsText& out, PdoDirection direction, const PdoTables& pdos, std::uint8_t nodeId, bool strict) {
  // A direction without PDOs writes nothing; PdoObjectList leaves it out of the list in the same
  // case.
  if (pdos.count(direction) == 0) return;
  const auto& table = pdos.pdos(direction);
  // All parameter objects of the direction come first, then all its mapping objects, in PDO order.
  for (std::size_t i = 0; i < table.size(); ++i) WriteParameterObject(out, direction, i, table[i], nodeId, strict);
  EntryCounters counters;
  for (std::size_t i = 0; i < table.size(); ++i) WriteMappingObject(out, direction, i, table[i], counters, strict);
}

std::vector<std::uint16_t> PdoObjectList(PdoDirection direction, const PdoTables& pdos) {
  std::vector<std::uint16_t> list;
  if (pdos.count(direction) == 0) return list;
  const PdoObjectTexts& t = direction == PdoDirection::Receive ? kReceiveTexts : kTransmitTexts;
  // The listed objects cover kPdosPerDirection parameter objects, then the same number of mapping
  // objects, in the order WritePdoObjects writes them.
  for (std::uint16_t i = 0; i < kPdosPerDirection; ++i) list.push_back(static_cast<std::uint16_t>(t.parameterBase + i));
  for (std::uint16_t i = 0; i < kPdosPerDirection; ++i) list.push_back(static_cast<std::uint16_t>(t.mappingBase + i));
  return list;
}

// --- sections ------------------------------------------------------------------

void WriteFileInfo(EdsText& out, const DeviceModel& model, const EdsWriterInputs& in) {
  const std::string description = PrintableOnly(in.texts.description);
  const std::string createdBy = PrintableOnly(in.texts.createdBy);
  // One time stamp fills both the creation and the modification fields.
  const std::string time = EdsTimeText(in.now.hour, in.now.minute);
  const std::string date = EdsDateText(in.now.year, in.now.month, in.now.day);
  out.Section("FileInfo");
  // Upper-case N in the FileName line, lower-case n in the name on disk.
  out.Key("FileName", "COPN" + Dec(model.nodeId) + ".eds");
  out.Line("FileVersion=1");
  out.Line("FileRevision=0");
  out.Line("EDSVersion=1.0");
  out.Key("Description", description.empty() ? kDefaultDescription : std::string_view(description));
  out.Key("CreationTime", time);
  out.Key("CreationDate", date);
  out.Key("CreatedBy", createdBy.empty() ? kDefaultCreatedBy : std::string_view(createdBy));
  out.Key("ModificationTime", time);
  out.Key("ModificationDate", date);
  out.Line("ModifiedBy=None");
  out.Empty();
}

void WriteDeviceInfo(EdsText& out, const DeviceModel& model, bool strict) {
  out.Section("DeviceInfo");
  out.Line("VendorName=OMBRIX CO. LTd.");
  out.Key("VendorNumber", kVendorNumber);
  // These four lines appear only when the slot count yields a product name.
  if (const auto product = ProductName(model.slotCount)) {
    out.Line("ProductName=OMBRIX CANopen Slave Device");
    if (!strict) out.Key("ProductNumber", *product);
    out.Line("RevisionNumber=0");
    out.Key("OrderCode", *product);
  }
  // Each code gets one line, with "1" only for the model's baud code; a code outside 0..7 would
  // leave every line at "0".
  for (const std::uint8_t code : kBaudLineOrder) {
    // The key comes from the first seven characters of the rate's text with blanks trimmed.
    const std::string_view rate = TrimBlanks(kBaudRateTexts[code].substr(0, 7));
    out.Key("BaudRate_" + std::string(rate), code == model.baudCode ? "1" : "0");
  }
  for (const std::string_view line : strict ? kStrictDeviceInfoTail : kDeviceInfoTail) out.Line(line);
  out.Empty();
}

void WriteDummyUsage(EdsText& out) {
  out.Section("DummyUsage");
  // Writes Dummy0001 to Dummy0007, all 0, so no dummy mapping objects are offered.
  for (int i = 1; i <= 7; ++i) out.Line("Dummy000" + Dec(i) + "=0");
  out.Empty();
}

std::uint32_t DeviceType(const AccountingTotals& t) {
  // 0x191 is 401 in decimal. Each I/O kind adds a bit to the upper half: digital inputs and analog
  // outputs give 0x191 + 0x10000 + 0x80000 = 0x90191.
  std::uint32_t type = 0x191;  // device profile 401
  if (t.digitalInputBytes != 0) type += 0x10000;
  if (t.digitalOutputBytes != 0) type += 0x20000;
  if (t.analogInputBytes != 0) type += 0x40000;
  if (t.analogOutputBytes != 0) type += 0x80000;
  return type;
}

void WriteObjectList(EdsText& out, std::string_view section, const std::vector<std::uint16_t>& objects) {
  out.Section(section);
  // The count is written in decimal, followed by entries numbered from 1, each holding "0x" and
  // the object name.
  out.Key("SupportedObjects", Dec(static_cast<std::int64_t>(objects.size())));
  int number = 0;
  for (const std::uint16_t index : objects) out.Key(Dec(++number), "0x" + ObjectName(index));
  out.Empty();
}

void WriteMandatoryObjects(EdsText& out, const DeviceModel& model, bool strict) {
  // The list is fixed and has to match the three objects written below it.
  WriteObjectList(out, "MandatoryObjects", {0x1000, 0x1001, 0x1018});
  out.Block("1000", "Device Type", Var("0x0007", "ro"), "0x" + Hex(DeviceType(model.totals)));
  // No error at start-up; the strict flavour says so instead of an empty value.
  out.Block("1001", "Error Register", Var("0x0005", "ro"), strict ? "0x0" : "");
  // Both 1018 tables hold five blocks, matching this count.
  out.RecordHeader("1018", 5, "Identity Object", "0x9");
  WriteBlocks(out, 0x1018, strict ? std::span<const CommBlock>(kStrict1018Blocks) : k1018Blocks, model.slotCount);
}

void WriteOptionalObjects(EdsText& out, const DeviceModel& model, const PdoTables& pdos, bool heartbeat, bool strict) {
  std::vector<std::uint16_t> list;
  // The list uses the same Applies filter as the loop below, so every listed communication object
  // also gets its blocks.
  for (const CommObject& o : kCommunicationObjects)
    if (Applies(o.when, heartbeat)) list.push_back(o.index);
  for (const PdoDirection d : {PdoDirection::Receive, PdoDirection::Transmit})
    for (const std::uint16_t index : PdoObjectList(d, pdos)) list.push_back(index);
  // The profile objects are listed here but written later by eds::WriteDeviceProfileObjects.
  for (const std::uint16_t index : eds::DeviceProfileObjectList(model)) list.push_back(index);
  WriteObjectList(out, "OptionalObjects", list);

  for (const CommObject& o : kCommunicationObjects) {
    if (!Applies(o.when, heartbeat)) continue;
    if (!o.recordName.empty())
      out.RecordHeader(ObjectName(o.index), static_cast<int>(o.blocks.size()), o.recordName, o.recordType);
    WriteBlocks(out, o.index, o.blocks, model.slotCount);
  }
  WritePdoObjects(out, PdoDirection::Receive, pdos, model.nodeId, strict);
  WritePdoObjects(out, PdoDirection::Transmit, pdos, model.nodeId, strict);
}

}  // namespace

std::string EdsWriter(const DeviceModel& model, const PdoTables& pdos, const EdsWriterInputs& inputs) {
  // Everything is appended to one buffer in a fixed order and returned at the end; nothing reaches
  // disk here.
  EdsText out;
  const bool heartbeat = inputs.heartbeat;
  const bool strict = inputs.strictCiA306;
  WriteFileInfo(out, model, inputs);
  WriteDeviceInfo(out, model, strict);
  WriteDummyUsage(out);
  WriteMandatoryObjects(out, model, strict);
  WriteOptionalObjects(out, model, pdos, heartbeat, strict);
  // The on-line switch matters only to the device profile objects.
  eds::WriteDeviceProfileObjects(out, model, inputs.online, strict);
  out.Empty();
  eds::WriteManufacturerObjects(out, model, strict);
  out.Empty();
  out.Section("Comments");
  out.Line("Lines=0");
  out.Empty();
  return out.Take();
}

// Lower-case n here, unlike the FileName value inside [FileInfo].
std::string EdsFileName(std::uint8_t nodeId) { return "COPn" + Dec(nodeId) + ".eds"; }

std::string EdsTimeText(int hour, int minute) {
  // Hours 0 and 12 both show as 12; 23:40 becomes "11:40PM".
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  return TwoDigits(hour12) + ":" + TwoDigits(minute) + (hour < 12 ? "AM" : "PM");
}

std::string EdsDateText(int year, int month, int day) {
  char buffer[32];
  // Month first: year 2024, month 3, day 7 gives "03-07-2024".
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", month, day, year);
  return buffer;
}

LocalDateTime CurrentLocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, which the return line corrects.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::expected<LocalDateTime, std::string> HeaderDateTime(const char* sourceDateEpoch) {
  // A null or empty variable falls back to the local clock; any other text must parse.
  if (sourceDateEpoch == nullptr || *sourceDateEpoch == '\0') return CurrentLocalDateTime();
  const std::string_view text = sourceDateEpoch;
  long long seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text has to be digits: "123abc" and "-5" are both refused, since from_chars stops
  // before "abc" and negatives are rejected.
  if (error != std::errc() || end != text.data() + text.size() || seconds < 0)
    return std::unexpected("SOURCE_DATE_EPOCH: \"" + std::string(text) +
                           "\" is not a whole number of seconds since 1970-01-01 00:00:00 UTC");
  const auto time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // A year above 9999 is refused because it would not fit the four-digit header date.
  if (gmtime_r(&time, &utc) == nullptr || utc.tm_year + 1900 > 9999)
    return std::unexpected("SOURCE_DATE_EPOCH: " + std::string(text) + " is beyond the year 9999");
  // The result is UTC, not local time, so the same value gives the same header everywhere.
  return LocalDateTime{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min};
}

std::expected<void, std::string> CheckEdsHeaderText(std::string_view fieldName, std::string_view text) {
  // The text of the problem comes from FindNonPrintableAscii and is placed after the field name.
  if (auto bad = FindNonPrintableAscii(text))
    return std::unexpected(std::string(fieldName) + " " + *bad + "; only printable ASCII is allowed");
  return {};
}

}  // namespace ntb
