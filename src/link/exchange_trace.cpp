/*
 * Wraps a serial port so that each open, close, write and non-empty read is passed, as a readable
 * line stamped with milliseconds since the last open, to an optional sink. VisibleBytes escapes
 * control and non-ASCII bytes, and TraceLine adds the time prefix. SeesOpen notices a port that
 * closed on its own and reports it once.
 */
#include "ntb/link/exchange_trace.h"

#include <cstdio>

namespace ntb {

std::string VisibleBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (u < 0x20 || u > 0x7E) {
      char hex[8];
      // A byte such as 0x1B becomes the four characters backslash, x, 1, B.
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
      text += hex;
    } else {
      text.push_back(c);
    }
  }
  return text;
}

std::string TraceLine(std::chrono::duration<double, std::milli> sinceOpen, std::string_view text) {
  char time[32];
  // Ten characters wide with three decimals, so 12.5 ms gives "[    12.500 ms] ".
  std::snprintf(time, sizeof time, "[%10.3f ms] ", sinceOpen.count());
  return time + std::string(text);
}

PortOpenResult TracedPort::open() {
  start_ = std::chrono::steady_clock::now();
  closedByItself_ = false;
  const PortOpenResult result = port_.open();
  opened_ = result == PortOpenResult::Opened;
  Trace("open " + port_.portName() + (result == PortOpenResult::Opened ? "" : ": failed"));
  return result;
}

void TracedPort::close() {
  // Looked at first: a port that closed itself (a failed write) is noted before it is closed here.
  if (SeesOpen()) Trace("close");
  opened_ = false;
  port_.close();
}

bool TracedPort::SeesOpen() const {
  const bool open = port_.isOpen();
  if (opened_ && !open) {
    closedByItself_ = true;
    // Clearing opened_ means a later check or close() does not trace the same closure again.
    opened_ = false;
    Trace("the port closed");
  }
  return open;
}

std::string TracedPort::readAll() {
  std::string bytes = port_.readAll();
  if (!bytes.empty()) Trace("<- " + VisibleBytes(bytes));
  return bytes;
}

bool TracedPort::write(std::string_view bytes) {
  std::string_view command = bytes;
  // Only the trace drops the trailing carriage return; the port still gets every byte.
  if (command.ends_with('\r')) command.remove_suffix(1);
  Trace("-> " + VisibleBytes(command));
  return port_.write(bytes);
}

void TracedPort::Trace(std::string_view text) const {
  if (sink_) sink_(TraceLine(std::chrono::steady_clock::now() - start_, text));
}

}  // namespace ntb
