// The link commands of ntbctl: ports, probe, download, reset and pull. Each
// runs its link operations on a link thread over the production serial port
// and leaves 0, 1 (link or device failure), 2 (usage or configuration error),
// 3 (a file could not be written) or 130 (stopped by Ctrl-C) as the exit code.
// While a download or reset writes the EEPROM, the first Ctrl-C (SIGINT or
// SIGTERM) lets the writes finish; only a second one stops at once.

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
#include "stations.h"
#include "tracing_port.h"
#include "system_serial_port.h"

namespace ntb::cli {
namespace {

// "Example: ntbctl probe --port /dev/ttyUSB0 --json", with this system's port.
std::string Example(std::string_view before, std::string_view after) {
  return "Example: ntbctl " + std::string(before) + " --port " + std::string(kExamplePort) + std::string(after);
}

// What every link command is given: the port and the reply time-out.
struct LinkOptions {
  std::string port;
  int timeout = ConsoleLink::kDefaultResponseTimeout;
};

void AddLinkOptions(CLI::App& command, LinkOptions& options) {
  command.add_option("--port", options.port, std::string(kPortHelp))->required()->transform(SystemPortNames());
  command.add_option("--timeout", options.timeout, "Reply time-out in ms (default 300)")->check(CLI::Range(1, 32767));
}

// One progress line on stderr, rewritten in place; only on a terminal.
class ProgressLine {
 public:
  ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}
  // For one station of several: the progress goes to `forward` (the board).
  explicit ProgressLine(std::function<void(std::string_view, int)> forward)
      : shown_(false), forward_(std::move(forward)) {}
  ~ProgressLine() { Finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  LinkProgress Callback() {
    return [this](std::string_view phase, int percent) {
      phase_ = phase;
      if (forward_) forward_(phase, percent);
      if (!shown_) return;
      std::fprintf(stderr, "\r%-40.*s %3d%%", static_cast<int>(phase.size()), phase.data(), percent);
      std::fflush(stderr);
      active_ = true;
    };
  }
  // The step the operation was at ("Reading block 4", "Writing block 1").
  const std::string& phase() const { return phase_; }
  void Finish() {
    if (active_) std::fputc('\n', stderr);
    active_ = false;
  }

 private:
  bool shown_;
  std::function<void(std::string_view, int)> forward_;
  bool active_ = false;
  std::string phase_;
};

// The link of one command: the production port on the link thread.
struct Link {
  Link(const LinkOptions& linkOptions, bool verbose, std::string label = {})
      : options(linkOptions), traced(port, verbose, std::move(label)), console(traced) {
    console.SelectPort(options.port);
    console.SetResponseTimeout(static_cast<std::int16_t>(options.timeout));
  }
  LinkOptions options;
  SystemSerialPort port;
  TracingPort traced;
  ConsoleLink console;
};

void ReportFailure(Context& context, const LinkFailure& failure, const Link& link, const ProgressLine& progress) {
  const FailureReport report =
      DescribeLinkFailure(failure, link.options.port, link.options.timeout, progress.phase(), link.traced);
  ReportError(context, report.exitCode, report.outcome, report.message, report.statusText);
}

// The notices of a connect, on stderr; the same texts for the JSON report.
std::vector<std::string> ReportNotices(const ConnectReport& report, const Context& context,
                                       const std::string& prefix = {}) {
  const std::vector<std::string> notices = ConnectNotices(report);
  for (const std::string& notice : notices) PrintNote(context, prefix + notice);
  return notices;
}

std::string_view StoredSettingsName(StoredSettings settings) {
  switch (settings) {
    case StoredSettings::Restored: return "restored";
    case StoredSettings::StampInvalid: return "stampInvalid";
    case StoredSettings::ArrangementChanged: return "arrangementChanged";
    case StoredSettings::Incomplete: return "incomplete";
    case StoredSettings::NothingStored: return "nothingStored";
  }
  return "restored";
}

std::string LockText(bool lock) { return lock ? "Lock the module setting" : "Unlock"; }

void PrintMainWindow(const ConnectReport& report, const DeviceModel& model) {
  std::cout << "Firmware Ver.: " << report.firmwareText << "\n"
            << "NODE ID: " << +report.nodeId << "\n"
            << "CAN Baud rate: " << report.baudText << "\n"
            << "EEPROM Status: " << LockText(report.lockSelected) << "\n"
            << "Status: " << kConnectedStatus << "\n"
            << ModelSummary(model);
}

nlohmann::ordered_json ProbeJson(const ConnectReport& report, const DeviceModel& model, const DeviceImage& image,
                                 const std::vector<std::string>& notices) {
  nlohmann::ordered_json j = ModelToJson(model);
  j["firmwareText"] = report.firmwareText;
  j["baudText"] = report.baudText;
  // Parsed beside the display texts, for programs.
  const FirmwareInfo& fw = model.firmware;
  j["firmware"] = {{"major", fw.major}, {"minor", fw.minor}, {"year", fw.year}, {"month", fw.month}, {"day", fw.day}};
  j["baudRateKbps"] = j["baudRate"];
  j["lockWord"] = image.lockWord;
  j["lockSelected"] = report.lockSelected;
  j["arrangementMatches"] = image.arrangementMatches;
  j["storedSetupInvalid"] = image.storedSetupInvalid;
  j["storedSettings"] = StoredSettingsName(report.storedSettings);
  j["notices"] = notices;
  return j;
}

// A connected device: what the connect reported and what it filled.
struct ConnectedDevice {
  ConnectReport report;
  DeviceModel model;
  DeviceImage image;
  std::vector<std::string> notices;
};

// Connects on the command's link; on failure reports it, sets the exit code
// and returns nothing. `reading`: ReadOnly for the audits, which store no word.
// `prefix` goes before each notice ("/dev/ttyUSB0: ") when several stations run.
std::optional<ConnectedDevice> Connect(Link& link, ProgressLine& progress, Context& context, ImageReading reading,
                                       const std::string& prefix = {}) {
  ConnectedDevice device;
  auto report = ConnectDevice(link.console, device.model, device.image, progress.Callback(), reading);
  progress.Finish();
  if (!report) {
    ReportFailure(context, report.error(), link, progress);
    return std::nullopt;
  }
  device.notices = ReportNotices(*report, context, prefix);
  device.report = std::move(*report);
  return device;
}

void AddPortsCommand(CLI::App& app, Context& context) {
  CLI::App* ports = app.add_subcommand("ports", "List the serial ports of this computer");
  ports->add_flag("--json", context.json, "Print the list as JSON");
  ports->footer("Example: ntbctl ports");
  ports->callback([&context] {
    const std::vector<std::string> found = ListSerialPorts();
    if (context.json) {
      PrintJsonResult({{"ports", found}});
    } else {
      for (const std::string& port : found) std::cout << port << "\n";
    }
    context.exitCode = kExitOk;
  });
}

void AddProbeCommand(CLI::App& app, Context& context) {
  struct Options {
    LinkOptions link;
  };
  auto options = std::make_shared<Options>();
  CLI::App* probe = app.add_subcommand("probe", "Connect to the device and show what it reports");
  AddLinkOptions(*probe, options->link);
  probe->add_flag("--json", context.json, "Print the model and the device texts as JSON");
  probe->footer(Example("probe", " --json"));
  probe->callback([options, &context] {
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      ProgressLine progress;
      auto device = Connect(link, progress, context, ImageReading::ReadOnly);
      if (!device) return;
      if (context.json) {
        PrintJsonResult(ProbeJson(device->report, device->model, device->image, device->notices));
      } else {
        PrintMainWindow(device->report, device->model);
      }
      context.exitCode = kExitOk;
    });
  });
}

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

