#pragma once
// The Electronic Data Sheet (CiA 306 text) that describes the configured device
// to a CANopen master. EdsWriter builds the whole file text in one pass and in a
// fixed order: file frame, communication objects, PDO objects, the CiA 401
// device profile objects, the manufacturer objects and the closing comments.
// It only builds text from what it is given (slot model, PDO tables, the
// wizard's choices, the on-line switch and a clock value), so the same inputs
// always give the same file; writing it to disk is WriteEdsFile (eds_file.h).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "ntb/canopen/pdo_definitions.h"
#include "ntb/model/device_model.h"

namespace ntb {

// The wizard's two EDS header texts; an empty text gives the default one.
struct EdsTextFields {
  std::string description;
  std::string createdBy;
};

// A local date and time as the header writes it.
struct LocalDateTime {
  int year = 2000;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
};

// The current local date and time, for callers that write a real file.
LocalDateTime CurrentLocalDateTime();
// The date and time for the header of a file written now: from
// SOURCE_DATE_EPOCH (seconds since 1970, taken as UTC, as reproducible-build
// tools expect) when `sourceDateEpoch` holds a whole number, else the current
// local date and time. A text that is not a whole number gives an error.
std::expected<LocalDateTime, std::string> HeaderDateTime(const char* sourceDateEpoch);

struct EdsWriterInputs {
  EdsTextFields texts;
  // The error control protocol: heartbeat, or node guarding when false.
  bool heartbeat = false;
  // The time stamp protocol: recorded only; the EDS does not use it.
  bool timeStamp = false;
  // The main window is in on-line mode: 6206/6207 carry the slots' error modes
  // and values; off-line they carry 0xFF and 0x00.
  bool online = false;
  LocalDateTime now;
  // The flavour generic CANopen libraries and master tools read right
  // (strict CiA 306), where it differs from the device's own flavour, which
  // stays the default:
  // - no ProductNumber line (CiA 306 wants a number there, not the product
  //   name), the [ManufacturerObjects] count in decimal, and the keywords
  //   NrOfRXPDO and NrOfTXPDO as CiA 306 spells them;
  // - the COB-IDs of PDOs 1 to 4 relative to the node ID ("$NODEID+0x180"),
  //   as those of EMCY and SDO are;
  // - no empty DefaultValue: 1001 is 0x0, 1018 sub-index 1 the vendor number
  //   of [DeviceInfo], sub-indices 2 to 4 are 0x0;
  // - 6443 and 6444 under their CiA 401 names (no two objects share a name);
  // - the PDO mapping as fixed as it is on the device: Granularity=0 and
  //   read-only mapping objects (the mapping follows the modules in the slots).
  bool strictCiA306 = false;
};

// The whole EDS file text, every line ending in CR LF. The header texts are
// expected to have passed CheckEdsHeaderText; any character outside printable
// ASCII that reaches the writer anyway is dropped, so they can never add lines.
std::string EdsWriter(const DeviceModel& model, const PdoTables& pdos, const EdsWriterInputs& inputs);

// "COPn" + node ID + ".eds", the name of the file on disk.
std::string EdsFileName(std::uint8_t nodeId);

// Header time text, a 12-hour clock: 00:15 -> "12:15AM", 12:59 -> "12:59PM",
// 13:05 -> "01:05PM".
std::string EdsTimeText(int hour, int minute);
// Header date text "MM-DD-YYYY".
std::string EdsDateText(int year, int month, int day);

// Checks a header text typed by the user (`fieldName` is "Description" or
// "Created By" as the user knows it). Only printable ASCII (0x20..0x7E) is
// allowed; the error names the first other character and its position
// (counted from 1), e.g. "Description contains the control character 0x0A at
// position 5; only printable ASCII is allowed".
std::expected<void, std::string> CheckEdsHeaderText(std::string_view fieldName, std::string_view text);

}  // namespace ntb
