// The end of a run of several stations: the summary table and the CSV report.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "stations/station_report.h"

namespace ntb::cli {
namespace {

// One CsvCell case: the input text and the exact cell written for it.
struct CellCase {
  std::string name;
  std::string text;
  std::string expected;
};
void PrintTo(const CellCase& c, std::ostream* os) { test::PrintCase(c, os); }

class CsvCellTest : public testing::TestWithParam<CellCase> {};

TEST_P(CsvCellTest, is_written_as_spreadsheets_read_it) { EXPECT_EQ(CsvCell(GetParam().text), GetParam().expected); }

// A cell holding a comma, a quote or a line end is put in quotes, with inner quotes doubled. A
// cell starting with =, +, - or @ gets a leading apostrophe so spreadsheets do not read it as a
// formula. The last case shows that the apostrophe is added before the quoting.
INSTANTIATE_TEST_SUITE_P(
    Cells, CsvCellTest,
    testing::Values(CellCase{"a plain text as it is", "/dev/ttyUSB0", "/dev/ttyUSB0"},
                    CellCase{"an empty cell stays empty", "", ""},
                    CellCase{"a comma is quoted", "a,b", "\"a,b\""},
                    CellCase{"a quote is doubled inside quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
                    CellCase{"a line end is quoted", "one\ntwo", "\"one\ntwo\""},
                    CellCase{"a leading equals sign is no formula", "=SUM(A1)", "'=SUM(A1)"},
                    CellCase{"a leading plus is no formula", "+1", "'+1"},
                    CellCase{"a leading minus is no formula", "-1", "'-1"},
                    CellCase{"a leading at sign is no formula", "@home", "'@home"},
                    CellCase{"a formula with a comma is kept and quoted", "=a,b", "\"'=a,b\""}),
    test::ByName());

// A success carries device facts with node ID 5 and an EDS file; a failure has neither. Both start
// at the same moment.
StationResult Station(const std::string& port, bool ok) {
  StationResult r;
  r.station = {port, "line.json", std::nullopt, std::nullopt};
  r.ok = ok;
  r.outcome = ok ? "ok" : "timeout";
  r.message = ok ? "Produce .EDS file is OK" : "Timeout: the device did not answer";
  r.seconds = ok ? 4.3 : 15.0;
  r.start = std::chrono::system_clock::from_time_t(1797165600);
  if (ok) {
    r.device = DeviceFacts{5, 125, "1.05---2009/04/15", {}};
    r.edsFile = "eds/COPn5.eds";
  }
  return r;
}

TEST(StationReportCsv, an_ok_row_has_no_message_and_its_notices_have_a_column) {
  StationResult good = Station("/dev/ttyUSB0", true);
  good.notices = {"the device's node ID switches give 5, not 32; the EDS file uses 5"};
  const std::string csv = StationReportCsv({good, Station("/dev/ttyUSB1", false)});
  // Rows end with CR LF, so the header is everything up to the first CR LF.
  const auto header = csv.substr(0, csv.find("\r\n"));
  EXPECT_EQ(header,
            "port,nodeId,result,message,notices,start,seconds,attempts,config,edsFile,edsSha256,dcfFile,dcfSha256,"
            "imageSha256");
  const auto second = csv.find("\r\n") + 2;
  const auto row = csv.substr(second, csv.find("\r\n", second) - second);
  // An OK row leaves the message cell empty. Its notice contains a comma, so it is written quoted.
  EXPECT_TRUE(row.starts_with("/dev/ttyUSB0,5,OK,,\"the device's node ID switches give 5, not 32; the EDS file uses "
                              "5\","))
      << row;
  // A failed row has an empty nodeId cell, its outcome as the result and its message in the
  // message column.
  EXPECT_NE(csv.find("/dev/ttyUSB1,,timeout,Timeout: the device did not answer,,"), std::string::npos) << csv;
  // The start in local time with its offset: "2026-12-13T12:50:09+01:00".
  const auto start = row.find(",20");
  ASSERT_NE(start, std::string::npos) << row;
  const std::string time = row.substr(start + 1, 25);
  EXPECT_EQ(time[10], 'T') << time;
  EXPECT_TRUE(time[19] == '+' || time[19] == '-') << time;
  EXPECT_EQ(time[22], ':') << time;
}

struct TableCase {
  std::string name;
  std::size_t columns;
};
void PrintTo(const TableCase& c, std::ostream* os) { test::PrintCase(c, os); }

class SummaryAtWidth : public testing::TestWithParam<TableCase> {};

TEST_P(SummaryAtWidth, fits_and_tells_the_stations_apart) {
  const std::size_t columns = GetParam().columns;
  std::vector<StationResult> results;
  // Three ports differ in one serial digit, and the third one fails. Long EDS paths test how the
  // table deals with file names wider than the room it has.
  for (const char serial : {'1', '2', '3'}) {
    StationResult r = Station(std::string("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1AB") + serial +
                                  "-if00-port0",
                              serial != '3');
    if (r.edsFile) r.edsFile = "/srv/line2/shift-2026-12-13/eds/COPn" + std::string(1, serial) + ".eds";
    results.push_back(r);
  }
  results[1].notices = {"the device's node ID switches give 5, not 32"};
  // With check false the table has the download columns.
  const std::string table = SummaryTable(results, /*check=*/false, columns);
  std::set<std::string> ports;
  std::size_t rows = 0;
  for (std::size_t at = 0; at < table.size(); ++rows) {
    const std::size_t end = table.find('\n', at);
    const std::string row = table.substr(at, end - at);
    EXPECT_LE(row.size(), columns - 1) << row;
    if (rows > 0) ports.insert(row.substr(0, row.find("  ")));
    at = end + 1;
  }
  // One header and three station rows.
  EXPECT_EQ(rows, 4u);
  EXPECT_EQ(ports.size(), 3u) << table;
  EXPECT_NE(table.find("OK, 1 notice"), std::string::npos) << table;
  // The files stand in the table where it has room for them (they are listed on stdout too).
  if (columns >= 80) {
    EXPECT_NE(table.find("COPn1.eds"), std::string::npos) << table;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, SummaryAtWidth,
                         testing::Values(TableCase{"80 columns", 80}, TableCase{"50 columns", 50}), test::ByName());

TEST(SummaryTable, short_names_stand_whole_in_columns) {
  // With short names each column is as wide as its longest cell plus two spaces, and the numbers
  // are right-aligned. A failure shows dashes for node ID and EDS file, and seconds are printed
  // with one decimal.
  EXPECT_EQ(SummaryTable({Station("/dev/ttyUSB0", true), Station("/dev/ttyUSB1", false)}, false, 80),
            "Port          Node ID  Result   Seconds  EDS file\n"
            "/dev/ttyUSB0        5  OK           4.3  eds/COPn5.eds\n"
            "/dev/ttyUSB1        -  timeout     15.0  -\n");
}

}  // namespace
}  // namespace ntb::cli
