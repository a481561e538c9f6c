/*
 * Parses EDS or DCF text into ordered sections of ordered keys and checks it against
 * device-description rules, returning readable problem messages; an empty list means the text
 * passes. ParseEds records line-level problems (malformed lines, repeated sections or keys) next
 * to the sections it builds. Checker::Run first scans the raw bytes, then copies those parse
 * problems, then checks the object lists, the objects and their sub-indices, the PDO mappings, the
 * strict rules (for every flavour but Device), and finally the commissioning section and the
 * configured values according to the flavour. CheckObjectLists must run before CheckObjects,
 * because it fills listed_, the set CheckObjects uses to report objects in no list. ParseEdsNumber
 * is the number reader every check shares, and every lookup is a linear search that returns the
 * first match.
 */
#include "eds_checker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

namespace ntb::test {
namespace {

// Their order is the order in which list problems are reported. Only ManufacturerObjects may be
// absent.
constexpr std::array<std::string_view, 3> kObjectLists = {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"};

bool IsUpperHex(std::string_view s) {
  // Only upper-case A to F count, so a section named [1a00] is not taken as an object.
  return !s.empty() && std::ranges::all_of(s, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); });
}

bool IsObjectName(std::string_view name) { return name.size() == 4 && IsUpperHex(name); }

// "1A00sub3" -> ("1A00", 3); sub-indices are upper-case hex without leading zeros.
std::optional<std::pair<std::string, unsigned>> SplitSubName(std::string_view name) {
  // Needs at least 8 characters: four hex digits, "sub", and one or more digits. For example,
  // "1A00sub3" yields sub = "3".
  if (name.size() < 8 || name.substr(4, 3) != "sub" || !IsObjectName(name.substr(0, 4))) return std::nullopt;
  const std::string_view sub = name.substr(7);
  // Rejecting leading zeros gives each sub-index a single spelling, so "1A00sub03" is reported as
  // an invalid sub-index section name rather than counted.
  if (!IsUpperHex(sub) || (sub.size() > 1 && sub[0] == '0')) return std::nullopt;
  return std::make_pair(std::string(name.substr(0, 4)), static_cast<unsigned>(std::stoul(std::string(sub), nullptr, 16)));
}

std::string ObjectName(unsigned index) {
  char buffer[8];
  // Pads to four upper-case digits, so an index parsed from a lower-case "0x1a00" finds the
  // section [1A00].
  std::snprintf(buffer, sizeof buffer, "%04X", index);
  return buffer;
}

std::string SubName(unsigned index, unsigned sub) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04Xsub%X", index, sub);
  return buffer;
}

// Size in bits of the basic data types an 8-byte PDO can carry.
std::optional<unsigned> DataTypeBits(std::string_view dataType) {
  // The keys must be spelled exactly "0x000N"; any other spelling of a data type yields nullopt.
  // std::less<> lets find take the string_view without building a string.
  static const std::map<std::string, unsigned, std::less<>> bits = {
      {"0x0001", 1},  {"0x0002", 8},  {"0x0003", 16}, {"0x0004", 32},
      {"0x0005", 8},  {"0x0006", 16}, {"0x0007", 32},
  };
  const auto it = bits.find(dataType);
  if (it == bits.end()) return std::nullopt;
  return it->second;
}

bool Readable(std::string_view access) {
  // "const" is readable but, in Writable, not writable. Receive mappings need writable targets and
  // transmit mappings need readable ones.
  return access == "ro" || access == "rw" || access == "rwr" || access == "rww" || access == "const";
}
bool Writable(std::string_view access) { return access == "wo" || access == "rw" || access == "rwr" || access == "rww"; }

class Checker {
 public:
  // text_ is only a view of the caller's text, which must outlive the Checker. CheckEds keeps the
  // Checker as a temporary within the call.
  Checker(std::string_view text, EdsFlavour flavour) : text_(text), eds_(ParseEds(text)), flavour_(flavour) {}

  // The problems come out in check order, with the byte problems ahead of the parse problems.
  std::vector<std::string> Run() {
    CheckBytes();
    for (const std::string& p : eds_.problems) problems_.push_back(p);
    CheckObjectLists();
    CheckObjects();
    CheckMappings();
    // Both StrictCiA306 and Dcf run the strict rules; only Device skips them.
    if (flavour_ != EdsFlavour::Device) CheckStrict();
    CheckConfigurationValues();
    return problems_;
  }

