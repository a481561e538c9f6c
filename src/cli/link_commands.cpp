// The link commands of ntbctl: ports, probe, download, reset and pull. Each
// runs its link operations on a link thread over the production serial port
// and leaves 0, 1 (link or device failure) or 2 (usage or configuration
// error) as the exit code.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "ntb/config/configuration.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/download.h"
#include "ntb/link/eeprom_reset.h"
#include "ntb/link/qt_serial_port.h"
#include "ntb/model/catalogue.h"

namespace ntb::cli {
namespace {

// What every link command is given: the port and the reply time-out.
struct LinkOptions {
  std::string port;
  int timeout = ConsoleLink::kDefaultResponseTimeout;
};

void AddLinkOptions(CLI::App& command, LinkOptions& options) {
  command.add_option("--port", options.port, "Serial port (path, e.g. /dev/ttyUSB0)")->required();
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

// The link of one command: the production port on the link thread.
struct Link {
  explicit Link(const LinkOptions& options) : console(port) {
    console.SelectPort(options.port);
    console.SetResponseTimeout(static_cast<std::int16_t>(options.timeout));
  }
  QtSerialPort port;
  ConsoleLink console;
};

int ReportFailure(const LinkFailure& failure) {
  std::cerr << "ntbctl: " << failure.message << "\n";
  if (failure.statusText && !failure.statusText->empty()) std::cerr << "Status: " << *failure.statusText << "\n";
  return kExitLinkFailure;
}

void ReportNotices(const ConnectReport& report) {
  if (report.arrangementChanged()) std::cerr << "ntbctl: " << kArrangementChangedMessage << "\n";
  for (const std::uint8_t slot : report.mendedSlots)
    std::cerr << "ntbctl: slot " << +slot
              << ": the stored counter or pulse values do not fit their fields; the defaults are used\n";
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

nlohmann::ordered_json ProbeJson(const ConnectReport& report, const DeviceModel& model, const DeviceImage& image) {
  nlohmann::ordered_json j = ModelToJson(model);
  j["firmwareText"] = report.firmwareText;
  j["baudText"] = report.baudText;
  j["lockWord"] = image.lockWord;
  j["arrangementMatches"] = image.arrangementMatches;
  j["storedSetupInvalid"] = image.storedSetupInvalid;
  return j;
}

std::string ModuleText(const std::optional<std::string>& module) { return module ? *module : "no module"; }

// A connected device: what the connect reported and what it filled.
struct ConnectedDevice {
  ConnectReport report;
  DeviceModel model;
  DeviceImage image;
};

// Connects on the command's link; on failure reports it, sets the exit code
// and returns nothing.
std::optional<ConnectedDevice> Connect(Link& link, ProgressLine& progress, Context& context) {
  ConnectedDevice device;
  auto report = ConnectDevice(link.console, device.model, device.image, progress.Callback());
  progress.Finish();
  if (!report) {
    context.exitCode = ReportFailure(report.error());
    return std::nullopt;
  }
  ReportNotices(*report);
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
  ports->callback([&context] {
    for (const std::string& port : ListSerialPorts()) std::cout << port << "\n";
    context.exitCode = kExitOk;
  });
}

void AddProbeCommand(CLI::App& app, Context& context) {
  struct Options {
    LinkOptions link;
    bool json = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* probe = app.add_subcommand("probe", "Connect to the device and show what it reports");
  AddLinkOptions(*probe, options->link);
  probe->add_flag("--json", options->json, "Print the model and the device texts as JSON");
  probe->callback([options, &context] {
    RunOnLinkThread([&] {
      Link link(options->link);
      ProgressLine progress;
      auto device = Connect(link, progress, context);
      if (!device) return;
      if (options->json) {
        std::cout << ProbeJson(device->report, device->model, device->image).dump(2) << "\n";
      } else {
        PrintMainWindow(device->report, device->model);
      }
      context.exitCode = kExitOk;
    });
  });
}

void AddDownloadCommand(CLI::App& app, Context& context) {
  struct Options {
    LinkOptions link;
    std::string config;
    std::string outDir = ".";
  };
  auto options = std::make_shared<Options>();
  CLI::App* download =
      app.add_subcommand("download", "Store a configuration in the connected device and write its EDS file");
  AddLinkOptions(*download, options->link);
  download->add_option("--config", options->config, "Configuration file (JSON)")->required();
  download->add_option("--out-dir", options->outDir, "Folder for COPn<node>.eds (default: current folder)");
  download->callback([options, &context] {
    const auto config = LoadConfigurationFile(options->config);
    if (!config) {
      std::cerr << "ntbctl: " << config.error() << "\n";
      context.exitCode = kExitUsage;
      return;
    }
    RunOnLinkThread([&] {
      Link link(options->link);
      ProgressLine progress;
      auto device = Connect(link, progress, context);
      if (!device) return;
      DeviceModel& model = device->model;
      DeviceImage& image = device->image;
      if (const auto differences = MatchDevice(*config, model); !differences.empty()) {
        std::cerr << "ntbctl: " << options->config << " does not match the device on " << options->link.port << ":\n";
        for (const std::string& difference : differences) std::cerr << "  " << difference << "\n";
        context.exitCode = kExitUsage;
        return;
      }
      for (const auto& [slot, entries] : config->channelSettings) {
        if (auto applied = ApplyChannelSettings(model, static_cast<std::uint8_t>(slot), entries); !applied) {
          std::cerr << "ntbctl: " << options->config << ": " << applied.error() << "\n";
          context.exitCode = kExitUsage;
          return;
        }
      }
      if (config->nodeId != model.nodeId)
        std::cerr << "ntbctl: warning: the device's node ID switches give " << +model.nodeId << ", not "
                  << +config->nodeId << "; the EDS file uses " << +model.nodeId << "\n";
      if (config->lock) SetLockOption(image, *config->lock);

      const auto downloaded = DownloadConfiguration(link.console, model, image, CurrentLocalStamp(), progress.Callback());
      progress.Finish();
      if (!downloaded) {
        context.exitCode = ReportFailure(downloaded.error());
        return;
      }
      const auto written = WriteEdsFor(model, *config, /*online=*/true, options->outDir);
      if (!written) {
        std::cerr << "ntbctl: " << written.error() << "\n";
        context.exitCode = kExitLinkFailure;
        return;
      }
      std::cerr << kDownloadDoneStatus << "\n";
      std::cout << written->string() << "\n";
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
  reset->callback([options, &context] {
    if (!options->yes) {
      std::cerr << "ntbctl: " << kResetQuestion << "\nntbctl: nothing was sent; add --yes to reset the device\n";
      context.exitCode = kExitUsage;
      return;
    }
    RunOnLinkThread([&] {
      Link link(options->link);
      DeviceModel model;
      DeviceImage image;
      ProgressLine progress;
      // The reset clears as many words as the connected device has slots.
      const auto before = ConnectDevice(link.console, model, image, progress.Callback());
      progress.Finish();
      if (!before) {
        const LinkOutcome kind = before.error().kind;
        if (kind == LinkOutcome::CannotOpen || kind == LinkOutcome::Occupied || kind == LinkOutcome::NoPortChosen) {
          context.exitCode = ReportFailure(before.error());
          return;
        }
        std::cerr << "ntbctl: note: connect before the reset ended with \"" << before.error().message
                  << "\"; resetting anyway\n";
      }
      const auto report = ResetEeprom(link.console, model, image, progress.Callback());
      progress.Finish();
      if (!report) {
        context.exitCode = ReportFailure(report.error());
        return;
      }
      ReportNotices(*report);
      PrintMainWindow(*report, model);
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
  pull->add_option("-o,--output", options->output, "Configuration file to write (JSON)")->required();
  pull->callback([options, &context] {
    RunOnLinkThread([&] {
      Link link(options->link);
      ProgressLine progress;
      auto device = Connect(link, progress, context);
      if (!device) return;
      Configuration config = ConfigurationFromModel(device->model);
      config.lock = device->report.lockSelected;
      if (auto saved = SaveConfigurationFile(options->output, config); !saved) {
        std::cerr << "ntbctl: " << saved.error() << "\n";
        context.exitCode = kExitLinkFailure;
        return;
      }
      std::cout << options->output << "\n";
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
