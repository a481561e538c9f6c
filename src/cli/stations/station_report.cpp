/*
 * Turns the results of a link command run on several stations into its closing reports: a summary
 * table fitted to the terminal on stderr, JSON objects or the written file names on stdout, a CSV
 * file, and a single exit code. ReportStations is the end point. It takes the code from
 * StationsExitCode, writes the CSV through WriteStationReport, and joins a run-log failure and a
 * report failure into one message that can raise a successful code to a file error. Only then does
 * it print. ReportStationFailure ends a single failing station instead. StationJson, ResultText
 * and the CSV helpers shape one station's values for these outputs.
 */
#include "stations/station_report.h"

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
#include "process.h"
#include "stations/fit_text.h"
#include "ntb/link/link_outcome.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {
namespace {

// printf-style fixed decimals, e.g. Fixed(12.34, 1) gives "12.3".
std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Dump(const nlohmann::ordered_json& j, int indent) {
  return JsonText(j, indent);
}


}  // namespace

std::string ResultText(const StationResult& r) {
  // The conditional applies to the whole `||`, so a result whose outcome is the Equal text reads
  // "OK" even when ok is false; any other failure shows its outcome text as is, e.g. "different".
  std::string result = r.ok || r.outcome == OutcomeText(Outcome::Equal) ? "OK" : r.outcome;
  // Succeeded with a notice (switches that give another node ID than the
  // configuration's): never a plain OK.
  if (r.ok && !r.notices.empty())
    result += ", " + std::to_string(r.notices.size()) + (r.notices.size() == 1 ? " notice" : " notices");
  return result;
}

// Builds every row with five cells, header first, measures each column, shrinks the port and file
// columns to the width, then pads and joins the printed cells.
std::string SummaryTable(const std::vector<StationResult>& results, bool check, std::size_t columns) {
  // A check writes no file: its table has no file column.
  std::size_t cells = check ? 4 : 5;
  // Indices of the only two columns that may be shortened.
  constexpr std::size_t kPort = 0;
  constexpr std::size_t kFile = 4;
  std::vector<std::array<std::string, 5>> rows;
  rows.push_back({"Port", "Node ID", "Result", "Seconds", "EDS file"});
  for (const StationResult& r : results)
    rows.push_back({r.station.port, r.device ? std::to_string(r.device->nodeId) : "-", ResultText(r),
                    Fixed(r.seconds, 1), r.edsFile.value_or("-")});
  // Each width is the longest cell of its column, header included.
  std::array<std::size_t, 5> widths{};
  for (const auto& row : rows)
    for (std::size_t c = 0; c < cells; ++c) widths[c] = std::max(widths[c], row[c].size());
  // The table fits the width: the port and the file column give up what is
  // too much, the wider first, names shortened so that they stay apart.
  const auto total = [&] {
    // Two blanks separate each pair of printed columns, e.g. four columns of widths 4, 7, 6, 7
    // total 24 + 6 = 30.
    std::size_t sum = 2 * (cells - 1);
    for (std::size_t c = 0; c < cells; ++c) sum += widths[c];
    return sum;
  };
  constexpr std::size_t kNarrowest = 12;
  // One column is held back, so 80 columns give 79; a line that exactly filled the terminal could
  // wrap. A width of 0 or 1 is used as it is.
  const std::size_t width = columns > 1 ? columns - 1 : columns;
  while (total() > width) {
    // Takes one character per pass from the file column when it is printed and strictly wider,
    // otherwise from the port column, so the two even out and then alternate. A port of 30 and a
    // file of 40 that must lose 20 end at 25 each. The loop stops when the chosen column is down
    // to 12.
    std::size_t& wider = cells > kFile && widths[kFile] > widths[kPort] ? widths[kFile] : widths[kPort];
    if (wider <= kNarrowest) break;
    --wider;
  }
  // Still too wide (a narrow terminal): the files go, as they are listed on
  // standard output anyway, and the port takes their room.
  if (total() > width && cells > kFile) {
    cells = kFile;
    // Zeroing the port first makes total() count only the other columns, so the port gets exactly
    // the room left, at least 12 but no more than its longest cell. For example, 40 columns (width
    // 39) with the other three at 7, 10 and 7 plus 6 blanks leave 9, which is raised to 12.
    widths[kPort] = 0;
    widths[kPort] = std::max(width > total() ? width - total() : 0, kNarrowest);
    std::size_t longest = 0;
    for (const auto& row : rows) longest = std::max(longest, row[kPort].size());
    widths[kPort] = std::min(widths[kPort], longest);
  }
  for (const std::size_t c : {kPort, kFile}) {
    if (c >= cells) continue;
    std::vector<std::string> names;
    // Only the data rows are shortened together; the header, row 0, is shortened on its own.
    for (std::size_t i = 1; i < rows.size(); ++i) names.push_back(rows[i][c]);
    names = ShortenedApart(names, widths[c]);
    for (std::size_t i = 1; i < rows.size(); ++i) rows[i][c] = names[i - 1];
    rows[0][c] = ShortenedInTheMiddle(rows[0][c], widths[c]);
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < cells; ++c) {
      const std::string& cell = row[c];
      const std::string pad(widths[c] > cell.size() ? widths[c] - cell.size() : 0, ' ');
      // Numbers to the right, texts to the left.
      line += (c == 1 || c == 3) ? pad + cell : cell + (c + 1 < cells ? pad : "");
      if (c + 1 < cells) line += "  ";
    }
    while (line.ends_with(' ')) line.pop_back();
    text += line + "\n";
  }
  return text;
}

