/*
 * Turns a node's EDS text into a device configuration file. It first checks the node ID, bit rate,
 * node name, network number and boot-up options, and returns the first problem as text. It then
 * writes the EDS strictly to CiA 306 and copies it line by line. During the copy it inserts a
 * [DeviceComissioning] section after [DeviceInfo], replaces the FileInfo file name with the DCF
 * name plus a LastEDS line, and follows DefaultValue lines with ParameterValue lines for
 * configured elements and boot-up parameters. The validators also stand on their own: each returns
 * a problem as text, or nothing.
 */
#include "ntb/canopen/dcf_writer.h"

#include <array>
#include <string_view>
#include <vector>

#include "ntb/util/text.h"

namespace ntb {
namespace {

// Used both to split the EDS text into lines and to end every line put into the DCF.
constexpr std::string_view kLineEnd = "\r\n";

// Objects whose elements hold a value the configuration sets: the channel
// type codes of the slots and the counter flags of the setting bytes.
constexpr std::array<std::string_view, 11> kConfiguredObjects = {"2004", "2005", "2006", "2007", "2008", "2009",
                                                                 "200A", "200B", "3003", "3004", "3006"};

// "[2004sub3]" -> true for an element (sub-index 1 or more) of a configured object.
bool IsConfiguredElement(std::string_view section) {
  // Fewer than nine characters cannot hold the brackets, four index digits and "sub". The bound
  // also keeps both substr calls below within the name.
  if (section.size() < 9 || section.front() != '[' || section.back() != ']') return false;
  const std::string_view name = section.substr(1, section.size() - 2);
  // Sub-index 0 holds the element count rather than a configured value, so it is excluded.
  if (name.substr(4, 3) != "sub" || name.substr(7) == "0") return false;
  // Only the four index digits need comparing, since position 4 on is already known to be "sub".
  for (const std::string_view object : kConfiguredObjects)
    if (name.starts_with(object)) return true;
  return false;
}

// Splits on CR LF. A final piece without a line end is kept, and a text ending in CR LF adds no
// empty last line. The views point into text, so it must outlive them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find(kLineEnd, at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + kLineEnd.size();
  }
  return lines;
}

// Gives two upper-case hex digits of the low byte; for example, 0x1B gives "1B" and a tab gives
// "09".
std::string TwoHex(unsigned value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

}  // namespace

std::string DcfFileName(std::uint8_t nodeId) { return "COPn" + Dec(nodeId) + ".dcf"; }

std::optional<std::string> DcfNodeProblem(const DeviceModel& model) {
  // DcfWriter runs this check first, so the baud code is a valid index into kBaudRatesKbps when
  // the Baudrate line reads it.
  if (model.nodeId == 0)
    return std::string("node ID 0 is no CANopen node ID (nodes are 1 to 127); a device configuration file needs one");
  if (model.baudCode >= kBaudRatesKbps.size())
    return "the node has no CAN bit rate (baud code " + Dec(model.baudCode) + ", \"" +
           std::string(TrimBlanks(BaudText(model.baudCode))) + "\"); a device configuration file needs one";
  return std::nullopt;
}

std::optional<std::string> NodeNameProblem(std::string_view name) {
  if (name.size() > kMaxNodeNameLength)
    return "the node name has " + Dec(static_cast<std::int64_t>(name.size())) + " characters; at most " +
           Dec(static_cast<std::int64_t>(kMaxNodeNameLength)) + " fit its line";
  // Only the first offending character is reported, with its position counted from 1. For example,
  // "A\tB" gives control character 0x09 at position 2.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto u = static_cast<unsigned char>(name[i]);
    const std::string at = " at position " + Dec(static_cast<std::int64_t>(i + 1));
    if (name[i] == ';' || name[i] == '#')
      return std::string("the node name contains '") + name[i] + "'" + at +
             ", where readers of DCF files cut the value (a comment begins)";
    if (u < 0x20 || u == 0x7F) return "the node name contains the control character 0x" + TwoHex(u) + at;
    // Any byte above 0x7F is refused here, including the first byte of a multi-byte UTF-8
    // character.
    if (u > 0x7F) return "the node name contains a character outside ASCII (byte 0x" + TwoHex(u) + ")" + at;
  }
  return std::nullopt;
}

