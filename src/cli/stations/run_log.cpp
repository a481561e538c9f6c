/*
 * Writes the run log, one JSON line for each station, and reads it back to find the plan stations
 * that still need a download. RunLog::Open wraps an AppendFile. Record builds each line with Line
 * under a mutex and appends it, keeping only the first write failure, which RecordStation turns
 * into a message for its caller. OpenRunLog does nothing for an empty path. StationsNotDone keeps
 * the last download line of each port key and compares it with the station's configuration as it
 * is now.
 */
#include "stations/run_log.h"

#include "run_host.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include <unistd.h>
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
#include "stations/plan.h"
#include "ntb/util/sha256.h"
#include "ntb/util/utf8_path.h"
#include "ntb/version.h"

namespace ntb::cli {

std::expected<std::vector<Station>, std::string> StationsNotDone(const std::vector<Station>& stations,
                                                                 const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  // Unlike OpenRunLog, this refuses a log that is missing or cannot be read.
  if (!in) return std::unexpected("cannot read the run log " + log.string());
  // By port: whether the last download line was ok, and the hash of the configuration it stored.
  struct LastLine {
    bool ok = false;
    std::string configSha256;
  };
  std::map<std::string, LastLine> last;
  for (std::string line; std::getline(in, line);) {
    // A malformed line parses to a discarded value, not an object, so `text` returns empty for it
    // and the line is skipped.
    const auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    // A line of another command or not of this shape says nothing about a download.
    const auto text = [&j](const char* key) {
      return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
    };
    if (text("command") != "download" || text("port").empty()) continue;
    // Later lines overwrite earlier ones, so the last download of a port decides. The line is "ok"
    // only when its value is the boolean true, and entries are keyed by PortKey to match the
    // plan's spelling.
    last[PortKey(text("port"))] = {j.contains("ok") && j["ok"] == true, text("configSha256")};
  }
  std::vector<Station> left;
  for (const Station& station : stations) {
    const auto done = last.find(PortKey(station.port));
    // A configuration changed since its download (or unreadable now: its
    // station says why) is not what the device holds.
    const auto now = Sha256OfFile(station.config);
    // A station is rerun with no line, a failed line, an unreadable configuration, or a changed
    // hash; for example, a file edited after an ok line with hash H now hashes differently from H.
    // `left` keeps plan order.
    if (done == last.end() || !done->second.ok || !now || *now != done->second.configSha256) left.push_back(station);
  }
  return left;
}

RunLog::RunLog(AppendFile file, std::string command)
    : file_(std::move(file)), command_(std::move(command)), host_(SystemRunHost().Name()) {}

std::expected<RunLog, std::string> RunLog::Open(const std::filesystem::path& path, std::string command) {
  auto file = AppendFile::Open(path);
  if (!file) return std::unexpected("cannot use the log: " + file.error());
  return RunLog(std::move(*file), std::move(command));
}

std::string RunLog::Line(std::string_view command, std::chrono::system_clock::time_point time,
                         const StationResult& r, std::string_view host) {
  const auto text = [](const std::optional<std::string>& value) {
    // An absent value becomes JSON null, so these keys are present on every line.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
  };
  nlohmann::ordered_json j;
  j["time"] = IsoUtc(time);
  j["start"] = IsoUtc(r.start);
  // Rounded to milliseconds: 1.23456 s is logged as 1.235.
  j["seconds"] = std::round(r.seconds * 1000) / 1000;
  j["command"] = command;
  j["version"] = kVersion;
  j["host"] = host;
  j["port"] = r.station.port;
  // loopStation and the DCF keys appear only when set, "attempts" only for download, and
  // "differences" only for check.
  if (r.loopStation) j["loopStation"] = *r.loopStation;
  j["ok"] = r.ok;
  j["outcome"] = r.outcome;
  j["message"] = r.message;
  if (r.device) {
    j["device"] = {{"nodeId", r.device->nodeId},
                   {"baudRateKbps", r.device->baudRateKbps ? nlohmann::ordered_json(*r.device->baudRateKbps)
                                                            : nlohmann::ordered_json()},
                   {"firmware", r.device->firmware},
                   {"modules", r.device->modules}};
  } else {
    j["device"] = nullptr;
  }
  j["config"] = r.station.config.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.station.config);
  j["configSha256"] = text(r.configSha256);
  j["edsFile"] = text(r.edsFile);
  j["edsSha256"] = text(r.edsSha256);
  if (r.dcfFile) {
    j["dcfFile"] = *r.dcfFile;
    j["dcfSha256"] = text(r.dcfSha256);
  }
  j["imageSha256"] = text(r.imageSha256);
  j["verified"] = r.verified ? nlohmann::ordered_json(*r.verified) : nlohmann::ordered_json();
  if (command == "download") j["attempts"] = r.attempts;
  j["notices"] = r.notices;
  if (command == "check") j["differences"] = r.differences;
  // Each record ends in "\n", so StationsNotDone and ReadShift can read it back with getline.
  return JsonText(j, -1) + "\n";
}

void RunLog::Record(const StationResult& result) {
  // std::mutex cannot be moved, so it is held through unique_ptr to keep RunLog movable. The lock
  // keeps concurrent Record calls from interleaving their lines.
  const std::lock_guard lock(*mutex_);
  const std::string line = Line(command_, SystemRunHost().Now(), result, host_);
  // Only the first failure is kept; later lines are still attempted.
  if (auto written = file_.Append(line); !written && !failure_) failure_ = written.error();
}

bool OpenRunLog(const std::string& path, std::string command, Context& context, std::optional<RunLog>& log) {
  if (path.empty()) return true;
  auto opened = RunLog::Open(Utf8Path(path), std::move(command));
  if (!opened) {
    ReportError(context, kExitFileError, Outcome::FileError, opened.error());
    return false;
  }
  log.emplace(std::move(*opened));
  return true;
}

std::optional<std::string> RecordStation(std::optional<RunLog>& log, const StationResult& result) {
  if (!log) return std::nullopt;
  log->Record(result);
  // failure_ is never cleared, so after one failed write every later call returns the message
  // again.
  if (!log->failure()) return std::nullopt;
  return "could not write the run log: " + *log->failure();
}

}  // namespace ntb::cli
