#pragma once
// The run log (--log): one JSON line per station, and what is read back
// from it (the stations to run again).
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
#include "run_host.h"
#include "stations/station_result.h"
#include "ntb/util/append_file.h"

namespace ntb::cli {

// The run log (--log): one JSON line per station, appended with one write.
class RunLog {
 public:
  // Opens the log; the reason when it cannot be (before any port is opened).
  static std::expected<RunLog, std::string> Open(const std::filesystem::path& path, std::string command);
  RunLog(RunLog&&) = default;

  // Appends the station's line; a failed write is remembered.
  void Record(const StationResult& result);
  // The first failed write's reason.
  const std::optional<std::string>& failure() const { return failure_; }

  // The line of a station (for tests of the format, and Record).
  // Besides the station's result: ntbctl's version and the host name.
  static std::string Line(std::string_view command, std::chrono::system_clock::time_point time,
                          const StationResult& result, std::string_view host);

 private:
  RunLog(AppendFile file, std::string command);

  AppendFile file_;
  std::string command_;
  std::string host_;
  std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
  std::optional<std::string> failure_;
};

// Opens the run log of --log when `path` names one (else leaves `log` empty):
// false after reporting a log that cannot be opened (a file error), and
// nothing else may run. OwnOutputsApart has checked the path before.
bool OpenRunLog(const std::string& path, std::string command, Context& context, std::optional<RunLog>& log);

// Appends the station's line when there is a log; the text to report when the
// line could not be written ("could not write the run log: ...").
std::optional<std::string> RecordStation(std::optional<RunLog>& log, const StationResult& result);


// The stations of a plan to run again: those whose last download line in
// the run log `log` is not ok (a station without a line too), and those whose
// configuration's bytes now have another SHA-256 than the line's
// configSha256 (the file was changed since), in plan order.
std::expected<std::vector<Station>, std::string> StationsNotDone(const std::vector<Station>& stations,
                                                                 const std::filesystem::path& log);

}  // namespace ntb::cli
