/*
 * Turns a command's options into the stations it runs on, either by reading a JSON plan or by
 * pairing each --port with the one --config, and refuses any device named twice. ReadPlan checks
 * the entries in order and returns at the first fault, normalising each port with SystemPortName
 * and comparing ports by PortKey. CheckDistinctPorts then compares every pair again, both by key
 * and by device identity. ConfigurationKey lets a run load each configuration once for each file
 * and set of plan values, and WithPlanValues rebuilds the device when a plan overrides the node ID
 * or the bit rate.
 */
#include "stations/plan.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "json_text.h"
#include "system_serial_port.h"
#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {
namespace {

// Appended to shape and parse errors so that the message shows the form a plan must have.
constexpr std::string_view kPlanShape = "a plan is a list of {\"port\": \"...\", \"config\": \"...\"}";

// Whether two port names lead to the same device.
bool SameDevice(const std::string& a, const std::string& b) {
#ifdef _WIN32
  // On Windows only the names are compared; no file-system identity is consulted.
  return PortKey(a) == PortKey(b);
#else
  struct stat first {};
  struct stat second {};
  // If either name cannot be stat'ed, the two count as different devices; equal names have already
  // been caught by PortKey in CheckDistinctPorts.
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  // Two device nodes with the same device number and the same type (character or block) reach one
  // device, even though they are different inodes.
  if ((S_ISCHR(first.st_mode) || S_ISBLK(first.st_mode)) && first.st_rdev == second.st_rdev &&
      first.st_mode == second.st_mode)
    return true;
  // stat follows symbolic links, so a link and its target share a filesystem and an inode here.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}
}  // namespace

// A port's name as the system compares them.
std::string PortKey(const std::string& port) {
#ifdef _WIN32
  std::string key = port;
  // Strips the device-namespace prefix and uppercases the rest, so "com3" and "\\.\COM3" both give
  // "COM3".
  if (key.starts_with("\\\\.\\")) key.erase(0, 4);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
#else
  // The name as given is the key; other spellings of the same device are left to SameDevice.
  return port;
#endif
}


std::expected<std::vector<Station>, std::string> ReadPlan(const std::filesystem::path& plan) {
  // "-": standard input, as --config - reads it; its configurations are then
  // taken relative to the current folder.
  const bool standardInput = plan == "-";
  const std::string name = standardInput ? "standard input" : plan.string();
  std::error_code error;
  // A folder or a device node is refused before opening; the error_code overload reports a missing
  // file as false instead of throwing.
  if (!standardInput && !std::filesystem::is_regular_file(plan, error))
    return std::unexpected("cannot read the plan " + name + ": no such file or not a regular file");
  std::ifstream file;
  if (!standardInput) {
    file.open(plan, std::ios::binary);
    if (!file) return std::unexpected("cannot read the plan " + name);
  }
  std::istream& in = standardInput ? std::cin : file;
  // A plan names a few stations; reading stops one byte past the limit.
  constexpr std::size_t kMaxPlanBytes = 1 << 20;
  // One read of at most limit+1 bytes: a plan of exactly 1048576 bytes passes, and one of 1048577
  // bytes reaches the limit check and is refused.
  std::string text(kMaxPlanBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxPlanBytes) return std::unexpected(name + ": larger than 1 MiB; a plan is a short list");
  // Read as configurations are: a key given twice (two ports in one entry) is
  // refused, not settled by taking the last.
  auto parsed = ParseStrictJson(text);
  if (!parsed) return std::unexpected(name + ": " + parsed.error() + "; " + std::string(kPlanShape));
  const nlohmann::json& j = *parsed;
  if (!j.is_array()) return std::unexpected(name + ": " + std::string(kPlanShape));
  if (j.empty()) return std::unexpected(name + ": the plan names no station; " + std::string(kPlanShape));
  std::vector<Station> stations;
  std::map<std::string, std::size_t> seen;
  // Entries are numbered from 1 in messages, so j[0] is "entry 1".
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string where = name + ": entry " + std::to_string(i + 1);
    const nlohmann::json& entry = j[i];
    if (!entry.is_object()) return std::unexpected(where + " is not an object; " + std::string(kPlanShape));
    // Unknown keys are refused before any field is read, so a misspelled key such as "nodeID" is
    // not silently ignored.
    for (const auto& [key, value] : entry.items())
      if (key != "port" && key != "config" && key != "nodeId" && key != "baudRate")
        return std::unexpected(where + ": unknown key \"" + key +
                               "\" (an entry has \"port\" and \"config\", and may have \"nodeId\" and \"baudRate\")");
    Station station;
    // "port" and "config" share one check; each pair holds the field that the value is written to.
    for (const auto& [key, field] : {std::pair{"port", &station.port}, std::pair{"config", &station.config}}) {
      if (!entry.contains(key)) return std::unexpected(where + ": \"" + key + "\" is missing");
      if (!entry[key].is_string() || entry[key].get<std::string>().empty())
        return std::unexpected(where + ": \"" + key + "\" must be a non-empty text");
      *field = entry[key].get<std::string>();
    }
    if (entry.contains("nodeId")) {
      const nlohmann::json& id = entry["nodeId"];
      // The range is checked on the 64-bit value before narrowing to int, so a huge number is
      // refused rather than truncated into range.
      if (!id.is_number_integer() || id.get<std::int64_t>() < 1 || id.get<std::int64_t>() > 127)
        return std::unexpected(where + ": \"nodeId\" must be a whole number from 1 to 127");
      station.nodeId = id.get<int>();
    }
    if (entry.contains("baudRate")) {
      const nlohmann::json& rate = entry["baudRate"];
      if (!rate.is_number_integer() ||
          std::ranges::find(kBaudRatesKbps, rate.get<std::int64_t>()) == kBaudRatesKbps.end())
        return std::unexpected(where + ": \"baudRate\" must be one of 10, 20, 50, 125, 250, 500, 800, 1000 (kbit/s)");
      station.baudRateKbps = rate.get<int>();
    }
    // The port is normalised before the duplicate check, so that two spellings of one name meet in
    // `seen`; the error shows the normalised name.
    station.port = SystemPortName(station.port);
    if (const auto earlier = seen.find(PortKey(station.port)); earlier != seen.end())
      return std::unexpected(where + ": the port " + station.port + " is also entry " +
                             std::to_string(earlier->second + 1));
    seen.emplace(PortKey(station.port), i);
    // Each station's configuration must be a file, even when the plan itself is a file.
    if (station.config == "-") return std::unexpected(where + ": a plan's configuration cannot be standard input");
    // Only relative paths from a plan file are rebased: with "lines/plan.json" and "a.json" the
    // result is "lines/a.json". A plan without a folder part, or read from standard input, leaves
    // the path relative to the current folder.
    if (const std::filesystem::path config = Utf8Path(station.config);
        !standardInput && config.is_relative() && plan.has_parent_path())
      station.config = (plan.parent_path() / config).string();
    stations.push_back(std::move(station));
  }
  return stations;
}

