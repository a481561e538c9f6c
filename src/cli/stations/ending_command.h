#pragma once
// The command a station's ending runs (download --loop --on-ending): a lamp,
// a label printer. It runs through the system's shell with what the station
// ended as in its environment, its standard output on ntbctl's standard
// error (so that --json output stays one object), and ntbctl waits for it.

#include <map>
#include <optional>
#include <string>

#include "stations/station_result.h"

namespace ntb::cli {

// The variables the command finds in its environment:
//   NTB_OUTCOME  "ok", or the failure's outcome ("timeout", "portClosed", ...)
//   NTB_OK       "1" when the station succeeded, else "0"
//   NTB_NODE_ID  the device's node ID ("" when it never answered)
//   NTB_PORT     the station's port
//   NTB_STATION  the station's number in the loop (1, 2, ...)
//   NTB_EDS_FILE the EDS file written ("" when none)
//   NTB_NOTICES  the station's notices, one per line
std::map<std::string, std::string> EndingEnvironment(const StationResult& result, int number);

// Runs `command` with `environment` added; the reason when it could not be
// run or did not exit 0 ("exited with 3").
std::optional<std::string> RunEndingCommand(const std::string& command,
                                            const std::map<std::string, std::string>& environment);

}  // namespace ntb::cli
