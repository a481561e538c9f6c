#pragma once
// download --loop: a fixture on one port, device after device. The loop
// waits until a device answers on the port, downloads and verifies it,
// reports the station's ending (a line, the run log, and the --on-ending
// command for a lamp or a label printer), waits until the device is gone
// (no port, or no answer twice in a row) and starts again, until Ctrl-C or
// --count stations have ended. A port that disappears and comes back (an
// adapter unplugged and plugged in again) is waited for like a device.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "commands/link_support.h"
#include "stations/run_log.h"
#include "stations/station_result.h"

namespace ntb::cli {

struct LoopSettings {
  Station station;  // the port and the configuration of every device
  int timeout = ConsoleLink::kDefaultResponseTimeout;
  int count = 0;          // stations to end before the loop stops; 0: until Ctrl-C
  std::string onEnding;   // a command run after each station (empty: none)
};

// One device's download on the loop's port, its failures recorded in `result`.
using LoopDownload = std::function<void(Context& context, ProgressLine& progress, StationResult& result)>;

// Runs the loop on the link thread of the caller's choosing and returns
// every station's result in order. Each station's ending is logged as it
// comes (`log`), so a loop stopped hard still leaves its lines.
std::vector<StationResult> RunDownloadLoop(const LoopSettings& settings, const Context& context,
                                           std::optional<RunLog>& log, const LoopDownload& download);

// The loop as download --loop runs it: opens the run log (`logPath`, may be
// empty), holds Ctrl-C for the whole loop (the first one ends the waiting at
// once and lets a station's writes finish), then reports every station as a
// download on several stations does (summary, --json, --report, exit code).
void RunDownloadLoopCommand(const LoopSettings& settings, Context& context, const std::string& logPath,
                            const std::string& report, const LoopDownload& download);

// What the loop's live line says while it waits.
inline constexpr std::string_view kWaitingForDevice = "waiting for a device to answer";
inline constexpr std::string_view kWaitingForRemoval = "waiting until the device is removed";

// The line of a station's ending: "station 3 on /dev/ttyUSB0: OK, node ID 5,
// eds/COPn5.eds" or "station 3 on /dev/ttyUSB0: failed: Timeout ...".
std::string LoopEndingLine(const StationResult& result, int number);

}  // namespace ntb::cli
