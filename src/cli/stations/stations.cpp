#include "stations/stations.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>

#include "ntb/config/configuration.h"
#include "ntb/link/link_outcome.h"
#include "json_text.h"
#include "process.h"
#include "system_serial_port.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/sha256.h"
#include "ntb/util/utf8_path.h"
#include "ntb/version.h"

namespace ntb::cli {
namespace {

constexpr std::string_view kPlanShape = "a plan is a list of {\"port\": \"...\", \"config\": \"...\"}";

// A port's name as the system compares them.
std::string PortKey(const std::string& port) {
#ifdef _WIN32
  std::string key = port;
  if (key.starts_with("\\\\.\\")) key.erase(0, 4);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
#else
  return port;
#endif
}

// Whether two port names lead to the same device.
bool SameDevice(const std::string& a, const std::string& b) {
#ifdef _WIN32
  return PortKey(a) == PortKey(b);
#else
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  if ((S_ISCHR(first.st_mode) || S_ISBLK(first.st_mode)) && first.st_rdev == second.st_rdev &&
      first.st_mode == second.st_mode)
    return true;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Dump(const nlohmann::ordered_json& j, int indent) {
  return JsonText(j, indent);
}

}  // namespace

std::expected<std::vector<Station>, std::string> ReadPlan(const std::filesystem::path& plan) {
  // "-": standard input, as --config - reads it; its configurations are then
  // taken relative to the current folder.
  const bool standardInput = plan == "-";
  const std::string name = standardInput ? "standard input" : plan.string();
  std::error_code error;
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
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string where = name + ": entry " + std::to_string(i + 1);
    const nlohmann::json& entry = j[i];
    if (!entry.is_object()) return std::unexpected(where + " is not an object; " + std::string(kPlanShape));
    for (const auto& [key, value] : entry.items())
      if (key != "port" && key != "config")
        return std::unexpected(where + ": unknown key \"" + key + "\" (an entry has \"port\" and \"config\")");
    Station station;
    for (const auto& [key, field] : {std::pair{"port", &station.port}, std::pair{"config", &station.config}}) {
      if (!entry.contains(key)) return std::unexpected(where + ": \"" + key + "\" is missing");
      if (!entry[key].is_string() || entry[key].get<std::string>().empty())
        return std::unexpected(where + ": \"" + key + "\" must be a non-empty text");
      *field = entry[key].get<std::string>();
    }
    station.port = SystemPortName(station.port);
    if (const auto earlier = seen.find(PortKey(station.port)); earlier != seen.end())
      return std::unexpected(where + ": the port " + station.port + " is also entry " +
                             std::to_string(earlier->second + 1));
    seen.emplace(PortKey(station.port), i);
    if (station.config == "-") return std::unexpected(where + ": a plan's configuration cannot be standard input");
    if (const std::filesystem::path config = Utf8Path(station.config);
        !standardInput && config.is_relative() && plan.has_parent_path())
      station.config = (plan.parent_path() / config).string();
    stations.push_back(std::move(station));
  }
  return stations;
}

std::vector<Station> StationsOf(const std::vector<std::string>& ports, const std::string& config) {
  std::vector<Station> stations;
  for (const std::string& port : ports) stations.push_back({port, config});
  return stations;
}

std::optional<std::vector<Station>> StationsFromOptions(const std::string& plan, const std::vector<std::string>& ports,
                                                        const std::string& config, std::string_view command,
                                                        Context& context) {
  if (!plan.empty()) {
    auto read = ReadPlan(Utf8Path(plan));
    if (!read) {
      ReportError(context, kExitUsage, kUsageErrorOutcome, read.error());
      return std::nullopt;
    }
    return std::move(*read);
  }
  if (ports.empty() || config.empty()) {
    const std::string name(command);
    ReportError(context, kExitUsage, kUsageErrorOutcome,
                name + " needs --port and --config, or --plan (\"ntbctl help " + name + "\" shows how)");
    return std::nullopt;
  }
  return StationsOf(ports, config);
}

std::expected<void, std::string> CheckDistinctPorts(const std::vector<Station>& stations) {
  for (std::size_t i = 0; i < stations.size(); ++i)
    for (std::size_t k = i + 1; k < stations.size(); ++k) {
      const std::string& a = stations[i].port;
      const std::string& b = stations[k].port;
      if (PortKey(a) == PortKey(b)) return std::unexpected("the port " + a + " is named twice");
      if (SameDevice(a, b)) return std::unexpected(a + " and " + b + " are the same device");
    }
  return {};
}

DeviceFacts FactsOf(const ConnectReport& report, const DeviceModel& model) {
  DeviceFacts facts;
  facts.nodeId = model.nodeId;
  if (model.baudCode < kBaudRatesKbps.size()) facts.baudRateKbps = kBaudRatesKbps[model.baudCode];
  facts.firmware = report.firmwareText;
  for (const SlotRecord& slot : model.SlotsInUse()) facts.modules.push_back(slot.recognised() ? slot.modelName : "");
  return facts;
}

Context StationContext(const Context& command, StationResult& result,
                       std::function<void(const std::string&)> note) {
  Context context;
  context.verbose = command.verbose;
  context.note = std::move(note);
  context.onFailure = [&result](int exitCode, std::string_view outcome, const std::string& message,
                                const std::optional<std::string>& statusText) {
    result.ok = false;
    result.exitCode = exitCode;
    result.outcome = outcome;
    result.message = message;
    result.statusText = statusText;
  };
  return context;
}

StationBoard::StationBoard(const std::vector<Station>& stations, bool terminal) : terminal_(terminal) {
  for (const Station& station : stations) lines_.push_back({station.port, "Waiting", 0, "", ""});
  if (terminal_) {
    const std::lock_guard lock(mutex_);
    DrawLocked(true);
  }
}

void StationBoard::Progress(std::size_t index, std::string_view phase, int percent) {
  const std::lock_guard lock(mutex_);
  Line& line = lines_.at(index);
  const bool newPhase = line.phase != phase;
  if (!newPhase && line.percent == percent) return;
  line.phase = phase;
  line.percent = percent;
  if (terminal_) {
    DrawLocked(newPhase);
  } else if (newPhase) {
    std::fprintf(stderr, "%s: %s\n", line.port.c_str(), line.phase.c_str());
  }
}

void StationBoard::Finished(std::size_t index, const StationResult& result) {
  const std::lock_guard lock(mutex_);
  Line& line = lines_.at(index);
  if (result.ok) {
    line.end = result.outcome == "ok" || result.outcome == "equal" ? "OK" : result.outcome;
  } else {
    // The first line of the message: the board keeps one line per station.
    line.end = result.outcome == "different" ? "differs: " + result.message
                                             : "failed: " + result.message.substr(0, result.message.find('\n'));
    if (result.outcome != "different") line.reason = result.message;
  }
  if (terminal_) {
    DrawLocked(true);
  } else {
    const std::string text = result.ok ? "OK" : result.outcome == "different" ? "differs" : "failed: " + result.message;
    std::fprintf(stderr, "%s: %s\n", line.port.c_str(), text.c_str());
  }
}

void StationBoard::Note(const std::string& text) {
  const std::lock_guard lock(mutex_);
  std::string out;
  if (terminal_ && drawn_) out += "\x1b[" + std::to_string(lines_.size()) + "A\r\x1b[J";
  out += "ntbctl: " + text + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  if (terminal_) {
    drawn_ = false;  // the board's lines went; draw them below the notice
    DrawLocked(true);
  } else {
    std::fflush(stderr);
  }
}

void StationBoard::Close() {
  if (!terminal_) return;
  const std::lock_guard lock(mutex_);
  DrawLocked(true);
  // The board shows the first line of a failure, cut to the width: the whole of it goes below.
  std::string reasons;
  for (const Line& line : lines_)
    if (!line.reason.empty()) reasons += line.port + ": " + line.reason + "\n";
  std::fwrite(reasons.data(), 1, reasons.size(), stderr);
  std::fflush(stderr);
}

std::string StationBoard::ShortenedInTheMiddle(const std::string& text, std::size_t width) {
  constexpr std::string_view kGap = "...";
  if (text.size() <= width) return text;
  if (width <= kGap.size()) return text.substr(0, width);
  const std::size_t head = (width - kGap.size() + 1) / 2;
  const std::size_t tail = width - kGap.size() - head;
  return text.substr(0, head) + std::string(kGap) + text.substr(text.size() - tail);
}

void StationBoard::DrawLocked(bool force) {
  const auto now = std::chrono::steady_clock::now();
  // Percent steps come with every word; a tenth of a second between redraws
  // keeps the terminal's work small.
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  std::string text;
  // After a resize the lines drawn may have wrapped: the board starts anew below them.
  if (TakeTerminalResized()) drawn_ = false;
  if (drawn_) text += "\x1b[" + std::to_string(lines_.size()) + "A";
  // Each line fits the terminal (a line that wrapped would break the
  // redraw): the port takes what the phase and percent leave.
  const auto columns = static_cast<std::size_t>(std::max(StderrColumns(), 40));
  constexpr std::size_t kPhaseAndPercent = 2 + 28 + 4;
  std::size_t portWidth = 4;
  for (const Line& line : lines_) portWidth = std::max(portWidth, line.port.size());
  portWidth = std::min(portWidth, std::max<std::size_t>(columns - 1 - kPhaseAndPercent, 12));
  for (const Line& line : lines_) {
    const std::string port = ShortenedInTheMiddle(line.port, portWidth);
    std::string row = port + std::string(portWidth - port.size() + 2, ' ');
    if (!line.end.empty()) {
      row += line.end;
    } else {
      row += line.phase + std::string(line.phase.size() < 28 ? 28 - line.phase.size() : 1, ' ');
      char percent[8];
      std::snprintf(percent, sizeof percent, "%3d%%", line.percent);
      row += percent;
    }
    if (row.size() > columns - 1) row.resize(columns - 1);
    text += "\r\x1b[2K" + row + "\n";
  }
  drawn_ = true;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string SummaryTable(const std::vector<StationResult>& results, bool check) {
  // A check writes no file: its table has no file column.
  const std::size_t columns = check ? 4 : 5;
  std::vector<std::array<std::string, 5>> rows;
  rows.push_back({"Port", "Node ID", "Result", "Seconds", "EDS file"});
  for (const StationResult& r : results) {
    std::string result = r.ok ? "OK" : r.outcome;
    if (r.outcome == "equal") result = "OK";
    rows.push_back({r.station.port, r.device ? std::to_string(r.device->nodeId) : "-", result, Fixed(r.seconds, 1),
                    r.edsFile.value_or("-")});
  }
  std::array<std::size_t, 5> widths{};
  for (const auto& row : rows)
    for (std::size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], row[c].size());
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < columns; ++c) {
      const std::string& cell = row[c];
      const std::string pad(widths[c] - cell.size(), ' ');
      // Numbers to the right, texts to the left.
      line += (c == 1 || c == 3) ? pad + cell : cell + (c + 1 < columns ? pad : "");
      if (c + 1 < columns) line += "  ";
    }
    while (line.ends_with(' ')) line.pop_back();
    text += line + "\n";
  }
  return text;
}