// The files a download writes for the connected device, made and checked
// before the first EEPROM write: their names follow the device's node ID.
struct StationFiles {
  std::filesystem::path eds;
  std::string edsText;
  std::optional<std::filesystem::path> dcf;
  std::string dcfText;
  std::vector<PreparedOutput> outputs;  // the EDS file's, then the DCF file's
};

constexpr std::string_view kNothingStored = "; nothing was stored in the device";

// Makes the station's EDS (and DCF) text for the device as it will be
// configured and checks that each file can be written and is not another
// station's; on failure reports it and returns nothing.
std::optional<StationFiles> PlanStationFiles(const Station& station, const DeviceModel& model,
                                             const ConfiguredDevice& configured, const DownloadSettings& settings,
                                             Context& context) {
  auto edsText = EdsTextFor(model, configured.config, /*online=*/true, settings.strict, settings.headerTime, context);
  if (!edsText) return std::nullopt;
  StationFiles files;
  const std::filesystem::path folder = Utf8Path(settings.outDir);
  files.eds = folder / EdsFileName(model.nodeId);
  files.edsText = std::move(*edsText);
  if (settings.dcf) {
    const auto now = settings.headerTime ? settings.headerTime : OutputHeaderTime(context);
    if (!now) return std::nullopt;
    auto text = jobs::MakeDcfText(model, configured.config, {/*online=*/true, /*strict=*/true, *now},
                                  settings.dcfOptions);
    if (!text) {
      // Node ID 0, no bit rate or a name readers would cut: one kind of fault, one code.
      ReportError(context, kExitUsage, kConfigurationErrorOutcome,
                  "Cannot write the DCF file: " + text.error() + std::string(kNothingStored));
      return std::nullopt;
    }
    files.dcf = folder / DcfFileName(model.nodeId);
    files.dcfText = std::move(*text);
  }
  const auto check = [&](const std::filesystem::path& path, std::string_view kind, std::string_view text) {
    auto prepared = jobs::PrepareOutput(path);
    if (!prepared) {
      ReportError(context, kExitFileError, kFileErrorOutcome,
                  jobs::CannotWriteMessage(kind, path, prepared.error()) + std::string(kNothingStored));
      return false;
    }
    files.outputs.push_back(std::move(*prepared));
    if (settings.claims) {
      if (auto claimed = settings.claims->Claim(path, station.port, text); !claimed) {
        ReportError(context, kExitFileError, kFileErrorOutcome, claimed.error() + std::string(kNothingStored));
        return false;
      }
    }
    return true;
  };
  if (!check(files.eds, "EDS", files.edsText)) return std::nullopt;
  if (files.dcf && !check(*files.dcf, "DCF", files.dcfText)) return std::nullopt;
  return files;
}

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
// decided before the first EEPROM write.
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
  // A connect stores nothing: the first Ctrl-C ends it within a tenth of a second.
  link.traced.SetStopRequest(&EepromWriteGuard::Interrupted);
  // The maker's connect: the download writes next.
  auto device = Connect(link, progress, context, ImageReading::StoreBack, prefix);
  if (!device) return done();
  result.device = FactsOf(device->report, device->model);
  result.notices = device->notices;
  DeviceModel& model = device->model;
  DeviceImage& image = device->image;
  if (const auto differences = ConfigureConnectedDevice(configured, model); !differences.empty()) {
    std::string message = station.config + " does not match the device on " + station.port + ":";
    for (const std::string& difference : differences) message += "\n  " + difference;
    ReportError(context, kExitUsage, kDeviceMismatchOutcome, message);
    return done();
  }
  const std::vector<std::string> switches = SwitchNotices(configured, model);
  for (const std::string& notice : switches) {
    PrintNote(context, "warning: " + prefix + notice);
    result.notices.push_back(notice);
  }
  if (settings.requireSwitchMatch && !switches.empty()) {
    std::string message = "the switches of the device on " + station.port + " do not match " + station.config + ":";
    for (const std::string& notice : switches) message += "\n  " + notice;
    message += "\nnothing was stored in the device (set its switches, or leave out --require-switch-match)";
    ReportError(context, kExitLinkFailure, kSwitchMismatchOutcome, message);
    return done();
  }
  auto files = PlanStationFiles(station, model, configured, settings, context);
  if (!files) return done();
  SetLockOption(image, configured.lock);

  DownloadOptions downloadOptions;
  downloadOptions.verify = !settings.noVerify;
  downloadOptions.stopNow = &EepromWriteGuard::StopNow;
  // The command holds the interrupt guard: a station that has not begun to
  // write when Ctrl-C comes does not begin; once it writes, only a second
  // Ctrl-C stops it.
  if (EepromWriteGuard::Interrupted()) {
    ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted), std::string(kInterruptedMessage));
    return done();
  }
  link.traced.SetStopRequest(&EepromWriteGuard::StopNow);
  const auto downloaded = DownloadConfiguration(link.console, model, image, CurrentLocalStamp(), progress.Callback(),
                                                downloadOptions);
  const bool interrupted = EepromWriteGuard::Interrupted();
  progress.Finish();
  if (!downloaded) {
    ReportFailure(context, downloaded.error(), link, progress);
    return done();
  }
  result.verified = downloadOptions.verify;
  result.imageSha256 = DownloadedImageSha256(image);
  if (interrupted) {
    ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted),
                "stopped on request after the download finished: the device holds the whole new "
                "configuration; no EDS file was written");
    return done();
  }
  // Only what cannot be known beforehand fails here (a full disk, a folder
  // removed meanwhile).
  RemakeFile remake{"eds", station.config, settings.outDir, model.nodeId, configured.config.nodeId, settings.strict,
                     &settings.dcfOptions};
  if (auto written = files->outputs.at(0).Write(files->edsText); !written) {
    ReportError(context, kExitFileError, kFileErrorOutcome,
                "Cannot write the EDS file " + files->eds.string() + ": " + written.error() + "\n" +
                    DeviceHoldsNewConfiguration("EDS", remake));
    return done();
  }
  result.edsFile = files->eds.string();
  result.edsSha256 = Sha256Hex(files->edsText);
  if (files->dcf) {
    RemakeFile remakeDcf = remake;
    remakeDcf.command = "dcf";
    if (auto written = files->outputs.at(1).Write(files->dcfText); !written) {
      ReportError(context, kExitFileError, kFileErrorOutcome,
                  "Cannot write the DCF file " + files->dcf->string() + ": " + written.error() + "\n" +
                      DeviceHoldsNewConfiguration("DCF", remakeDcf));
      return done();
    }
    result.dcfFile = files->dcf->string();
    result.dcfSha256 = Sha256Hex(files->dcfText);
  }
  result.ok = true;
  result.outcome = "ok";
  result.message = std::string(kDownloadDoneStatus);
  result.statusText = std::string(kDownloadDoneStatus);
  result.exitCode = kExitOk;
  return done();
}