std::expected<std::string, std::string> DcfWriter(const DeviceModel& model, const PdoTables& pdos,
                                                  const EdsWriterInputs& inputs, const DcfCommissioning& commissioning,
                                                  const BootUpParameters& bootUp) {
  // The checks run in this order and the first failure is returned; nothing is built until all of
  // them pass.
  if (auto problem = DcfNodeProblem(model)) return std::unexpected(*problem);
  if (auto problem = NodeNameProblem(commissioning.nodeName)) return std::unexpected(*problem);
  if (commissioning.netNumber > kMaxNetNumber)
    return std::unexpected("the network number " + Dec(commissioning.netNumber) + " is beyond what readers of DCF "
                           "files take: 1 to " + Dec(kMaxNetNumber) + ", or 0 for none");
  if (auto problem = BootUpProblem(model, pdos, inputs.heartbeat, bootUp))
    return std::unexpected(OptionWording(*problem));
  const std::vector<std::pair<std::string, std::string>> bootValues =
      BootUpParameterValues(pdos, bootUp);
  // The EDS part is always written strictly to CiA 306, whatever the caller's inputs asked for.
  EdsWriterInputs strict = inputs;
  strict.strictCiA306 = true;
  const std::string eds = EdsWriter(model, pdos, strict);

  std::string nodeName = commissioning.nodeName;
  if (nodeName.empty()) nodeName = std::string(ProductName(model.slotCount).value_or("NTB-3x60"));
  // The last, empty entry ends the section with a blank line, as the EDS sections end.
  const std::array<std::string, 8> commissioningLines = {
      "[DeviceComissioning]",
      "NodeID=" + Dec(model.nodeId),
      "NodeName=" + nodeName,
      "Baudrate=" + Dec(kBaudRatesKbps[model.baudCode]),
      "NetNumber=" + Dec(commissioning.netNumber),
      "CANopenManager=0",
      "LSS_SerialNumber=" + Dec(commissioning.lssSerialNumber),
      "",
  };

  std::string dcf;
  // Reserves room for the EDS plus an eighth for the added lines.
  dcf.reserve(eds.size() + eds.size() / 8);
  const auto put = [&dcf](std::string_view line) {
    dcf.append(line);
    dcf.append(kLineEnd);
  };
  std::string_view section;
  for (const std::string_view line : Lines(eds)) {
    // A header line closes the previous section. When that section was [DeviceInfo], the
    // commissioning lines go in before the new header, so nothing is inserted if [DeviceInfo] is
    // the last section.
    if (line.starts_with('[')) {
      // The commissioning section follows the device description.
      if (section == "[DeviceInfo]")
        for (const std::string& c : commissioningLines) put(c);
      section = line;
    }
    // The EDS's FileName line is dropped. In its place go the DCF name and a LastEDS line naming
    // the EDS, each taken from the commissioning data when it is given.
    if (section == "[FileInfo]" && line.starts_with("FileName=")) {
      put("FileName=" + (commissioning.fileName.empty() ? DcfFileName(model.nodeId) : commissioning.fileName));
      put("LastEDS=" + (commissioning.lastEds.empty() ? EdsFileName(model.nodeId) : commissioning.lastEds));
      continue;
    }
    put(line);
    if (!line.starts_with("DefaultValue=")) continue;
    // The configured value is the one the file gives as the default.
    if (IsConfiguredElement(section))
      put("ParameterValue=" + std::string(line.substr(std::string_view("DefaultValue=").size())));
    // A boot-up value matches only when its name equals the section name without brackets. For
    // example, a name "1017" would match "[1017]" but not "[1017sub0]".
    for (const auto& [name, value] : bootValues)
      if (section.size() == name.size() + 2 && section.substr(1, name.size()) == name) put("ParameterValue=" + value);
  }
  return dcf;
}

}  // namespace ntb
