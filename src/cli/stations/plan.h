#pragma once
// The stations a command runs on: a plan file, or --port with --config,
// and the check that no device is named twice.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "ntb/config/configured_device.h"
#include "stations/station_result.h"

namespace ntb::cli {

// Reads a plan ("-": standard input): a JSON list of {"port": "...",
// "config": "..."}, each entry optionally with "nodeId" (1 to 127) and
// "baudRate" (kbit/s) for its device in place of the configuration's; config
// paths taken relative to the plan's folder (to the current folder for
// standard input). Ports are device paths as --port takes them: a bare name
// is a node of /dev, never a file beside the plan. Every entry is checked
// (unknown keys, missing, empty or out-of-range fields, a port named twice);
// the error names the file and the entry.
std::expected<std::vector<Station>, std::string> ReadPlan(const std::filesystem::path& plan);

// The stations of --port given once or more with one --config.
std::vector<Station> StationsOf(const std::vector<std::string>& ports, const std::string& config);

// The stations a command's options name: the plan's, or each --port with the
// --config. Reports a plan that cannot be read, or neither given, as a usage
// error ("COMMAND needs --port and --config, or --plan") and returns nothing.
std::optional<std::vector<Station>> StationsFromOptions(const std::string& plan, const std::vector<std::string>& ports,
                                                        const std::string& config, std::string_view command,
                                                        Context& context);

// Refuses a port named twice, or one device under two names (a symbolic link
// and its target; on Windows "com3" and "\\.\COM3").
std::expected<void, std::string> CheckDistinctPorts(const std::vector<Station>& stations);

// The configurations a run loads, one per file and plan values: the key of
// a station's ("line.json", or "line.json" with its node ID and bit rate).
std::string ConfigurationKey(const Station& station);

// The configured device of `station`: the file's, or with the plan's node ID
// and bit rate in place of the file's (the switches are then checked against
// these). The SHA-256 stays the file's.
std::expected<ConfiguredDevice, std::string> WithPlanValues(const ConfiguredDevice& configured, const Station& station);

// A port's name as the system compares them (on Windows "\\.\COM3" is COM3).
std::string PortKey(const std::string& port);

}  // namespace ntb::cli
