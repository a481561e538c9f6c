#pragma once
// The live board of several stations on stderr.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stations/station_result.h"

namespace ntb::cli {

// One station's line on the board.
struct BoardLine {
  std::string port;
  std::string phase;
  int percent = 0;
  std::string end;     // "OK" or "failed: ..." once finished
  std::string reason;  // the whole message of a failure
};

// The progress of the stations on stderr. On a terminal one line per station
// (port, phase, percent, then OK or the failure), redrawn in place and fitted
// to the terminal's width (long port names shortened so that they stay
// apart), drawn anew below after the terminal was resized; notices stand
// above it, and the whole reason of each failure is printed under it at the
// end, wrapped to the width. Otherwise one plain line per event
// ("/dev/ttyUSB0: Writing block 1", "/dev/ttyUSB0: OK",
// "/dev/ttyUSB0: failed: Timeout ...").
class StationBoard {
 public:
  StationBoard(const std::vector<Station>& stations, bool terminal);
  StationBoard(const StationBoard&) = delete;
  StationBoard& operator=(const StationBoard&) = delete;

  // The link's progress of station `index`.
  void Progress(std::size_t index, std::string_view phase, int percent);
  // A notice or warning ("ntbctl: " + text): on a terminal printed above the
  // board, which is drawn again below it.
  void Note(const std::string& text);
  // Station `index` has ended.
  void Finished(std::size_t index, const StationResult& result);
  // The last redraw, then on a terminal the reasons of the failures, so
  // that lines printed after it stand below the board.
  void Close();

  // The board's rows for a terminal of `columns` columns, each at most
  // `columns` - 1 characters (a row that filled the last column would wrap).
  static std::vector<std::string> Rows(const std::vector<BoardLine>& lines, std::size_t columns);
  // The reasons of the failures printed under the board: "port: reason",
  // wrapped to `columns` - 1 characters.
  static std::string Reasons(const std::vector<BoardLine>& lines, std::size_t columns);
  // The port column of the rows: each port shortened (apart from the
  // others) and padded to the column's width.
  static std::vector<std::string> PortCells(const std::vector<BoardLine>& lines, std::size_t columns);
  // What a finished station's line says: "OK", "OK, 1 notice", "differs: ...", "failed: ...".
  static std::string EndText(const StationResult& result);

 private:
  void DrawLocked(bool force);

  std::mutex mutex_;
  std::vector<BoardLine> lines_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace ntb::cli
