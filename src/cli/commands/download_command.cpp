// ntbctl download: a configuration into one device or several stations, with its
// EDS (and DCF) file and the run log. Every check that can be made runs before
// the first EEPROM write; while the EEPROM is written, the first Ctrl-C lets
// the writes finish and only a second one stops at once.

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
#include "commands/download_loop.h"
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
#include "ntb/jobs/link_job.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/sha256.h"
#include "ntb/util/utf8_path.h"
#include "stations/stations.h"
#include "tracing_port.h"
#include "system_serial_port.h"


namespace ntb::cli {

namespace {

// What every station of a download is given besides its port and configuration.
struct DownloadSettings {
  int timeout = ConsoleLink::kDefaultResponseTimeout;
  std::string outDir = ".";
  bool strict = false;
  bool noVerify = false;
  bool dcf = false;
  DcfOptions dcfOptions;
  // Refuse a device whose node ID or bit rate switches differ from the file.
  bool requireSwitchMatch = false;
  // Several stations: the interrupt guard is held for all of them by the
  // command, the files carry one header date, and a file name written twice
  // must get the same text.
  bool batch = false;
  std::optional<LocalDateTime> headerTime;
  OutputClaims* claims = nullptr;
  int retries = 0;  // --retry
  double retryWait = 0;  // --retry-wait: seconds before each new attempt
};

// The SHA-256 of the EEPROM words a download wrote: blocks 0, 1, 3, 4 and 5
// in the order written, each region's bytes.
std::string DownloadedImageSha256(const DeviceImage& image) {
  std::string bytes;
  for (const ImageRegion* region : {&image.header, &image.output, &image.arrangement, &image.setting, &image.pulse})
    bytes.append(region->bytes.begin(), region->bytes.begin() + region->length);
  return Sha256Hex(bytes);
}

// Runs a download on one station. Failures are reported on `context` (a
// station context records them in the result). Everything that can refuse
// the station after the connect (the modules, the switches, the files) is
// decided by the job before the first EEPROM write.
void DownloadStation(const Station& station, const ConfiguredDevice& configured, const DownloadSettings& settings,
                     Context& context, ProgressLine& progress, StationResult& result) {
  const auto start = std::chrono::steady_clock::now();
  const auto done = [&] {
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  result.station = station;
  result.configSha256 = configured.sha256;
  const LinkOptions linkOptions{station.port, settings.timeout};
  const std::string prefix = settings.batch ? station.port + ": " : "";
  Link link(linkOptions, context.verbose, prefix);
  jobs::DownloadInputs inputs;
  inputs.configured = &configured;
  inputs.configName = station.config;
  inputs.configFile = Utf8Path(station.config);
  inputs.outDir = Utf8Path(settings.outDir);
  inputs.strict = settings.strict;
  inputs.headerTime = *settings.headerTime;
  inputs.dcf = settings.dcf;
  inputs.dcfChoices = settings.dcfOptions;
  inputs.verify = !settings.noVerify;
  inputs.requireSwitchMatch = settings.requireSwitchMatch;
  inputs.stamp = CurrentLocalStamp();
  if (settings.claims) {
    inputs.claim = [&](const std::filesystem::path& path, std::string_view text) {
      return settings.claims->Claim(path, station.port, text);
    };
  }
  // The command holds the interrupt guard: the first Ctrl-C ends the connect
  // within a tenth of a second, and a station that has not begun to write
  // does not begin; once it writes, only a second Ctrl-C stops it.
  jobs::DownloadOutcome outcome =
      jobs::Download(link.Job(&EepromWriteGuard::Interrupted, &EepromWriteGuard::StopNow), inputs,
                     ShownEvents(progress, context, prefix));
  progress.Finish();
  if (outcome.report) {
    result.device = FactsOf(*outcome.report, outcome.model);
    result.notices = outcome.notices;
  }
  if (outcome.failure) {
    ReportFailure(context, *outcome.failure);
    return done();
  }
  const DeviceModel& model = outcome.model;
  result.verified = outcome.verified;
  result.imageSha256 = DownloadedImageSha256(outcome.image);
  if (outcome.stoppedAfterWrites) {
    ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted),
                "stopped on request after the download finished: the device holds the whole new "
                "configuration; no EDS file was written");
    return done();
  }
  // Only what cannot be known beforehand fails here (a full disk, a folder
  // removed meanwhile).
  RemakeFile remake{"eds", station.config, settings.outDir, model.nodeId, configured.config.nodeId, settings.strict,
                     &settings.dcfOptions};
  for (jobs::PlannedOutput& file : outcome.outputs) {
    const bool eds = file.kind == "EDS";
    RemakeFile remakeFile = remake;
    if (!eds) remakeFile.command = "dcf";
    if (auto written = file.output.Write(file.text); !written) {
      ReportError(context, kExitFileError, Outcome::FileError,
                  "Cannot write the " + std::string(file.kind) + " file " + file.path.string() + ": " +
                      written.error() + "\n" + DeviceHoldsNewConfiguration(file.kind, remakeFile));
      return done();
    }
    (eds ? result.edsFile : result.dcfFile) = file.path.string();
    (eds ? result.edsSha256 : result.dcfSha256) = Sha256Hex(file.text);
  }
  result.ok = true;
  result.outcome = OutcomeText(Outcome::Ok);
  result.message = std::string(kDownloadDoneStatus);
  result.statusText = std::string(kDownloadDoneStatus);
  result.exitCode = kExitOk;
  return done();
}

// A station that failed on the link (no answer, the port closed or could not
// be opened): --retry tries it again. A refusal or a mismatch would only
// come again.
bool FailedOnLink(const StationResult& result) {
  return result.outcome == OutcomeName(LinkOutcome::Timeout) || result.outcome == OutcomeText(Outcome::PortClosed) ||
         result.outcome == OutcomeName(LinkOutcome::CannotOpen);
}

// Waits `seconds` before a new attempt, in short steps so that Ctrl-C ends
// the wait at once: false when it did.
bool WaitBeforeAttempt(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (EepromWriteGuard::Interrupted()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(50)));
  }
  return !EepromWriteGuard::Interrupted();
}