 private:
  void Problem(std::string text) { problems_.push_back(std::move(text)); }

  // What generic CANopen libraries and master tools refuse or misread: a
  // ProductNumber that is not a number, object counts written in
  // hexadecimal, keywords they do not find, empty values, an identity that
  // differs from [DeviceInfo], two objects of one name, absolute COB-IDs of
  // the pre-defined connection set, and mapping objects that do not agree with
  // the Granularity the file claims.
  void CheckStrict() {
    const EdsSection* info = eds_.Find("DeviceInfo");
    if (info != nullptr) {
      if (const std::string* product = info->Find("ProductNumber"); product && !ParseEdsNumber(*product))
        Problem("[DeviceInfo] ProductNumber=" + *product + " is not a number");
      for (const std::string_view key : {"NrOfRXPDO", "NrOfTXPDO"})
        if (!info->Has(key)) Problem("[DeviceInfo] has no " + std::string(key));
    }
    for (const std::string_view listName : kObjectLists) {
      const EdsSection* list = eds_.Find(listName);
      if (list == nullptr) continue;
      const std::string count = list->Get("SupportedObjects");
      // Only a hex prefix is flagged here; a non-numeric count is already reported by
      // CheckObjectLists.
      if (count.starts_with("0x") || count.starts_with("0X"))
        Problem("[" + std::string(listName) + "] SupportedObjects=" + count + " is not decimal");
    }
    std::map<std::string, std::string> objectOfName;
    for (const EdsSection& s : eds_.sections) {
      // Applies to every section, objects and sub-indices alike.
      if (const std::string* value = s.Find("DefaultValue"); value != nullptr && value->empty())
        Problem("[" + s.name + "] has an empty DefaultValue");
      if (!IsObjectName(s.name)) continue;
      // emplace keeps the first object of each name, so a duplicate is reported against that first
      // holder. Objects lacking ParameterName all share Get's "<missing>" and are reported as
      // duplicates of each other.
      const auto [other, fresh] = objectOfName.emplace(s.Get("ParameterName"), s.name);
      if (!fresh) Problem("[" + s.name + "] ParameterName=" + s.Get("ParameterName") + " is also [" + other->second + "]'s");
    }
    CheckIdentity(info);
    CheckPredefinedCobIds();
    CheckMappingGranularity(info);
  }

  void CheckIdentity(const EdsSection* info) {
    const EdsSection* vendor = eds_.Find("1018sub1");
    if (info == nullptr || vendor == nullptr) return;
    const auto fromInfo = ParseEdsNumber(info->Get("VendorNumber"));
    const auto fromObject = ParseEdsNumber(vendor->Get("DefaultValue"));
    // A VendorNumber or DefaultValue that does not parse is reported the same way as a mismatch.
    if (!fromInfo || !fromObject || *fromInfo != *fromObject)
      Problem("[1018sub1] DefaultValue=" + vendor->Get("DefaultValue") + " but [DeviceInfo] VendorNumber=" +
              info->Get("VendorNumber"));
  }

  // PDOs 1 to 4 whose COB-ID is valid have it from the pre-defined connection
  // set, relative to the node ID; an absolute one names a single node.
  void CheckPredefinedCobIds() {
    // Sub-index 1 of the first four RPDO (0x1400) and TPDO (0x1800) communication objects, 0x1400
    // to 0x1403 and 0x1800 to 0x1803.
    for (const unsigned base : {0x1400u, 0x1800u}) {
      for (unsigned pdo = 0; pdo < 4; ++pdo) {
        const EdsSection* cobId = eds_.Find(SubName(base + pdo, 1));
        if (cobId == nullptr) continue;
        const std::string value = cobId->Get("DefaultValue");
        // Anything after "$NODEID+" is accepted unparsed.
        if (value.starts_with("$NODEID+")) continue;
        const auto number = ParseEdsNumber(value);
        // Only values with bit 31 clear are flagged: 0x180 is reported, 0x80000180 passes. Values
        // that do not parse pass silently.
        if (number && (*number & 0x80000000ull) == 0)
          Problem("[" + cobId->name + "] DefaultValue=" + value + " is not relative to $NODEID");
      }
    }
  }

