// ntbctl check: an audit that writes nothing. It connects to the device (a
// connect stores every word it reads back unchanged, as a probe does) and
// compares what the device holds with a configuration file.

#include <iostream>

#include "commands.h"
#include "compare_output.h"
#include "ntb/config/configuration_compare.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "system_serial_port.h"

namespace ntb::cli {
namespace {

// Lines for a device whose channel settings are defaults because it holds no
// usable stored configuration: the comparison alone would not show that.
std::vector<std::string> StoredConfigurationLines(const ConnectReport& report) {
  std::vector<std::string> lines;
  // Only Restored adds no line. Each of the other four cases adds one line saying why the device
  // runs on defaults.
  switch (report.storedSettings) {
    case StoredSettings::Restored:
      break;
    case StoredSettings::StampInvalid:
      lines.emplace_back("stored configuration: the device's stored time stamp is out of range; it uses defaults");
      break;
    case StoredSettings::ArrangementChanged:
      lines.emplace_back("stored configuration: the device stores another module arrangement; it uses defaults");
      break;
    case StoredSettings::Incomplete:
      lines.emplace_back("stored configuration: the device's last download did not finish; it uses defaults");
      break;
    case StoredSettings::NothingStored:
      lines.emplace_back("stored configuration: the device stores no configuration; it uses defaults");
      break;
  }
  // Each mended slot adds its own line, in the order mendedSlots holds them. The uint8_t promotes
  // to int, so to_string prints a number: slots 2 and 5 give "slot 2: ..." and then "slot 5: ...".
  for (const std::uint8_t slot : report.mendedSlots)
    lines.push_back("slot " + std::to_string(slot) +
                    ": the device's stored counter or pulse values do not fit their fields; it uses defaults");
  return lines;
}

}  // namespace

// Options lives in a shared_ptr because CLI11 writes the parsed values through references taken
// now, and the callback runs later. The lambda's copy of the pointer keeps those values alive
// after AddCheckCommand returns.
void AddCheckCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string port;
    int timeout = ConsoleLink::kDefaultResponseTimeout;
    std::string config;
  };
  auto options = std::make_shared<Options>();
  CLI::App* check =
      app.add_subcommand("check", "Compare the device with a configuration file without storing anything");
  check->add_option("--port", options->port, std::string(kPortHelp))->required();
  check->add_option("--config", options->config, "Configuration file (JSON)")->required();
  // The 32767 ms cap keeps the value within std::int16_t, so the cast before the connect cannot
  // overflow.
  check->add_option("--timeout", options->timeout, "Reply time-out in ms (default 300)")->check(CLI::Range(1, 32767));
  // The flag writes into the shared context, so both ReportError and ReportComparison print JSON
  // when it is set.
  check->add_flag("--json", context.json, "Print the differences, or the failure, as JSON");
  check->footer(
      "Compares the modules, the node ID and baud rate the device reports, the channel settings, the\n"
      "output parameters and the lock (when the file sets it). Each difference is one line, e.g.\n"
      "  slot 1 channel 0: device 0x1A, file 0x1B\n"
      "Example: ntbctl check --port " + std::string(kExamplePort) + " --config line2.json\n"
      "Exit codes: 0 the device matches, 4 it differs, 1 link or device failure, 2 usage or configuration error.");
  check->callback([options, &context] {
    // The file is checked before the port is opened.
    const auto offline = LoadOfflineConfiguration(options->config, context);
    // An empty result ends the callback without any serial traffic.
    if (!offline) return;
    // The lambda captures options and offline by reference, so RunOnLinkThread must run it to the
    // end before the callback returns.
    RunOnLinkThread([&] {
      SystemSerialPort port;
      ConsoleLink link(port);
      link.SelectPort(options->port);
      // The port and the reply time-out are set before ConnectDevice, which is the first exchange
      // on the link.
      link.SetResponseTimeout(static_cast<std::int16_t>(options->timeout));
      DeviceModel model;
      DeviceImage image;
      // ConnectDevice fills model and image from what the device reads back. On failure, the
      // error's kind, message and status text go to ReportError with exit code 1, and nothing is
      // compared.
      const auto report = ConnectDevice(link, model, image);
      if (!report) {
        ReportError(context, kExitLinkFailure, OutcomeName(report.error().kind), report.error().message,
                    report.error().statusText);
        return;
      }
      // The stored-configuration lines go first, so they come ahead of the per-setting differences
      // they explain.
      std::vector<std::string> differences = StoredConfigurationLines(*report);
      // The device side takes the lock from the connect report and the file side takes
      // config.lock. The labels "device" and "file" are the words each difference line uses, as in
      // "device 0x1A, file 0x1B".
      const auto compared = CompareConfigurations({model, "device", report->lockSelected},
                                                  {offline->model, "file", offline->config.lock});
      differences.insert(differences.end(), compared.begin(), compared.end());
      // Port, config and the node ID the device reported are passed as the extra fields of the
      // result.
      ReportComparison(context, "the device on " + options->port + " and " + options->config, differences,
                       {{"port", options->port}, {"config", options->config}, {"nodeId", model.nodeId}});
    });
  });
}

}  // namespace ntb::cli
