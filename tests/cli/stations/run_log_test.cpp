// The run log's line of a station, and a shift read back from a log.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "stations/run_log.h"
#include "stations/shift_report.h"
#include "ntb/version.h"

namespace ntb::cli {
namespace {

const auto kStart = std::chrono::system_clock::from_time_t(1797165600);  // 2026-12-13T12:40:00Z

// Builds a StationResult as a download would report it. A success carries device facts, file names
// and hashes; a failure has only an outcome and a message. The hashes are 64-character filler
// strings.
StationResult Download(const std::string& port, bool ok, int attempts = 1) {
  StationResult r;
  r.station = {port, "line.json", std::nullopt, std::nullopt};
  r.ok = ok;
  r.outcome = ok ? "ok" : "portClosed";
  r.message = ok ? "Produce .EDS file is OK" : "the port closed during Writing block 1";
  r.start = kStart;
  r.seconds = 4.125;
  r.attempts = attempts;
  if (ok) {
    r.device = DeviceFacts{5, 125, "1.05---2009/04/15", {"4012H8", ""}};
    r.edsFile = "eds/COPn5.eds";
    r.edsSha256 = std::string(64, 'e');
    r.imageSha256 = std::string(64, 'i');
    r.verified = true;
  }
  // The config hash is set in both cases, so a failed line still records the configuration it
  // used.
  r.configSha256 = std::string(64, 'c');
  return r;
}

TEST(RunLogLine, holds_the_station_in_one_json_line_with_its_fields_in_order) {
  StationResult r = Download("/dev/ttyUSB0", true, 2);
  r.notices = {"the device's node ID switches give 5, not 32; the EDS file uses 5"};
  // The line time is 5 seconds after the start, so the time and start fields differ and each can
  // be checked.
  const std::string line = RunLog::Line("download", kStart + std::chrono::seconds(5), r, "line2-pc");
  ASSERT_TRUE(line.ends_with("}\n"));
  // The only newline is the last character, so each station takes exactly one line of the log.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
  // ordered_json keeps the keys in the order written in the line, which the key list below checks.
  const auto j = nlohmann::ordered_json::parse(line);
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"time", "start", "seconds", "command", "version", "host", "port", "ok",
                                            "outcome", "message", "device", "config", "configSha256", "edsFile",
                                            "edsSha256", "imageSha256", "verified", "attempts", "notices"}));
  EXPECT_EQ(j["time"], "2026-12-13T12:40:05Z");
  EXPECT_EQ(j["start"], "2026-12-13T12:40:00Z");
  // 4.125 is exact in binary, so the seconds compare equal after the round trip through text.
  EXPECT_EQ(j["seconds"], 4.125);
  EXPECT_EQ(j["version"], std::string(kVersion));
  EXPECT_EQ(j["host"], "line2-pc");
  EXPECT_EQ(j["device"]["nodeId"], 5);
  // An empty module name stays an empty string in the list, keeping the list's length.
  EXPECT_EQ(j["device"]["modules"], nlohmann::json({"4012H8", ""}));
  EXPECT_EQ(j["attempts"], 2);
  EXPECT_EQ(j["notices"].size(), 1u);
}

TEST(RunLogLine, of_a_loop_names_the_device_number_and_a_failure_has_no_device) {
  StationResult r = Download("/dev/ttyUSB0", false);
  r.loopStation = 3;
  const auto j = nlohmann::json::parse(RunLog::Line("download", kStart, r, "h"));
  EXPECT_EQ(j["loopStation"], 3);
  // A failure writes null for device and edsFile instead of leaving the keys out.
  EXPECT_TRUE(j["device"].is_null());
  EXPECT_TRUE(j["edsFile"].is_null());
  EXPECT_EQ(j["outcome"], "portClosed");
}

TEST(RunLogLine, is_read_back_as_the_station_it_was_made_of) {
  StationResult r = Download("/dev/ttyUSB0", true, 3);
  r.notices = {"a notice"};
  r.loopStation = 7;
  // ResultOfLogLine reverses Line. The fields compared here include the loop number and the
  // notices, so those must round-trip too.
  const auto back = ResultOfLogLine(RunLog::Line("download", kStart, r, "h"));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->station.port, r.station.port);
  EXPECT_EQ(back->station.config, r.station.config);
  EXPECT_EQ(back->ok, true);
  EXPECT_EQ(back->outcome, "ok");
  // The start comes back equal because kStart is a whole number of seconds and the text keeps
  // seconds.
  EXPECT_EQ(back->start, kStart);
  EXPECT_EQ(back->seconds, 4.125);
  EXPECT_EQ(back->attempts, 3);
  ASSERT_TRUE(back->device);
  EXPECT_EQ(back->device->nodeId, 5);
  EXPECT_EQ(back->edsFile, r.edsFile);
  EXPECT_EQ(back->configSha256, r.configSha256);
  EXPECT_EQ(back->notices, r.notices);
  EXPECT_EQ(back->loopStation, 7);
}