// A station that failed on the link (no answer, the port closed or could not
// be opened): --retry tries it again. A refusal or a mismatch would only
// come again.
bool FailedOnLink(const StationResult& result) {
  return result.outcome == OutcomeName(LinkOutcome::Timeout) || result.outcome == kPortClosedOutcome ||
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
  std::map<std::string, ConfiguredDevice> configs;  // by path
  std::optional<LocalDateTime> headerTime;
};

bool PrepareBatchDownload(BatchPlan& plan, const DownloadSettings& settings, Context& context) {
  if (auto distinct = CheckDistinctPorts(plan.stations); !distinct) {
    ReportError(context, kExitUsage, kUsageErrorOutcome, distinct.error());
    return false;
  }
  if (settings.dcf) {
    if (auto checked = CheckDcfOptions(settings.dcfOptions); !checked) {
      ReportError(context, kExitUsage, kUsageErrorOutcome, checked.error());
      return false;
    }
  }
  for (const Station& station : plan.stations) {
    if (plan.configs.contains(station.config)) continue;
    auto configured = LoadConfiguredDevice(station.config, context);
    if (!configured) return false;
    plan.configs.emplace(station.config, std::move(*configured));
  }
  plan.headerTime = OutputHeaderTime(context);
  if (!plan.headerTime) return false;
  if (auto folder = MakeOutputFolder(Utf8Path(settings.outDir)); !folder) {
    ReportError(context, kExitFileError, kFileErrorOutcome, "Cannot write the EDS file: " + folder.error());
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
    const ConfiguredDevice& configured = plan.configs.at(station.config);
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
        ReportError(context, kExitFileError, kFileErrorOutcome, jobs::CannotWriteMessage(kind, path, writable.error()));
        return false;
      }
      if (!text) continue;  // the device decides; the station checks again before it writes
      const auto [earlier, added] = planned.emplace(path, Planned{station.port, *text});
      if (!added && earlier->second.text != *text) {
        ReportError(context, kExitUsage, kConfigurationErrorOutcome,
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

void AddDownloadCommand(CLI::App& app, Context& context) {
  struct Options {
    std::vector<std::string> ports;
    std::string plan;
    int timeout = ConsoleLink::kDefaultResponseTimeout;
    std::string config;
    std::string log;
    std::string report;
    std::string onlyFailed;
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
  download->add_option("--timeout", options->timeout, "Reply time-out in ms (default 300)")->check(CLI::Range(1, 32767));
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
  download->add_flag("--json", context.json, "Print the result or the failure as JSON");
  download->footer(
      Example("download", " --config line2.json --out-dir eds/ --json") + "\n" +
      "Several stations at once, the same configuration on each:\n"
      "  ntbctl download --port " + std::string(kExamplePort) + " --port " + std::string(kExamplePort2) +
      " --config line2.json --out-dir eds/ --log line2.jsonl\n"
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
          ReportError(context, kExitUsage, kUsageErrorOutcome, left.error());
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

    // A plan reports its stations as "devices", however many it names.
    if (stations.size() == 1 && options->plan.empty()) {
      const Station station = stations.front();
      const ConfiguredDevice& configured = batch.configs.at(station.config);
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
          ReportError(context, kExitFileError, kFileErrorOutcome,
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
                              DownloadStationWithRetries(station, batch.configs.at(station.config), settings,
                                                         stationContext, progress, result);
                            });
    }
    board.Close();
    ReportStations(context, results, /*check=*/false, log ? &*log : nullptr, options->report);
  });
}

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

constexpr std::string_view kPullDefaultsNote =
    "the device does not store description, createdBy, errorControl and timeStamp (the EDS header texts, error "
    "control and time stamp): the file has their defaults; set them before writing the EDS file";

void AddPullCommand(CLI::App& app, Context& context) {
  struct Options {
    LinkOptions link;
    std::string output;
  };
  auto options = std::make_shared<Options>();
  CLI::App* pull = app.add_subcommand("pull", "Save the connected device's configuration as a configuration file");
  AddLinkOptions(*pull, options->link);
  pull->add_option("-o,--output", options->output, "Configuration file to write (JSON; \"-\": standard output)")
      ->required()
      ->check(NonEmptyPath());
  pull->add_flag("--json", context.json, "Print the result or the failure as JSON");
  pull->footer(Example("pull", " -o line2.json"));
  pull->callback([options, &context] {
    if (RefusedJsonOnStdout(options->output, context)) return;
    const bool toStdout = options->output == "-";
    // Find out before talking to the device that the file can be written.
    if (!toStdout) {
      if (auto writable = CheckWritable(Utf8Path(options->output)); !writable) {
        ReportError(context, kExitFileError, kFileErrorOutcome, "cannot write " + options->output + ": " + writable.error());
        return;
      }
    }
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      ProgressLine progress;
      auto device = Connect(link, progress, context, ImageReading::ReadOnly);
      if (!device) return;
      Configuration config = ConfigurationFromModel(device->model);
      config.lock = device->report.lockSelected;
      // Only the EEPROM's configuration comes from the device; say what the file has in its place.
      std::cerr << "ntbctl: " << kPullDefaultsNote << "\n";
      if (toStdout) {
        std::cout << ConfigurationToJsonText(config);
        if (CheckStandardOutput(context)) context.exitCode = kExitOk;
        return;
      }
      if (auto saved = SaveConfigurationFile(Utf8Path(options->output), config); !saved) {
        ReportError(context, kExitFileError, kFileErrorOutcome, saved.error());
        return;
      }
      if (context.json) {
        PrintJsonResult({{"file", options->output},
                         {"notices", device->notices},
                         {"fieldsNotStoredInTheDevice", {"description", "createdBy", "errorControl", "timeStamp"}}});
      } else {
        std::cout << options->output << "\n";
      }
      context.exitCode = kExitOk;
    });
  });
}

}  // namespace

void AddLinkCommands(CLI::App& app, Context& context) {
  AddPortsCommand(app, context);
  AddProbeCommand(app, context);
  AddDownloadCommand(app, context);
  AddResetCommand(app, context);
  AddPullCommand(app, context);
}

}  // namespace ntb::cli
