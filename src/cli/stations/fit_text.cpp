#include "stations/fit_text.h"

#include <algorithm>
#include <set>

namespace ntb::cli {

std::string ShortenedInTheMiddle(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  if (width <= kElision.size()) return text.substr(0, width);
  const std::size_t head = (width - kElision.size() + 1) / 2;
  const std::size_t tail = width - kElision.size() - head;
  return text.substr(0, head) + std::string(kElision) + text.substr(text.size() - tail);
}

namespace {

std::size_t CommonPrefix(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

std::size_t CommonSuffix(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

// `name` cut to `width` keeping its part [from, to) that tells it apart,
// then as much of its end as fits.
std::string KeepingPart(const std::string& name, std::size_t from, std::size_t to, std::size_t width) {
  const std::size_t gap = kElision.size();
  if (width <= 2 * gap + 2) return ShortenedInTheMiddle(name, width);
  // The part and all after it fit behind one "...".
  if (name.size() - from + gap <= width) return std::string(kElision) + name.substr(name.size() - (width - gap));
  // "..." part "..." end: the part gets what the end does not need, up to all of it.
  const std::size_t room = width - 2 * gap;
  const std::size_t end = std::min(name.size() - to, room / 2);
  const std::size_t part = std::min(to - from, room - end);
  const std::size_t tail = room - part;
  return std::string(kElision) + name.substr(from, part) + std::string(kElision) + name.substr(name.size() - tail);
}

}  // namespace

std::vector<std::string> ShortenedApart(const std::vector<std::string>& names, std::size_t width) {
  std::vector<std::string> middle;
  for (const std::string& name : names) middle.push_back(ShortenedInTheMiddle(name, width));
  std::vector<std::string> shortened = middle;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].size() <= width) continue;
    // Every name that the middle would make one with another keeps its own part.
    bool clash = false;
    for (std::size_t k = 0; k < names.size(); ++k)
      clash = clash || (k != i && names[k] != names[i] && middle[k] == middle[i]);
    if (!clash) continue;
    // Where the name differs from the others: past the longest prefix it
    // shares with one of them, before the longest end it shares with one.
    std::size_t from = 0;
    std::size_t common = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k == i || names[k] == names[i]) continue;
      from = std::max(from, CommonPrefix(names[i], names[k]));
      common = std::max(common, CommonSuffix(names[i], names[k]));
    }
    from = std::min(from, names[i].size() - 1);
    const std::size_t to = std::max(from + 1, names[i].size() - std::min(common, names[i].size()));
    shortened[i] = KeepingPart(names[i], from, to, width);
  }
  return shortened;
}

std::vector<std::string> WrappedAtSpaces(const std::string& text, std::size_t width, std::size_t indent) {
  std::vector<std::string> lines;
  width = std::max(width, indent + 8);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t newline = text.find('\n', start);
    std::string paragraph = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    while (true) {
      const std::size_t room = lines.empty() ? width : width - indent;
      const std::string lead = lines.empty() ? "" : std::string(indent, ' ');
      if (paragraph.size() <= room) {
        lines.push_back(lead + paragraph);
        break;
      }
      std::size_t cut = paragraph.rfind(' ', room);
      if (cut == std::string::npos || cut == 0) cut = room;
      lines.push_back(lead + paragraph.substr(0, cut));
      paragraph.erase(0, cut);
      if (!paragraph.empty() && paragraph.front() == ' ') paragraph.erase(0, 1);
    }
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  return lines;
}

}  // namespace ntb::cli
