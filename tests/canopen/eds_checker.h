#pragma once
// A small checker of our own for EDS files: reads the text as INI-like
// sections and keys and checks what a CANopen master relies on. The object
// lists agree with their counts and with the object sections, SubNumber agrees
// with the sub-index sections, every PDO mapping entry names a mappable
// sub-index of the right size and direction, and the text is CR LF lines of
// printable ASCII.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ntb::test {

struct EdsSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;

  const std::string* Find(std::string_view key) const;
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  // The value of a key, or "<missing>".
  std::string Get(std::string_view key) const;
};

struct ParsedEds {
  std::vector<EdsSection> sections;
  std::vector<std::string> problems;  // lines that do not parse

  const EdsSection* Find(std::string_view name) const;
  std::vector<std::string> SectionNames() const;
};

// Splits the text into sections and keys (lines may end in CR LF or LF).
ParsedEds ParseEds(std::string_view text);

// The flavours of file we write: the device's own EDS (the default), the
// strict CiA 306 EDS, which must also have no ProductNumber that is not a
// number, every SupportedObjects in decimal, NrOfRXPDO and NrOfTXPDO spelt so,
// no empty DefaultValue, 1018 sub-index 1 equal to the VendorNumber, no two
// objects of one ParameterName, the valid COB-IDs of PDOs 1 to 4 relative to
// $NODEID, and mapping objects that agree with Granularity (0: no writable
// count; else a writable count and entries 1 to 8), and the device configuration
// file (DCF): strict, plus a [DeviceComissioning] section whose values are
// sound (NodeID 1..127, a Baudrate the file supports, NetNumber and
// LSS_SerialNumber 32-bit numbers, CANopenManager 0 or 1, NodeName at most
// 246 characters) and ParameterValue lines only in writable objects, each a
// number that fits the object's data type. An EDS has neither.
enum class EdsFlavour { Device, StrictCiA306, Dcf };

// Every problem found, one text each; empty when the file passes.
std::vector<std::string> CheckEds(std::string_view text, EdsFlavour flavour = EdsFlavour::Device);

// A number as the EDS writes it: decimal, or hexadecimal after "0x".
std::optional<unsigned long long> ParseEdsNumber(std::string_view text);

}  // namespace ntb::test
