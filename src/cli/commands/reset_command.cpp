// ntbctl reset: clear the stored configuration of one device or several
// stations (asks on a terminal, or needs --yes) and reconnect.

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "commands/link_support.h"
#include "link_failure.h"
#include "ntb/jobs/link_job.h"
#include "process.h"
#include "stations/stations.h"

namespace ntb::cli {

namespace {

// Resets one station: connects (to learn its slot count), clears the stored
// configuration and reconnects. Failures are reported on `context`; the
// device after the reset, when it was reached.
std::optional<jobs::ResetOutcome> ResetStation(const Station& station, int timeout, const std::string& prefix,
                                               Context& context, ProgressLine& progress, StationResult& result) {
  // The steady clock times the station's seconds, while the system clock stamps its start time for
  // the log.
  const auto start = std::chrono::steady_clock::now();
  result.start = std::chrono::system_clock::now();
  result.station = station;
  // The station prefix becomes the tracing label, so verbose traces of several stations can be
  // told apart.
  Link link({station.port, timeout}, context.verbose, prefix);
  // A Ctrl-C during the first connect stops the station before anything is
  // cleared; once the clearing runs, a second one ends the process.
  jobs::ResetOutcome outcome = jobs::Reset(link.Job(&EepromWriteGuard::Interrupted), {}, {}, {.connectFirst = true},
                                           ShownEvents(progress, context, prefix));
  progress.Finish();
  // Device facts and notices are kept whenever a connect report came back, even if the reset then
  // failed.
  if (outcome.report) {
    result.device = FactsOf(*outcome.report, outcome.model);
    result.notices = ConnectNotices(*outcome.report);
  }
  // A job failure takes precedence over a stop after writes; only when neither happened is the
  // result marked OK.
  if (outcome.failure) {
    ReportFailure(context, *outcome.failure);
  } else if (outcome.stoppedAfterWrites) {
    ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted),
                "stopped on request after the reset finished");
  } else {
    result.ok = true;
    result.outcome = OutcomeText(Outcome::Ok);
    result.message = std::string(kConnectedStatus);
    result.statusText = std::string(kConnectedStatus);
  }
  // seconds is filled on every path, including failures.
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The result is nullopt when no report exists, even though `result` has already been filled.
  if (!outcome.report) return std::nullopt;
  return outcome;
}

// "/dev/ttyUSB0", "/dev/ttyUSB0 and /dev/ttyUSB1", "A, B and C".
std::string PortList(const std::vector<std::string>& ports) {
  std::string text;
  for (std::size_t i = 0; i < ports.size(); ++i)
    text += (i == 0 ? "" : i + 1 == ports.size() ? " and " : ", ") + ports[i];
  return text;
}

}  // namespace

