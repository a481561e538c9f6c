// download --loop end to end: one port, one ntbsim after another on it, as
// devices are put into a fixture and taken out again.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "running_ntbctl.h"
#include "simulator_process.h"
#include "test_files.h"

namespace ntb {
namespace {

using test::EepromFile;
using test::RunningNtbctl;
using test::SimulatorProcess;
using test::TemporaryFolder;

const std::string kMixed = (std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json").string();

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// What happens to a device in the fixture.
enum class Fate { Stays, PulledMidDownload, FallsSilent };

struct Device {
  std::string name;
  Fate fate;
  std::string outcome;  // the station's ending in the log
};

// Five devices pass through one port in turn. The test paces each one against ntbctl's stderr
// messages, then checks the JSON log, the file written by the ending hook, the JSON on stdout and
// the closing summary.
TEST(FixtureLoop, five_devices_on_one_port_one_pulled_mid_download_one_silent_log_five_endings) {
  // The order of this list sets the station numbers 1 to 5 that the log lines and the endings file
  // must show.
  const std::vector<Device> devices = {{"first", Fate::Stays, "ok"},
                                       {"pulled", Fate::PulledMidDownload, "portClosed"},
                                       {"silent", Fate::FallsSilent, "timeout"},
                                       {"fourth", Fate::Stays, "ok"},
                                       {"fifth", Fate::Stays, "ok"}};
  TemporaryFolder folder;
  // The port is a path in the temporary folder, not a device: each simulator links its
  // pseudo-terminal there with --link, and the link goes when that simulator ends.
  const std::string port = (folder.path() / "fixture").string();
  const std::string log = (folder.path() / "line.jsonl").string();
  const std::string endings = (folder.path() / "endings.txt").string();
  RunningNtbctl run({"download", "--loop", "--count", "5", "--port", port, "--config", kMixed, "--out-dir",
                     (folder.path() / "eds").string(), "--log", log, "--json", "--on-ending",
                     "echo \"$NTB_STATION $NTB_OUTCOME $NTB_NODE_ID $NTB_OK\" >> '" + endings + "'"});
  // ntbctl prints this each time it starts waiting, so device i is only started once i + 1 copies
  // have appeared.
  const std::string waiting = port + ": waiting for a device to answer";
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const Device& device = devices[i];
    // The loop waits for the device before it is put in.
    ASSERT_TRUE(run.ReadUntil([&](const std::string& err) { return Count(err, waiting) >= i + 1; }))
        << device.name << "\n" << run.err;
    std::vector<std::string> arguments = {"--link", port};
    // --pace goes only to the device that is stopped during its download.
    if (device.fate == Fate::PulledMidDownload) arguments.push_back("--pace");
    // The loop's look and the connect's first exchanges are answered, then nothing.
    if (device.fate == Fate::FallsSilent) arguments.insert(arguments.end(), {"--fault-stop-after", "6"});
    SimulatorProcess sim(folder.path() / (device.name + ".eep"), arguments);
    // Stations are numbered from one, so device i is station i + 1.
    const std::string station = port + ": station " + std::to_string(i + 1) + ": ";
    if (device.fate == Fate::PulledMidDownload) {
      ASSERT_TRUE(run.ReadUntil([&](const std::string& err) {
        return err.find(station + "Writing block") != std::string::npos;
      })) << run.err;
      // Stopping the simulator while blocks are being written removes the link under the running
      // download; the expected ending for this is portClosed.
      sim.Stop();
    }
    const std::string ended = "ntbctl: station " + std::to_string(i + 1) + " on " + port + ": ";
    // Every station prints this line whatever its fate. Waiting for it keeps the next simulator
    // from starting while this station is still running.
    ASSERT_TRUE(run.ReadUntil([&](const std::string& err) { return err.find(ended) != std::string::npos; }))
        << device.name << "\n" << run.err;
    if (device.fate == Fate::Stays) {
      // A device that answers is not taken for the next one.
      if (i + 1 < devices.size()) {
        ASSERT_TRUE(run.ReadUntil([&](const std::string& err) {
          // Comparing the count with i + 1 ties this wait to how many removal messages the run has
          // printed so far, not to whether any one exists.
          return Count(err, port + ": waiting until the device is removed") >= i + 1;
        })) << run.err;
      }
      // After a good download, a device that stayed must hold 1 in this word of its own image; the
      // pulled and silent devices are not read.
      EXPECT_EQ(EepromFile(folder.path() / (device.name + ".eep")).word(0, 252), 1u) << device.name;
    }
    // Taken out of the fixture (ends the simulator; its link goes).
  }
  ASSERT_EQ(run.Wait(), 1) << run.err;
  const auto lines = test::JsonLines(test::ReadFileText(log));
  ASSERT_EQ(lines.size(), devices.size()) << test::ReadFileText(log);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(lines[i]["outcome"], devices[i].outcome) << devices[i].name << ": " << lines[i].dump();
    EXPECT_EQ(lines[i]["loopStation"], i + 1);
    EXPECT_EQ(lines[i]["port"], port);
  }
  // Each line is station, outcome, node ID, ok. The silent station has no node ID, so two spaces
  // follow "timeout". NTB_OK is 1 only for the ok endings.
  EXPECT_EQ(test::ReadFileText(endings), "1 ok 32 1\n2 portClosed 32 0\n3 timeout  0\n4 ok 32 1\n5 ok 32 1\n");
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["devices"].size(), devices.size());
  EXPECT_EQ(j["exitCode"], 1);
  // The 3 counts the three devices whose fate is Stays.
  EXPECT_NE(run.err.find("ntbctl: 3 of 5 stations succeeded\n"), std::string::npos) << run.err;
}

TEST(FixtureLoop, ctrl_c_while_waiting_ends_the_loop_with_its_summary) {
  TemporaryFolder folder;
  const std::string port = (folder.path() / "fixture").string();
  RunningNtbctl run({"download", "--loop", "--port", port, "--config", kMixed, "--out-dir",
                     (folder.path() / "eds").string()});
  ASSERT_TRUE(run.ReadUntil([&](const std::string& err) {
    return err.find(port + ": waiting for a device to answer\n") != std::string::npos;
  })) << run.err;
  // SIGINT arrives while no device has come yet, so the summary counts zero stations and the exit
  // code is still 0.
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0) << run.err;
  EXPECT_NE(run.err.find("ntbctl: 0 of 0 stations succeeded\n"), std::string::npos) << run.err;
}

TEST(FixtureLoop, is_refused_with_a_plan_or_several_ports) {
  TemporaryFolder folder;
  const auto two = test::RunNtbctl({"download", "--loop", "--port", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1",
                                    "--config", kMixed, "--out-dir", (folder.path() / "eds").string()});
  // Both refusals exit 2 before any port is opened, so the device paths here never need to exist.
  EXPECT_EQ(two.exitCode, 2);
  EXPECT_EQ(two.err, "ntbctl: --loop runs on one --port\n");
  const auto count = test::RunNtbctl({"download", "--count", "2", "--port", "/dev/ttyUSB0", "--config", kMixed});
  EXPECT_EQ(count.exitCode, 2);
  EXPECT_NE(count.err.find("--count requires --loop"), std::string::npos) << count.err;
}

}  // namespace
}  // namespace ntb
