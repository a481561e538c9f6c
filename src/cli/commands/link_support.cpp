#include "commands/link_support.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "ntb/config/configuration.h"

namespace ntb::cli {

// "Example: ntbctl probe --port /dev/ttyUSB0 --json", with this system's port.
std::string Example(std::string_view before, std::string_view after) {
  return "Example: ntbctl " + std::string(before) + " --port " + std::string(kExamplePort) + std::string(after);
}

void AddLinkOptions(CLI::App& command, LinkOptions& options) {
  command.add_option("--port", options.port, std::string(kPortHelp))->required()->transform(SystemPortNames());
  command.add_option("--timeout", options.timeout, "Reply time-out in ms (default 300)")->check(CLI::Range(1, 32767));
}

ProgressLine::ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}

void ReportFailure(Context& context, const LinkFailure& failure, const Link& link, const ProgressLine& progress) {
  const FailureReport report =
      DescribeLinkFailure(failure, link.options.port, link.options.timeout, progress.phase(), link.traced);
  ReportError(context, report.exitCode, report.outcome, report.message, report.statusText);
}

// The notices of a connect, on stderr; the same texts for the JSON report.
std::vector<std::string> ReportNotices(const ConnectReport& report, const Context& context,
                                       const std::string& prefix) {
  const std::vector<std::string> notices = ConnectNotices(report);
  for (const std::string& notice : notices) PrintNote(context, prefix + notice);
  return notices;
}

namespace {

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

}  // namespace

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

// Connects on the command's link; on failure reports it, sets the exit code
// and returns nothing. `reading`: ReadOnly for the audits, which store no word.
// `prefix` goes before each notice ("/dev/ttyUSB0: ") when several stations run.
std::optional<ConnectedDevice> Connect(Link& link, ProgressLine& progress, Context& context, ImageReading reading,
                                       const std::string& prefix) {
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

}  // namespace ntb::cli
