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
#include <string>

#include "ntb/canopen/eds_writer.h"

namespace ntb {

// The commissioning values the configuration does not hold.
struct DcfCommissioning {
  std::string nodeName;          // empty: the product name ("NTB-3460")
  std::uint32_t netNumber = 0;   // the network the node is on (0: not assigned)
  std::uint32_t lssSerialNumber = 0;  // the device does not support LSS
};

// The whole DCF text, CR LF lines (the EDS writer's strict flavour whatever
// `inputs` asks). Fails when the node has no CAN bit rate (a device in its
// initial mode): the commissioning section needs one.
std::expected<std::string, std::string> DcfWriter(const DeviceModel& model, const PdoTables& pdos,
                                                  const EdsWriterInputs& inputs, const DcfCommissioning& commissioning);

// "COPn" + node ID + ".dcf", the name of the file on disk beside the EDS file.
std::string DcfFileName(std::uint8_t nodeId);

// The longest NodeName the commissioning section takes.
inline constexpr std::size_t kMaxNodeNameLength = 246;

}  // namespace ntb
