#pragma once
// What one station of a link command is (a port and its configuration) and
// what happened there: the record the board, the log, the report and the
// summary are made from.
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

namespace ntb::cli {

// One station: a serial port and the configuration file for its device.
// A plan may give the node ID and the bit rate a station's device gets, in
// place of the configuration's: one configuration serves every station.
struct Station {
  std::string port;
  std::string config;
  std::optional<int> nodeId;        // 1 to 127
  std::optional<int> baudRateKbps;  // one of the device's bit rates
};


// What a device reported when it was connected.
struct DeviceFacts {
  int nodeId = 0;
  std::optional<int> baudRateKbps;  // none for the initial mode or an unknown code
  std::string firmware;             // e.g. "1.05---2009/04/15"
  std::vector<std::string> modules;  // per slot its model name, "" for an empty or unknown slot
};

// What happened at one station.
struct StationResult {
  Station station;
  bool ok = false;
  int exitCode = kExitOk;
  std::string outcome;  // "ok", "equal", "different", or the failure's outcome
  std::string message;
  std::optional<std::string> statusText;
  std::optional<std::string> edsFile;
  std::optional<std::string> dcfFile;
  std::optional<bool> verified;  // download: whether the written blocks were read back and compared
  std::chrono::system_clock::time_point start{};  // when the station began
  double seconds = 0;
  int attempts = 1;  // download --retry: the connects tried
  // SHA-256 of the EDS and DCF files written and of the EEPROM words downloaded.
  std::optional<std::string> edsSha256;
  std::optional<std::string> dcfSha256;
  std::optional<std::string> imageSha256;
  std::optional<DeviceFacts> device;
  std::vector<std::string> notices;
  std::vector<std::string> differences;  // check
  // download --loop: the device's number in the loop (each device a station of its own).
  std::optional<int> loopStation;
  // The SHA-256 of the configuration's bytes as they were read for the run.
  std::optional<std::string> configSha256;
};

}  // namespace ntb::cli
