#pragma once
// The stations of a link command on several ports at once (download, check,
// reset): the plan file, the checks made before any port is opened, the
// record of what happened at each station, its live display, the combined
// --json report, the summary table and the run log (--log).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "ntb/link/connect.h"
#include "ntb/model/device_model.h"
#include "ntb/util/append_file.h"

namespace ntb::cli {

// One station: a serial port and the configuration file for its device.
struct Station {
  std::string port;
  std::string config;
};

// Reads a plan ("-": standard input): a JSON list of {"port": "...",
// "config": "..."}, config paths taken relative to the plan's folder (to the
// current folder for standard input). Ports are device paths as --port takes
// them: a bare name is a node of /dev, never a file beside the plan. Every entry is checked (unknown keys,
// missing or empty fields, a port named twice); the error names the file and
// the entry.
std::expected<std::vector<Station>, std::string> ReadPlan(const std::filesystem::path& plan);

// The stations of --port given once or more with one --config.
std::vector<Station> StationsOf(const std::vector<std::string>& ports, const std::string& config);

// The stations a command's options name: the plan's, or each --port with the
// --config. Reports a plan that cannot be read, or neither given, as a usage
// error ("COMMAND needs --port and --config, or --plan") and returns nothing.
std::optional<std::vector<Station>> StationsFromOptions(const std::string& plan, const std::vector<std::string>& ports,
                                                        const std::string& config, std::string_view command,
                                                        Context& context);

// Refuses a port named twice, or one device under two names (a symbolic link
// and its target; on Windows "com3" and "\\.\COM3").
std::expected<void, std::string> CheckDistinctPorts(const std::vector<Station>& stations);

// What a device reported when it was connected.
struct DeviceFacts {
  int nodeId = 0;
  std::optional<int> baudRateKbps;  // none for the initial mode or an unknown code
  std::string firmware;             // e.g. "1.05---2009/04/15"
  std::vector<std::string> modules;  // per slot its model name, "" for an empty or unknown slot
};
DeviceFacts FactsOf(const ConnectReport& report, const DeviceModel& model);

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
  // The SHA-256 of the configuration's bytes as they were read for the run.
  std::optional<std::string> configSha256;
};

// A Context for one station of several: failures are recorded in `result`
// rather than printed; warnings still go to stderr.
// `note`: where its notices go (the board), when not straight to stderr.
Context StationContext(const Context& command, StationResult& result,
                       std::function<void(const std::string&)> note = {});

// The progress of the stations on stderr. On a terminal one line per station
// (port, phase, percent, then OK or the failure), redrawn in place and cut
// to the terminal's width (a long port name shortened in the middle), drawn
// anew below after the terminal was resized; notices stand above it, and the
// whole reason of each failure is printed under it at the end. Otherwise one
// plain line per event ("/dev/ttyUSB0: Writing block 1", "/dev/ttyUSB0: OK",
// "/dev/ttyUSB0: failed: Timeout ...").
class StationBoard {
 public:
  StationBoard(const std::vector<Station>& stations, bool terminal);
  StationBoard(const StationBoard&) = delete;
  StationBoard& operator=(const StationBoard&) = delete;

  // The link's progress of station `index`.
  void Progress(std::size_t index, std::string_view phase, int percent);
  // A notice or warning ("ntbctl: " + text): on a terminal printed above the
  // board, which is drawn again below it.
  void Note(const std::string& text);
  // Station `index` has ended.
  void Finished(std::size_t index, const StationResult& result);
  // The last redraw, then on a terminal the reasons of the failures, so
  // that lines printed after it stand below the board.
  void Close();

  // `text` cut to `width` characters by putting "..." in its middle.
  static std::string ShortenedInTheMiddle(const std::string& text, std::size_t width);

 private:
  struct Line {
    std::string port;
    std::string phase;
    int percent = 0;
    std::string end;     // "OK" or "failed: ..." once finished
    std::string reason;  // the whole message of a failure
  };
  void DrawLocked(bool force);

