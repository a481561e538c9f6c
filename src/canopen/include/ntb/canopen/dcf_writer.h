#pragma once
// The device configuration file (DCF, CiA 306) of one configured node: the
// strict EDS text of the device plus the commissioning section
// [DeviceComissioning] (node ID, node name, bit rate, network number, manager
// flag, LSS serial number) and a ParameterValue line in every object whose
// value the configuration sets: the channel type codes (2004 and up) and the
// counter modes kept in the setting bytes (3003, 3004, 3006). Masters and
// configuration tools that commission a network from DCF files read these.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ntb/canopen/boot_up.h"
#include "ntb/canopen/eds_writer.h"

namespace ntb {

// The commissioning values the configuration does not hold.
struct DcfCommissioning {
  std::string nodeName;          // empty: the product name ("NTB-3460")
  std::uint32_t netNumber = 0;   // the network the node is on (0: not assigned)
  std::uint32_t lssSerialNumber = 0;  // the device does not support LSS
  std::string fileName;          // the name the file is written as; empty: DcfFileName of the node
  std::string lastEds;           // the EDS file of the same configuration; empty: EdsFileName of the node
};

// The whole DCF text, CR LF lines (the EDS writer's strict flavour whatever
// `inputs` asks), its [FileInfo] naming the file itself (FileName) and the
// EDS file it was made from (LastEDS). The boot-up parameters add their
// ParameterValue lines beside the objects' defaults. Fails with
// DcfNodeProblem's, NodeNameProblem's or BootUpProblem's reason (the last in
// the words of the options, OptionWording), or for a network number above
// kMaxNetNumber.
// `bootUp`: what the master writes at boot; none by default.
std::expected<std::string, std::string> DcfWriter(const DeviceModel& model, const PdoTables& pdos,
                                                  const EdsWriterInputs& inputs, const DcfCommissioning& commissioning,
                                                  const BootUpParameters& bootUp = {});

// "COPn" + node ID + ".dcf", the name of the file on disk beside the EDS file.
std::string DcfFileName(std::uint8_t nodeId);

// The longest NodeName the commissioning section takes.
inline constexpr std::size_t kMaxNodeNameLength = 246;
// The highest NetNumber readers of DCF files take (0: not assigned).
inline constexpr std::uint32_t kMaxNetNumber = 127;

// Why a node cannot be commissioned from a DCF file: node ID 0 (CANopen
// nodes are 1 to 127) or no CAN bit rate (a device in its initial mode).
std::optional<std::string> DcfNodeProblem(const DeviceModel& model);
// Why a text cannot be a NodeName that readers of DCF files keep whole: ';'
// or '#' (they cut the value there), a control character, a character
// outside ASCII, or more than kMaxNodeNameLength characters.
std::optional<std::string> NodeNameProblem(std::string_view name);

}  // namespace ntb
