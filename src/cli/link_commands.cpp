// The link commands of ntbctl: ports, probe, download, reset and pull. Each
// runs its link operations on a link thread over the production serial port
// and leaves 0, 1 (link or device failure), 2 (usage or configuration error),
// 3 (a file could not be written) or 130 (stopped by Ctrl-C) as the exit code.
// While a download or reset writes the EEPROM, the first Ctrl-C (SIGINT or
// SIGTERM) lets the writes finish; only a second one stops at once.

#include <signal.h>
#include <unistd.h>

#include <atomic>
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
#include "interrupt_texts.h"
#include "ntb/config/configuration.h"
#include "ntb/config/setting_values.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/download.h"
#include "ntb/link/eeprom_reset.h"
#include "ntb/model/catalogue.h"
#ifdef _WIN32
#include "console_signals_win32.h"
#include "ntb/link/win32_serial_port.h"
#else
#include "ntb/link/qt_serial_port.h"
#endif

namespace ntb::cli {
namespace {

#ifdef _WIN32
using SystemSerialPort = Win32SerialPort;
constexpr std::string_view kPortHelp = "Serial port (e.g. COM3, com3 or \\\\.\\COM12)";
#else
using SystemSerialPort = QtSerialPort;
constexpr std::string_view kPortHelp = "Serial port (path, e.g. /dev/ttyUSB0)";
#endif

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
    if (!shown_) return {};
    return [this](std::string_view phase, int percent) {
      std::fprintf(stderr, "\r%-40.*s %3d%%", static_cast<int>(phase.size()), phase.data(), percent);
      std::fflush(stderr);
      active_ = true;
    };
  }
  void Finish() {
    if (active_) std::fputc('\n', stderr);
    active_ = false;
  }

 private:
  bool shown_;
  bool active_ = false;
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
  Link(const LinkOptions& options, bool verbose) : traced(port, verbose), console(traced) {
    console.SelectPort(options.port);
    console.SetResponseTimeout(static_cast<std::int16_t>(options.timeout));
  }
  SystemSerialPort port;
  TracingPort traced;
  ConsoleLink console;
};

#ifndef _WIN32  // Windows: console_signals_win32.cpp
// Ctrl-C while the EEPROM is written. The handler only counts and writes to
// stderr (both safe in a signal handler); the download asks the count before
// every word. Without such a poll (the reset), the second one ends the
// process at once.
std::atomic<int> gInterrupts{0};
std::atomic<bool> gInterruptPolled{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  const int count = gInterrupts.fetch_add(1) + 1;
  if (count == 1) {
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, kFirstInterrupt, sizeof kFirstInterrupt - 1);
    return;
  }
  if (!gInterruptPolled.load()) {
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, kResetCut, sizeof kResetCut - 1);
    ::_exit(130);
  }
}

// Holds SIGINT and SIGTERM for one EEPROM-writing operation.
class InterruptGuard {
 public:
  explicit InterruptGuard(bool polled) {
    gInterrupts.store(0);
    gInterruptPolled.store(polled);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &oldInt_);
    ::sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~InterruptGuard() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  static bool StopNow() { return gInterrupts.load() >= 2; }
  static bool Interrupted() { return gInterrupts.load() >= 1; }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};
#endif

void ReportFailure(Context& context, const LinkFailure& failure) {
  const int code = failure.kind == LinkOutcome::Interrupted ? kExitInterrupted : kExitLinkFailure;
  ReportError(context, code, OutcomeName(failure.kind), failure.message, failure.statusText);
}

// The notices of a connect, on stderr; the same texts for the JSON report.
std::vector<std::string> ReportNotices(const ConnectReport& report) {
  std::vector<std::string> notices;
  if (report.arrangementChanged()) notices.emplace_back(kArrangementChangedMessage);
  if (report.downloadIncomplete()) notices.emplace_back(kIncompleteDownloadMessage);
  for (const std::uint8_t slot : report.mendedSlots)
    notices.push_back("slot " + std::to_string(slot) +
                      ": the stored counter or pulse values do not fit their fields; the defaults are used");
  for (const std::string& notice : notices) std::cerr << "ntbctl: " << notice << "\n";
  return notices;
}

std::string_view StoredSettingsName(StoredSettings settings) {
  switch (settings) {
    case StoredSettings::Restored: return "restored";
    case StoredSettings::StampInvalid: return "stampInvalid";
    case StoredSettings::ArrangementChanged: return "arrangementChanged";
    case StoredSettings::Incomplete: return "incomplete";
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
  j["baudRateKbps"] = model.baudCode < kBaudRatesKbps.size() ? nlohmann::ordered_json(kBaudRatesKbps[model.baudCode])
                                                              : nlohmann::ordered_json();
  j["lockWord"] = image.lockWord;
  j["lockSelected"] = report.lockSelected;
  j["arrangementMatches"] = image.arrangementMatches;
  j["storedSetupInvalid"] = image.storedSetupInvalid;
  j["storedSettings"] = StoredSettingsName(report.storedSettings);
  j["notices"] = notices;
  return j;
}

std::string ModuleText(const std::optional<std::string>& module) { return module ? *module : "no module"; }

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
    ReportFailure(context, report.error());
    return std::nullopt;
  }
  device.notices = ReportNotices(*report);
  device.report = std::move(*report);
  return device;
}

// Variants of a 43K model that the catalogue keeps under one model name (the
// four 43118 variants) are the same module for the device.
bool SameSerialModel(const std::optional<std::string>& wanted, const std::optional<std::string>& found) {
  if (!wanted || !found) return false;
  const SerialModule* want = FindSerialModule(*wanted);
  const SerialModule* have = FindSerialModule(*found);
  return want != nullptr && have != nullptr && want->storedName == have->storedName;
}

