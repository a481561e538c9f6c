#pragma once
// What the link commands (ports, probe, download, reset, pull) share: the
// --port and --timeout options, the progress line on stderr, the production
// port on the link thread, the connect with its notices and the failure
// report of a link operation.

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

void ReportFailure(Context& context, const LinkFailure& failure, const Link& link, const ProgressLine& progress);

// The notices of a connect, on stderr; the same texts for the JSON report.
std::vector<std::string> ReportNotices(const ConnectReport& report, const Context& context,
                                       const std::string& prefix = {});

// The device's texts as the main window shows them, then the model.
void PrintMainWindow(const ConnectReport& report, const DeviceModel& model);
// The probe's JSON: the model, the device texts and the notices.
nlohmann::ordered_json ProbeJson(const ConnectReport& report, const DeviceModel& model, const DeviceImage& image,
                                 const std::vector<std::string>& notices);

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
                                       const std::string& prefix = {});

}  // namespace ntb::cli
