/*
 * Implements the helpers that the link commands share: registering --port and --timeout, wiring a
 * job's progress and notices to stderr, turning a job failure into the command's error, and
 * showing a connected device as text or as probe JSON. ReadDeviceOn ties these together. It runs a
 * read-only connect on a Link with ShownEvents feeding a ProgressLine, ends the line, and then
 * either reports the failure or returns the report, model and image. ShownEvents captures the
 * ProgressLine and Context by reference, so both must outlive any job that uses the returned
 * events.
 */
#include "commands/link_support.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "ntb/config/configuration.h"

namespace ntb::cli {

// "Example: ntbctl probe --port /dev/ttyUSB0 --json", with this system's port.
std::string Example(std::string_view before, std::string_view after) {
  // `after` is appended directly, so it must carry its own leading space: Example("probe", "
  // --json") yields "Example: ntbctl probe --port " + kExamplePort + " --json".
  return "Example: ntbctl " + std::string(before) + " --port " + std::string(kExamplePort) + std::string(after);
}

void AddLinkOptions(CLI::App& command, LinkOptions& options) {
  // --port is mandatory, and the given text passes through SystemPortNames() before it is stored
  // in options.port.
  command.add_option("--port", options.port, std::string(kPortHelp))->required()->transform(SystemPortNames());
  AddTimeoutOption(command, options.timeout);
}

CLI::Option* AddTimeoutOption(CLI::App& command, int& timeout) {
  // The upper bound 32767 keeps the value within std::int16_t, which Link casts it to when it sets
  // the response time-out.
  return command.add_option("--timeout", timeout, "Reply time-out in ms (default 300)")->check(CLI::Range(1, 32767));
}

// When stderr is redirected, shown_ is false and Callback never writes, so a log file gets no
// carriage-return redraws.
ProgressLine::ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}

jobs::JobEvents ShownEvents(ProgressLine& progress, const Context& context, const std::string& prefix) {
  jobs::JobEvents events;
  events.progress = progress.Callback();
  // Every new step ends the current progress line, so the next step's progress starts on a fresh
  // line.
  events.step = [&progress](jobs::JobStep) { progress.Finish(); };
  events.notice = [&progress, &context, prefix](const jobs::JobNotice& notice) {
    // Ending the line first keeps a notice from being appended to a half-drawn "\r" progress line.
    progress.Finish();
    switch (notice.kind) {
      case jobs::NoticeKind::Connect:
        PrintNote(context, prefix + notice.text);
        break;
      case jobs::NoticeKind::Switch:
        PrintNote(context, "warning: " + prefix + notice.text);
        break;
      // Unlike the other kinds, an Unmapped notice gets no station prefix.
      case jobs::NoticeKind::Unmapped:
        PrintNote(context, "warning: " + notice.text);
        break;
      case jobs::NoticeKind::Note:
        PrintNote(context, "note: " + prefix + notice.text);
        break;
    }
  };
  return events;
}

void ReportFailure(Context& context, const jobs::JobFailure& failure) {
  // ReportOf turns the job failure into an exit code, outcome, message and status text, and all of
  // them are passed on unchanged.
  const FailureReport report = ReportOf(failure);
  ReportError(context, report.exitCode, report.outcome, report.message, report.statusText);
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
  // This is reached only for a value outside the named enumerators, which is then shown as
  // "restored".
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
  // This repeats, under a unit-named key, whatever ModelToJson stored as "baudRate".
  j["baudRateKbps"] = j["baudRate"];
  j["lockWord"] = image.lockWord;
  j["lockSelected"] = report.lockSelected;
  j["arrangementMatches"] = image.arrangementMatches;
  j["storedSetupInvalid"] = image.storedSetupInvalid;
  j["storedSettings"] = StoredSettingsName(report.storedSettings);
  j["notices"] = notices;
  return j;
}

std::optional<ReadDevice> ReadDeviceOn(Link& link, Context& context) {
  ProgressLine progress;
  ReadDevice device;
  auto report =
      jobs::Connect(link.Job(), device.model, device.image, ImageReading::ReadOnly, ShownEvents(progress, context));
  // The line is ended before any failure text, so an error starts on its own line.
  progress.Finish();
  if (!report) {
    ReportFailure(context, report.error());
    return std::nullopt;
  }
  device.report = std::move(*report);
  return device;
}

}  // namespace ntb::cli