  // Granularity=0: the mapping cannot change, so no mapping object may offer a
  // writable count. Otherwise a master remaps: every mapping object needs a
  // writable count and its entries 1 to 8.
  void CheckMappingGranularity(const EdsSection* info) {
    if (info == nullptr) return;
    const auto granularity = ParseEdsNumber(info->Get("Granularity"));
    if (!granularity) {
      Problem("[DeviceInfo] Granularity=" + info->Get("Granularity") + " is not a number");
      return;
    }
    for (const EdsSection& s : eds_.sections) {
      if (!IsObjectName(s.name)) continue;
      // Safe to parse, because IsObjectName has already required four hex digits.
      const unsigned index = static_cast<unsigned>(std::stoul(s.name, nullptr, 16));
      if (!((index >= 0x1600 && index <= 0x17FF) || (index >= 0x1A00 && index <= 0x1BFF))) continue;
      const EdsSection* count = eds_.Find(s.name + "sub0");
      // A mapping object without sub-index 0 is skipped here; CheckObjects reports the missing
      // sub-index 0.
      if (count == nullptr) continue;
      const bool writable = Writable(count->Get("AccessType"));
      if (*granularity == 0 && writable) {
        Problem("[" + count->name + "] AccessType=" + count->Get("AccessType") + " but [DeviceInfo] Granularity=0");
      } else if (*granularity != 0) {
        if (!writable)
          Problem("[" + count->name + "] AccessType=" + count->Get("AccessType") + " but [DeviceInfo] Granularity=" +
                  info->Get("Granularity"));
        // Each of the 8 entries must exist for a remapping master, so every missing one gets its
        // own problem.
        for (unsigned sub = 1; sub <= 8; ++sub)
          if (eds_.Find(SubName(index, sub)) == nullptr)
            Problem("[" + s.name + "] has no sub-index " + std::to_string(sub) + " but [DeviceInfo] Granularity=" +
                    info->Get("Granularity"));
      }
    }
  }

  // What a master commissions the node with: the section and the values it
  // downloads. Only a DCF carries them.
  void CheckConfigurationValues() {
    const EdsSection* commissioning = eds_.Find("DeviceComissioning");
    // Device and StrictCiA306 both forbid commissioning data, and neither checks the values
    // further.
    if (flavour_ != EdsFlavour::Dcf) {
      if (commissioning != nullptr) Problem("[DeviceComissioning] in an EDS");
      for (const EdsSection& s : eds_.sections)
        if (s.Has("ParameterValue")) Problem("[" + s.name + "] has a ParameterValue in an EDS");
      return;
    }
    if (commissioning == nullptr) {
      Problem("[DeviceComissioning] is missing");
    } else {
      CheckCommissioning(*commissioning);
    }
    for (const EdsSection& s : eds_.sections) {
      const std::string* value = s.Find("ParameterValue");
      if (value == nullptr) continue;
      const std::string where = "[" + s.name + "] ParameterValue=" + *value;
      // Values outside object or sub-index sections get this one problem and no further checks.
      if (!IsObjectName(s.name) && !SplitSubName(s.name)) {
        Problem(where + " is not in an object");
        continue;
      }
      // Checking goes on after an access problem, so one value can yield several problems.
      if (!Writable(s.Get("AccessType"))) Problem(where + " but AccessType=" + s.Get("AccessType"));
      const auto number = ParseEdsNumber(*value);
      const auto bits = DataTypeBits(s.Get("DataType"));
      if (!number) {
        Problem(where + " is not a number");
      } else if (!bits) {
        Problem(where + " with DataType=" + s.Get("DataType"));
      } else if (*bits < 64 && *number >> *bits != 0) {
        Problem(where + " does not fit DataType=" + s.Get("DataType"));
      }
    }
  }

