// ntbctl report over a run log with reruns, end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "running_ntbctl.h"
#include "simulator_process.h"
#include "test_files.h"

namespace ntb {
namespace {

using test::SimulatorProcess;
using test::TemporaryFolder;

// The one configuration both plan entries use; its folder comes from the build through
// NTB_TEST_DATA_DIR.
const std::string kMixed = (std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json").string();

// The log gets two runs: a download in which one station is missing, then a rerun of only the
// failed station. The report must judge each station by its last ending, so the second reading
// says 2 of 2 and exits 0 where the first said 1 of 2 and exited 1.
TEST(ShiftReport, gives_each_station_its_last_ending_across_a_rerun) {
  TemporaryFolder folder;
  SimulatorProcess present(folder.path() / "present.eep");
  // The second station's adapter is not plugged in at first.
  const std::string later = (folder.path() / "station-later").string();
  // The plan names the absent station by a path no simulator has made yet, so that entry fails
  // while the present one downloads.
  std::ofstream(folder.path() / "plan.json")
      << nlohmann::json::array({{{"port", present.pty()}, {"config", kMixed}}, {{"port", later}, {"config", kMixed}}})
             .dump();
  const std::string plan = (folder.path() / "plan.json").string();
  const std::string log = (folder.path() / "line.jsonl").string();
  const std::string out = (folder.path() / "eds").string();
  // Exit 1: one of the two stations failed, and the log records both.
  ASSERT_EQ(test::RunNtbctl({"download", "--plan", plan, "--out-dir", out, "--log", log}).exitCode, 1);

  const auto first = test::RunNtbctl({"report", log});
  EXPECT_EQ(first.exitCode, 1) << first.err;
  EXPECT_NE(first.out.find("1 of 2 stations OK\n"), std::string::npos) << first.out;

  // Started only now, with --link to that path, so the port the plan names reaches a device for
  // the rerun.
  SimulatorProcess plugged(folder.path() / "later.eep", {"--link", later});
  // --only-failed reads the log, repeats just the failed entry and appends to the same log; the
  // present station's run count of 1 below shows it was not repeated.
  ASSERT_EQ(test::RunNtbctl({"download", "--plan", plan, "--only-failed", log, "--out-dir", out, "--log", log})
                .exitCode,
            0);
  const std::string csv = (folder.path() / "shift.csv").string();
  const auto r = test::RunNtbctl({"report", log, "--csv", csv});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("2 of 2 stations OK\n"), std::string::npos) << r.out;
  // Port, node ID, result, runs, attempts, the last ending's time.
  EXPECT_TRUE(r.out.starts_with("Port")) << r.out;
  // Every line of the text table must fit an 80-column terminal: at most 79 characters before its
  // newline.
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    EXPECT_LE(end - at, 79u) << r.out.substr(at, end - at);
    at = end + 1;
  }
  const auto json = test::RunNtbctl({"report", log, "--json"});
  const auto j = nlohmann::json::parse(json.out);
  ASSERT_EQ(j["stations"].size(), 2u) << json.out;
  // In the order of their first lines: the station that failed at once may come first.
  const auto station = [&](const std::string& port) {
    for (const auto& s : j["stations"])
      if (s["port"] == port) return s;
    return nlohmann::json();
  };
  EXPECT_EQ(station(present.pty())["runs"], 1) << json.out;
  // The later station ran twice, failing once and then succeeding, and it ends OK.
  EXPECT_EQ(station(later)["runs"], 2) << json.out;
  EXPECT_EQ(station(later)["ok"], true);
  EXPECT_EQ(station(later)["attempts"], 2);
  EXPECT_EQ(j["exitCode"], 0);
  const std::string text = test::ReadFileText(csv);
  // Three newlines: a header row and one row for each of the two stations.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  EXPECT_NE(text.find(later + ",32,OK,,"), std::string::npos) << text;
}

TEST(ShiftReport, refuses_a_csv_that_is_the_log_and_a_log_that_is_not_there) {
  TemporaryFolder folder;
  const std::string log = (folder.path() / "line.jsonl").string();
  std::ofstream(log) << "{}\n";
  // The CSV path is the log itself, which is refused with exit 2.
  const auto same = test::RunNtbctl({"report", log, "--csv", log});
  EXPECT_EQ(same.exitCode, 2);
  // The log still holds its one line, so nothing was written to it before the refusal.
  EXPECT_EQ(test::ReadFileText(log), "{}\n");
  // A log that does not exist is refused with exit 2 as well, with the exact message below.
  const auto missing = test::RunNtbctl({"report", (folder.path() / "none.jsonl").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "ntbctl: cannot read the run log " + (folder.path() / "none.jsonl").string() +
                             ": no such file or not a regular file\n");
}

}  // namespace
}  // namespace ntb