  std::mutex mutex_;
  std::vector<Line> lines_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

// The summary table at the end: port, node ID, result, seconds, and for a
// download the EDS file.
std::string SummaryTable(const std::vector<StationResult>& results, bool check);

// One station's object of the --json report, the same for one station as
// for each entry of several stations' "devices": port, ok, outcome, message,
// statusText, edsFile, seconds, then the command's own fields.
nlohmann::ordered_json StationJson(const StationResult& result, bool check);

// Ends a command on one station that failed: "ntbctl: message" (and
// "Status: ...") on stderr, with --json its StationJson (with `extra` keys)
// on stdout; sets the exit code.
void ReportStationFailure(Context& context, const StationResult& result, bool check,
                          const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

// --report FILE.csv: one row per station for people who do not read JSON.
// The text of the file.
std::string StationReportCsv(const std::vector<StationResult>& results);
// Writes the report when `path` names one; the text to report when it could
// not be written ("could not write the report: ...").
std::optional<std::string> WriteStationReport(const std::string& path, const std::vector<StationResult>& results);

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

// The files a run reads and writes, which the files it writes of its own
// (the run log and the report) must not be.
struct RunFiles {
  std::vector<std::string> inputs;  // configurations and plan ("-" is none)
  std::optional<std::filesystem::path> outDir;  // where COPn<node>.eds and .dcf files go
  // The run log --only-failed reads: the log may go on in it, the report may not replace it.
  std::string onlyFailed;
};

// The one check of a run's own outputs, made before any port is opened and
// any file touched: the run log (`log`, appended to) must not be an input or
// an EDS or DCF name of the run; the report (`report`, replaced at the end)
// must not be any of these, the log or the log --only-failed reads. Empty
// paths are not given. The reason, naming both files.
std::expected<void, std::string> CheckOwnOutputs(const RunFiles& files, const std::string& log,
                                                 const std::string& report);
// CheckOwnOutputs, a refusal reported as a usage error: false, and nothing
// else may run.
bool OwnOutputsApart(const RunFiles& files, const std::string& log, const std::string& report, Context& context);

// Opens the run log of --log when `path` names one (else leaves `log` empty):
// false after reporting a log that cannot be opened (a file error), and
// nothing else may run. OwnOutputsApart has checked the path before.
bool OpenRunLog(const std::string& path, std::string command, Context& context, std::optional<RunLog>& log);

// Appends the station's line when there is a log; the text to report when the
// line could not be written ("could not write the run log: ...").
std::optional<std::string> RecordStation(std::optional<RunLog>& log, const StationResult& result);

// Runs `work` for every station at once, each on a link thread of its own
// with a Context of its own (failures recorded in its result, notices above
// the board); an exception ends a station as an internal error. Each station's
// end is shown on the board and recorded in the log.
using StationProgress = std::function<void(std::string_view phase, int percent)>;
using StationWork =
    std::function<void(const Station& station, Context& context, const StationProgress& progress, StationResult& result)>;
std::vector<StationResult> RunStations(const std::vector<Station>& stations, const Context& context,
                                       StationBoard& board, std::optional<RunLog>& log, const StationWork& work);

// A time as ISO 8601 in UTC, to the second: "2026-12-13T11:50:09Z".
std::string IsoUtc(std::chrono::system_clock::time_point time);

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

// The exit code of a command on several stations, as one station's would
// be: 130 when Ctrl-C stopped a station, else 1 when any failed on the link
// or the device, else 3 when a file could not be written (after a good
// download), else (check) 4 when a device differs, else 0.
int StationsExitCode(const std::vector<StationResult>& results);

// Reports the stations at the end: with --json one object {"ok", "devices":
// [...], "exitCode"}, otherwise the files written (check: the differences,
// each after its port) on stdout; the summary table and a count on stderr;
// a run log that could not be written makes a successful run exit 3. Sets
// and returns the exit code.
// `report`: the --report file, written here.
int ReportStations(Context& context, const std::vector<StationResult>& results, bool check, const RunLog* log,
                   const std::string& report = {});

// The stations of a plan to run again: those whose last download line in
// the run log `log` is not ok (a station without a line too), and those whose
// configuration's bytes now have another SHA-256 than the line's
// configSha256 (the file was changed since), in plan order.
std::expected<std::vector<Station>, std::string> StationsNotDone(const std::vector<Station>& stations,
                                                                 const std::filesystem::path& log);

// Whether the --report file can be written, checked before any port is
// opened; false after reporting why not (exit code 3).
bool CheckReportWritable(const std::string& path, Context& context);

// The name of this computer, as the run log records it.
std::string HostName();

}  // namespace ntb::cli
