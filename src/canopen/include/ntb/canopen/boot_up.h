#pragma once
// Boot-up parameters: values a CANopen master writes to the node when it
// starts the network, carried in the DCF as ParameterValue lines beside the
// device's own defaults. They are the heartbeat producer time (1017), when
// the transmit PDOs with analog inputs are sent (transmission type, inhibit
// time and event timer of their 18xx objects) and COB-IDs for PDOs the
// default set leaves disabled (PDO 5 and up) or that the integrator moves.
// Every value is checked before a file is written; a problem comes back as
// the value it is about and a reason that each front end words with its own
// name of the value (an option, a field's caption).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ntb/canopen/pdo_definitions.h"
#include "ntb/model/device_model.h"
#include "ntb/util/translatable.h"

namespace ntb {

// A COB-ID the integrator gives one PDO.
struct PdoCobIdChoice {
  PdoDirection direction = PdoDirection::Transmit;
  int pdoNumber = 0;  // 1..16
  std::uint32_t cobId = 0;

  friend bool operator==(const PdoCobIdChoice&, const PdoCobIdChoice&) = default;
};

struct BootUpParameters {
  std::optional<std::int64_t> heartbeatMs;       // 1017, producer heartbeat time
  std::optional<std::int64_t> eventTimerMs;      // 18xx sub 5 of the analog transmit PDOs
  std::optional<std::int64_t> inhibitTime100us;  // 18xx sub 3 of the analog transmit PDOs
  std::vector<PdoCobIdChoice> cobIds;

  bool empty() const { return !heartbeatMs && !eventTimerMs && !inhibitTime100us && cobIds.empty(); }
};

// The largest heartbeat time, event timer and inhibit time (16-bit objects).
inline constexpr std::int64_t kMaxBootUpTime = 65535;
// The transmission type the device's transmit PDOs use (event-driven, as
// the device profile defines the event); the event timer adds cyclic sending.
inline constexpr std::uint8_t kEventDrivenTransmission = 0xFF;

// Reads a COB-ID as typed: decimal, or hexadecimal with 0x ("0x1C5", "453"),
// an 11-bit CAN identifier; else why not (a marked text), naming no option
// or field.
std::expected<std::uint32_t, std::string> ParseCobId(std::string_view text);

// Reads an option's "N=ID" text: N the PDO number 1 to 16, ID as ParseCobId
// reads it ("5=0x1C5", "5=453"); a problem names the option and the text.
std::expected<PdoCobIdChoice, std::string> ParsePdoCobIdChoice(PdoDirection direction, std::string_view text);

// The value a boot-up problem is about.
enum class BootUpValue { HeartbeatTime, EventTimer, InhibitTime, PdoCobId };

// Why boot-up parameters cannot go into the DCF: the value, for a COB-ID its
// PDO and the identifier given, and the reason, which names neither an
// option nor a field ("70000 is beyond 0 to 65535 ms"); the windows show it
// in the user's language.
struct BootUpRefusal {
  BootUpValue value = BootUpValue::HeartbeatTime;
  PdoCobIdChoice pdo;  // for PdoCobId
  ComposedText composed;

  // The reason in English.
  std::string Reason() const { return Filled(composed); }

  friend bool operator==(const BootUpRefusal&, const BootUpRefusal&) = default;
};

// Why the parameters cannot go into the node's DCF: a time beyond 0 to
// 65535, a heartbeat time for a node that uses node guarding, timers without
// a transmit PDO of analog inputs, a PDO that maps no data or is given two
// COB-IDs, an identifier beyond 11 bits or in a range CANopen reserves, or
// one that another object of the file or of the node's pre-defined
// connection set uses. Nothing when they fit.
std::optional<BootUpRefusal> BootUpProblem(const DeviceModel& model, const PdoTables& pdos, bool heartbeat,
                                           const BootUpParameters& parameters);

// The refusal with the value named as ntbctl's options name it, as the DCF
// writer reports it: "--heartbeat-ms: 70000 is beyond 0 to 65535 ms",
// "--tpdo-cob-id 5=0x585: 0x581 to 0x5FF is SDO (server to client) ...".
std::string OptionWording(const BootUpRefusal& refusal);

// The COB-ID a master gives the PDO at `index` (0 = PDO 1) at boot: the
// chosen one, else the one the PDO table holds.
std::uint32_t BootCobId(const PdoTables& pdos, const BootUpParameters& parameters, PdoDirection direction,
                        std::size_t index);

// Whether a transmit PDO maps analog inputs (object 6401).
bool MapsAnalogInputs(const PdoDefinition& pdo);

// The ParameterValue of each object the parameters set, as (section name
// without brackets, value text): ("1017", "0x3E8"), ("1804sub1", "0x1C5").
std::vector<std::pair<std::string, std::string>> BootUpParameterValues(const PdoTables& pdos,
                                                                       const BootUpParameters& parameters);

}  // namespace ntb
