#pragma once
// What a configuration file means for the device, whole. A configuration is
// read once, as bytes; ConfigureDevice turns it into every value the device
// stores and every choice its files carry: every channel of every slot (a
// channel the file leaves out has its default), the output parameters at
// their defaults, the lock choice (unlocked when the file does not set it),
// the EDS header texts, the error control and the time stamp. Every road from
// a configuration to a device or a file goes through it: the download, the
// check and the diff compare and store this device; the EDS and DCF files,
// and the app's open, save and wizard, describe it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "ntb/config/configuration.h"
#include "ntb/model/device_model.h"

namespace ntb {

struct ConfiguredDevice {
  Configuration config;  // the file's values, as read (the texts and choices included)
  DeviceModel model;     // every slot and channel; what the file leaves out at its default
  bool lock = false;     // the lock choice stored by a download; unlocked when the file gives none
  std::string sha256;    // of the bytes the configuration was read from; empty when it was not read
};

// The device a configuration describes. The error names the field, slot and
// channel, as the loader's do.
std::expected<ConfiguredDevice, std::string> ConfigureDevice(const Configuration& config);

// Reads a configuration's bytes once (at most 1 MiB) and configures the
// device from them; `sha256` is the hash of exactly those bytes. `name` is
// what messages call the input ("standard input", a path).
std::expected<ConfiguredDevice, std::string> ReadConfiguredDevice(std::istream& in, std::string_view name);
// The same for a file: a regular file only (a FIFO or a device would keep
// the reader waiting or never end).
std::expected<ConfiguredDevice, std::string> ReadConfiguredDeviceFile(const std::filesystem::path& path);

// Makes the connected device's model (as a connect identified it) hold the
// configured device: every channel setting and every output parameter of
// every slot, whatever the device held before. The node ID, bit rate and
// firmware stay the device's own (its switches decide them). Returns the
// differences of slot count or modules, one text each, and then changes
// nothing; empty on success.
std::vector<std::string> ConfigureConnectedDevice(const ConfiguredDevice& configured, DeviceModel& device);

// What the device's switches give that the configuration does not: the node
// ID and the bit rate, one notice each ("the device's node ID switches give
// 7, not 5; the EDS file uses 7"). Empty when the switches match.
std::vector<std::string> SwitchNotices(const ConfiguredDevice& configured, const DeviceModel& device);

}  // namespace ntb