  void CheckCommissioning(const EdsSection& c) {
    // A missing key or a non-number is reported once here and yields nullopt, so the caller's
    // range check is skipped for that key.
    const auto number = [&](std::string_view key) -> std::optional<unsigned long long> {
      const std::string* text = c.Find(key);
      if (text == nullptr) {
        Problem("[DeviceComissioning] has no " + std::string(key));
        return std::nullopt;
      }
      const auto value = ParseEdsNumber(*text);
      if (!value) Problem("[DeviceComissioning] " + std::string(key) + "=" + *text + " is not a number");
      return value;
    };
    if (const auto node = number("NodeID"); node && (*node < 1 || *node > 127))
      Problem("[DeviceComissioning] NodeID=" + c.Get("NodeID") + " is not a node ID from 1 to 127");
    if (const auto rate = number("Baudrate")) {
      const EdsSection* info = eds_.Find("DeviceInfo");
      // The key is built from the parsed number, so Baudrate=0xFA looks up BaudRate_250 just as
      // Baudrate=250 does.
      const std::string key = "BaudRate_" + std::to_string(*rate);
      if (info == nullptr || info->Get(key) != "1")
        Problem("[DeviceComissioning] Baudrate=" + c.Get("Baudrate") + " but [DeviceInfo] has no " + key + "=1");
    }
    for (const std::string_view key : {"NetNumber", "LSS_SerialNumber"}) {
      if (const auto value = number(key); value && *value > 0xFFFFFFFFull)
        Problem("[DeviceComissioning] " + std::string(key) + "=" + c.Get(key) + " is above 32 bits");
    }
    if (const auto manager = number("CANopenManager"); manager && *manager > 1)
      Problem("[DeviceComissioning] CANopenManager=" + c.Get("CANopenManager") + " is neither 0 nor 1");
    // NodeName is checked only for presence and length; its characters are not checked here.
    if (const std::string* name = c.Find("NodeName"); name == nullptr) {
      Problem("[DeviceComissioning] has no NodeName");
    } else if (name->size() > 246) {
      Problem("[DeviceComissioning] NodeName is longer than 246 characters");
    }
  }

