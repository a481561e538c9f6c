// The link commands of ntbctl: ports, probe, download, reset and pull. Each
// runs its link operations on a link thread over the production serial port
// and leaves 0, 1 (link or device failure), 2 (usage or configuration error),
// 3 (a file could not be written) or 130 (stopped by Ctrl-C) as the exit code.
// While a download or reset writes the EEPROM, the first Ctrl-C (SIGINT or
// SIGTERM) lets the writes finish; only a second one stops at once.

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "process.h"
#include "ntb/config/configuration.h"
#include "ntb/config/device_match.h"
#include "ntb/config/setting_values.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/download.h"
#include "ntb/link/eeprom_reset.h"
#include "ntb/model/catalogue.h"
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
  command.add_option("--port", options.port, std::string(kPortHelp))->required();
  command.add_option("--timeout", options.timeout, "Reply time-out in ms (default 300)")->check(CLI::Range(1, 32767));
}

// One progress line on stderr, rewritten in place; only on a terminal.
class ProgressLine {
 public:
  ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}
  ~ProgressLine() { Finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  LinkProgress Callback() {
    return [this](std::string_view phase, int percent) {
      phase_ = phase;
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
  bool active_ = false;
  std::string phase_;
};

// The port with every byte written and read shown on stderr (-v), with the
// milliseconds since the port was opened.
class TracingPort final : public SerialPort {
 public:
  TracingPort(SerialPort& port, bool enabled) : port_(port), enabled_(enabled) {}

  void setPortName(std::string name) override { port_.setPortName(std::move(name)); }
  std::string portName() const override { return port_.portName(); }
  PortOpenResult open() override {
    start_ = std::chrono::steady_clock::now();
    const PortOpenResult result = port_.open();
    if (enabled_) Log("open " + port_.portName() + (result == PortOpenResult::Opened ? "" : ": failed"));
    return result;
  }
  std::string openFailureReason() const override { return port_.openFailureReason(); }
  bool isOpen() const override { return port_.isOpen(); }
  void close() override {
    if (enabled_ && port_.isOpen()) Log("close");
    port_.close();
  }
  std::size_t bytesWaiting() override { return port_.bytesWaiting(); }
  void clearReceiveBuffer() override { port_.clearReceiveBuffer(); }
  std::size_t bytesToSend() override { return port_.bytesToSend(); }
  std::string readAll() override {
    std::string bytes = port_.readAll();
    if (enabled_ && !bytes.empty()) Log("<- " + Visible(bytes));
    return bytes;
  }
  bool write(std::string_view bytes) override {
    if (enabled_) {
      std::string_view command = bytes;
      if (command.ends_with('\r')) command.remove_suffix(1);
      Log("-> " + Visible(command));
    }
    return port_.write(bytes);
  }
  bool waitForData(std::chrono::microseconds timeout) override { return port_.waitForData(timeout); }
  std::chrono::nanoseconds characterTime() const override { return port_.characterTime(); }

 private:
  static std::string Visible(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
      if (c == '\r') text += "\\r";
      else if (c == '\n') text += "\\n";
      else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        text += hex;
      } else text.push_back(c);
    }
    return text;
  }
  void Log(const std::string& line) const {
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start_;
    std::fprintf(stderr, "[%10.3f ms] %s\n", elapsed.count(), line.c_str());
  }

  SerialPort& port_;
  bool enabled_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The link of one command: the production port on the link thread.
struct Link {
  Link(const LinkOptions& linkOptions, bool verbose) : options(linkOptions), traced(port, verbose), console(traced) {
    console.SelectPort(options.port);
    console.SetResponseTimeout(static_cast<std::int16_t>(options.timeout));
  }
  LinkOptions options;
  SystemSerialPort port;
  TracingPort traced;
  ConsoleLink console;
};

// A time-out said in full: which port, at which step, after how long, and
// what the device holds now.
std::string TimeoutMessage(const std::string& port, int timeoutMs, std::string phase) {
  std::string holds = "the device's stored configuration was not changed";
  if (phase.starts_with("Writing") || phase.starts_with("Verifying"))
    holds = "the device may now hold a partial configuration: run the download again";
  else if (phase.starts_with("Clearing"))
    holds = "the device may now hold a partly cleared configuration: run the reset again";
  if (phase.empty() || phase == "Connected" || phase == "Downloaded") phase = "Starting";
  phase[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(phase[0])));
  return "Timeout: no answer from " + port + " within " + std::to_string(timeoutMs) + " ms while " + phase + "; " +
         holds;
}

void ReportFailure(Context& context, const LinkFailure& failure, const LinkOptions& options,
                   const ProgressLine& progress) {
  const int code = failure.kind == LinkOutcome::Interrupted ? kExitInterrupted : kExitLinkFailure;
  const std::string message = failure.kind == LinkOutcome::Timeout
                                  ? TimeoutMessage(options.port, options.timeout, progress.phase())
                                  : failure.message;
  ReportError(context, code, OutcomeName(failure.kind), message, failure.statusText);
}

