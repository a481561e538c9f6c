/*
 * Small helpers for reading numbers from text and for putting values and odd bytes into readable
 * messages; each function stands alone.
 */
#include "ntb/util/text.h"

#include <cctype>
#include <cstdio>

namespace ntb {

// Trims only spaces, not tabs; a text of nothing but spaces gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Reads a sign, digits and at most one point, with no exponent, and stops at the first other
// character: "-12.5kg" gives -12.5, ".5" gives 0.5, "1.2.3" gives 1.2, and "-" gives nullopt.
std::optional<double> FindLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  double sign = 1.0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') sign = -1.0;
    ++i;
  }
  double value = 0.0;
  bool digits = false;
  double scale = 0.0;  // 0 before the decimal point
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (scale == 0.0) {
        value = value * 10.0 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10.0;
      }
    } else if (c == '.' && scale == 0.0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  return sign * value;
}

double LeadingNumber(std::string_view text) { return FindLeadingNumber(text).value_or(0.0); }

// Any non-hex character counts as a zero digit that still shifts: "0x1F" reads 0,0,1,F and gives
// 31.
double HexTextToNumber(std::string_view text) {
  double value = 0;
  for (char c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    int digit = 0;
    if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= '0' && c <= '9') {
      digit = c - '0';
    }
    value = value * 16 + digit;
  }
  return value;
}

int LeadingDigits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string Hex(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
  return buffer;
}

std::string Dec(std::int64_t value) { return std::to_string(value); }

// 7 gives "07"; 123 stays "123".
std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// Reports only the first byte outside 0x20..0x7E, counting from 1: "a\tb" gives "contains the
// control character 0x09 at position 2".
std::optional<std::string> FindNonPrintableAscii(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c <= 0x7E) continue;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c);
    return std::string("contains the ") + (c < 0x80 ? "control character " : "non-ASCII byte ") + code +
           " at position " + std::to_string(i + 1);
  }
  return std::nullopt;
}

// Each byte becomes one whole piece, so an escape is never cut. With maxLength 10, "abcdefghijkl"
// keeps cutAt at 7 and gives "abcdefg..."; a text that fits comes back without dots.
std::string MessageExcerpt(std::string_view text, std::size_t maxLength) {
  std::string out;
  std::size_t cutAt = 0;  // the longest whole-piece prefix that leaves room for "..."
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    char piece[8] = {ch, '\0'};
    if (c == '\t') {
      std::snprintf(piece, sizeof piece, "\\t");
    } else if (c == '\n') {
      std::snprintf(piece, sizeof piece, "\\n");
    } else if (c == '\r') {
      std::snprintf(piece, sizeof piece, "\\r");
    } else if (c < 0x20 || c > 0x7E) {
      std::snprintf(piece, sizeof piece, "\\x%02X", c);
    }
    const std::string_view added(piece);
    if (out.size() + added.size() > maxLength) return out.substr(0, cutAt) + "...";
    out += added;
    if (out.size() + 3 <= maxLength) cutAt = out.size();
  }
  return out;
}

}  // namespace ntb