nlohmann::ordered_json StationJson(const StationResult& r, bool check) {
  nlohmann::ordered_json j;
  j["port"] = r.station.port;
  j["ok"] = r.ok;
  j["outcome"] = r.outcome;
  j["message"] = r.message;
  j["statusText"] = r.statusText ? nlohmann::ordered_json(*r.statusText) : nlohmann::ordered_json();
  if (!check) j["edsFile"] = r.edsFile ? nlohmann::ordered_json(*r.edsFile) : nlohmann::ordered_json();
  j["seconds"] = std::round(r.seconds * 1000) / 1000;
  j["config"] = r.station.config;
  j["nodeId"] = r.device ? nlohmann::ordered_json(r.device->nodeId) : nlohmann::ordered_json();
  if (check) {
    j["differences"] = r.differences;
  } else {
    j["verified"] = r.verified ? nlohmann::ordered_json(*r.verified) : nlohmann::ordered_json();
    if (r.dcfFile) j["dcfFile"] = *r.dcfFile;
    j["attempts"] = r.attempts;
  }
  j["notices"] = r.notices;
  j["exitCode"] = r.exitCode;
  return j;
}

void ReportStationFailure(Context& context, const StationResult& r, bool check, const nlohmann::ordered_json& extra) {
  std::cerr << "ntbctl: " << r.message << "\n";
  if (r.statusText && !r.statusText->empty()) std::cerr << "Status: " << *r.statusText << "\n";
  if (context.json) {
    nlohmann::ordered_json j = StationJson(r, check);
    for (const auto& [key, value] : extra.items()) j[key] = value;
    std::cout << Dump(j, 2) << "\n" << std::flush;
  }
  context.exitCode = r.exitCode;
}

