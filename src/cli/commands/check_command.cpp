// ntbctl check: an audit that writes nothing. It connects to the device
// without storing any word (as probe and pull do) and compares what the
// device holds with a configuration file.

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "commands.h"
#include "commands/link_support.h"
#include "compare_output.h"
#include "ntb/jobs/device_file_jobs.h"
#include "ntb/jobs/link_job.h"
#include "process.h"
#include "stations/stations.h"

namespace ntb::cli {
namespace {

// Checks one station: connects (storing no word) and compares. A link
// failure is reported on `context`; the differences are in the result.
void CheckStation(const Station& station, const ConfiguredDevice& offline, int timeout, Context& context,
                  StationResult& result, const LinkProgress& progress, bool label) {
  // steady_clock times the run, unaffected by changes to the wall clock; system_clock stamps when
  // it started.
  const auto start = std::chrono::steady_clock::now();
  result.start = std::chrono::system_clock::now();
  // The station and the configuration hash are filled in before connecting, so a failed station
  // still carries them into its log line and report row.
  result.station = station;
  result.configSha256 = offline.sha256;
  // Only runs with several stations prefix the verbose exchanges with the port, e.g. "COM3: ".
  Link link({station.port, timeout}, context.verbose, label ? station.port + ": " : "");
  // A check stores nothing: the first Ctrl-C ends it within a tenth of a second.
  const auto compared = jobs::Check(link.Job(&EepromWriteGuard::Interrupted), offline, {.progress = progress});
  // The time is taken before the failure branch, so a failed station also reports its seconds.
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // On failure result.device stays empty; callers treat that as the sign of a link or device
  // failure.
  if (!compared) {
    ReportFailure(context, compared.error());
    return;
  }
  result.device = FactsOf(compared->report, compared->model);
  result.notices = ConnectNotices(compared->report);
  result.differences = compared->differences;
  // With no differences the result is ok, Equal, exit 0. Otherwise it is Different, exit 4, and
  // the message counts the lines, e.g. DifferenceCount(3) for three.
  const bool equal = result.differences.empty();
  result.ok = equal;
  result.outcome = OutcomeText(equal ? Outcome::Equal : Outcome::Different);
  result.exitCode = equal ? kExitOk : kExitDifferent;
  result.message = jobs::DifferenceCount(result.differences.size());
}

}  // namespace

void AddCheckCommand(CLI::App& app, Context& context) {
  struct Options {
    std::vector<std::string> ports;
    int timeout = ConsoleLink::kDefaultResponseTimeout;
    std::string config;
    std::string plan;
    std::string log;
    std::string report;
  };
  // As with any CLI11 callback, the options must outlive AddCheckCommand, hence the shared_ptr.
  auto options = std::make_shared<Options>();
  CLI::App* check =
      app.add_subcommand("check", "Compare the device with a configuration file without storing anything");
  auto* portOption = check->add_option("--port", options->ports,
                                       std::string(kPortHelp) + "; give it once per station to check several at once");
  portOption->transform(SystemPortNames());
  auto* configOption =
      check->add_option("--config", options->config, "Configuration file (JSON; \"-\": standard input)")
          ->check(NonEmptyPath());
  // A plan excludes --port and --config, so CLI11 refuses any mix of them as a usage error.
  check->add_option("--plan", options->plan,
                    "Plan file (JSON): a list of {\"port\": ..., \"config\": ...}, one per station, as download "
                    "takes it; audits every station of a line")
      ->check(NonEmptyPath())
      ->excludes(portOption)
      ->excludes(configOption);
  AddTimeoutOption(*check, options->timeout);
  check->add_option("--log", options->log, "Append one JSON line per station to this run log")->check(NonEmptyPath());
  check->add_option("--report", options->report,
                    "Write a CSV file with one row per station (port, node ID, result, message, seconds); never a "
                    "file the run reads or writes (configuration, plan, log)")
      ->check(NonEmptyPath());
  check->add_flag("--json", context.json, "Print the differences, or the failure, as JSON");
  check->footer(
      "Compares the modules, the node ID and baud rate the device reports, the channel settings, the\n"
      "output parameters and the lock (a file without \"lock\" means unlocked). Each difference is one\n"
      "line, e.g.\n"
      "  slot 1 channel 0: device 0x1A, file 0x1B\n"
      "Example: ntbctl check --port " + std::string(kExamplePort) + " --config line2.json\n"
      "Several stations at once (each difference line starts with its port):\n"
      "  ntbctl check --port " + std::string(kExamplePort) + " --port " + std::string(kExamplePort2) +
      " --config line2.json --log line2.jsonl\n"
      "Every station of a plan, each with its own configuration:\n"
      "  ntbctl check --plan line.json --json\n"
      "Exit codes: 0 the device matches, 4 it differs, 1 link or device failure, 2 usage or configuration error.\n"
      "With several stations: 1 when any station failed, else 4 when any device differs, else 0.");
  check->callback([options, &context] {
    auto named = StationsFromOptions(options->plan, options->ports, options->config, "check", context);
    if (!named) return;
    const std::vector<Station> stations = std::move(*named);
    // Two stations on one port are refused with exit 2 before any port is opened.
    if (auto distinct = CheckDistinctPorts(stations); !distinct) {
      ReportError(context, kExitUsage, Outcome::UsageError, distinct.error());
      return;
    }
    // The files and the log are checked before any port is opened.
    RunFiles runFiles;
    if (!options->plan.empty()) runFiles.inputs.push_back(options->plan);
    for (const Station& station : stations) runFiles.inputs.push_back(station.config);
    if (!OwnOutputsApart(runFiles, options->log, options->report, context)) return;
    // Stations with the same ConfigurationKey share one loaded configuration, so each such file is
    // read and checked once.
    std::map<std::string, ConfiguredDevice> configs;
    for (const Station& station : stations) {
      if (configs.contains(ConfigurationKey(station))) continue;
      auto offline = LoadConfiguredDevice(station.config, context);
      // The first unusable file ends the whole run; no station is checked.
      if (!offline) return;
      // A plan's node ID and bit rate stand for the file's, as a download of the plan stores them.
      auto withPlanValues = WithPlanValues(*offline, station);
      if (!withPlanValues) {
        ReportError(context, kExitUsage, Outcome::ConfigurationError, withPlanValues.error());
        return;
      }
      configs.emplace(ConfigurationKey(station), std::move(*withPlanValues));
    }
    // The report path is checked and the log opened only after every configuration has loaded,
    // still before any link.
    if (!CheckReportWritable(options->report, context)) return;
    std::optional<RunLog> log;
    if (!OpenRunLog(options->log, "check", context, log)) return;
    // Ctrl-C stops every station at once, and each still gets its log line and its report.
    const StopGuard guard;
    // A plan reports its stations as "devices", however many it names.
    if (stations.size() == 1 && options->plan.empty()) {
      // A single port without a plan keeps the single-device output: no board, and no port prefix
      // on the exchanges.
      RunOnLinkThread([&] {
        StationResult result;
        Context stationContext = StationContext(context, result);
        const Station& station = stations.front();
        CheckStation(station, configs.at(ConfigurationKey(station)), options->timeout, stationContext, result, {},
                     /*label=*/false);
        // The log line is written first. A report failure is kept only when the log did not fail,
        // so at most one file failure is printed.
        std::optional<std::string> logFailure = RecordStation(log, result);
        if (auto reportFailure = WriteStationReport(options->report, {result}); reportFailure && !logFailure)
          logFailure = std::move(reportFailure);
        // Without device facts the connect failed; any file failure is printed before the
        // station's failure report.
        if (!result.device) {
          if (logFailure) std::cerr << "ntbctl: " << *logFailure << "\n";
          ReportStationFailure(context, result, /*check=*/true);
          return;
        }
        // The object of one entry of several stations' "devices".
        ReportComparison(context, "the device on " + station.port + " and " + station.config, result.differences,
                         StationJson(result, /*check=*/true));
        // A file failure turns exit 0 into 3, but leaves 4 (device differs) and other codes as
        // they are.
        if (logFailure) {
          std::cerr << "ntbctl: " << *logFailure << "\n";
          if (context.exitCode == kExitOk) context.exitCode = kExitFileError;
        }
      });
      return;
    }
    // The live board redraws only when stderr takes redraws and -v is off, since -v also writes
    // the console exchanges to stderr.
    StationBoard board(stations, StderrTakesRedraws() && !context.verbose);
    const std::vector<StationResult> results =
        RunStations(stations, context, board, log,
                    [&](const Station& station, Context& stationContext, const StationProgress& progress,
                        StationResult& result) {
                      CheckStation(station, configs.at(ConfigurationKey(station)), options->timeout, stationContext, result,
                                   progress, /*label=*/true);
                    });
    // The board is closed before the summary, so the summary is not printed inside the redrawn
    // area.
    board.Close();
    // ReportStations combines the stations' results and log into the run's output, with the exit
    // code the footer states: 1 if any failed, else 4 if any differs, else 0.
    ReportStations(context, results, /*check=*/true, log ? &*log : nullptr, options->report);
  });
}

}  // namespace ntb::cli
