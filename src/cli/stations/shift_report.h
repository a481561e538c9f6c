#pragma once
// A shift's report from a run log (ntbctl report): each station's last
// ending across the reruns of the log's downloads, with the runs, the
// attempts, the times and the notices. A station is a port of a plan or of
// --port; each device of a --loop is a station of its own.

#include <chrono>
#include <expected>
#include <istream>
#include <string>
#include <vector>

#include "stations/station_result.h"

namespace ntb::cli {

struct ShiftStation {
  StationResult last;  // the last ending, as the log holds it (attempts: all of them)
  int runs = 0;        // the log's download lines of the station
  std::chrono::system_clock::time_point firstStart{};
};

// The stations of the download lines of `log`, in the order of their first
// line. Lines of other commands, and lines that are not a station's JSON
// object, are passed over; the number passed over goes to `skipped`.
std::vector<ShiftStation> ReadShift(std::istream& log, std::size_t* skipped = nullptr);

// One station's result from one line of the run log (the inverse of RunLog::Line).
std::expected<StationResult, std::string> ResultOfLogLine(const std::string& line);

// "2026-12-13T11:50:09Z" read back; nothing when it is not such a time.
std::optional<std::chrono::system_clock::time_point> ParseIsoUtc(const std::string& text);

// The shift's table: port, node ID, result, runs, attempts, the last ending's
// local time; the notices and the failures' reasons below it, wrapped; all
// fitted to `columns`.
std::string ShiftTable(const std::vector<ShiftStation>& stations, std::size_t columns);

}  // namespace ntb::cli
