// The live board's rows at the widths of real terminals.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "stations/board.h"

namespace ntb::cli {
namespace {

// Four stations of one folder, each at another step, one ended with a long failure.
std::vector<BoardLine> FourStations() {
  // All four ports share this long prefix and differ only in the digit that follows it, so
  // shortening them must keep that digit.
  const std::string folder = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1AB";
  return {
      {folder + "1-if00-port0", "Writing stamp and lock word", 100, "", ""},
      {folder + "2-if00-port0", "Reading block 4", 7, "", ""},
      {folder + "3-if00-port0", "", 0, "OK, 1 notice", ""},
      {folder + "4-if00-port0", "", 0,
       "failed: Timeout: the device did not answer \"use eeprom\" within 5000 ms; check the cable",
       "Timeout: the device did not answer \"use eeprom\" within 5000 ms; check the cable and the power supply"},
  };
}

// One terminal width for the parameterised test; the name labels the instance.
struct WidthCase {
  std::string name;
  std::size_t columns;
};
// gtest calls PrintTo to show the parameter in failure messages.
void PrintTo(const WidthCase& c, std::ostream* os) { test::PrintCase(c, os); }

class BoardAtWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(BoardAtWidth, every_row_fits_reads_whole_and_names_its_own_station) {
  const std::size_t columns = GetParam().columns;
  const auto lines = FourStations();
  const auto rows = StationBoard::Rows(lines, columns);
  ASSERT_EQ(rows.size(), lines.size());
  std::set<std::string> ports;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Each row is held to one less than the terminal width.
    EXPECT_LE(rows[i].size(), columns - 1) << rows[i];
    // The port cell ends at the first double space. Collecting the cells in a set shows whether
    // the four ports are still distinct after shortening.
    ports.insert(rows[i].substr(0, rows[i].find("  ")));
  }
  EXPECT_EQ(ports.size(), lines.size()) << "stations of one folder told apart";
  // The phase and the percent are never cut.
  EXPECT_NE(rows[0].find("Writing stamp and lock word"), std::string::npos) << rows[0];
  EXPECT_TRUE(rows[0].ends_with("100%")) << rows[0];
  EXPECT_TRUE(rows[1].ends_with("  7%")) << rows[1];
  EXPECT_TRUE(rows[2].ends_with("OK, 1 notice")) << rows[2];
  // A failure longer than the row says that it goes on (under the board).
  if (columns < 100) {
    // At 132 columns the failure text fits, so the dots are required only below 100 columns.
    EXPECT_TRUE(rows[3].ends_with("...")) << rows[3];
  }
  // Under the board the whole reason, wrapped to the width.
  const std::string reasons = StationBoard::Reasons(lines, columns);
  std::string joined;
  // Splits the reasons block at newlines and checks that each line fits. It then rejoins the lines
  // with one space each, after dropping the two-space indent, so the result can be compared with
  // the unwrapped text.
  for (std::size_t at = 0; at < reasons.size();) {
    const std::size_t end = reasons.find('\n', at);
    const std::string row = reasons.substr(at, end - at);
    EXPECT_LE(row.size(), columns - 1) << row;
    joined += (joined.empty() ? "" : " ") + row.substr(row.starts_with("  ") ? 2 : 0);
    at = end + 1;
  }
  // Named as its row names it.
  std::string port = StationBoard::PortCells(lines, columns)[3];
  while (port.ends_with(' ')) port.pop_back();
  // PortCells pads each port to the column width, so the trailing spaces are trimmed before the
  // cell is compared with the start of the row.
  EXPECT_TRUE(rows[3].starts_with(port + "  ")) << rows[3];
  // The reason under the board begins with the same shortened port name as its row, then a colon.
  EXPECT_EQ(joined, port + ": " + lines[3].reason);
}

// Each instance is named after its case through ByName.
INSTANTIATE_TEST_SUITE_P(Widths, BoardAtWidth,
                         testing::Values(WidthCase{"80 columns", 80}, WidthCase{"50 columns", 50},
                                         WidthCase{"132 columns", 132}),
                         test::ByName());

TEST(StationBoard, short_ports_stand_whole_in_a_column_of_their_width) {
  const auto rows = StationBoard::Rows({{"/dev/ttyUSB0", "Connecting", 0, "", ""}, {"/dev/ttyUSB10", "", 0, "OK", ""}},
                                       80);
  // Ports that fit are not shortened. The port column is as wide as the longest port plus two
  // spaces: /dev/ttyUSB10 has 13 characters, so the phase starts at column 15 in both rows.
  EXPECT_EQ(rows[0], "/dev/ttyUSB0   Connecting                    0%");
  // A station that has ended shows its end text, with no percent and no trailing padding.
  EXPECT_EQ(rows[1], "/dev/ttyUSB10  OK");
}

TEST(StationBoard, a_success_with_notices_never_reads_plain_ok) {
  StationResult result;
  result.ok = true;
  result.outcome = "ok";
  EXPECT_EQ(StationBoard::EndText(result), "OK");
  result.notices = {"the device's node ID switches give 5, not 32; the EDS file uses 5"};
  EXPECT_EQ(StationBoard::EndText(result), "OK, 1 notice");
  result.notices.push_back("the device's bit rate switch gives 250 kbit/s, not 125 kbit/s");
  EXPECT_EQ(StationBoard::EndText(result), "OK, 2 notices");
  StationResult failed;
  failed.outcome = "timeout";
  failed.message = "Timeout: no answer\nsecond line";
  // Only the first line of a multi-line failure message follows "failed: ".
  EXPECT_EQ(StationBoard::EndText(failed), "failed: Timeout: no answer");
}

}  // namespace
}  // namespace ntb::cli
