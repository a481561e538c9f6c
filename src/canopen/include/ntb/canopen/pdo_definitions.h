#pragma once
// The default PDO set of the device. The tool does not let the user edit PDOs:
// it derives one fixed set per direction from the modules in the slots (first
// eight digital bytes in PDO 1, the first twelve analog channels in PDOs 2 to 4,
// every further group in an extra PDO from PDO 5 on with an invalid COB-ID for
// the master to configure). The tables feed the PDO objects of the EDS file and
// the PDO viewer; the wizard rebuilds them each time it opens, so they live in
// their own object and not in the DeviceModel. Data that finds no room in the
// 16 PDOs of a direction is reported back, never written past the tables.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ntb/model/device_model.h"

namespace ntb {

enum class PdoDirection { Receive, Transmit };

inline constexpr std::size_t kPdosPerDirection = 16;
inline constexpr std::size_t kMappingSlotsPerPdo = 8;
// Mapping value in the slot that carries the second byte of a 16-bit object.
inline constexpr std::uint32_t kContinuationMapping = 13;

// One PDO of one direction.
struct PdoDefinition {
  std::uint32_t cobId = 0;                 // bit 31 set: PDO not valid
  std::uint8_t transmissionTypeIndex = 0;  // index into transmissionTypeNames; the builder stores 1
  std::uint8_t mappedCount = 0;            // mapping slots in use, 0..8
  std::int32_t inhibitTime = 0;
  std::int32_t eventTimer = 0;
  std::array<std::uint32_t, kMappingSlotsPerPdo> mapping{};
  // Owner of each used mapping slot: slot index with one leading blank (" 0"),
  // and the channels ("00~07" for a digital byte, " 3" for an analog channel);
  // "--" for an unused slot or data that no module of the slot lists owns.
  std::array<std::string, kMappingSlotsPerPdo> mappingSlot{"--", "--", "--", "--", "--", "--", "--", "--"};
  std::array<std::string, kMappingSlotsPerPdo> mappingChannels{"--", "--", "--", "--", "--", "--", "--", "--"};
};

enum class ProcessDataKind { Digital, Analog };

// Process data of one module that found no room in the PDOs of a direction.
struct UnmappedChannels {
  PdoDirection direction = PdoDirection::Transmit;
  ProcessDataKind kind = ProcessDataKind::Analog;
  std::uint8_t slot = kNoSlot;  // kNoSlot: no module of the slot lists owns the data
  // Channels within the module; with kNoSlot, the object sub-indices instead.
  int firstChannel = 0;
  int lastChannel = 0;

  friend bool operator==(const UnmappedChannels&, const UnmappedChannels&) = default;
};

// A stretch of a direction's digital bytes or analog channels owned by one
// module, in the order of the direction's object (6000/6200 sub-indices for
// digital bytes, 6401/6411 for analog channels).
struct ProcessDataOwner {
  std::uint8_t slot;
  std::uint8_t channels;  // channels of the module of this kind
  std::uint8_t units;     // bytes (digital) or channels (analog) it takes
};

// The modules owning the direction's data of one kind, in process-data order.
// Plain digital (kind 0) and analog (kind 1) list entries count as they stand.
// A kind 1 output entry of a pulse module has no analog outputs and counts for
// nothing. A kind 2 entry (counters, the mixed 43104) counts for the digital
// bytes and analog channels its record has in that direction, so the data of a
// 43104 are attributed to it instead of shifting onto the following modules.
// The PDO builder and the I/O map both place channels by it.
std::vector<ProcessDataOwner> ProcessDataOwners(ProcessDataKind kind, PdoDirection direction,
                                                const DeviceModel& model);

// The default PDO set of both directions.
struct PdoTables {
  std::array<PdoDefinition, kPdosPerDirection> receivePdos{};
  std::array<PdoDefinition, kPdosPerDirection> transmitPdos{};
  std::uint8_t receivePdoCount = 0;
  std::uint8_t transmitPdoCount = 0;
  std::array<std::string, 5> transmissionTypeNames{"0", "255", "", "", ""};
  // What the last build of each direction could not map.
  std::vector<UnmappedChannels> receiveUnmapped;
  std::vector<UnmappedChannels> transmitUnmapped;

  std::array<PdoDefinition, kPdosPerDirection>& pdos(PdoDirection d) {
    return d == PdoDirection::Receive ? receivePdos : transmitPdos;
  }
  const std::array<PdoDefinition, kPdosPerDirection>& pdos(PdoDirection d) const {
    return d == PdoDirection::Receive ? receivePdos : transmitPdos;
  }
  std::uint8_t count(PdoDirection d) const { return d == PdoDirection::Receive ? receivePdoCount : transmitPdoCount; }
};

// Rebuilds the table and count of one direction from scratch (all 16 records)
// and returns the data that did not fit, in the order of the process data; the
// same list is kept in the tables.
const std::vector<UnmappedChannels>& BuildPdoDefinitions(PdoDirection direction, const DeviceModel& model,
                                                         PdoTables& tables);

// What the wizard does on opening: the transmission type names, then the
// receive and the transmit table.
PdoTables RebuildPdoTables(const DeviceModel& model);

// COB-ID as upper-case hexadecimal without leading zeros or prefix ("185", "80000000").
std::string FormatCobIdHex(const PdoDefinition& pdo);

// The PDO viewer's cell for mapping slot k: "s" + slot text + "c" + channel text
// ("s 0c00~07", "s 1c 3", "s--c--").
std::string MappingCellText(const PdoDefinition& pdo, std::size_t k);

// A warning line for data without a PDO, e.g.
// "Slot 3 analog input channels 12 to 15 have no transmit PDO".
std::string DescribeUnmapped(const UnmappedChannels& unmapped);

}  // namespace ntb