  void CheckBytes() {
    // Empty text passes this check.
    if (!text_.empty() && !text_.ends_with("\r\n")) Problem("the last line does not end in CR LF");
    int line = 1;
    // The count advances at each LF, so the reported line numbers match ParseEds, which also
    // counts empty lines. Every byte outside printable ASCII except CR and LF is reported, tab
    // included.
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const auto c = static_cast<unsigned char>(text_[i]);
      if (c == '\r') {
        if (i + 1 >= text_.size() || text_[i + 1] != '\n') Problem("line " + std::to_string(line) + " has a CR without LF");
      } else if (c == '\n') {
        if (i == 0 || text_[i - 1] != '\r') Problem("line " + std::to_string(line) + " ends in LF without CR");
        ++line;
      } else if (c < 0x20 || c > 0x7E) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "line %d has the byte 0x%02X", line, c);
        Problem(buffer);
      }
    }
  }

  void CheckObjectLists() {
    for (const std::string_view listName : kObjectLists) {
      const EdsSection* list = eds_.Find(listName);
      if (list == nullptr) {
        if (listName != "ManufacturerObjects") Problem("[" + std::string(listName) + "] is missing");
        continue;
      }
      const std::string where = "[" + std::string(listName) + "]";
      const auto supported = ParseEdsNumber(list->Get("SupportedObjects"));
      if (!supported) {
        Problem(where + " has no numeric SupportedObjects");
        continue;
      }
      // Keys are checked by position. The expected number advances for every entry, valid or not,
      // so the count compared with SupportedObjects is the number of entries.
      unsigned expectedNumber = 1;
      for (const auto& [key, value] : list->keys) {
        if (key == "SupportedObjects") continue;
        if (key != std::to_string(expectedNumber)) {
          Problem(where + " entry " + key + " where " + std::to_string(expectedNumber) + " was expected");
        }
        ++expectedNumber;
        const auto index = ParseEdsNumber(value);
        // An entry must be "0x" followed by exactly four hex digits. "0X1A00" and "0x1A0" are both
        // refused.
        if (!index || !value.starts_with("0x") || value.size() != 6) {
          Problem(where + " entry " + key + " is not an object index: " + value);
          continue;
        }
        const std::string object = ObjectName(static_cast<unsigned>(*index));
        // listed_ spans all three lists, so an object named in two different lists is also caught.
        if (!listed_.insert(object).second) Problem("object " + object + " is listed twice");
        if (eds_.Find(object) == nullptr) Problem(where + " entry " + key + " names " + value + ", which has no section");
      }
      const unsigned entries = expectedNumber - 1;
      if (*supported != entries) {
        Problem(where + " SupportedObjects=" + list->Get("SupportedObjects") + " but it has " + std::to_string(entries) +
                " entries");
      }
    }
  }

  void RequireKeys(const EdsSection& s, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys)
      if (!s.Has(key)) Problem("[" + s.name + "] has no " + std::string(key));
  }

  void CheckObjects() {
    // Built in a first pass, so the second pass knows every sub-index present for an object
    // wherever its sections appear.
    std::map<std::string, std::set<unsigned>> subs;  // object -> sub-indices present
    for (const EdsSection& s : eds_.sections) {
      if (const auto split = SplitSubName(s.name)) {
        subs[split->first].insert(split->second);
        if (eds_.Find(split->first) == nullptr) Problem("[" + s.name + "] has no object section [" + split->first + "]");
        RequireKeys(s, {"ParameterName", "ObjectType", "DataType", "AccessType", "PDOMapping"});
      } else if (s.name.find("sub") != std::string::npos) {
        Problem("[" + s.name + "] is not a valid sub-index section name");
      }
    }
    for (const EdsSection& s : eds_.sections) {
      if (!IsObjectName(s.name)) continue;
      if (!listed_.contains(s.name)) Problem("[" + s.name + "] is not in any object list");
      const auto present = subs.find(s.name);
      const std::size_t subCount = present == subs.end() ? 0 : present->second.size();
      // A section without SubNumber is a plain variable and must carry the full set of keys
      // itself.
      if (!s.Has("SubNumber")) {
        RequireKeys(s, {"ParameterName", "ObjectType", "DataType", "AccessType", "PDOMapping"});
        if (subCount != 0) Problem("[" + s.name + "] has sub-index sections but no SubNumber");
        continue;
      }
      RequireKeys(s, {"ParameterName", "ObjectType"});
      const std::string type = s.Get("ObjectType");
      if (type != "0x8" && type != "0x9" && type != "0x08" && type != "0x09")
        Problem("[" + s.name + "] has SubNumber but ObjectType=" + type);
      const auto subNumber = ParseEdsNumber(s.Get("SubNumber"));
      // SubNumber counts the sub-index sections, not the highest sub-index. Sub-indices 0, 1 and 3
      // need SubNumber=3.
      if (!subNumber || *subNumber != subCount) {
        Problem("[" + s.name + "] SubNumber=" + s.Get("SubNumber") + " but " + std::to_string(subCount) +
                " sub-index sections");
      }
      // The subCount test comes first, so `present` is valid when it is dereferenced below.
      if (subCount == 0 || !present->second.contains(0)) {
        Problem("[" + s.name + "] has no sub-index 0");
        continue;
      }
      // Sub-index 0 holds the highest sub-index; 1003's is the number of errors logged.
      const EdsSection* sub0 = eds_.Find(s.name + "sub0");
      const auto highest = ParseEdsNumber(sub0->Get("DefaultValue"));
      // The set is ordered, so rbegin is the highest sub-index. With sub-indices 0 to 3, sub-index
      // 0 must default to 3.
      const unsigned largest = *present->second.rbegin();
      if (s.name != "1003" && (!highest || *highest != largest)) {
        Problem("[" + s.name + "sub0] DefaultValue=" + sub0->Get("DefaultValue") + " but the highest sub-index is " +
                std::to_string(largest));
      }
    }
  }

  void CheckMappings() {
    for (const EdsSection& s : eds_.sections) {
      const auto split = SplitSubName(s.name);
      // Sub-index 0 is the count of entries, not a mapping entry.
      if (!split || split->second == 0) continue;
      const unsigned object = static_cast<unsigned>(std::stoul(split->first, nullptr, 16));
      const bool receive = object >= 0x1600 && object <= 0x17FF;
      const bool transmit = object >= 0x1A00 && object <= 0x1BFF;
      if (!receive && !transmit) continue;
      const std::string where = "[" + s.name + "]";
      const auto value = ParseEdsNumber(s.Get("DefaultValue"));
      if (!value) {
        Problem(where + " has no numeric mapping entry");
        continue;
      }
      // An entry packs index << 16 | sub << 8 | bits. For example, 0x60000108 maps sub-index 1 of
      // 0x6000 with 8 bits.
      const unsigned index = static_cast<unsigned>(*value >> 16);
      const unsigned sub = static_cast<unsigned>((*value >> 8) & 0xFF);
      const unsigned bits = static_cast<unsigned>(*value & 0xFF);
      // A target that has a sub-index 0 section is structured, so the sub-index is used; otherwise
      // the target is a plain variable and the sub-index is ignored.
      const std::string targetName = eds_.Find(SubName(index, 0)) != nullptr ? SubName(index, sub) : ObjectName(index);
      const EdsSection* target = eds_.Find(targetName);
      if (target == nullptr) {
        Problem(where + " maps " + s.Get("DefaultValue") + ", but there is no [" + targetName + "]");
        continue;
      }
      if (target->Get("PDOMapping") != "1") Problem(where + " maps [" + targetName + "], which has PDOMapping=" + target->Get("PDOMapping"));
      const auto targetBits = DataTypeBits(target->Get("DataType"));
      if (!targetBits || *targetBits != bits) {
        Problem(where + " maps " + std::to_string(bits) + " bits of [" + targetName + "] with DataType=" +
                target->Get("DataType"));
      }
      const std::string access = target->Get("AccessType");
      if (receive ? !Writable(access) : !Readable(access))
        Problem(where + " maps [" + targetName + "] with AccessType=" + access);
      // Only entries that parsed and found their target add to the object's total; entries with
      // access or type problems still count.
      mappedBits_[split->first] += bits;
    }
    for (const auto& [object, bits] : mappedBits_)
      if (bits > 64) Problem("[" + object + "] maps " + std::to_string(bits) + " bits, more than 8 bytes");
  }

  std::string_view text_;
  ParsedEds eds_;
  EdsFlavour flavour_ = EdsFlavour::Device;
  // Filled by CheckObjectLists and read by CheckObjects.
  std::set<std::string> listed_;
  std::map<std::string, unsigned> mappedBits_;
  std::vector<std::string> problems_;
};

}  // namespace

