#pragma once
// Several stations of a link command at once (download, check, reset): each
// on a link thread of its own, its failures recorded rather than printed.
// The plan, the board, the run log and the report have headers of their own,
// included here for the commands.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "ntb/link/connect.h"
#include "ntb/model/device_model.h"
#include "stations/board.h"
#include "stations/own_outputs.h"
#include "stations/plan.h"
#include "stations/run_log.h"
#include "stations/station_report.h"
#include "stations/station_result.h"

namespace ntb::cli {

// What the connect of a station found.
DeviceFacts FactsOf(const ConnectReport& report, const DeviceModel& model);

// A Context for one station of several: failures are recorded in `result`
// rather than printed; warnings still go to stderr.
// `note`: where its notices go (the board), when not straight to stderr.
Context StationContext(const Context& command, StationResult& result,
                       std::function<void(const std::string&)> note = {});

// Runs `work` for every station at once, each on a link thread of its own
// with a Context of its own (failures recorded in its result, notices above
// the board); an exception ends a station as an internal error. Each station's
// end is shown on the board and recorded in the log.
using StationProgress = std::function<void(std::string_view phase, int percent)>;
using StationWork =
    std::function<void(const Station& station, Context& context, const StationProgress& progress, StationResult& result)>;
std::vector<StationResult> RunStations(const std::vector<Station>& stations, const Context& context,
                                       StationBoard& board, std::optional<RunLog>& log, const StationWork& work);

// The output files of several stations: a name written twice must get the
// same text both times.
class OutputClaims {
 public:
  // Records `path` for `port` with `text`; an error when another station
  // claimed it with another text.
  std::expected<void, std::string> Claim(const std::filesystem::path& path, const std::string& port,
                                         std::string_view text);

 private:
  struct Claimed {
    std::string port;
    std::string sha256;
  };
  std::mutex mutex_;
  std::map<std::string, Claimed> claims_;
};

}  // namespace ntb::cli