// ordered_json keeps insertion order, so the keys always come out in this order. An empty optional
// becomes null rather than a missing key, except dcfFile, which appears only when set.
nlohmann::ordered_json StationJson(const StationResult& r, bool check) {
  nlohmann::ordered_json j;
  j["port"] = r.station.port;
  j["ok"] = r.ok;
  j["outcome"] = r.outcome;
  j["message"] = r.message;
  j["statusText"] = r.statusText ? nlohmann::ordered_json(*r.statusText) : nlohmann::ordered_json();
  if (!check) j["edsFile"] = r.edsFile ? nlohmann::ordered_json(*r.edsFile) : nlohmann::ordered_json();
  // Rounds to milliseconds, e.g. 1.23456 becomes 1.235.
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

// The message and any non-empty status go to stderr. With JSON, keys of `extra` replace same-named
// keys in place or are appended after the station's own.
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

// A cell of the CSV report: quoted when it holds a separator, a quote or a
// line end; a leading = + - @ is kept from being read as a formula.
std::string CsvCell(std::string text) {
  // The apostrophe goes in before the quoting test. "-5" becomes "'-5" unquoted, while "=a,b"
  // becomes "'=a,b" inside quotes.
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) text.insert(0, "'");
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // Quotes are doubled inside the quoted cell: a"b becomes "a""b".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvRow(const std::vector<std::string>& cells) {
  std::string row;
  // An empty cell list gives just CR LF.
  for (std::size_t c = 0; c < cells.size(); ++c) row += (c == 0 ? "" : ",") + CsvCell(cells[c]);
  return row + "\r\n";
}

std::string StationReportCsv(const std::vector<StationResult>& results) {
  // The 14 header names match the 14 cells below, in the same order.
  std::string text =
      "port,nodeId,result,message,notices,start,seconds,attempts,config,edsFile,edsSha256,dcfFile,dcfSha256,"
      "imageSha256\r\n";
  for (const StationResult& r : results) {
    std::string notices;
    // Joined with LF, which makes CsvCell quote the cell.
    for (const std::string& notice : r.notices) notices += (notices.empty() ? "" : "\n") + notice;
    // An empty optional becomes an empty cell. Unlike ResultText, the result cell has no notice
    // count, and a result that is not ok shows its outcome.
    const std::vector<std::string> cells = {
        r.station.port,
        r.device ? std::to_string(r.device->nodeId) : "",
        r.ok ? std::string("OK") : r.outcome,
        // An OK row needs no message; its notices say what was odd.
        r.ok ? std::string() : r.message,
        notices,
        IsoLocal(r.start),
        Fixed(r.seconds, 1),
        std::to_string(r.attempts),
        r.station.config,
        r.edsFile.value_or(""),
        r.edsSha256.value_or(""),
        r.dcfFile.value_or(""),
        r.dcfSha256.value_or(""),
        r.imageSha256.value_or("")};
    text += CsvRow(cells);
  }
  return text;
}

std::optional<std::string> WriteStationReport(const std::string& path, const std::vector<StationResult>& results) {
  // An empty path means no report. nullopt stands both for nothing to write and for written.
  if (path.empty()) return std::nullopt;
  if (auto written = ReplaceFile(Utf8Path(path), StationReportCsv(results)); !written)
    return "could not write the report " + path + ": " + written.error();
  return std::nullopt;
}

bool CheckReportWritable(const std::string& path, Context& context) {
  // An empty path always passes. A failure is reported through ReportError with the file-error
  // code and outcome.
  if (path.empty()) return true;
  if (auto writable = CheckWritable(Utf8Path(path)); !writable) {
    ReportError(context, kExitFileError, Outcome::FileError, "cannot write the report " + path + ": " + writable.error());
    return false;
  }
  return true;
}

// The code follows a fixed priority, not station order: any interruption beats any link failure,
// which beats any file error, which beats any difference. One different station plus one
// interrupted station gives kExitInterrupted. A failed station whose outcome is the Different or
// FileError text counts only as that.
int StationsExitCode(const std::vector<StationResult>& results) {
  bool interrupted = false;
  bool failed = false;
  bool fileError = false;
  bool different = false;
  for (const StationResult& r : results) {
    if (r.outcome == OutcomeName(LinkOutcome::Interrupted)) interrupted = true;
    else if (r.outcome == OutcomeText(Outcome::Different)) different = true;
    else if (r.outcome == OutcomeText(Outcome::FileError)) fileError = true;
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
  // A report failure is appended after a log failure with "; ".
  if (auto reportFailure = WriteStationReport(report, results))
    logFailure = logFailure ? *logFailure + "; " + *reportFailure : *reportFailure;
  // A write failure only replaces kExitOk; a worse station code stays.
  if (logFailure && code == kExitOk) code = kExitFileError;
  if (context.json) {
    nlohmann::ordered_json j;
    bool all = true;
    for (const StationResult& r : results) all = all && r.ok;
    // false when any station failed or a log or report write failed.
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
  // Table and count go to stderr, so stdout carries only JSON or the file names.
  std::cerr << SummaryTable(results, check, static_cast<std::size_t>(StderrColumns()));
  std::size_t good = 0;
  for (const StationResult& r : results) good += r.ok ? 1 : 0;
  std::cerr << "ntbctl: " << good << " of " << results.size() << " stations "
            << (check ? "match" : "succeeded") << "\n";
  if (logFailure) std::cerr << "ntbctl: " << *logFailure << "\n";
  context.exitCode = code;
  return code;
}


}  // namespace ntb::cli
