/*
 * Rebuilds a shift's summary from a run log and renders it as a text table. ReadShift reads the
 * log line by line and turns each download line into a StationResult with ResultOfLogLine. Lines
 * for the same non-loop port are merged into one ShiftStation that keeps the latest result, counts
 * runs and sums attempts; each loop line becomes a station of its own. ShiftTable sizes six
 * columns, lets only the port column shrink to fit the width, and lists failure messages and
 * notices below the table.
 */
#include "stations/shift_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>

#include <nlohmann/json.hpp>

#include "stations/fit_text.h"
#include "stations/run_log.h"
#include "stations/station_report.h"

namespace ntb::cli {

std::optional<std::chrono::system_clock::time_point> ParseIsoUtc(const std::string& text) {
  std::tm utc{};
  char zone = 0;
  // Exactly 20 characters of the form YYYY-MM-DDTHH:MM:SS followed by one more character read by
  // %c, which must be 'Z'.
  if (text.size() != 20 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                  &utc.tm_min, &utc.tm_sec, &zone) != 7 ||
      zone != 'Z')
    return std::nullopt;
  // std::tm counts years from 1900 and months from 0.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
#ifdef _WIN32
  // _mkgmtime and timegm read the fields as UTC, not as local time as mktime would.
  const std::time_t seconds = ::_mkgmtime(&utc);
#else
  const std::time_t seconds = ::timegm(&utc);
#endif
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

std::expected<StationResult, std::string> ResultOfLogLine(const std::string& line) {
  const auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  // Unparsable text also ends here, because it yields a discarded value, not an object.
  if (!j.is_object()) return std::unexpected("not a JSON object");
  const auto text = [&j](const char* key) -> std::optional<std::string> {
    if (j.contains(key) && j[key].is_string()) return j[key].get<std::string>();
    return std::nullopt;
  };
  StationResult r;
  // Only the port is required; every other field falls back to its default when it is missing or
  // of the wrong type.
  if (!text("port") || text("port")->empty()) return std::unexpected("no port");
  r.station.port = *text("port");
  r.station.config = text("config").value_or("");
  r.ok = j.contains("ok") && j["ok"] == true;
  r.outcome = text("outcome").value_or("");
  r.message = text("message").value_or("");
  if (const auto start = ParseIsoUtc(text("start").value_or(""))) r.start = *start;
  if (j.contains("seconds") && j["seconds"].is_number()) r.seconds = j["seconds"].get<double>();
  if (j.contains("attempts") && j["attempts"].is_number_integer()) r.attempts = j["attempts"].get<int>();
  // Of the device facts, only the node ID is read back; the others stay at their defaults.
  if (j.contains("device") && j["device"].is_object() && j["device"].contains("nodeId") &&
      j["device"]["nodeId"].is_number_integer()) {
    DeviceFacts facts;
    facts.nodeId = j["device"]["nodeId"].get<int>();
    r.device = facts;
  }
  r.configSha256 = text("configSha256");
  r.edsFile = text("edsFile");
  r.edsSha256 = text("edsSha256");
  r.dcfFile = text("dcfFile");
  r.dcfSha256 = text("dcfSha256");
  r.imageSha256 = text("imageSha256");
  if (j.contains("verified") && j["verified"].is_boolean()) r.verified = j["verified"].get<bool>();
  if (j.contains("notices") && j["notices"].is_array())
    for (const auto& notice : j["notices"])
      if (notice.is_string()) r.notices.push_back(notice.get<std::string>());
  if (j.contains("loopStation") && j["loopStation"].is_number_integer()) r.loopStation = j["loopStation"].get<int>();
  return r;
}

std::vector<ShiftStation> ReadShift(std::istream& log, std::size_t* skipped) {
  std::vector<ShiftStation> stations;
  std::map<std::string, std::size_t> byPort;
  std::size_t passed = 0;
  for (std::string line; std::getline(log, line);) {
    // A trailing CR is dropped so that a log with CRLF line ends still parses.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    // Non-download lines and unparsable lines are both counted into `skipped`.
    if (!j.is_object() || !j.contains("command") || j["command"] != "download") {
      ++passed;
      continue;
    }
    auto result = ResultOfLogLine(line);
    if (!result) {
      ++passed;
      continue;
    }
    // Each device of a loop is a station of its own; a port of a plan is one
    // station however often it was run.
    ShiftStation* station = nullptr;
    // Only lines without loopStation are merged by port; a loop line always starts a new station.
    if (!result->loopStation) {
      if (const auto known = byPort.find(result->station.port); known != byPort.end())
        station = &stations[known->second];
    }
    if (station == nullptr) {
      // An index is stored, not a pointer, because push_back may reallocate `stations`.
      if (!result->loopStation) byPort.emplace(result->station.port, stations.size());
      stations.push_back({*result, 0, result->start});
      station = &stations.back();
      // Zeroed so that the sum below counts this line's attempts once: lines with 2 and then 3
      // attempts give 5 attempts and 2 runs.
      station->last.attempts = 0;
    }
    const int attempts = station->last.attempts + result->attempts;
    station->last = std::move(*result);
    station->last.attempts = attempts;
    ++station->runs;
  }
  if (skipped) *skipped = passed;
  return stations;
}

namespace {

std::string LocalClock(std::chrono::system_clock::time_point time) {
  // "2026-12-13T12:50:09+01:00" → "12-13 12:50:09": the day and the time of the shift.
  const std::string local = IsoLocal(time);
  // Characters 5 to 9 of IsoLocal's text are month and day, and characters 11 to 18 are the time
  // of day.
  return local.substr(5, 5) + " " + local.substr(11, 8);
}

}  // namespace

std::string ShiftTable(const std::vector<ShiftStation>& stations, std::size_t columns) {
  constexpr std::size_t kCells = 6;
  std::vector<std::array<std::string, kCells>> rows;
  rows.push_back({"Port", "Node ID", "Result", "Runs", "Attempts", "Last ended"});
  std::vector<std::string> ports;
  for (const ShiftStation& s : stations) {
    std::string port = s.last.station.port;
    if (s.last.loopStation) port += " #" + std::to_string(*s.last.loopStation);
    ports.push_back(port);
    // The end is the start plus the run's seconds, converted to clock ticks.
    const auto ended = s.last.start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                          std::chrono::duration<double>(s.last.seconds));
    rows.push_back({port, s.last.device ? std::to_string(s.last.device->nodeId) : "-", ResultText(s.last),
                    std::to_string(s.runs), std::to_string(s.last.attempts), LocalClock(ended)});
  }
  std::array<std::size_t, kCells> widths{};
  for (const auto& row : rows)
    for (std::size_t c = 0; c < kCells; ++c) widths[c] = std::max(widths[c], row[c].size());
  // The port gives up what the line has too much, its names kept apart.
  const std::size_t width = columns - 1;
  // Five gaps of two spaces between six columns give 10, and the widths of columns 1 to 5 are
  // added to that.
  std::size_t others = 2 * (kCells - 1);
  for (std::size_t c = 1; c < kCells; ++c) others += widths[c];
  // Only the port column shrinks, never below 12. With 80 columns and others at 60 it gets 19;
  // with others at 75 it stays at 12 and the line runs over.
  if (others + widths[0] > width) widths[0] = std::max<std::size_t>(width > others ? width - others : 0, 12);
  ports = ShortenedApart(ports, widths[0]);
  // Row 0 is the header, so port i goes into row i + 1.
  for (std::size_t i = 0; i < ports.size(); ++i) rows[i + 1][0] = ports[i];
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < kCells; ++c) {
      const std::string pad(widths[c] > row[c].size() ? widths[c] - row[c].size() : 0, ' ');
      // Numbers to the right, texts to the left.
      line += (c == 1 || c == 3 || c == 4) ? pad + row[c] : row[c] + pad;
      if (c + 1 < kCells) line += "  ";
    }
    while (line.ends_with(' ')) line.pop_back();
    text += line + "\n";
  }
  // What the table cannot hold: the notices and the reasons, whole.
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const StationResult& r = stations[i].last;
    // Named as its row names it.
    std::string port = rows[i + 1][0];
    while (port.ends_with(' ')) port.pop_back();
    std::vector<std::string> said;
    // The reason is shown only for a failure; notices are shown for every station.
    if (!r.ok) said.push_back(r.message);
    for (const std::string& notice : r.notices) said.push_back("notice: " + notice);
    for (const std::string& what : said)
      for (const std::string& row : WrappedAtSpaces(port + ": " + what, width, 2)) text += row + "\n";
  }
  return text;
}

}  // namespace ntb::cli
