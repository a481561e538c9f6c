#include "commands/download_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "process.h"
#include "stations/board.h"
#include "stations/ending_command.h"
#include "stations/fit_text.h"
#include "stations/station_report.h"
#include "stations/stations.h"

namespace ntb::cli {
namespace {

// Between two looks at the port.
constexpr auto kLookInterval = std::chrono::milliseconds(500);

enum class Presence { NoPort, NoAnswer, Answers };

// Whether a device answers on `port`: the port opens and the console comes
// to its main prompt, as a connect begins. Nothing is stored.
Presence LookAtPort(const std::string& port, int timeout, bool verbose) {
  Link link(LinkOptions{port, timeout}, verbose, port + ": ");
  link.traced.SetStopRequest(&EepromWriteGuard::Interrupted);
  link.traced.setPortName(port);
  if (link.traced.open() != PortOpenResult::Opened) return Presence::NoPort;
  link.traced.clearReceiveBuffer();
  link.console.SendAndSettle("/q");
  link.console.SendAndSettle("exit");
  link.console.SendAndSettle(".");
  const bool answered = link.console.SendAndExpect("exit", kMainPrompt);
  link.traced.close();
  return answered ? Presence::Answers : Presence::NoAnswer;
}

// Sleeps `time` in short steps; false when Ctrl-C came.
bool Pause(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    if (EepromWriteGuard::Interrupted()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !EepromWriteGuard::Interrupted();
}

// The loop's one live line on stderr: on a terminal redrawn in place and
// fitted to its width; otherwise a line whenever what it says changes.
class LoopLine {
 public:
  LoopLine(bool terminal, std::string port) : terminal_(terminal), port_(std::move(port)) {}
  ~LoopLine() { Clear(); }
  LoopLine(const LoopLine&) = delete;
  LoopLine& operator=(const LoopLine&) = delete;

  // "PORT: what" now, `detail` after it on a terminal only. What the loop
  // waits for or does always reads whole: the detail goes first, then the
  // port is shortened.
  void Show(const std::string& what, const std::string& detail = {}) {
    const std::string text = port_ + ": " + what;
    if (!terminal_) {
      if (text != shown_) std::fprintf(stderr, "%s\n", text.c_str());
      shown_ = text;
      std::fflush(stderr);
      return;
    }
    const auto width = static_cast<std::size_t>(std::max(StderrColumns(), 40)) - 1;
    std::string line = text + detail;
    if (line.size() > width) line = text;
    if (line.size() > width && width > what.size() + 2 + kElision.size())
      line = ShortenedInTheMiddle(port_, width - what.size() - 2) + ": " + what;
    if (line.size() > width) line.resize(width);
    std::fprintf(stderr, "\r\x1b[2K%s", line.c_str());
    std::fflush(stderr);
    shown_ = text;
    active_ = true;
  }
  // A line that stays: the live line goes, the text stands in its place.
  void Print(const std::string& text) {
    Clear();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    shown_.clear();
  }
  void Clear() {
    if (active_) std::fputs("\r\x1b[2K", stderr);
    active_ = false;
  }

 private:
  bool terminal_;
  std::string port_;
  bool active_ = false;
  std::string shown_;
};

// Waits until a device answers on the port: true, or false on Ctrl-C.
bool WaitForDevice(const LoopSettings& settings, const Context& context, LoopLine& line) {
  const std::string& port = settings.station.port;
  for (;;) {
    const Presence presence = LookAtPort(port, settings.timeout, context.verbose);
    if (presence == Presence::Answers) return true;
    line.Show(std::string(kWaitingForDevice),
              presence == Presence::NoPort ? " (no port yet)" : " (the port is there, no answer)");
    if (!Pause(kLookInterval)) return false;
  }
}

// Waits until the device is gone: the port is missing, or two looks in a
// row found no answer (one missed answer is no removal). False on Ctrl-C.
bool WaitForRemoval(const LoopSettings& settings, const Context& context, LoopLine& line) {
  const std::string& port = settings.station.port;
  line.Show(std::string(kWaitingForRemoval));
  int silent = 0;
  for (;;) {
    switch (LookAtPort(port, settings.timeout, context.verbose)) {
      case Presence::NoPort: return true;
      case Presence::NoAnswer:
        if (++silent == 2) return true;
        break;
      case Presence::Answers: silent = 0; break;
    }
    if (!Pause(kLookInterval)) return false;
  }
}

}  // namespace

std::string LoopEndingLine(const StationResult& result, int number) {
  std::string text = "station " + std::to_string(number) + " on " + result.station.port + ": ";
  if (!result.ok) return text + "failed: " + result.message;
  text += ResultText(result);
  if (result.device) text += ", node ID " + std::to_string(result.device->nodeId);
  if (result.edsFile) text += ", " + *result.edsFile;
  for (const std::string& notice : result.notices) text += "\n  notice: " + notice;
  return text;
}

std::vector<StationResult> RunDownloadLoop(const LoopSettings& settings, const Context& context,
                                           std::optional<RunLog>& log, const LoopDownload& download) {
  std::vector<StationResult> results;
  LoopLine line(StderrTakesRedraws() && !context.verbose, settings.station.port);
  const auto columns = [] { return static_cast<std::size_t>(std::max(StderrColumns(), 40)); };
  while (settings.count == 0 || static_cast<int>(results.size()) < settings.count) {
    if (!WaitForDevice(settings, context, line)) break;
    const int number = static_cast<int>(results.size()) + 1;
    const std::string label = "station " + std::to_string(number) + ": ";
    StationResult result;
    Context stationContext = StationContext(context, result, [&line](const std::string& text) {
      line.Print("ntbctl: " + text);
    });
    {
      ProgressLine progress([&line, &label](std::string_view phase, int percent) {
        char figure[8];
        std::snprintf(figure, sizeof figure, " %3d%%", percent);
        line.Show(label + std::string(phase), figure);
      });
      try {
        download(stationContext, progress, result);
      } catch (const std::exception& e) {
        ReportError(stationContext, kExitLinkFailure, "internalError", std::string("internal error: ") + e.what());
      }
    }
    result.station = settings.station;
    result.loopStation = number;
    // The ending: its line (the whole reason, wrapped), the log, the command.
    std::string ending;
    for (const std::string& row : WrappedAtSpaces("ntbctl: " + LoopEndingLine(result, number), columns() - 1, 2))
      ending += (ending.empty() ? "" : "\n") + row;
    line.Print(ending);
    if (auto failed = RecordStation(log, result)) line.Print("ntbctl: " + *failed);
    if (!settings.onEnding.empty())
      if (auto failed = RunEndingCommand(settings.onEnding, EndingEnvironment(result, number)))
        line.Print("ntbctl: warning: the --on-ending command " + *failed);
    results.push_back(std::move(result));
    if (EepromWriteGuard::Interrupted()) break;
    if (settings.count != 0 && static_cast<int>(results.size()) >= settings.count) break;
    if (!WaitForRemoval(settings, context, line)) break;
  }
  line.Clear();
  return results;
}

void RunDownloadLoopCommand(const LoopSettings& settings, Context& context, const std::string& logPath,
                            const std::string& report, const LoopDownload& download) {
  std::optional<RunLog> log;
  if (!OpenRunLog(logPath, "download", context, log)) return;
  std::vector<StationResult> results;
  {
    const EepromWriteGuard guard(/*polled=*/true);
    RunOnLinkThread([&] { results = RunDownloadLoop(settings, context, log, download); });
  }
  ReportStations(context, results, /*check=*/false, log ? &*log : nullptr, report);
}

}  // namespace ntb::cli
