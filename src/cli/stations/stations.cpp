/*
 * Runs a link command's work for several stations at once and gathers one StationResult per
 * station. RunStations wraps each station in a closure that gives it its own Context from
 * StationContext. That Context's onFailure writes into the station's own result, notes and
 * progress go to the board, and once the work or its exception ends, the board and the run log are
 * told. FactsOf condenses what a connect found into DeviceFacts. OutputClaims lets stations that
 * write the same output path agree on its content.
 */
#include "stations/stations.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>

#include "ntb/config/configuration.h"
#include "ntb/link/link_outcome.h"
#include "json_text.h"
#include "process.h"
#include "system_serial_port.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/sha256.h"
#include "ntb/util/utf8_path.h"
#include "ntb/version.h"

namespace ntb::cli {

DeviceFacts FactsOf(const ConnectReport& report, const DeviceModel& model) {
  DeviceFacts facts;
  facts.nodeId = model.nodeId;
  // A baud code outside the table leaves baudRateKbps empty.
  if (model.baudCode < kBaudRatesKbps.size()) facts.baudRateKbps = kBaudRatesKbps[model.baudCode];
  facts.firmware = report.firmwareText;
  // Unrecognised slots stay as "" so list positions still match slot order.
  for (const SlotRecord& slot : model.SlotsInUse()) facts.modules.push_back(slot.recognised() ? slot.modelName : "");
  return facts;
}

Context StationContext(const Context& command, StationResult& result,
                       std::function<void(const std::string&)> note) {
  Context context;
  context.verbose = command.verbose;
  context.note = std::move(note);
  // Captures `result` by reference: the returned Context must not be used after that result is
  // gone.
  context.onFailure = [&result](int exitCode, std::string_view outcome, const std::string& message,
                                const std::optional<std::string>& statusText) {
    result.ok = false;
    result.exitCode = exitCode;
    result.outcome = outcome;
    result.message = message;
    result.statusText = statusText;
  };
  return context;
}

std::vector<StationResult> RunStations(const std::vector<Station>& stations, const Context& context,
                                       StationBoard& board, std::optional<RunLog>& log, const StationWork& work) {
  // Sized before any thread starts, so each closure writes only its own element and the vector is
  // never resized meanwhile.
  std::vector<StationResult> results(stations.size());
  std::vector<std::function<void()>> works;
  for (std::size_t i = 0; i < stations.size(); ++i)
    works.emplace_back([&, i] {
      StationResult& result = results[i];
      Context stationContext = StationContext(context, result, [&board](const std::string& text) { board.Note(text); });
      const StationProgress progress = [&board, i](std::string_view phase, int percent) {
        board.Progress(i, phase, percent);
      };
      try {
        work(stations[i], stationContext, progress, result);
      } catch (const std::exception& e) {
        // An escaping exception is recorded like any other failure, so the station still ends with
        // ok false and an exit code.
        ReportError(stationContext, kExitLinkFailure, "internalError", std::string("internal error: ") + e.what());
      }
      board.Finished(i, result);
      (void)RecordStation(log, result);  // a failed write is kept by the log and reported at the end
    });
  RunOnLinkThreads(works);
  return results;
}

std::expected<void, std::string> OutputClaims::Claim(const std::filesystem::path& path, const std::string& port,
                                                     std::string_view text) {
  // Normalising makes "out/./a.eds" and "out/a.eds" one key.
  const std::string key = path.lexically_normal().string();
  const std::string sha = Sha256Hex(text);
  const std::lock_guard lock(mutex_);
  const auto [claimed, added] = claims_.emplace(key, Claimed{port, sha});
  // The first claim fixes the port. A later claim with identical bytes, compared by hash, is
  // accepted; only different content is refused.
  if (added || claimed->second.sha256 == sha) return {};
  return std::unexpected("not written: the station on " + claimed->second.port + " writes " + path.string() +
                         " with other content (two devices with one node ID?)");
}

}  // namespace ntb::cli
