/*
 * Turns what the system reports about a serial port into the one-line text of the port list, and
 * orders that list. Both functions are pure: the path always leads the text, and the order only
 * moves one entry.
 */
#include "ntb/session/port_entries.h"

#include <algorithm>
#include <cctype>

namespace ntb {
namespace {

// Strips leading and trailing white space; a text of blanks alone becomes empty, so it counts as
// nothing said.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Case-blind substring test; an empty part yields an empty match and so counts as not found.
bool ContainsNoCase(std::string_view text, std::string_view part) {
  const auto it = std::ranges::search(text, part, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return !it.empty();
}

}  // namespace

std::string PortEntryText(const PortEntry& port) {
  std::string_view description = Trimmed(port.description);
  std::string_view manufacturer = Trimmed(port.manufacturer);
  const std::string_view serialNumber = Trimmed(port.serialNumber);
  // Windows's friendly name "USB Serial Port (COM3)" names the port again.
  if (const std::string named = "(" + port.path + ")"; description.ends_with(named))
    description = Trimmed(description.substr(0, description.size() - named.size()));
  // A description may name the maker already.
  if (!manufacturer.empty() && ContainsNoCase(description, manufacturer)) manufacturer = {};
  std::string details;
  // Joins the non-empty parts with ", ": maker "M" and serial "" give "M", both give "M, A1".
  for (const std::string_view part : {manufacturer, serialNumber}) {
    if (part.empty()) continue;
    if (!details.empty()) details += ", ";
    details += part;
  }
  std::string about(description);
  // Example: path "COM3", description "USB Serial Port (COM3)", maker "M", serial "A1" gives "COM3
  // — USB Serial Port (M, A1)"; with no description it is "COM3 — M, A1".
  if (!details.empty()) about = about.empty() ? details : about + " (" + details + ")";
  return about.empty() ? port.path : port.path + " \u2014 " + about;
}

std::vector<PortEntry> OrderPortEntries(std::vector<PortEntry> ports, std::string_view lastUsedPath) {
  if (lastUsedPath.empty()) return ports;
  const auto last = std::ranges::find(ports, lastUsedPath, &PortEntry::path);
  // Moves the match alone to the front: A, B, C with C last used become C, A, B. An unknown path
  // leaves the order as given.
  if (last != ports.end()) std::rotate(ports.begin(), last, last + 1);
  return ports;
}

}  // namespace ntb
