#pragma once
// How the stations are reported at the end: the summary table, the --json
// objects, the --report CSV file and the exit code.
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

#include <nlohmann/json.hpp>

#include "commands.h"
#include "stations/run_log.h"
#include "stations/station_result.h"

namespace ntb::cli {


// The summary table at the end: port, node ID, result, seconds, and for a
// download the EDS file.
// Fitted to `columns` (the terminal's; 80 when unknown): long ports and file
// names are shortened so that they stay apart.
std::string SummaryTable(const std::vector<StationResult>& results, bool check, std::size_t columns = 80);

// A station's result as the summary and the report show it: "OK", "OK, 1
// notice" (a success with notices), "different" or the failure's outcome.
std::string ResultText(const StationResult& result);

// A cell of a CSV file: quoted when it holds a separator, a quote or a line
// end; a leading = + - @ is kept from being read as a formula ("'=1").
std::string CsvCell(std::string text);
// The cells as one CSV row, ended by CR LF.
std::string CsvRow(const std::vector<std::string>& cells);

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
// The text of the file: port, nodeId, result, message (empty when OK),
// notices (one per line), start (local time with its offset), seconds,
// attempts, config, the files and their SHA-256 hashes.
std::string StationReportCsv(const std::vector<StationResult>& results);
// Writes the report when `path` names one; the text to report when it could
// not be written ("could not write the report: ...").
std::optional<std::string> WriteStationReport(const std::string& path, const std::vector<StationResult>& results);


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


// Whether the --report file can be written, checked before any port is
// opened; false after reporting why not (exit code 3).
bool CheckReportWritable(const std::string& path, Context& context);


}  // namespace ntb::cli