std::vector<Station> StationsOf(const std::vector<std::string>& ports, const std::string& config) {
  std::vector<Station> stations;
  // No node ID or bit rate override: the configuration's own values stand.
  for (const std::string& port : ports) stations.push_back({port, config, std::nullopt, std::nullopt});
  return stations;
}

std::optional<std::vector<Station>> StationsFromOptions(const std::string& plan, const std::vector<std::string>& ports,
                                                        const std::string& config, std::string_view command,
                                                        Context& context) {
  // A plan takes precedence; --port and --config are ignored when --plan is given.
  if (!plan.empty()) {
    auto read = ReadPlan(Utf8Path(plan));
    if (!read) {
      ReportError(context, kExitUsage, Outcome::UsageError, read.error());
      return std::nullopt;
    }
    return std::move(*read);
  }
  if (ports.empty() || config.empty()) {
    const std::string name(command);
    ReportError(context, kExitUsage, Outcome::UsageError,
                name + " needs --port and --config, or --plan (\"ntbctl help " + name + "\" shows how)");
    return std::nullopt;
  }
  return StationsOf(ports, config);
}

std::expected<void, std::string> CheckDistinctPorts(const std::vector<Station>& stations) {
  // Every pair is compared, so the cost grows with the square of the number of stations.
  for (std::size_t i = 0; i < stations.size(); ++i)
    for (std::size_t k = i + 1; k < stations.size(); ++k) {
      const std::string& a = stations[i].port;
      const std::string& b = stations[k].port;
      // Equal keys are reported as "named twice" before the device check could call them the same
      // device.
      if (PortKey(a) == PortKey(b)) return std::unexpected("the port " + a + " is named twice");
      if (SameDevice(a, b)) return std::unexpected(a + " and " + b + " are the same device");
    }
  return {};
}
std::string ConfigurationKey(const Station& station) {
  std::string key = station.config;
  // Overrides are appended after newlines: "line.json" with node ID 5 gives "line.json\nnodeId=5".
  // Stations with the same file and the same overrides share one key.
  if (station.nodeId) key += "\n" + std::string("nodeId=") + std::to_string(*station.nodeId);
  if (station.baudRateKbps) key += "\n" + std::string("baudRate=") + std::to_string(*station.baudRateKbps);
  return key;
}

std::expected<ConfiguredDevice, std::string> WithPlanValues(const ConfiguredDevice& configured, const Station& station) {
  // Without overrides the file's device is returned unchanged.
  if (!station.nodeId && !station.baudRateKbps) return configured;
  Configuration config = configured.config;
  if (station.nodeId) config.nodeId = static_cast<std::uint8_t>(*station.nodeId);
  if (station.baudRateKbps) {
    // The bit rate's position in kBaudRatesKbps is stored as the baud code; ReadPlan has already
    // checked that the rate is in the list.
    const auto code = std::ranges::find(kBaudRatesKbps, *station.baudRateKbps) - kBaudRatesKbps.begin();
    config.baudCode = static_cast<std::uint8_t>(code);
  }
  // The device the changed configuration describes, made as every file's is.
  auto made = ConfigureDevice(config);
  if (!made) return std::unexpected(station.config + " with the plan's values for " + station.port + ": " + made.error());
  // The hash stays the file's because StationsNotDone compares the logged hash with the hash of
  // the file's bytes.
  made->sha256 = configured.sha256;
  return made;
}

}  // namespace ntb::cli