TEST(IsoTimes, utc_to_the_second_and_local_with_its_offset) {
  EXPECT_EQ(IsoUtc(kStart), "2026-12-13T12:40:00Z");
  EXPECT_EQ(ParseIsoUtc("2026-12-13T12:40:00Z"), kStart);
  // Only the form with a T separator and a Z suffix parses; a space separator is refused.
  EXPECT_FALSE(ParseIsoUtc("2026-12-13 12:40:00"));
  const std::string local = IsoLocal(kStart);
  // 25 characters hold the date, T, the time to the second and a signed hh:mm offset. Only
  // positions 10, 19 and 22 are checked, because the offset depends on the host's time zone.
  ASSERT_EQ(local.size(), 25u) << local;
  EXPECT_EQ(local[10], 'T');
  EXPECT_TRUE(local[19] == '+' || local[19] == '-') << local;
  EXPECT_EQ(local[22], ':');
}

// A shift: station A failed, then succeeded on a rerun; B succeeded at
// once; a check line and a broken line between them; two devices of a loop.
std::string ShiftLog() {
  std::string log;
  // Station A's first download fails after 2 attempts.
  log += RunLog::Line("download", kStart, Download("/dev/ttyA", false, 2), "h");
  log += RunLog::Line("download", kStart, Download("/dev/ttyB", true), "h");
  StationResult check = Download("/dev/ttyA", true);
  // A check line for port A. ReadShift skips it along with the non-JSON line: the skipped count is
  // 2, and A's runs and attempts below leave it out.
  log += RunLog::Line("check", kStart, check, "h");
  log += "not json\n";
  StationResult again = Download("/dev/ttyA", true, 1);
  again.start = kStart + std::chrono::hours(1);
  again.notices = {"the device's node ID switches give 5, not 32; the EDS file uses 5"};
  // The rerun's start field is an hour later, taken from again.start, while the line time stays
  // kStart.
  log += RunLog::Line("download", kStart, again, "h");
  for (const int number : {1, 2}) {
    // Two loop devices on one port: device 1 succeeds and device 2 fails.
    StationResult device = Download("/dev/fixture", number == 1);
    device.loopStation = number;
    log += RunLog::Line("download", kStart, device, "h");
  }
  return log;
}

TEST(ReadShift, gives_each_station_its_last_ending_across_reruns) {
  std::istringstream log(ShiftLog());
  std::size_t skipped = 0;
  const auto stations = ReadShift(log, &skipped);
  // One skipped line is the check line and the other is the non-JSON line.
  EXPECT_EQ(skipped, 2u);
  ASSERT_EQ(stations.size(), 4u);
  EXPECT_EQ(stations[0].last.station.port, "/dev/ttyA");
  EXPECT_TRUE(stations[0].last.ok);
  EXPECT_EQ(stations[0].runs, 2);
  // Runs count A's download lines, and attempts add up over them: 2 on the failure plus 1 on the
  // rerun gives 3. firstStart keeps the earliest start, and last holds the rerun.
  EXPECT_EQ(stations[0].last.attempts, 3);
  EXPECT_EQ(stations[0].firstStart, kStart);
  EXPECT_EQ(stations[0].last.start, kStart + std::chrono::hours(1));
  EXPECT_EQ(stations[0].last.notices.size(), 1u);
  EXPECT_EQ(stations[1].last.station.port, "/dev/ttyB");
  EXPECT_EQ(stations[1].runs, 1);
  // Each device of the loop is a station of its own.
  EXPECT_EQ(stations[2].last.loopStation, 1);
  EXPECT_TRUE(stations[2].last.ok);
  EXPECT_EQ(stations[3].last.loopStation, 2);
  EXPECT_FALSE(stations[3].last.ok);
}

TEST(ShiftTable, fits_80_columns_and_shows_notices_and_reasons_whole) {
  std::istringstream log(ShiftLog());
  const std::string table = ShiftTable(ReadShift(log), 80);
  for (std::size_t at = 0; at < table.size();) {
    const std::size_t end = table.find('\n', at);
    // Each line of the table must fit in 79 columns, one less than the width.
    EXPECT_LE(end - at, 79u) << table.substr(at, end - at);
    at = end + 1;
  }
  // The header is fixed to the character, and the column widths follow from it.
  EXPECT_TRUE(table.starts_with("Port             Node ID  Result        Runs  Attempts  Last ended\n")) << table;
  EXPECT_NE(table.find("/dev/ttyA              5  OK, 1 notice     2         3  "), std::string::npos) << table;
  // A loop device shows its port followed by # and its number, a missing node ID shows as a dash,
  // and a failure shows its outcome in the result column.
  EXPECT_NE(table.find("/dev/fixture #2        -  portClosed       1         1  "), std::string::npos) << table;
  // Wrapped at a space, the rest indented.
  EXPECT_NE(table.find("/dev/ttyA: notice: the device's node ID switches give 5, not 32; the EDS file\n  uses 5\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("/dev/fixture #2: the port closed during Writing block 1\n"), std::string::npos) << table;
}

}  // namespace
}  // namespace ntb::cli
