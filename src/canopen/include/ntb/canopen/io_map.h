#pragma once
// The I/O map of a configured node: what a PLC programmer needs to find each
// channel on the bus. One row per channel and object entry (a 4022 channel
// has an input and an output row): slot, module, channel, direction, the
// object index, sub-index and name, the PDO that carries it with its COB-ID
// and whether it is enabled, the byte and bit offset in the PDO's data, the
// length, and the channel's setting and range. A channel that no enabled PDO
// carries says why and what the integrator does about it. The CLI, the app
// and the tests all build the map here and write it with the text functions
// below (CSV, JSON, an HTML page that prints).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ntb/canopen/boot_up.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/model/device_model.h"

namespace ntb {

enum class IoDirection { Input, Output };

// How a master reaches the channel.
enum class IoCarrier {
  EnabledPdo,   // a PDO with a valid COB-ID
  DisabledPdo,  // a PDO the node leaves disabled (COB-ID with bit 31 set) until a master gives it one
  NoPdo,        // a mappable object, but the 16 PDOs of the direction have no room left
  SdoOnly,      // an object the default PDO set never maps (counter values, pulse start)
  NoObject,     // the file describes no object for it (counters of serial-bus modules)
};

struct IoMapEntry {
  std::uint8_t slot = 0;
  std::string module;
  int channel = 0;  // within the module
  IoDirection direction = IoDirection::Input;
  std::string_view kind;  // "digital", "analog", "counter", "pulse"
  std::uint16_t index = 0;  // 0 with IoCarrier::NoObject
  std::uint8_t subIndex = 0;
  std::string_view objectName;
  int pdoNumber = 0;  // 1..16; 0: in no PDO
  std::uint32_t cobId = 0;  // what the master gives the PDO at boot
  bool pdoEnabled = false;
  int byteOffset = -1;  // in the PDO's data; -1 in no PDO
  int bitOffset = -1;   // within that byte; -1 in no PDO
  int bitLength = 0;    // of the channel's value
  std::string setting;  // "1A: 0mA ~ +20mA"; empty for a channel without a setting
  std::string range;    // "0 to 20 mA"; empty for a channel without a range
  IoCarrier carrier = IoCarrier::EnabledPdo;
  std::string note;  // why no enabled PDO carries it and what to do; empty when one does

  friend bool operator==(const IoMapEntry&, const IoMapEntry&) = default;
};

struct IoMap {
  std::uint8_t nodeId = 0;
  std::string product;  // "NTB-3460"
  std::vector<IoMapEntry> entries;  // inputs, then outputs; in object order within each
};

// The map of a configured node with its PDO tables; `boot` gives the COB-IDs a
// master sets at boot (a PDO 5 and up given one is enabled).
IoMap BuildIoMap(const DeviceModel& model, const PdoTables& pdos, const BootUpParameters& boot = {});

// A short text of a carrier: "PDO", "disabled PDO", "no PDO", "SDO only", "no object".
std::string_view CarrierText(IoCarrier carrier);

// The channels that no enabled PDO carries, grouped by module, object and
// reason, one line each with what to do, e.g. "Slot 3 4012H16 analog inputs
// 0 to 3 (6401h sub 0Dh to 10h): transmit PDO 5 is disabled (COB-ID
// 0x80000000); give it a COB-ID in the DCF (ntbctl dcf --tpdo-cob-id 5=ID) or
// have the master write one to 1804h sub 1, or read them by SDO".
std::vector<std::string> IoMapNotes(const IoMap& map);

// The writers. Text: an aligned table of the columns a programmer looks up
// (no notes column), then "Channels no enabled PDO carries:" and the notes.
std::string IoMapText(const IoMap& map);
// CSV: a header line, then one line per entry, RFC 4180 quoting.
std::string IoMapCsv(const IoMap& map);
// JSON: {"nodeId", "product", "channels": [...], "notes": [...]}.
std::string IoMapJson(const IoMap& map);
// A whole HTML page (UTF-8, no scripts) whose table prints on A4 landscape.
std::string IoMapHtml(const IoMap& map);

}  // namespace ntb
