#include "stations/board.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "process.h"
#include "stations/fit_text.h"

namespace ntb::cli {

StationBoard::StationBoard(const std::vector<Station>& stations, bool terminal) : terminal_(terminal) {
  for (const Station& station : stations) lines_.push_back({station.port, "Waiting", 0, "", ""});
  if (terminal_) {
    const std::lock_guard lock(mutex_);
    DrawLocked(true);
  }
}

void StationBoard::Progress(std::size_t index, std::string_view phase, int percent) {
  const std::lock_guard lock(mutex_);
  BoardLine& line = lines_.at(index);
  const bool newPhase = line.phase != phase;
  if (!newPhase && line.percent == percent) return;
  line.phase = phase;
  line.percent = percent;
  if (terminal_) {
    DrawLocked(newPhase);
  } else if (newPhase) {
    std::fprintf(stderr, "%s: %s\n", line.port.c_str(), line.phase.c_str());
  }
}

std::string StationBoard::EndText(const StationResult& result) {
  if (result.ok) {
    std::string end = result.outcome == OutcomeText(Outcome::Ok) || result.outcome == OutcomeText(Outcome::Equal) ? "OK" : result.outcome;
    // A station that succeeded with a notice (switches that give another node
    // ID than planned) does not read as a plain OK.
    if (const std::size_t n = result.notices.size(); n > 0)
      end += ", " + std::to_string(n) + (n == 1 ? " notice" : " notices");
    return end;
  }
  // The first line of the message: the board keeps one line per station.
  if (result.outcome == OutcomeText(Outcome::Different)) return "differs: " + result.message.substr(0, result.message.find('\n'));
  return "failed: " + result.message.substr(0, result.message.find('\n'));
}

void StationBoard::Finished(std::size_t index, const StationResult& result) {
  const std::lock_guard lock(mutex_);
  BoardLine& line = lines_.at(index);
  line.end = EndText(result);
  if (!result.ok && result.outcome != OutcomeText(Outcome::Different)) line.reason = result.message;
  if (terminal_) {
    DrawLocked(true);
  } else {
    const std::string text = result.ok                       ? line.end
                             : result.outcome == OutcomeText(Outcome::Different) ? "differs"
                                                             : "failed: " + result.message;
    std::fprintf(stderr, "%s: %s\n", line.port.c_str(), text.c_str());
  }
}

void StationBoard::Note(const std::string& text) {
  const std::lock_guard lock(mutex_);
  std::string out;
  if (terminal_ && drawn_) out += "\x1b[" + std::to_string(lines_.size()) + "A\r\x1b[J";
  out += "ntbctl: " + text + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  if (terminal_) {
    drawn_ = false;  // the board's lines went; draw them below the notice
    DrawLocked(true);
  } else {
    std::fflush(stderr);
  }
}

void StationBoard::Close() {
  if (!terminal_) return;
  const std::lock_guard lock(mutex_);
  DrawLocked(true);
  // The board shows the first line of a failure, cut to the width: the whole of it goes below.
  const std::string reasons = Reasons(lines_, static_cast<std::size_t>(std::max(StderrColumns(), 40)));
  std::fwrite(reasons.data(), 1, reasons.size(), stderr);
  std::fflush(stderr);
}

namespace {

// The longest phase a link operation reports ("Writing stamp and lock word").
constexpr std::size_t kPhaseWidth = 27;
constexpr std::size_t kPercentWidth = 4;
constexpr std::size_t kGapWidth = 2;
constexpr std::size_t kNarrowestPort = 12;

}  // namespace

std::vector<std::string> StationBoard::PortCells(const std::vector<BoardLine>& lines, std::size_t columns) {
  // The port takes what the phase and percent leave; ports shortened to
  // that stay apart.
  const std::size_t width = columns - 1;
  std::size_t portWidth = 4;
  std::vector<std::string> ports;
  for (const BoardLine& line : lines) {
    portWidth = std::max(portWidth, line.port.size());
    ports.push_back(line.port);
  }
  const std::size_t left = width > kGapWidth + kPhaseWidth + 1 + kPercentWidth
                               ? width - kGapWidth - kPhaseWidth - 1 - kPercentWidth
                               : 0;
  portWidth = std::min(portWidth, std::max(left, kNarrowestPort));
  ports = ShortenedApart(ports, portWidth);
  for (std::string& port : ports) port.resize(portWidth, ' ');
  return ports;
}

std::vector<std::string> StationBoard::Rows(const std::vector<BoardLine>& lines, std::size_t columns) {
  // Each row fits the terminal (a row that wrapped would break the redraw).
  const std::size_t width = columns - 1;
  const std::vector<std::string> ports = PortCells(lines, columns);
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const BoardLine& line = lines[i];
    std::string row = ports[i] + std::string(kGapWidth, ' ');
    if (!line.end.empty()) {
      // An ending longer than the row goes on under the board (Reasons): the row says so.
      const std::size_t room = width > row.size() ? width - row.size() : 0;
      row += line.end.size() <= room ? line.end
                                     : line.end.substr(0, room > kElision.size() ? room - kElision.size() : 0) +
                                           std::string(kElision);
    } else {
      row += line.phase + std::string(line.phase.size() < kPhaseWidth ? kPhaseWidth - line.phase.size() + 1 : 1, ' ');
      char percent[8];
      std::snprintf(percent, sizeof percent, "%3d%%", line.percent);
      row += percent;
    }
    if (row.size() > width) row.resize(width);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string StationBoard::Reasons(const std::vector<BoardLine>& lines, std::size_t columns) {
  // Each reason names its station as the board's row does.
  const std::vector<std::string> ports = PortCells(lines, columns);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].reason.empty()) continue;
    std::string port = ports[i];
    while (port.ends_with(' ')) port.pop_back();
    for (const std::string& row : WrappedAtSpaces(port + ": " + lines[i].reason, columns - 1, 2)) text += row + "\n";
  }
  return text;
}

void StationBoard::DrawLocked(bool force) {
  const auto now = std::chrono::steady_clock::now();
  // Percent steps come with every word; a tenth of a second between redraws
  // keeps the terminal's work small.
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  std::string text;
  // After a resize the lines drawn may have wrapped: the board starts anew below them.
  if (TakeTerminalResized()) drawn_ = false;
  if (drawn_) text += "\x1b[" + std::to_string(lines_.size()) + "A";
  for (const std::string& row : Rows(lines_, static_cast<std::size_t>(std::max(StderrColumns(), 40))))
    text += "\r\x1b[2K" + row + "\n";
  drawn_ = true;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace ntb::cli