// The notices of a connect, on stderr; the same texts for the JSON report.
std::vector<std::string> ReportNotices(const ConnectReport& report) {
  const std::vector<std::string> notices = ConnectNotices(report);
  for (const std::string& notice : notices) std::cerr << "ntbctl: " << notice << "\n";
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
// and returns nothing.
std::optional<ConnectedDevice> Connect(Link& link, ProgressLine& progress, Context& context) {
  ConnectedDevice device;
  auto report = ConnectDevice(link.console, device.model, device.image, progress.Callback());
  progress.Finish();
  if (!report) {
    ReportFailure(context, report.error(), link.options, progress);
    return std::nullopt;
  }
  device.notices = ReportNotices(*report);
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
      auto device = Connect(link, progress, context);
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

// Loads the configuration of a download; reports the failure and returns nothing.
std::optional<Configuration> LoadDownloadConfiguration(const std::string& path, Context& context) {
  auto config = ReadConfiguration(path);
  if (!config) {
    ReportError(context, kExitUsage, kConfigurationErrorOutcome, config.error());
    return std::nullopt;
  }
  for (const std::string& warning : ConfigurationWarnings(*config)) std::cerr << "ntbctl: warning: " << warning << "\n";
  return std::move(*config);
}

void AddDownloadCommand(CLI::App& app, Context& context) {
  struct Options {
    LinkOptions link;
    std::string config;
    std::string outDir = ".";
    bool strict = false;
    bool noVerify = false;
    bool dcf = false;
    DcfOptions dcfOptions;
  };
  auto options = std::make_shared<Options>();
  CLI::App* download =
      app.add_subcommand("download", "Store a configuration in the connected device and write its EDS file");
  AddLinkOptions(*download, options->link);
  download->add_option("--config", options->config, "Configuration file (JSON; \"-\": standard input)")->required();
  download->add_option("--out-dir", options->outDir, "Folder for COPn<node>.eds (default: current folder)");
  download->add_flag("--strict", options->strict,
                     "Write the strict CiA 306 flavour of the EDS file (no ProductNumber line, decimal object counts)");
  download->add_flag("--no-verify", options->noVerify, "Do not read the written blocks back to compare them");
  download->add_flag("--dcf", options->dcf, "Also write the device configuration file COPn<node>.dcf beside the EDS file");
  AddDcfOptions(*download, options->dcfOptions);
  download->add_flag("--json", context.json, "Print the result or the failure as JSON");
  download->footer(Example("download", " --config line2.json --out-dir eds/ --json"));
  download->callback([options, &context] {
    const auto config = LoadDownloadConfiguration(options->config, context);
    if (!config) return;
    // Everything that can fail without the device is checked before the port
    // is opened: once the download has run, the device holds the new
    // configuration whatever happens to the EDS file.
    if (auto inputs = EdsInputsFor(*config, /*online=*/true, options->strict); !inputs) {
      ReportError(context, kExitUsage, kConfigurationErrorOutcome, inputs.error());
      return;
    }
    if (auto folder = MakeOutputFolder(options->outDir); !folder) {
      ReportError(context, kExitFileError, kFileErrorOutcome, "Cannot write the EDS file: " + folder.error());
      return;
    }
    // The file of the configuration's node ID; the device's switches decide in the end.
    if (auto writable = CheckWritable(std::filesystem::path(options->outDir) / EdsFileName(config->nodeId)); !writable) {
      ReportError(context, kExitFileError, kFileErrorOutcome, "Cannot write the EDS file: " + writable.error());
      return;
    }
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      ProgressLine progress;
      auto device = Connect(link, progress, context);
      if (!device) return;
      DeviceModel& model = device->model;
      DeviceImage& image = device->image;
      if (const auto differences = MatchDevice(*config, model); !differences.empty()) {
        std::string message = options->config + " does not match the device on " + options->link.port + ":";
        for (const std::string& difference : differences) message += "\n  " + difference;
        ReportError(context, kExitUsage, kDeviceMismatchOutcome, message);
        return;
      }
      for (const auto& [slot, entries] : config->channelSettings) {
        if (auto applied = ApplyChannelSettings(model, static_cast<std::uint8_t>(slot), entries); !applied) {
          ReportError(context, kExitUsage, kConfigurationErrorOutcome, options->config + ": " + applied.error());
          return;
        }
      }
      if (config->nodeId != model.nodeId)
        std::cerr << "ntbctl: warning: the device's node ID switches give " << +model.nodeId << ", not "
                  << +config->nodeId << "; the EDS file uses " << +model.nodeId << "\n";
      if (config->lock) SetLockOption(image, *config->lock);

      DownloadOptions downloadOptions;
      downloadOptions.verify = !options->noVerify;
      downloadOptions.stopNow = &EepromWriteGuard::StopNow;
      std::expected<void, LinkFailure> downloaded;
      bool interrupted = false;
      {
        const EepromWriteGuard guard(/*polled=*/true);
        downloaded = DownloadConfiguration(link.console, model, image, CurrentLocalStamp(), progress.Callback(),
                                           downloadOptions);
        interrupted = EepromWriteGuard::Interrupted();
      }
      progress.Finish();
      if (!downloaded) {
        ReportFailure(context, downloaded.error(), options->link, progress);
        return;
      }
      if (interrupted) {
        ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted),
                    "stopped on request after the download finished: the device holds the whole new "
                    "configuration; no EDS file was written");
        return;
      }
      EdsTarget target;
      target.folder = options->outDir;
      target.failureNote = kDeviceHoldsNewConfiguration;
      const auto written = WriteEdsFor(model, *config, /*online=*/true, options->strict, target, context);
      if (!written) return;
      std::optional<std::string> dcfWritten;
      if (options->dcf) {
        dcfWritten = WriteDcfFor(model, *config, /*online=*/true, target,
                                 options->dcfOptions, context);
        if (!dcfWritten) return;
      }
      std::cerr << kDownloadDoneStatus << "\n";
      if (context.json) {
        nlohmann::ordered_json result{{"edsFile", *written},
                         {"status", kDownloadDoneStatus},
                         {"verified", downloadOptions.verify},
                         {"nodeId", model.nodeId},
                         {"notices", device->notices}};
        if (dcfWritten) result["dcfFile"] = *dcfWritten;
        PrintJsonResult(std::move(result));
      } else {
        std::cout << *written << "\n";
        if (dcfWritten) std::cout << *dcfWritten << "\n";
      }
      context.exitCode = kExitOk;
    });
  });
}

