// Texts fitted to a terminal: shortened in the middle, kept apart, wrapped.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "stations/fit_text.h"

namespace ntb::cli {
namespace {

// One ShortenedInTheMiddle case: the input text, the width and the exact expected result.
struct MiddleCase {
  std::string name;
  std::string text;
  std::size_t width;
  std::string expected;
};
void PrintTo(const MiddleCase& c, std::ostream* os) { test::PrintCase(c, os); }

class ShortenedInTheMiddleTest : public testing::TestWithParam<MiddleCase> {};

TEST_P(ShortenedInTheMiddleTest, gives_the_expected_text) {
  const MiddleCase& c = GetParam();
  const std::string shortened = ShortenedInTheMiddle(c.text, c.width);
  EXPECT_EQ(shortened, c.expected);
  // Besides the exact text, the result must never be longer than the width.
  EXPECT_LE(shortened.size(), c.width);
}

// Width 15 leaves 12 characters beside the three dots, split as head 6 and tail 6: "/dev/s" +
// "..." + "/port0". Width 8 leaves 5, so the head gets 3 and the tail 2. At width 3 there is no
// room for dots as well as text, so the text is simply cut to 3 characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShortenedInTheMiddleTest,
    testing::Values(MiddleCase{"a text that fits stays whole", "/dev/ttyUSB0", 12, "/dev/ttyUSB0"},
                    MiddleCase{"a longer text keeps its head and its tail", "/dev/serial/by-path/port0", 15,
                               "/dev/s.../port0"},
                    MiddleCase{"an odd room gives the head the extra character", "abcdefghij", 8, "abc...ij"},
                    MiddleCase{"no room for the dots cuts the text", "abcdefghij", 3, "abc"}),
    test::ByName());

// Ports of one adapter family: they differ in the middle (the serial number)
// or only at the end.
const std::vector<std::string> kByIdPorts = {
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1AB1-if00-port0",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1AB2-if00-port0",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1AB3-if00-port0",
};
// These ports share a long head and the tail "-port0". They differ only in one digit deep in the
// middle.
const std::vector<std::string> kByPathPorts = {
    "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.1:1.0-port0",
    "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.2:1.0-port0",
    "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.3:1.0-port0",
};

// A set of names shortened together to one common width.
struct ApartCase {
  std::string name;
  std::vector<std::string> names;
  std::size_t width;
};
void PrintTo(const ApartCase& c, std::ostream* os) { test::PrintCase(c, os); }

class ShortenedApartTest : public testing::TestWithParam<ApartCase> {};

TEST_P(ShortenedApartTest, names_stay_apart_and_fit) {
  const ApartCase& c = GetParam();
  const std::vector<std::string> shortened = ShortenedApart(c.names, c.width);
  ASSERT_EQ(shortened.size(), c.names.size());
  // Comparing counts of distinct names, rather than sizes, lets a duplicate input stay one name
  // while distinct inputs must stay distinct after shortening.
  std::set<std::string> distinct(shortened.begin(), shortened.end());
  EXPECT_EQ(distinct.size(), std::set<std::string>(c.names.begin(), c.names.end()).size());
  for (std::size_t i = 0; i < shortened.size(); ++i) {
    EXPECT_LE(shortened[i].size(), c.width) << shortened[i];
    // A name that already fits is returned unchanged.
    if (c.names[i].size() <= c.width) {
      EXPECT_EQ(shortened[i], c.names[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShortenedApartTest,
    testing::Values(ApartCase{"by_id ports that differ in the middle at 15 columns", kByIdPorts, 15},
                    ApartCase{"by_id ports that differ in the middle at 30 columns", kByIdPorts, 30},
                    ApartCase{"by_path ports that differ in the middle at 15 columns", kByPathPorts, 15},
                    ApartCase{"by_path ports at 12 columns", kByPathPorts, 12},
                    ApartCase{"short ports beside a long one", {"/dev/ttyUSB0", "/dev/ttyUSB1", kByIdPorts[0]}, 15},
                    ApartCase{"a port named twice stays one name", {kByIdPorts[0], kByIdPorts[0], kByIdPorts[1]}, 15}),
    test::ByName());

TEST(ShortenedApart, keeps_the_serial_number_that_tells_two_adapters_apart) {
  const auto shortened = ShortenedApart({kByIdPorts[0], kByIdPorts[1]}, 20);
  // At 20 columns the dots are followed by the last 17 characters, "0K1AB1-if00-port0". These
  // include the serial digit that differs, so the two names stay apart.
  EXPECT_EQ(shortened[0], "...0K1AB1-if00-port0");
  EXPECT_NE(shortened[0].find("AB1"), std::string::npos) << shortened[0];
  EXPECT_NE(shortened[1].find("AB2"), std::string::npos) << shortened[1];
}

TEST(ShortenedApart, a_name_apart_in_the_middle_is_shortened_in_the_middle) {
  // These names fit in 40 columns and are kept whole. The next pair differs at both ends, so each
  // keeps its head and tail: 10 columns give 4 head, 3 dots and 3 tail.
  const auto shortened = ShortenedApart({"/dev/serial/by-id/first-adapter", "/dev/serial/by-id/other-adapter"}, 40);
  EXPECT_EQ(shortened[0], "/dev/serial/by-id/first-adapter");
  EXPECT_EQ(ShortenedApart({"abcdefghijklmnopqrstuvwxyz", "zyxwvutsrqponmlkjihgfedcba"}, 10),
            (std::vector<std::string>{"abcd...xyz", "zyxw...cba"}));
}

TEST(WrappedAtSpaces, breaks_at_spaces_within_the_width_and_indents_the_rest) {
  const std::string text =
      "/dev/ttyUSB0: Timeout: the device did not answer \"use eeprom\" within 5000 ms; check the cable and the "
      "power supply";
  // Width 40, with continuation lines indented by two spaces.
  const auto lines = WrappedAtSpaces(text, 40, 2);
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 40u) << lines[i];
    if (i > 0) {
      EXPECT_TRUE(lines[i].starts_with("  ")) << lines[i];
      // The space at each break is used up, so no continuation line has a space after its indent.
      EXPECT_NE(lines[i][2], ' ') << lines[i];
    }
    // Rejoining the lines with one space per break gives back the text, which shows that breaks
    // fall only on single spaces and no word is lost.
    joined += (i == 0 ? "" : " ") + lines[i].substr(i == 0 ? 0 : 2);
  }
  EXPECT_EQ(joined, text);
}

TEST(WrappedAtSpaces, keeps_the_line_ends_of_the_text_and_splits_a_word_longer_than_a_line) {
  // An embedded newline forces a break, and the line after it is indented too.
  EXPECT_EQ(WrappedAtSpaces("first\nsecond", 40, 2), (std::vector<std::string>{"first", "  second"}));
  // A 30-character word with no space is split hard: 20 characters on the first line, and the
  // other 10 after the indent.
  const auto lines = WrappedAtSpaces(std::string(30, 'x'), 20, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(20, 'x'));
  EXPECT_EQ(lines[1], "  " + std::string(10, 'x'));
}

}  // namespace
}  // namespace ntb::cli