namespace {

// A cell of the CSV report: quoted when it holds a separator, a quote or a
// line end; a leading = + - @ is kept from being read as a formula.
std::string CsvCell(std::string text) {
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) text.insert(0, "'");
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string StationReportCsv(const std::vector<StationResult>& results) {
  std::string text =
      "port,nodeId,result,message,start,seconds,attempts,config,edsFile,edsSha256,dcfFile,dcfSha256,imageSha256\r\n";
  for (const StationResult& r : results) {
    const std::vector<std::string> cells = {
        r.station.port,
        r.device ? std::to_string(r.device->nodeId) : "",
        r.ok ? std::string("OK") : r.outcome,
        r.message,
        IsoUtc(r.start),
        Fixed(r.seconds, 1),
        std::to_string(r.attempts),
        r.station.config,
        r.edsFile.value_or(""),
        r.edsSha256.value_or(""),
        r.dcfFile.value_or(""),
        r.dcfSha256.value_or(""),
        r.imageSha256.value_or("")};
    for (std::size_t c = 0; c < cells.size(); ++c) text += (c == 0 ? "" : ",") + CsvCell(cells[c]);
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> WriteStationReport(const std::string& path, const std::vector<StationResult>& results) {
  if (path.empty()) return std::nullopt;
  if (auto written = ReplaceFile(Utf8Path(path), StationReportCsv(results)); !written)
    return "could not write the report " + path + ": " + written.error();
  return std::nullopt;
}

std::expected<std::vector<Station>, std::string> StationsNotDone(const std::vector<Station>& stations,
                                                                 const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  if (!in) return std::unexpected("cannot read the run log " + log.string());
  // By port: whether the last download line was ok, and the hash of the configuration it stored.
  struct LastLine {
    bool ok = false;
    std::string configSha256;
  };
  std::map<std::string, LastLine> last;
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    // A line of another command or not of this shape says nothing about a download.
    const auto text = [&j](const char* key) {
      return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
    };
    if (text("command") != "download" || text("port").empty()) continue;
    last[PortKey(text("port"))] = {j.contains("ok") && j["ok"] == true, text("configSha256")};
  }
  std::vector<Station> left;
  for (const Station& station : stations) {
    const auto done = last.find(PortKey(station.port));
    // A configuration changed since its download (or unreadable now: its
    // station says why) is not what the device holds.
    const auto now = Sha256OfFile(station.config);
    if (done == last.end() || !done->second.ok || !now || *now != done->second.configSha256) left.push_back(station);
  }
  return left;
}

bool CheckReportWritable(const std::string& path, Context& context) {
  if (path.empty()) return true;
  if (auto writable = CheckWritable(Utf8Path(path)); !writable) {
    ReportError(context, kExitFileError, kFileErrorOutcome, "cannot write the report " + path + ": " + writable.error());
    return false;
  }
  return true;
}

std::string HostName() {
#ifdef _WIN32
  const char* name = std::getenv("COMPUTERNAME");
  return name != nullptr ? name : "";
#else
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
#endif
}

std::string IsoUtc(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
#ifdef _WIN32
  ::gmtime_s(&utc, &seconds);
#else
  ::gmtime_r(&seconds, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

RunLog::RunLog(AppendFile file, std::string command)
    : file_(std::move(file)), command_(std::move(command)), host_(HostName()) {}

std::expected<RunLog, std::string> RunLog::Open(const std::filesystem::path& path, std::string command) {
  auto file = AppendFile::Open(path);
  if (!file) return std::unexpected("cannot use the log: " + file.error());
  return RunLog(std::move(*file), std::move(command));
}

std::string RunLog::Line(std::string_view command, std::chrono::system_clock::time_point time,
                         const StationResult& r, std::string_view host) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
  };
  nlohmann::ordered_json j;
  j["time"] = IsoUtc(time);
  j["start"] = IsoUtc(r.start);
  j["seconds"] = std::round(r.seconds * 1000) / 1000;
  j["command"] = command;
  j["version"] = kVersion;
  j["host"] = host;
  j["port"] = r.station.port;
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
  return Dump(j, -1) + "\n";
}

void RunLog::Record(const StationResult& result) {
  const std::lock_guard lock(*mutex_);
  const std::string line = Line(command_, std::chrono::system_clock::now(), result, host_);
  if (auto written = file_.Append(line); !written && !failure_) failure_ = written.error();
}

namespace {

// Whether two paths name one file: the same file when both exist, else the
// same absolute path.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::absolute(a, ec).lexically_normal() == std::filesystem::absolute(b, ec).lexically_normal();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// "COPn5.eds", "copn12.DCF": a name the run's EDS and DCF files may take.
bool IsNodeFileName(const std::string& name) {
  if (name.size() < 9 || !EqualsIgnoringCase(name.substr(0, 4), "COPn")) return false;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot <= 4) return false;
  for (std::size_t i = 4; i < dot; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  const std::string extension = name.substr(dot + 1);
  return EqualsIgnoringCase(extension, "eds") || EqualsIgnoringCase(extension, "dcf");
}

// A file the run writes of its own, as its messages name it.
struct OwnOutput {
  std::string_view noun;       // "the run log"
  std::string_view shortNoun;  // "log"
  std::string_view nodeFile;   // what an EDS or DCF name of the run would do to it
};
constexpr OwnOutput kRunLogOutput{"the run log", "log", "would be overwritten by an EDS or DCF file of the run"};
constexpr OwnOutput kReportOutput{"the report", "report", "would replace an EDS or DCF file of the run"};

std::expected<void, std::string> CheckIsNoRunFile(const OwnOutput& output, const std::filesystem::path& path,
                                                  const std::vector<std::string>& inputs,
                                                  const std::optional<std::filesystem::path>& outDir) {
  const std::string ownFile = "; give the " + std::string(output.shortNoun) + " a file of its own";
  for (const std::string& input : inputs) {
    if (input == "-" || input.empty()) continue;
    if (SameFile(path, Utf8Path(input)))
      return std::unexpected(std::string(output.noun) + " " + path.string() + " is " + input +
                             ", which the run reads" + ownFile);
  }
  if (outDir && IsNodeFileName(path.filename().string())) {
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (SameFile(parent, *outDir))
      return std::unexpected(std::string(output.noun) + " " + path.string() + " " + std::string(output.nodeFile) +
                             ownFile);
  }
  return {};
}

}  // namespace

std::expected<void, std::string> CheckOwnOutputs(const RunFiles& files, const std::string& log,
                                                 const std::string& report) {
  if (!log.empty())
    if (auto apart = CheckIsNoRunFile(kRunLogOutput, Utf8Path(log), files.inputs, files.outDir); !apart) return apart;
  if (report.empty()) return {};
  std::vector<std::string> read = files.inputs;
  read.push_back(files.onlyFailed);
  if (auto apart = CheckIsNoRunFile(kReportOutput, Utf8Path(report), read, files.outDir); !apart) return apart;
  if (!log.empty() && SameFile(Utf8Path(report), Utf8Path(log)))
    return std::unexpected("the report " + report + " is the run log " + log +
                           ", which the run appends to; give the report a file of its own");
  return {};
}

bool OwnOutputsApart(const RunFiles& files, const std::string& log, const std::string& report, Context& context) {
  if (auto apart = CheckOwnOutputs(files, log, report); !apart) {
    ReportError(context, kExitUsage, kUsageErrorOutcome, apart.error());
    return false;
  }
  return true;
}

bool OpenRunLog(const std::string& path, std::string command, Context& context, std::optional<RunLog>& log) {
  if (path.empty()) return true;
  auto opened = RunLog::Open(Utf8Path(path), std::move(command));
  if (!opened) {
    ReportError(context, kExitFileError, kFileErrorOutcome, opened.error());
    return false;
  }
  log.emplace(std::move(*opened));
  return true;
}

std::optional<std::string> RecordStation(std::optional<RunLog>& log, const StationResult& result) {
  if (!log) return std::nullopt;
  log->Record(result);
  if (!log->failure()) return std::nullopt;
  return "could not write the run log: " + *log->failure();
}

std::vector<StationResult> RunStations(const std::vector<Station>& stations, const Context& context,
                                       StationBoard& board, std::optional<RunLog>& log, const StationWork& work) {
  std::vector<StationResult> results(stations.size());
  std::vector<std::function<void()>> works;
  for (std::size_t i = 0; i < stations.size(); ++i)
    works.emplace_back([&, i] {
      StationResult& result = results[i];
      Context stationContext = StationContext(context, result, [&board](const std::string& text) { board.Note(text); });
      const StationProgress progress = [&board, i](std::string_view phase, int percent) {
        board.Progress(i, phase, percent);
      };
      try {
        work(stations[i], stationContext, progress, result);
      } catch (const std::exception& e) {
        ReportError(stationContext, kExitLinkFailure, "internalError", std::string("internal error: ") + e.what());
      }
      board.Finished(i, result);
      (void)RecordStation(log, result);  // a failed write is kept by the log and reported at the end
    });
  RunOnLinkThreads(works);
  return results;
}

std::expected<void, std::string> OutputClaims::Claim(const std::filesystem::path& path, const std::string& port,
                                                     std::string_view text) {
  const std::string key = path.lexically_normal().string();
  const std::string sha = Sha256Hex(text);
  const std::lock_guard lock(mutex_);
  const auto [claimed, added] = claims_.emplace(key, Claimed{port, sha});
  if (added || claimed->second.sha256 == sha) return {};
  return std::unexpected("not written: the station on " + claimed->second.port + " writes " + path.string() +
                         " with other content (two devices with one node ID?)");
}

int StationsExitCode(const std::vector<StationResult>& results) {
  bool interrupted = false;
  bool failed = false;
  bool fileError = false;
  bool different = false;
  for (const StationResult& r : results) {
    if (r.outcome == OutcomeName(LinkOutcome::Interrupted)) interrupted = true;
    else if (r.outcome == "different") different = true;
    else if (r.outcome == kFileErrorOutcome) fileError = true;
    else if (!r.ok) failed = true;
  }
  if (interrupted) return kExitInterrupted;
  if (failed) return kExitLinkFailure;
  if (fileError) return kExitFileError;
  if (different) return kExitDifferent;
  return kExitOk;
}

int ReportStations(Context& context, const std::vector<StationResult>& results, bool check, const RunLog* log,
                   const std::string& report) {
  int code = StationsExitCode(results);
  std::optional<std::string> logFailure;
  if (log && log->failure()) logFailure = "could not write the run log: " + *log->failure();
  if (auto reportFailure = WriteStationReport(report, results))
    logFailure = logFailure ? *logFailure + "; " + *reportFailure : *reportFailure;
  if (logFailure && code == kExitOk) code = kExitFileError;
  if (context.json) {
    nlohmann::ordered_json j;
    bool all = true;
    for (const StationResult& r : results) all = all && r.ok;
    j["ok"] = all && !logFailure;
    j["devices"] = nlohmann::ordered_json::array();
    for (const StationResult& r : results) j["devices"].push_back(StationJson(r, check));
    if (logFailure) j["logError"] = *logFailure;
    j["exitCode"] = code;
    std::cout << JsonText(j) << "\n" << std::flush;
  } else {
    for (const StationResult& r : results) {
      if (check)
        for (const std::string& line : r.differences) std::cout << r.station.port << ": " << line << "\n";
      if (r.edsFile) std::cout << *r.edsFile << "\n";
      if (r.dcfFile) std::cout << *r.dcfFile << "\n";
    }
    std::cout << std::flush;
  }
  std::cerr << SummaryTable(results, check);
  std::size_t good = 0;
  for (const StationResult& r : results) good += r.ok ? 1 : 0;
  std::cerr << "ntbctl: " << good << " of " << results.size() << " stations "
            << (check ? "match" : "succeeded") << "\n";
  if (logFailure) std::cerr << "ntbctl: " << *logFailure << "\n";
  context.exitCode = code;
  return code;
}


}  // namespace ntb::cli
