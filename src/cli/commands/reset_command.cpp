// ntbctl reset: clear the stored configuration of one device or several
// stations (asks on a terminal, or needs --yes) and reconnect.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "commands/link_support.h"
#include "link_failure.h"
#include "process.h"
#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/config/device_match.h"
#include "ntb/config/setting_values.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/download.h"
#include "ntb/link/eeprom_reset.h"
#include "ntb/model/catalogue.h"
#include "ntb/canopen/dcf_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/jobs/eds_output.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/sha256.h"
#include "ntb/util/utf8_path.h"
#include "stations/stations.h"
#include "tracing_port.h"
#include "system_serial_port.h"


namespace ntb::cli {

namespace {

// The device after a reset.
struct ResetDevice {
  ConnectReport report;
  DeviceModel model;
  DeviceImage image;
};

// Resets one station: connects (to learn its slot count), clears the stored
// configuration and reconnects. Failures are reported on `context`; the
// device after the reset, when it was reached.
std::optional<ResetDevice> ResetStation(const Station& station, int timeout, const std::string& prefix,
                                        Context& context, ProgressLine& progress, StationResult& result) {
  const auto start = std::chrono::steady_clock::now();
  result.start = std::chrono::system_clock::now();
  result.station = station;
  Link link({station.port, timeout}, context.verbose, prefix);
  ResetDevice device;
  std::expected<ConnectReport, LinkFailure> report = std::unexpected(LinkFailure{});
  [&] {
    // The reset clears as many words as the connected device has slots. A
    // Ctrl-C during this connect stops the station before anything is cleared.
    link.traced.SetStopRequest(&EepromWriteGuard::Interrupted);
    const auto before = ConnectDevice(link.console, device.model, device.image, progress.Callback());
    progress.Finish();
    if (!before && link.traced.stopped()) {
      ReportFailure(context, before.error(), link, progress);
      return;
    }
    link.traced.SetStopRequest({});
    if (EepromWriteGuard::Interrupted()) {
      ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted), std::string(kInterruptedMessage));
      return;
    }
    if (!before) {
      // Nothing sent, or a device that went away: a reset cannot follow.
      if (NothingWasSent(before.error()) || link.traced.closedByItself()) {
        ReportFailure(context, before.error(), link, progress);
        return;
      }
      PrintNote(context, "note: " + prefix + "connect before the reset ended with \"" + before.error().message +
                             "\"; resetting anyway");
    }
    report = ResetEeprom(link.console, device.model, device.image, progress.Callback());
    progress.Finish();
    if (!report) {
      ReportFailure(context, report.error(), link, progress);
      return;
    }
    result.device = FactsOf(*report, device.model);
    result.notices = ReportNotices(*report, context, prefix);
    if (EepromWriteGuard::Interrupted()) {
      ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted),
                  "stopped on request after the reset finished");
      return;
    }
    result.ok = true;
    result.outcome = "ok";
    result.message = std::string(kConnectedStatus);
    result.statusText = std::string(kConnectedStatus);
  }();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!report) return std::nullopt;
  device.report = std::move(*report);
  return device;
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
  reset->add_option("--timeout", options->timeout, "Reply time-out in ms (default 300)")->check(CLI::Range(1, 32767));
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
    const std::vector<Station> stations = StationsOf(options->ports, "");
    if (auto distinct = CheckDistinctPorts(stations); !distinct) {
      ReportError(context, kExitUsage, kUsageErrorOutcome, distinct.error());
      return;
    }
    if (!options->yes) {
      const bool several = stations.size() > 1;
      ReportError(context, kExitUsage, "notConfirmed",
                  "reset deletes the configuration stored in the NTB-3x60 device" + std::string(several ? "s" : "") +
                      " on " + PortList(options->ports) + " and reconnects; nothing was sent: add --yes to reset " +
                      (several ? "them" : "it"));
      return;
    }
    if (!OwnOutputsApart({}, options->log, options->report, context)) return;
    if (!CheckReportWritable(options->report, context)) return;
    std::optional<RunLog> log;
    if (!OpenRunLog(options->log, "reset", context, log)) return;
    // The first Ctrl-C lets the clearing finish; a second one ends the process at once.
    const EepromWriteGuard guard(/*polled=*/false);
    if (stations.size() > 1) {
      StationBoard board(stations, StderrTakesRedraws() && !context.verbose);
      const auto results = RunStations(stations, context, board, log,
                                       [&](const Station& station, Context& stationContext,
                                           const StationProgress& onProgress, StationResult& result) {
                                         ProgressLine progress(onProgress);
                                         ResetStation(station, options->timeout, station.port + ": ", stationContext,
                                                      progress, result);
                                       });
      board.Close();
      ReportStations(context, results, /*check=*/false, log ? &*log : nullptr, options->report);
      return;
    }
    RunOnLinkThread([&] {
      StationResult result;
      Context stationContext = StationContext(context, result);
      ProgressLine progress;
      const auto device = ResetStation(stations.front(), options->timeout, "", stationContext, progress, result);
      std::optional<std::string> logFailure = RecordStation(log, result);
      if (auto reportFailure = WriteStationReport(options->report, {result}); reportFailure && !logFailure)
        logFailure = std::move(reportFailure);
      if (!result.ok) {
        if (logFailure) std::cerr << "ntbctl: " << *logFailure << "\n";
        ReportStationFailure(context, result, /*check=*/false);
        return;
      }
      if (logFailure) {
        ReportError(context, kExitFileError, kFileErrorOutcome, "the device was reset, but " + *logFailure);
        return;
      }
      if (context.json) {
        // The object of one entry of several stations' "devices", with the device it reports.
        nlohmann::ordered_json out = StationJson(result, /*check=*/false);
        nlohmann::ordered_json probed = ProbeJson(device->report, device->model, device->image, result.notices);
        for (auto& [key, value] : probed.items()) out[key] = std::move(value);
        PrintJsonResult(std::move(out));
      } else {
        PrintMainWindow(device->report, device->model);
      }
      context.exitCode = kExitOk;
    });
  });
}

}  // namespace ntb::cli
