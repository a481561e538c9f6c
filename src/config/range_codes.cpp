/*
 * Maps each range code to its display text. Sparse (code, text) pairs are placed into a dense
 * array indexed by code, and the array is built at compile time. A static_assert checks that every
 * text begins with its own code in upper-case hex, so the table and its labels cannot drift apart.
 * Codes missing from the list, such as 0x1D to 0x1F or 0x36 to 0x4F, map to an empty string_view.
 * Texts keep their trailing and inner runs of blanks; SettingValues tidies them for display.
 */
#include "ntb/config/range_codes.h"

#include <utility>

namespace ntb {
namespace {

using Entry = std::pair<int, std::string_view>;

// clang-format off
constexpr Entry kRangeTexts[] = {
  {0x00, "00: -15mV ~ +15mV "},
  {0x01, "01: -50mV ~ +50mV "},
  {0x02, "02: -100mV ~ +100mV "},
  {0x03, "03: -500mV ~ +500mV "},
  {0x04, "04: -1 V ~ +1 V "},
  {0x05, "05: -2.5 V ~ +2.5 V "},
  {0x06, "06: -20mA ~ +20mA "},
  {0x07, "07: +4mA ~ +20mA "},
  {0x08, "08: -10 V ~ +10 V "},
  {0x09, "09: -5 V ~ +5 V "},
  {0x0A, "0A: -1 V ~ +1 V "},
  {0x0B, "0B: -500mV ~ +500mV "},
  {0x0C, "0C: -150mV ~ +150mV "},
  {0x0D, "0D: -20mA ~ +20mA "},
  {0x0E, "0E: Type J Thermocouple -210\u2103 ~ +760\u2103  "},
  {0x0F, "0F: Type K Thermocouple -270\u2103 ~ +1372\u2103  "},
  {0x10, "10: Type T Thermocouple -270\u2103 ~ +400\u2103  "},
  {0x11, "11: Type E Thermocouple -270\u2103 ~ +1000\u2103  "},
  {0x12, "12: Type R Thermocouple 0\u2103 ~ +1768\u2103  "},
  {0x13, "13: Type S Thermocouple 0\u2103 ~ +1768\u2103  "},
  {0x14, "14: Type B Thermocouple 0\u2103 ~ +1820\u2103  "},
  {0x15, "15: Type N Thermocouple -270\u2103 ~ +1300\u2103  "},
  {0x16, "16: Type C Thermocouple 0\u2103 ~ +2320\u2103  "},
  {0x17, "17: Type L Thermocouple -200\u2103 ~ +800\u2103  "},
  {0x18, "18: Type M Thermocouple -200\u2103 ~ +100\u2103  "},
  {0x19, "19: Type L DIN43710 Thermocouple -200\u2103 ~ +900\u2103  "},
  {0x1A, "1A: 0mA ~ +20mA  "},
  {0x1B, "1B: -150 V ~ +150 V "},
  {0x1C, "1C: -50 V ~ +50 V "},
  {0x20, "20: Pt100 (385) -100 ~ +100\u2103 "},
  {0x21, "21: Pt100 (385)      0 ~ +100\u2103 "},
  {0x22, "22: Pt100 (385)      0 ~ +200\u2103 "},
  {0x23, "23: Pt100 (385)      0 ~ +600\u2103 "},
  {0x24, "24: Pt100 (3916)-100 ~ +100\u2103 "},
  {0x25, "25: Pt100 (3916)     0 ~ +100\u2103 "},
  {0x26, "26: Pt100 (3916)     0 ~ +200\u2103 "},
  {0x27, "27: Pt100 (3916)     0 ~ +600\u2103 "},
  {0x28, "28: Nickel120      -80 ~ +100\u2103 "},
  {0x29, "29: Nickel120         0 ~ +100\u2103 "},
  {0x2A, "2A: Pt1000 (385)-200 ~ +600\u2103 "},
  {0x2B, "2B: Cu100 @0\u2103 (421) -20 ~ +150\u2103 "},
  {0x2C, "2C: Cu100 @25\u2103 (427) 0 ~ +200\u2103 "},
  {0x2D, "2D: Cu1000 @0\u2103 (421) -20 ~ +150\u2103 "},
  {0x2E, "2E: Pt100 (385) -200 ~ +200\u2103 "},
  {0x2F, "2F: Pt100 (3916)-200 ~ +200\u2103 "},
  {0x30, "30: 0mA ~ +20mA  "},
  {0x31, "31: +4mA ~ +20mA "},
  {0x32, "32: 0 V ~ +10 V "},
  {0x33, "33: -10 V ~ +10 V "},
  {0x34, "34: 0 V ~ +5 V "},
  {0x35, "35: -5 V ~ +5 V "},
  {0x50, "50: Counter Mode "},
  {0x51, "51: Frequency Mode "},
  {0x60, "60: PreCon Type III 10K @25\u2103 -30\u2109 ~ +240\u2109 "},
  {0x61, "61: Fenwell Type U 2K @25\u2103 -50\u2103 ~ +150\u2103 "},
  {0x62, "62: Fenwell Type U 2K @25\u2103 0\u2103 ~ +150\u2103 "},
  {0x63, "63: YSI L Mix 100 @25\u2103 -80\u2103 ~ +100\u2103 "},
  {0x64, "64: YSI L Mix 300 @25\u2103 -80\u2103 ~ +100\u2103 "},
  {0x65, "65: YSI L Mix 1000 @25\u2103 -70\u2103 ~ +100\u2103 "},
  {0x66, "66: YSI B Mix 2252 @25\u2103 -50\u2103 ~ +150\u2103 "},
  {0x67, "67: YSI B Mix 3000 @25\u2103 -40\u2103 ~ +150\u2103 "},
  {0x68, "68: YSI B Mix 5000 @25\u2103 -40\u2103 ~ +150\u2103 "},
  {0x69, "69: YSI B Mix 6000 @25\u2103 -30\u2103 ~ +150\u2103 "},
  {0x6A, "6A: YSI B Mix 10000 @25\u2103 -30\u2103 ~ +150\u2103 "},
  {0x6B, "6B: YSI H Mix 10000 @25\u2103 -30\u2103 ~ +150\u2103 "},
  {0x6C, "6C: YSI H Mix 30000 @25\u2103 -10\u2103 ~ +200\u2103 "},
  {0x70, "70: User-defined -50\u2103 ~ +150\u2103 "},
  {0x71, "71: User-defined -50\u2103 ~ +150\u2103 "},
  {0x72, "72: User-defined -50\u2103 ~ +150\u2103 "},
  {0x73, "73: User-defined -50\u2103 ~ +150\u2103 "},
  {0x74, "74: User-defined -50\u2103 ~ +150\u2103 "},
  {0x75, "75: User-defined -50\u2103 ~ +150\u2103 "},
  {0x76, "76: User-defined -50\u2103 ~ +150\u2103 "},
  {0x77, "77: User-defined -50\u2103 ~ +150\u2103 "},
  {0x80, "80: Pt100 (385) -200\u2103 ~ +600\u2103 "},
  {0x81, "81: Pt100 (3916) -200\u2103 ~ +600\u2103 "},
  {0x82, "82: Cu 50 @0\u2103 -50\u2103 ~ +150\u2103 "},
  {0x83, "83: Nickel 100 -60\u2103 ~ +180\u2103 "},
};
// clang-format on

constexpr int HexDigit(char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; }

// Every text must begin with its own code, as two upper-case hex digits and ": ".
constexpr bool TextsCarryTheirCodes() {
  // Every code in kRangeTexts must be below kRangeCodeCount, because BuildTable uses it as an
  // index.
  for (const auto& [code, text] : kRangeTexts) {
    // The length check comes first so that text[2] and text[3] are never read past the end.
    if (text.size() < 4 || text[2] != ':' || text[3] != ' ') return false;
    // HexDigit handles only '0' to '9' and 'A' to 'F'; "1A" gives 1*16 + 10 = 26 = 0x1A, while a
    // lower-case digit yields a different number and fails the check.
    if (HexDigit(text[0]) * 16 + HexDigit(text[1]) != code) return false;
  }
  return true;
}
// Evaluated during compilation, so a mislabelled text stops the build rather than showing a wrong
// label.
static_assert(TextsCarryTheirCodes(), "a range text does not begin with its code");

constexpr std::array<std::string_view, kRangeCodeCount> BuildTable() {
  // Value-initialised, so every code without a pair stays an empty string_view.
  std::array<std::string_view, kRangeCodeCount> table{};
  // If a code appeared twice, the later pair would replace the earlier one.
  for (const auto& [code, text] : kRangeTexts) table[static_cast<std::size_t>(code)] = text;
  return table;
}

// A namespace-scope constant built once, so the reference returned below stays valid for the whole
// program.
constexpr auto kTable = BuildTable();

}  // namespace

const std::array<std::string_view, kRangeCodeCount>& RangeCodeTable() { return kTable; }

}  // namespace ntb