const std::string* EdsSection::Find(std::string_view key) const {
  // ParseEds keeps repeated keys, so the first occurrence is the one returned.
  for (const auto& [k, v] : keys)
    if (k == key) return &v;
  return nullptr;
}

std::string EdsSection::Get(std::string_view key) const {
  const std::string* value = Find(key);
  // "<missing>" goes into messages as text, and cannot be told apart from a real value spelled
  // that way.
  return value != nullptr ? *value : "<missing>";
}

const EdsSection* ParsedEds::Find(std::string_view name) const {
  // A repeated section stays in the list, and only its first occurrence is found.
  for (const EdsSection& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<std::string> ParsedEds::SectionNames() const {
  std::vector<std::string> names;
  for (const EdsSection& s : sections) names.push_back(s.name);
  return names;
}

ParsedEds ParseEds(std::string_view text) {
  ParsedEds eds;
  std::set<std::string> seen;
  int lineNumber = 0;
  while (!text.empty()) {
    // A last line without LF is still read, because substr and npos take the rest of the text.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    // One trailing CR is removed, so CR LF and bare LF lines parse alike; CheckBytes reports line
    // endings separately.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string where = "line " + std::to_string(lineNumber);
    if (line.empty()) continue;
    if (line.front() == '[') {
      // "[]" is refused, because a header needs at least one character of name.
      if (!line.ends_with(']') || line.size() < 3) {
        eds.problems.push_back(where + " is not a section header: " + std::string(line));
        continue;
      }
      std::string name(line.substr(1, line.size() - 2));
      if (!seen.insert(name).second) eds.problems.push_back(where + " repeats the section [" + name + "]");
      eds.sections.push_back({std::move(name), {}});
      continue;
    }
    // The key ends at the first '=', so a value may contain '=' or be empty. No spaces are trimmed
    // on either side.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      eds.problems.push_back(where + " is neither a section, a key nor empty: " + std::string(line));
      continue;
    }
    // A key before any header is reported and dropped.
    if (eds.sections.empty()) {
      eds.problems.push_back(where + " has a key before the first section");
      continue;
    }
    EdsSection& section = eds.sections.back();
    std::string key(line.substr(0, eq));
    if (section.Has(key)) eds.problems.push_back(where + " repeats the key " + key + " in [" + section.name + "]");
    section.keys.emplace_back(std::move(key), std::string(line.substr(eq + 1)));
  }
  return eds;
}

// Reads decimal or "0x"/"0X" hex with no sign, spaces or "$NODEID". For example, "0x1A" gives 26,
// while "12a", "0x" and "" give nullopt.
std::optional<unsigned long long> ParseEdsNumber(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
  }
  return value;
}

// Each call builds a fresh Checker, so listed_, mappedBits_ and problems_ never carry over between
// texts.
std::vector<std::string> CheckEds(std::string_view text, EdsFlavour flavour) { return Checker(text, flavour).Run(); }

}  // namespace ntb::test