void AddResetCommand(CLI::App& app, Context& context) {
  struct Options {
    std::vector<std::string> ports;
    int timeout = ConsoleLink::kDefaultResponseTimeout;
    bool yes = false;
    std::string log;
    std::string report;
  };
  auto options = std::make_shared<Options>();
  CLI::App* reset = app.add_subcommand("reset", "Delete the configuration stored in the device and reconnect");
  reset->add_option("--port", options->ports,
                    std::string(kPortHelp) + "; give it once per station to reset several at once")
      ->required()
      ->transform(SystemPortNames());
  AddTimeoutOption(*reset, options->timeout);
  reset->add_flag("--yes", options->yes,
                  "Confirm the reset of every port given (required: reset never asks; without --yes it sends "
                  "nothing and exits with 2)");
  reset->add_option("--log", options->log, "Append one JSON line per station to this run log")->check(NonEmptyPath());
  reset->add_option("--report", options->report,
                    "Write a CSV file with one row per station (port, node ID, result, message, seconds); never the "
                    "run log")
      ->check(NonEmptyPath());
  reset->add_flag("--json", context.json, "Print the device after the reset, or the failure, as JSON");
  reset->footer("reset never asks, on a terminal or in a script: without --yes it sends nothing, names the ports\n"
                "and exits with 2, so that a line never stops at a question nor resets on a stray key.\n" +
                Example("reset", " --yes") + "\nSeveral stations at once, one --yes for all:\n  ntbctl reset --port " +
                std::string(kExamplePort) + " --port " + std::string(kExamplePort2) + " --yes --log line2.jsonl");
  reset->callback([options, &context] {
    // The stations are built from the --port values with an empty second argument.
    const std::vector<Station> stations = StationsOf(options->ports, "");
    // Repeated ports are rejected before the confirmation check or any output file is touched.
    if (auto distinct = CheckDistinctPorts(stations); !distinct) {
      ReportError(context, kExitUsage, Outcome::UsageError, distinct.error());
      return;
    }
    // Without --yes, the command exits with kExitUsage and Outcome::NotConfirmed before any output
    // file or link is opened.
    if (!options->yes) {
      const bool several = stations.size() > 1;
      ReportError(context, kExitUsage, Outcome::NotConfirmed,
                  "reset deletes the configuration stored in the NTB-3x60 device" + std::string(several ? "s" : "") +
                      " on " + PortList(options->ports) + " and reconnects; nothing was sent: add --yes to reset " +
                      (several ? "them" : "it"));
      return;
    }
    // The order is: output paths kept apart, the report checked as writable, then the log opened.
    // All three happen before the guard or any link, so a bad path sends nothing to a device.
    if (!OwnOutputsApart({}, options->log, options->report, context)) return;
    if (!CheckReportWritable(options->report, context)) return;
    std::optional<RunLog> log;
    if (!OpenRunLog(options->log, "reset", context, log)) return;
    // The first Ctrl-C lets the clearing finish; a second one ends the process at once.
    const EepromWriteGuard guard(/*polled=*/false);
    if (stations.size() > 1) {
      // The board redraws only when stderr accepts redraws and --verbose is off, so trace output
      // is not overwritten.
      StationBoard board(stations, StderrTakesRedraws() && !context.verbose);
      const auto results = RunStations(stations, context, board, log,
                                       [&](const Station& station, Context& stationContext,
                                           const StationProgress& onProgress, StationResult& result) {
                                         // This ProgressLine forwards to the board and never draws
                                         // on the terminal itself.
                                         ProgressLine progress(onProgress);
                                         ResetStation(station, options->timeout, station.port + ": ", stationContext,
                                                      progress, result);
                                       });
      board.Close();
      // With several stations, ReportStations handles the log, the CSV report and the command's
      // result.
      ReportStations(context, results, /*check=*/false, log ? &*log : nullptr, options->report);
      return;
    }
    RunOnLinkThread([&] {
      StationResult result;
      Context stationContext = StationContext(context, result);
      ProgressLine progress;
      const auto device = ResetStation(stations.front(), options->timeout, "", stationContext, progress, result);
      std::optional<std::string> logFailure = RecordStation(log, result);
      // A log failure takes precedence; a report failure is kept only when the log record
      // succeeded.
      if (auto reportFailure = WriteStationReport(options->report, {result}); reportFailure && !logFailure)
        logFailure = std::move(reportFailure);
      // A failed reset outranks a file failure, which is then only printed to stderr.
      if (!result.ok) {
        if (logFailure) std::cerr << "ntbctl: " << *logFailure << "\n";
        ReportStationFailure(context, result, /*check=*/false);
        return;
      }
      if (logFailure) {
        // The device was reset, but the command still exits with a file error because its record
        // could not be written.
        ReportError(context, kExitFileError, Outcome::FileError, "the device was reset, but " + *logFailure);
        return;
      }
      if (context.json) {
        // The object of one entry of several stations' "devices", with the device it reports.
        nlohmann::ordered_json out = StationJson(result, /*check=*/false);
        nlohmann::ordered_json probed = ProbeJson(*device->report, device->model, device->image, result.notices);
        // Probe keys replace any station key of the same name, so the device data wins.
        for (auto& [key, value] : probed.items()) out[key] = std::move(value);
        PrintJsonResult(std::move(out));
      } else {
        PrintMainWindow(*device->report, device->model);
      }
      context.exitCode = kExitOk;
    });
  });
}

}  // namespace ntb::cli