// DownloadStation, tried again from a fresh connect up to `settings.retries`
// times while it fails on the link, each new attempt after
// `settings.retryWait` seconds (a port that is gone, e.g. an adapter being
// plugged in again, has that long to come back); the result of the last
// attempt, with the attempts and the time of them all.
void DownloadStationWithRetries(const Station& station, const ConfiguredDevice& config, const DownloadSettings& settings,
                                Context& context, ProgressLine& progress, StationResult& result) {
  const auto start = std::chrono::system_clock::now();
  const auto began = std::chrono::steady_clock::now();
  for (int attempt = 1;; ++attempt) {
    result = StationResult{};
    DownloadStation(station, config, settings, context, progress, result);
    result.attempts = attempt;
    if (result.ok || !FailedOnLink(result) || attempt > settings.retries || EepromWriteGuard::Interrupted()) break;
    PrintNote(context, station.port + ": attempt " + std::to_string(attempt + 1) + " of " +
                           std::to_string(settings.retries + 1) + " after: " +
                           result.message.substr(0, result.message.find('\n')));
    if (!WaitBeforeAttempt(settings.retryWait)) break;
  }
  result.start = start;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The checks of a download on several stations that need no device, in the
// order a single download makes them; false (reported) when one fails.
struct BatchPlan {
  std::vector<Station> stations;
  std::map<std::string, ConfiguredDevice> configs;  // by ConfigurationKey
  std::optional<LocalDateTime> headerTime;
};

bool PrepareBatchDownload(BatchPlan& plan, const DownloadSettings& settings, Context& context) {
  if (auto distinct = CheckDistinctPorts(plan.stations); !distinct) {
    ReportError(context, kExitUsage, Outcome::UsageError, distinct.error());
    return false;
  }
  if (settings.dcf) {
    if (auto checked = CheckDcfOptions(settings.dcfOptions); !checked) {
      ReportError(context, kExitUsage, Outcome::UsageError, checked.error());
      return false;
    }
  }
  for (const Station& station : plan.stations) {
    if (plan.configs.contains(ConfigurationKey(station))) continue;
    auto configured = LoadConfiguredDevice(station.config, context);
    if (!configured) return false;
    auto withPlanValues = WithPlanValues(*configured, station);
    if (!withPlanValues) {
      ReportError(context, kExitUsage, Outcome::ConfigurationError, withPlanValues.error());
      return false;
    }
    plan.configs.emplace(ConfigurationKey(station), std::move(*withPlanValues));
  }
  plan.headerTime = OutputHeaderTime(context);
  if (!plan.headerTime) return false;
  if (auto folder = MakeOutputFolder(Utf8Path(settings.outDir)); !folder) {
    ReportError(context, kExitFileError, Outcome::FileError, "Cannot write the EDS file: " + folder.error());
    return false;
  }
  // Each file name once, with the text the configuration gives it; two
  // stations that would write different files under one name are refused.
  struct Planned {
    std::string port;
    std::string text;
  };
  std::map<std::filesystem::path, Planned> planned;
  for (const Station& station : plan.stations) {
    const ConfiguredDevice& configured = plan.configs.at(ConfigurationKey(station));
    const DeviceModel& model = configured.model;
    const jobs::OutputChoices choices{/*online=*/true, settings.strict, *plan.headerTime};
    // (path, kind, text): the text is unknown when the device decides it.
    std::vector<std::tuple<std::filesystem::path, std::string, std::optional<std::string>>> files;
    const std::filesystem::path eds = Utf8Path(settings.outDir) / EdsFileName(model.nodeId);
    files.emplace_back(eds, "EDS", jobs::MakeEdsText(model, configured.config, choices).text);
    if (settings.dcf) {
      const std::filesystem::path dcf = Utf8Path(settings.outDir) / DcfFileName(model.nodeId);
      std::optional<std::string> text;
      if (auto made = jobs::MakeDcfText(model, configured.config, choices, settings.dcfOptions)) text = std::move(*made);
      files.emplace_back(dcf, "DCF", std::move(text));
    }
    for (auto& [path, kind, text] : files) {
      if (auto writable = jobs::CheckOutput(path); !writable) {
        ReportError(context, kExitFileError, Outcome::FileError, jobs::CannotWriteMessage(kind, path, writable.error()));
        return false;
      }
      if (!text) continue;  // the device decides; the station checks again before it writes
      const auto [earlier, added] = planned.emplace(path, Planned{station.port, *text});
      if (!added && earlier->second.text != *text) {
        ReportError(context, kExitUsage, Outcome::ConfigurationError,
                    "the stations on " + earlier->second.port + " and " + station.port +
                        " would write different files under one name, " + path.string() +
                        "; nothing was sent (give them configurations with different node IDs, or run them apart "
                        "with different --out-dir)");
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void AddDownloadCommand(CLI::App& app, Context& context) {
  struct Options {
    std::vector<std::string> ports;
    std::string plan;
    int timeout = ConsoleLink::kDefaultResponseTimeout;
    std::string config;
    std::string log;
    std::string report;
    std::string onlyFailed;
    bool loop = false;
    int count = 0;
    std::string onEnding;
    DownloadSettings settings;
  };
  auto options = std::make_shared<Options>();
  CLI::App* download =
      app.add_subcommand("download", "Store a configuration in the connected device and write its EDS file");
  auto* portOption = download->add_option("--port", options->ports,
                                    std::string(kPortHelp) + "; give it once per station to download to several at once");
  portOption->transform(SystemPortNames());
  auto* plan = download->add_option("--plan", options->plan,
                                    "Plan file (JSON): a list of {\"port\": ..., \"config\": ...}, one per station; "
                                    "config paths relative to the plan's folder")
                   ->check(NonEmptyPath());
  AddTimeoutOption(*download, options->timeout);
  auto* configOption =
      download->add_option("--config", options->config, "Configuration file (JSON; \"-\": standard input)")
          ->check(NonEmptyPath());
  plan->excludes(portOption)->excludes(configOption);
  download->add_option("--retry", options->settings.retries,
                       "Try a station that failed on the link (no answer, port closed) again, up to N times, each "
                       "from a fresh connect; never one stopped by a refusal or a mismatch")
      ->check(CLI::Range(0, 100));
  download->add_option("--retry-wait", options->settings.retryWait,
                       "With --retry: wait SECONDS before each new attempt (default 0), so that a port that is "
                       "gone (an adapter plugged in again) has that long to come back; Ctrl-C ends the wait")
      ->check(CLI::Range(0.0, 3600.0))
      ->option_text("SECONDS");
  download->add_option("--only-failed", options->onlyFailed,
                       "With --plan: run only the stations whose last download line in this run log is not ok "
                       "(a station without a line runs too), or whose configuration file was changed since "
                       "(its SHA-256 is not the line's configSha256)")
      ->needs(plan)
      ->check(NonEmptyPath());
  download->add_option("--out-dir", options->settings.outDir, "Folder for COPn<node>.eds (default: current folder)")
      ->check(NonEmptyPath());
  download->add_flag("--strict", options->settings.strict,
                     "Write the strict CiA 306 flavour of the EDS file (no ProductNumber line, decimal object counts)");
  download->add_flag("--no-verify", options->settings.noVerify, "Do not read the written blocks back to compare them");
  download->add_flag("--require-switch-match", options->settings.requireSwitchMatch,
                     "Refuse a device whose node ID or bit rate switches differ from the configuration (exit 1, "
                     "nothing stored)");
  download->add_flag("--dcf", options->settings.dcf,
                     "Also write the device configuration file COPn<node>.dcf beside the EDS file");
  AddDcfOptions(*download, options->settings.dcfOptions);
  download->add_option("--log", options->log, "Append one JSON line per station to this run log")
      ->check(NonEmptyPath());
  download->add_option("--report", options->report,
                       "Write a CSV file with one row per station (port, node ID, result, message, seconds, files, "
                       "SHA-256 hashes); never a file the run reads or writes (configuration, plan, log, EDS, DCF)")
      ->check(NonEmptyPath());
  auto* loop = download->add_flag("--loop", options->loop,
                                  "A fixture on one --port: wait for a device to answer, download and verify it, "
                                  "report its ending, wait until it is removed, and again with the next device, "
                                  "until Ctrl-C or --count; a summary at the end")
                   ->excludes(plan);
  download->add_option("--count", options->count, "With --loop: stop after N devices")
      ->needs(loop)
      ->check(CLI::Range(1, 1000000));
  download->add_option("--on-ending", options->onEnding,
                       "With --loop: run CMD through the shell after each device (a lamp, a label printer), with "
                       "NTB_OUTCOME (ok or the failure's outcome), NTB_OK (1 or 0), NTB_NODE_ID, NTB_PORT, "
                       "NTB_STATION, NTB_EDS_FILE and NTB_NOTICES in its environment; its output goes to stderr")
      ->needs(loop)
      ->option_text("CMD");
  download->add_flag("--json", context.json, "Print the result or the failure as JSON");
  download->footer(
      Example("download", " --config line2.json --out-dir eds/ --json") + "\n" +
      "Several stations at once, the same configuration on each:\n"
      "  ntbctl download --port " + std::string(kExamplePort) + " --port " + std::string(kExamplePort2) +
      " --config line2.json --out-dir eds/ --log line2.jsonl\n"
      "A fixture on one port: device after device until Ctrl-C (or --count devices), a command after each:\n"
      "  ntbctl download --loop --count 1 --port " + std::string(kExamplePort) +
      " --config line2.json --out-dir eds/ --log line2.jsonl --on-ending 'echo \"$NTB_NODE_ID $NTB_OUTCOME\"'\n"
      "Several stations with a configuration each, from a plan file (config paths relative to it):\n"
      "  line.json: [{\"port\": \"" + std::string(kExamplePort) + "\", \"config\": \"line2.json\"}, {\"port\": \"" +
      std::string(kExamplePort2) + "\", \"config\": \"line2.json\"}]\n"
      "  ntbctl download --plan line.json --out-dir eds/ --json --log line.jsonl\n"
      "Again for the stations that failed, each tried up to twice more, with a report for the shift:\n"
      "  ntbctl download --plan line.json --only-failed line.jsonl --retry 2 --out-dir eds/ --log line.jsonl "
      "--report shift.csv\n"
      "All stations run at once; one that fails does not stop the others. Exit codes with several\n"
      "stations, as with one: 0 all succeeded, 1 any failed on the link or the device, else 3 when a\n"
      "file could not be written after a good download, 130 Ctrl-C stopped them; 2 or 3 when nothing\n"
      "was started (a configuration, the plan, an output file or the log cannot be used).");
  download->callback([options, &context] {
    auto named = StationsFromOptions(options->plan, options->ports, options->config, "download", context);
    if (!named) return;
    std::vector<Station> stations = std::move(*named);
    // The log and the report are none of the run's files: checked before anything is read or made.
    RunFiles runFiles{{}, options->settings.outDir, options->onlyFailed};
    if (!options->plan.empty()) runFiles.inputs.push_back(options->plan);
    for (const Station& station : stations) runFiles.inputs.push_back(station.config);
    if (!OwnOutputsApart(runFiles, options->log, options->report, context)) return;
    if (!options->plan.empty()) {
      if (!options->onlyFailed.empty()) {
        auto left = StationsNotDone(stations, Utf8Path(options->onlyFailed));
        if (!left) {
          ReportError(context, kExitUsage, Outcome::UsageError, left.error());
          return;
        }
        if (left->empty()) {
          std::cerr << "ntbctl: every station of " << options->plan << " succeeded in " << options->onlyFailed
                    << "; nothing to do\n";
          if (context.json) PrintJsonResult({{"devices", nlohmann::ordered_json::array()}, {"exitCode", kExitOk}});
          context.exitCode = kExitOk;
          return;
        }
        stations = std::move(*left);
      }
    }
    DownloadSettings& settings = options->settings;
    settings.timeout = options->timeout;

    // Everything that can fail without the device is checked before any port
    // is opened: once the download has run, the device holds the new
    // configuration whatever happens to the files.
    BatchPlan batch;
    batch.stations = stations;
    if (!PrepareBatchDownload(batch, settings, context)) return;
    settings.headerTime = batch.headerTime;
    if (!CheckReportWritable(options->report, context)) return;

    if (options->loop) {
      if (stations.size() != 1) {
        ReportError(context, kExitUsage, Outcome::UsageError, "--loop runs on one --port");
        return;
      }
      const LoopSettings loopSettings{stations.front(), settings.timeout, options->count, options->onEnding};
      const ConfiguredDevice& configured = batch.configs.at(ConfigurationKey(loopSettings.station));
      settings.batch = true;
      RunDownloadLoopCommand(loopSettings, context, options->log, options->report,
                             [&](Context& stationContext, ProgressLine& progress, StationResult& result) {
                               DownloadStationWithRetries(loopSettings.station, configured, settings, stationContext,
                                                          progress, result);
                             });
      return;
    }
    // A plan reports its stations as "devices", however many it names.
    if (stations.size() == 1 && options->plan.empty()) {
      const Station station = stations.front();
      const ConfiguredDevice& configured = batch.configs.at(ConfigurationKey(station));
      std::optional<RunLog> log;
      if (!OpenRunLog(options->log, "download", context, log)) return;
      // Held for the whole station, so that an interrupt still ends with its log line.
      const EepromWriteGuard guard(/*polled=*/true);
      RunOnLinkThread([&] {
        StationResult result;
        Context stationContext = StationContext(context, result);
        ProgressLine progress;
        DownloadStationWithRetries(station, configured, settings, stationContext, progress, result);
        std::optional<std::string> logFailure = RecordStation(log, result);
        if (auto reportFailure = WriteStationReport(options->report, {result}); reportFailure && !logFailure)
          logFailure = std::move(reportFailure);
        if (!result.ok) {
          if (logFailure) std::cerr << "ntbctl: " << *logFailure << "\n";
          ReportStationFailure(context, result, /*check=*/false);
          return;
        }
        std::cerr << kDownloadDoneStatus << "\n";
        if (logFailure) {
          ReportError(context, kExitFileError, Outcome::FileError,
                      "the device holds the new configuration and " + *result.edsFile + " was written, but " +
                          *logFailure);
          return;
        }
        if (context.json) {
          // The object of one entry of several stations' "devices", with the status text.
          nlohmann::ordered_json out = StationJson(result, /*check=*/false);
          out["status"] = kDownloadDoneStatus;
          PrintJsonResult(std::move(out));
        } else {
          std::cout << *result.edsFile << "\n";
          if (result.dcfFile) std::cout << *result.dcfFile << "\n";
        }
        context.exitCode = kExitOk;
      });
      return;
    }

    std::optional<RunLog> log;
    if (!OpenRunLog(options->log, "download", context, log)) return;
    OutputClaims claims;
    settings.batch = true;
    settings.claims = &claims;
    StationBoard board(stations, StderrTakesRedraws() && !context.verbose);
    std::vector<StationResult> results;
    {
      // One guard for all stations: the first Ctrl-C lets every station
      // finish its writes, the second stops them all at their next word.
      const EepromWriteGuard guard(/*polled=*/true);
      results = RunStations(stations, context, board, log,
                            [&](const Station& station, Context& stationContext, const StationProgress& onProgress,
                                StationResult& result) {
                              ProgressLine progress(onProgress);
                              DownloadStationWithRetries(station, batch.configs.at(ConfigurationKey(station)), settings,
                                                         stationContext, progress, result);
                            });
    }
    board.Close();
    ReportStations(context, results, /*check=*/false, log ? &*log : nullptr, options->report);
  });
}

}  // namespace ntb::cli