void AddResetCommand(CLI::App& app, Context& context) {
  struct Options {
    LinkOptions link;
    bool yes = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* reset = app.add_subcommand("reset", "Delete the configuration stored in the device and reconnect");
  AddLinkOptions(*reset, options->link);
  reset->add_flag("--yes", options->yes, "Answer the question before the reset with OK");
  reset->add_flag("--json", context.json, "Print the device after the reset, or the failure, as JSON");
  reset->footer(Example("reset", " --yes"));
  reset->callback([options, &context] {
    if (!options->yes) {
      ReportError(context, kExitUsage, "notConfirmed",
                  "reset deletes the configuration stored in the NTB-3x60 device on " + options->link.port +
                      " and reconnects; nothing was sent: add --yes to reset it");
      return;
    }
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      DeviceModel model;
      DeviceImage image;
      ProgressLine progress;
      // The reset clears as many words as the connected device has slots.
      const auto before = ConnectDevice(link.console, model, image, progress.Callback());
      progress.Finish();
      if (!before) {
        if (NothingWasSent(before.error())) {
          ReportFailure(context, before.error(), options->link, progress);
          return;
        }
        std::cerr << "ntbctl: note: connect before the reset ended with \"" << before.error().message
                  << "\"; resetting anyway\n";
      }
      std::expected<ConnectReport, LinkFailure> report;
      bool interrupted = false;
      {
        const EepromWriteGuard guard(/*polled=*/false);
        report = ResetEeprom(link.console, model, image, progress.Callback());
        interrupted = EepromWriteGuard::Interrupted();
      }
      progress.Finish();
      if (!report) {
        ReportFailure(context, report.error(), options->link, progress);
        return;
      }
      const std::vector<std::string> notices = ReportNotices(*report);
      if (interrupted) {
        ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted),
                    "stopped on request after the reset finished");
        return;
      }
      if (context.json) {
        PrintJsonResult(ProbeJson(*report, model, image, notices));
      } else {
        PrintMainWindow(*report, model);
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
      ->required();
  pull->add_flag("--json", context.json, "Print the result or the failure as JSON");
  pull->footer(Example("pull", " -o line2.json"));
  pull->callback([options, &context] {
    const bool toStdout = options->output == "-";
    if (toStdout && context.json) {
      ReportError(context, kExitUsage, kConfigurationErrorOutcome,
                  "--json and -o - both write to standard output; choose one");
      return;
    }
    // Find out before talking to the device that the file can be written.
    if (!toStdout) {
      if (auto writable = CheckWritable(options->output); !writable) {
        ReportError(context, kExitFileError, kFileErrorOutcome, "cannot write " + options->output + ": " + writable.error());
        return;
      }
    }
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      ProgressLine progress;
      auto device = Connect(link, progress, context);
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
      if (auto saved = SaveConfigurationFile(options->output, config); !saved) {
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
