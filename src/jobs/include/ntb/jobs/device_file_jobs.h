#pragma once
// The jobs between a connected device and a configuration file, once for both
// front ends: what ntbctl's pull writes (and the app's "Save Device
// Configuration..."), what ntbctl's check tells (and the app's "Compare Device
// with File..."), and how a download refuses a configuration that does not
// fit the device (ntbctl's download and the app's "Download Configuration
// File..."). The front ends connect on their link, call these and show the
// result; the texts are the ones both show.

#include <string>
#include <string_view>
#include <vector>

#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/link/connect.h"
#include "ntb/model/device_model.h"

namespace ntb::jobs {

// What a configuration file pulled from a device cannot hold: said beside
// every pull.
inline constexpr std::string_view kPullDefaultsNote =
    "the device does not store description, createdBy, errorControl and timeStamp (the EDS header texts, error "
    "control and time stamp): the file has their defaults; set them before writing the EDS file";

// The configuration file of a connected device: its model with the lock it
// reported; the texts and protocol choices the device does not store at their
// defaults.
Configuration PulledConfiguration(const DeviceModel& model, const ConnectReport& report);

// Lines for a device whose channel settings are defaults because it holds no
// usable stored configuration (the comparison alone would not show that),
// e.g. "stored configuration: the device stores no configuration; it uses defaults".
std::vector<std::string> StoredConfigurationLines(const ConnectReport& report);

// What a check of a connected device against a configuration file tells:
// the stored-configuration lines, then one line per difference by slot and
// channel ("slot 1 channel 0: device 0x1A, file 0x1B"). Empty: they match.
std::vector<std::string> DeviceDifferences(const ConnectReport& report, const DeviceModel& device,
                                           const ConfiguredDevice& file);

// "3 differences", "1 difference", "no differences".
std::string DifferenceCount(std::size_t count);

// The refusal of a download whose configuration `config` does not fit the
// device on `port`: "line2.json does not match the device on /dev/ttyUSB0:"
// and the differences, one indented line each.
std::string MismatchMessage(std::string_view config, std::string_view port, const std::vector<std::string>& differences);

}  // namespace ntb::jobs