// The two models of a switchable analog input module (4011H8 and 4011H16, or
// 4012H8 and 4012H16) differ only in the channel mode the panel switches.
const ParallelModule* ChannelModeVariant(const std::optional<std::string>& wanted,
                                         const std::optional<std::string>& found) {
  if (!wanted || !found) return nullptr;
  const ParallelModule* want = FindParallelModelName(*wanted);
  const ParallelModule* have = FindParallelModelName(*found);
  if (want == nullptr || have == nullptr || want->code != have->code) return nullptr;
  return want->channelMode == kAnyChannelMode ? nullptr : want;
}

// Differences between a configuration and the connected device; switches the
// channel mode of switchable modules where only that differs.
std::vector<std::string> MatchDevice(const Configuration& config, DeviceModel& model) {
  if (config.slotCount != model.slotCount)
    return {"slot count: the configuration has " + std::to_string(config.slotCount) + ", the device has " +
            std::to_string(model.slotCount)};
  const Configuration device = ConfigurationFromModel(model);
  std::vector<std::string> differences;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> modeSwitches;
  for (std::size_t i = 0; i < config.slotCount; ++i) {
    const auto& wanted = config.modules.at(i);
    const auto& found = device.modules.at(i);
    if (wanted == found || SameSerialModel(wanted, found)) continue;
    if (const ParallelModule* variant = ChannelModeVariant(wanted, found)) {
      modeSwitches.emplace_back(static_cast<std::uint8_t>(i), variant->channelMode);
      continue;
    }
    differences.push_back("slot " + std::to_string(i) + ": the configuration has " + ModuleText(wanted) +
                          ", the device has " + ModuleText(found));
  }
  if (!differences.empty()) return differences;
  for (const auto& [slot, mode] : modeSwitches) {
    model.slots.at(slot).channelMode = mode;
    ApplyChannelMode(model, slot);
  }
  return {};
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
  auto config = LoadConfigurationFile(path);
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
  };
  auto options = std::make_shared<Options>();
  CLI::App* download =
      app.add_subcommand("download", "Store a configuration in the connected device and write its EDS file");
  AddLinkOptions(*download, options->link);
  download->add_option("--config", options->config, "Configuration file (JSON)")->required();
  download->add_option("--out-dir", options->outDir, "Folder for COPn<node>.eds (default: current folder)");
  download->add_flag("--strict", options->strict,
                     "Write the strict CiA 306 flavour of the EDS file (no ProductNumber line, decimal object counts)");
  download->add_flag("--no-verify", options->noVerify, "Do not read the written blocks back to compare them");
  download->add_flag("--json", context.json, "Print the result or the failure as JSON");
  download->footer(Example("download", " --config line2.json --out-dir eds/ --json"));
  download->callback([options, &context] {
    const auto config = LoadDownloadConfiguration(options->config, context);
    if (!config) return;
    // The EDS file must be writable before anything is stored in the device.
    if (auto writable = CheckWritable(std::filesystem::path(options->outDir) / "COPn.eds"); !writable) {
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
      downloadOptions.stopNow = &InterruptGuard::StopNow;
      std::expected<void, LinkFailure> downloaded;
      bool interrupted = false;
      {
        const InterruptGuard guard(/*polled=*/true);
        downloaded = DownloadConfiguration(link.console, model, image, CurrentLocalStamp(), progress.Callback(),
                                           downloadOptions);
        interrupted = InterruptGuard::Interrupted();
      }
      progress.Finish();
      if (!downloaded) {
        ReportFailure(context, downloaded.error());
        return;
      }
      if (interrupted) {
        ReportError(context, kExitInterrupted, OutcomeName(LinkOutcome::Interrupted),
                    "stopped on request after the download finished: the device holds the whole new "
                    "configuration; no EDS file was written");
        return;
      }
      const auto written = WriteEdsFor(model, *config, /*online=*/true, options->strict,
                                       EdsTarget{options->outDir, std::nullopt}, context);
      if (!written) return;
      std::cerr << kDownloadDoneStatus << "\n";
      if (context.json) {
        PrintJsonResult({{"edsFile", *written},
                         {"status", kDownloadDoneStatus},
                         {"verified", downloadOptions.verify},
                         {"nodeId", model.nodeId},
                         {"notices", device->notices}});
      } else {
        std::cout << *written << "\n";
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
                  std::string(kResetQuestion) + "\nntbctl: nothing was sent; add --yes to reset the device");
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
        const LinkOutcome kind = before.error().kind;
        if (kind == LinkOutcome::CannotOpen || kind == LinkOutcome::Occupied || kind == LinkOutcome::NoPortChosen ||
            kind == LinkOutcome::PermissionDenied) {
          ReportFailure(context, before.error());
          return;
        }
        std::cerr << "ntbctl: note: connect before the reset ended with \"" << before.error().message
                  << "\"; resetting anyway\n";
      }
      std::expected<ConnectReport, LinkFailure> report;
      bool interrupted = false;
      {
        const InterruptGuard guard(/*polled=*/false);
        report = ResetEeprom(link.console, model, image, progress.Callback());
        interrupted = InterruptGuard::Interrupted();
      }
      progress.Finish();
      if (!report) {
        ReportFailure(context, report.error());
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
      if (toStdout) {
        std::cout << ConfigurationToJsonText(config) << std::flush;
        context.exitCode = kExitOk;
        return;
      }
      if (auto saved = SaveConfigurationFile(options->output, config); !saved) {
        ReportError(context, kExitFileError, kFileErrorOutcome, saved.error());
        return;
      }
      if (context.json) {
        PrintJsonResult({{"file", options->output}, {"notices", device->notices}});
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
