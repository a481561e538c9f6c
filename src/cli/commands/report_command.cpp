// ntbctl report: a shift's report from a run log, each station's last
// ending across reruns, on the terminal and as a CSV file.

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "commands/link_support.h"
#include "json_text.h"
#include "process.h"
#include "stations/own_outputs.h"
#include "stations/shift_report.h"
#include "stations/station_report.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {

void AddReportCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string log;
    std::string csv;
  };
  auto options = std::make_shared<Options>();
  CLI::App* report = app.add_subcommand(
      "report", "A shift's report from a download run log: each station's last ending across reruns");
  report->add_option("log", options->log, "The run log that download --log appended to")
      ->required()
      ->check(NonEmptyPath())
      ->option_text("LOG");
  report->add_option("--csv", options->csv,
                     "Also write the stations as a CSV file, in the columns of download --report (attempts: "
                     "all of the station's); never the log itself")
      ->check(NonEmptyPath())
      ->option_text("FILE");
  report->add_flag("--json", context.json, "Print the stations as JSON");
  report->footer(
      "Example: ntbctl report line2.jsonl --csv shift.csv\n"
      "A station is a port of a plan or of --port; each device of download --loop is a station of\n"
      "its own. Exit codes: 0 every station's last ending is OK, 1 one is not, 2 the log cannot be\n"
      "read, 3 the CSV file cannot be written.");
  report->callback([options, &context] {
    // The log is passed as a run file and the CSV as an output, so OwnOutputsApart can check the
    // CSV path against the log before anything is read or written.
    RunFiles files{{options->log}, std::nullopt, {}};
    if (!OwnOutputsApart(files, {}, options->csv, context)) return;
    std::ifstream in(Utf8Path(options->log), std::ios::binary);
    std::error_code error;
    // Both conditions must hold: a directory or a missing path fails is_regular_file, and an
    // unopenable file fails the stream test.
    if (!std::filesystem::is_regular_file(Utf8Path(options->log), error) || !in) {
      ReportError(context, kExitUsage, Outcome::UsageError,
                  "cannot read the run log " + options->log + ": no such file or not a regular file");
      return;
    }
    std::size_t skipped = 0;
    // ReadShift counts in `skipped` the lines it passes over; they appear only in the text
    // summary.
    const std::vector<ShiftStation> stations = ReadShift(in, &skipped);
    std::vector<StationResult> lasts;
    // Only each station's last result decides the outcome, the CSV and the OK count.
    for (const ShiftStation& station : stations) lasts.push_back(station.last);
    if (!options->csv.empty()) {
      // The CSV is written before anything is printed, so a write failure ends the command with a
      // file error and no report.
      if (auto written = ReplaceFile(Utf8Path(options->csv), StationReportCsv(lasts)); !written) {
        ReportError(context, kExitFileError, Outcome::FileError,
                    "could not write the report " + options->csv + ": " + written.error());
        return;
      }
    }
    std::size_t good = 0;
    for (const StationResult& r : lasts) good += r.ok ? 1 : 0;
    // For example, 3 of 4 OK gives kExitLinkFailure; an empty log gives 0 of 0, which counts as
    // kExitOk.
    const int code = good == lasts.size() ? kExitOk : kExitLinkFailure;
    if (context.json) {
      nlohmann::ordered_json j;
      j["ok"] = code == kExitOk;
      j["stations"] = nlohmann::ordered_json::array();
      for (const ShiftStation& s : stations) {
        nlohmann::ordered_json station = StationJson(s.last, /*check=*/false);
        if (s.last.loopStation) station["loopStation"] = *s.last.loopStation;
        station["runs"] = s.runs;
        station["start"] = IsoLocal(s.last.start);
        station["firstStart"] = IsoLocal(s.firstStart);
        // configSha256 is written as null when the last result has none.
        station["configSha256"] = s.last.configSha256 ? nlohmann::ordered_json(*s.last.configSha256) : nullptr;
        j["stations"].push_back(std::move(station));
      }
      j["exitCode"] = code;
      PrintJsonResult(std::move(j));
    } else {
      // The table is fitted to StderrColumns(), although it is written to stdout.
      std::cout << ShiftTable(stations, static_cast<std::size_t>(StderrColumns()));
      std::cout << good << " of " << lasts.size() << " stations OK";
      if (skipped > 0) std::cout << " (" << skipped << " lines of other commands or not a station passed over)";
      std::cout << "\n";
    }
    // The same code is used for text and JSON output, so both modes exit alike.
    context.exitCode = code;
  });
}

}  // namespace ntb::cli
