#pragma once
// What the link commands (ports, probe, download, reset, pull, check) share:
// the --port and --timeout options, the progress line on stderr, the
// production port on the link thread, the events of a job as they are shown
// and the report of its failure.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "link_failure.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/jobs/link_job.h"
#include "system_serial_port.h"
#include "tracing_port.h"

namespace ntb::cli {

// "Example: ntbctl probe --port /dev/ttyUSB0 --json", with this system's port.
std::string Example(std::string_view before, std::string_view after);

// What every link command is given: the port and the reply time-out.
struct LinkOptions {
  std::string port;
  int timeout = ConsoleLink::kDefaultResponseTimeout;
};

void AddLinkOptions(CLI::App& command, LinkOptions& options);

// --timeout on a command: the reply time-out in ms, 1 to 32767.
CLI::Option* AddTimeoutOption(CLI::App& command, int& timeout);

// One progress line on stderr, rewritten in place; only on a terminal.
class ProgressLine {
 public:
  ProgressLine();
  // For one station of several: the progress goes to `forward` (the board).
  explicit ProgressLine(std::function<void(std::string_view, int)> forward)
      : shown_(false), forward_(std::move(forward)) {}
  ~ProgressLine() { Finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  LinkProgress Callback() {
    return [this](std::string_view phase, int percent) {
      if (forward_) forward_(phase, percent);
      if (!shown_) return;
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
  std::function<void(std::string_view, int)> forward_;
  bool active_ = false;
};

// The link of one command: the production port on the link thread.
struct Link {
  Link(const LinkOptions& linkOptions, bool verbose, std::string label = {})
      : options(linkOptions), traced(port, verbose, std::move(label)), console(traced) {
    console.SelectPort(options.port);
    console.SetResponseTimeout(static_cast<std::int16_t>(options.timeout));
  }
  // The link as a job takes it, with the command's stop requests (Ctrl-C).
  jobs::JobLink Job(std::function<bool()> stopBeforeWrites = {}, std::function<bool()> stopWrites = {}) {
    return {console,
            options.port,
            options.timeout,
            [this] { return traced.closedByItself(); },
            std::move(stopBeforeWrites),
            std::move(stopWrites),
            [this](std::function<bool()> stop) { traced.SetStopRequest(std::move(stop)); }};
  }
  LinkOptions options;
  SystemSerialPort port;
  TracingPort traced;
  ConsoleLink console;
};

// What a job tells while it runs, shown by the command: the progress line
// (ended at each new step) and the notices on stderr. `prefix` goes before
// each notice ("/dev/ttyUSB0: ") when several stations run.
jobs::JobEvents ShownEvents(ProgressLine& progress, const Context& context, const std::string& prefix = {});

// A device read on the command's link without storing a word (probe, iomap).
struct ReadDevice {
  ConnectReport report;
  DeviceModel model;
  DeviceImage image;
};
// Connects read-only with the progress line shown; on failure reports it on
// `context` and returns nothing.
std::optional<ReadDevice> ReadDeviceOn(Link& link, Context& context);

// Ends the command with the failure of a job.
void ReportFailure(Context& context, const jobs::JobFailure& failure);

// The device's texts as the main window shows them, then the model.
void PrintMainWindow(const ConnectReport& report, const DeviceModel& model);
// The probe's JSON: the model, the device texts and the notices.
nlohmann::ordered_json ProbeJson(const ConnectReport& report, const DeviceModel& model, const DeviceImage& image,
                                 const std::vector<std::string>& notices);

}  // namespace ntb::cli
