// ntbctl through a line shift, end to end against one ntbsim per station:
// auditing every station of a plan, resetting several stations with one
// answer, and running a plan again for the stations that failed.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "ntb/util/sha256.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::EepromFile;
using test::RunningNtbctl;
using test::SimulatorProcess;
using test::TemporaryFolder;

const std::string kMixed = (std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json").string();

using test::JsonLines;

struct LineShift : testing::Test {
  static test::ProcessResult Ntbctl(std::vector<std::string> arguments) { return test::RunNtbctl(std::move(arguments)); }
  std::filesystem::path Eeprom(std::size_t station) const {
    return folder.path() / ("station" + std::to_string(station) + ".eep");
  }
  void Start(const std::vector<std::vector<std::string>>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i)
      sims.push_back(std::make_unique<SimulatorProcess>(Eeprom(i), arguments[i]));
  }
  // A plan of the started stations, with a configuration each.
  std::string Plan(const std::vector<std::string>& configs, const std::string& name = "plan.json") const {
    nlohmann::json plan = nlohmann::json::array();
    for (std::size_t i = 0; i < sims.size(); ++i) plan.push_back({{"port", sims[i]->pty()}, {"config", configs.at(i)}});
    std::ofstream(folder.path() / name) << plan.dump(2);
    return (folder.path() / name).string();
  }
  // mixed-4slot.json with slot 0 channel 7 set to 1.
  std::string Changed() const {
    std::string text = test::ReadFileText(kMixed);
    const std::string from = "[0, 1, 2, 3, 4, 4, 0, 0]";
    text.replace(text.find(from), from.size(), "[0, 1, 2, 3, 4, 4, 0, 1]");
    std::ofstream(folder.path() / "changed.json") << text;
    return (folder.path() / "changed.json").string();
  }
  std::string Out() const { return (folder.path() / "eds").string(); }
  std::string Log() const { return (folder.path() / "line.jsonl").string(); }
  // The configuration of mixed-4slot.json is in the EEPROM.
  bool HoldsMixed(std::size_t station) const {
    const EepromFile file(Eeprom(station));
    return file.word(4, 16) == 0x1A1A1A1Au && file.word(0, 252) == 1u;
  }

  TemporaryFolder folder;
  std::vector<std::unique_ptr<SimulatorProcess>> sims;
};

TEST_F(LineShift, check_plan_exits_0_when_all_match_4_when_one_differs_1_when_one_failed) {
  Start({{}, {}, {"--fault-stop-after", "0"}});
  ASSERT_EQ(Ntbctl({"download", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--config", kMixed, "--out-dir",
                    Out()})
                .exitCode,
            0);
  const auto before = EepromFile(Eeprom(0)).bytes();
  struct Case {
    std::string name;
    std::size_t stations;  // the first N stations of the plan
    std::vector<std::string> configs;
    int exitCode;
    std::vector<std::string> outcomes;
  };
  const std::string changed = Changed();
  for (const Case& c : {Case{"all_match", 2, {kMixed, kMixed}, 0, {"equal", "equal"}},
                        Case{"one_differs", 2, {kMixed, changed}, 4, {"equal", "different"}},
                        Case{"one_failed", 3, {kMixed, changed, kMixed}, 1, {"equal", "different", "timeout"}}}) {
    nlohmann::json plan = nlohmann::json::array();
    for (std::size_t i = 0; i < c.stations; ++i) plan.push_back({{"port", sims[i]->pty()}, {"config", c.configs[i]}});
    std::ofstream(folder.path() / (c.name + ".json")) << plan.dump();
    const auto r = Ntbctl({"check", "--plan", (folder.path() / (c.name + ".json")).string(), "--json"});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["devices"].size(), c.stations) << c.name;
    for (std::size_t i = 0; i < c.stations; ++i) {
      EXPECT_EQ(j["devices"][i]["outcome"], c.outcomes[i]) << c.name << " " << i;
      EXPECT_EQ(j["devices"][i]["config"], c.configs[i]) << c.name << " " << i;
    }
  }
  EXPECT_EQ(EepromFile(Eeprom(0)).bytes(), before);  // an audit stores nothing
}

TEST_F(LineShift, check_plan_from_standard_input_takes_configurations_from_the_current_folder) {
  Start({{}, {}});
  ASSERT_EQ(Ntbctl({"download", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--config", kMixed, "--out-dir",
                    Out()})
                .exitCode,
            0);
  std::filesystem::copy_file(kMixed, folder.path() / "station.json");
  const std::string plan = Plan({"station.json", "station.json"});
  const auto r = test::RunProcess({"/bin/sh", "-c",
                                   "cd '" + folder.path().string() + "' && exec " + NTBCTL_PATH +
                                       " check --plan - --json --timeout " + test::kDeviceTimeout + " < '" + plan +
                                       "'"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["devices"][1]["config"], "station.json");
  EXPECT_EQ(j["devices"][1]["outcome"], "equal");
}

TEST_F(LineShift, reset_of_several_ports_asks_once_naming_each_and_resets_every_one) {
  Start({{}, {}});
  ASSERT_EQ(Ntbctl({"download", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--config", kMixed, "--out-dir",
                    Out()})
                .exitCode,
            0);
  const auto asked = Ntbctl({"reset", "--port", sims[0]->pty(), "--port", sims[1]->pty()});
  EXPECT_EQ(asked.exitCode, 2);
  EXPECT_EQ(asked.err, "ntbctl: reset deletes the configuration stored in the NTB-3x60 devices on " + sims[0]->pty() +
                           " and " + sims[1]->pty() + " and reconnects; nothing was sent: add --yes to reset them\n");
  EXPECT_TRUE(HoldsMixed(0));
  EXPECT_TRUE(HoldsMixed(1));

  const auto r = Ntbctl({"reset", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--yes", "--json", "--log", Log()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["devices"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(j["devices"][i]["port"], sims[i]->pty());
    EXPECT_EQ(j["devices"][i]["outcome"], "ok");
    // The reconnect after the reset finds nothing stored.
    EXPECT_EQ(j["devices"][i]["notices"], nlohmann::json::array({"No configuration stored: defaults apply"})) << i;
  }
  const auto lines = JsonLines(test::ReadFileText(Log()));
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_EQ(line["command"], "reset");
}

// The shift a line engineer runs: eight... here two stations, one pulled in
// the middle of its download; the run again with --only-failed completes it
// once it is back, and the log and the report say what each station got.
TEST_F(LineShift, a_station_pulled_mid_run_is_completed_by_a_run_of_only_the_failed_ones) {
  // Each station's port is a link that ntbsim keeps pointing at its pseudo-terminal, as a udev name would.
  std::vector<std::string> ports;
  for (std::size_t i = 0; i < 2; ++i) ports.push_back((folder.path() / ("station" + std::to_string(i))).string());
  Start({{"--latency-ms", "3", "--link", ports[0]}, {"--latency-ms", "3", "--link", ports[1]}});
  nlohmann::json plan = nlohmann::json::array();
  for (const std::string& port : ports) plan.push_back({{"port", port}, {"config", kMixed}});
  std::ofstream(folder.path() / "plan.json") << plan.dump();
  const std::string planPath = (folder.path() / "plan.json").string();
  {
    RunningNtbctl run({"download", "--plan", planPath, "--out-dir", Out(), "--log", Log(), "--timeout", "32767"});
    ASSERT_TRUE(run.ReadUntil([&](const std::string& err) { return err.find(ports[1] + ": Writing block 1\n") != std::string::npos; }))
        << run.err;
    sims[1]->Stop();
    EXPECT_EQ(run.Wait(), 1) << run.err;
    EXPECT_NE(run.err.find(ports[1] + ": failed: the port " + ports[1] + " closed during "), std::string::npos) << run.err;
  }
  sims[1] = std::make_unique<SimulatorProcess>(Eeprom(1), std::vector<std::string>{"--link", ports[1]});
  const std::string report = (folder.path() / "shift.csv").string();
  const auto again = Ntbctl({"download", "--plan", planPath, "--only-failed", Log(), "--out-dir", Out(), "--log", Log(),
                             "--report", report, "--json"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const auto j = nlohmann::json::parse(again.out);
  ASSERT_EQ(j["devices"].size(), 1u) << again.out;  // only the pulled station ran again
  EXPECT_EQ(j["devices"][0]["port"], ports[1]);
  EXPECT_TRUE(HoldsMixed(1));

  const auto lines = JsonLines(test::ReadFileText(Log()));
  ASSERT_EQ(lines.size(), 3u);
  const auto& last = lines[2];
  EXPECT_EQ(last["port"], ports[1]);
  EXPECT_EQ(last["ok"], true);
  EXPECT_EQ(last["attempts"], 1);
  const std::string version = test::RunProcess({NTBCTL_PATH, "--version"}).out;  // "ntbctl 0.1.0 (linux-x86_64)"
  EXPECT_EQ(last["version"], version.substr(7, version.find(" (") - 7));
  EXPECT_TRUE(last["host"].is_string() && !last["host"].get<std::string>().empty()) << last;
  EXPECT_TRUE(last["seconds"].is_number()) << last;
  EXPECT_TRUE(last["start"].is_string()) << last;
  const std::string eds = (folder.path() / "eds" / "COPn32.eds").string();
  EXPECT_EQ(last["edsSha256"], *Sha256OfFile(eds));
  // The words the device holds now, in the order written: block 0 from 40
  // to 67 (the header, with its time stamp), 1, 3, 4 and 5.
  const EepromFile eeprom(Eeprom(1));
  std::string image;
  for (const auto& [block, start, length] : {std::tuple{0, 40, 28}, {1, 0, 128}, {3, 0, 16}, {4, 0, 64}, {5, 0, 128}})
    for (int at = start; at < start + length; ++at) image.push_back(static_cast<char>(eeprom.byte(block, at)));
  EXPECT_EQ(last["imageSha256"], Sha256Hex(image));

  // The report: a header and one row per station of the run.
  std::istringstream csv(test::ReadFileText(report));
  std::string header;
  std::string row;
  std::getline(csv, header);
  std::getline(csv, row);
  EXPECT_EQ(header,
            "port,nodeId,result,message,notices,start,seconds,attempts,config,edsFile,edsSha256,dcfFile,dcfSha256,"
            "imageSha256\r");
  // An OK row needs no message; its notices have a column of their own.
  EXPECT_TRUE(row.starts_with(ports[1] + ",32,OK,,")) << row;
  EXPECT_NE(row.find("," + kMixed + "," + eds + "," + *Sha256OfFile(eds) + ",,,"), std::string::npos) << row;

  // Nothing left to do.
  const auto done = Ntbctl({"download", "--plan", planPath, "--only-failed", Log(), "--out-dir", Out()});
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.err, "ntbctl: every station of " + planPath + " succeeded in " + Log() + "; nothing to do\n");
}

// --retry: a station that failed on the link is tried again from a fresh
// connect; one that a refusal stopped is not.
TEST_F(LineShift, retry_tries_a_link_failure_again_and_never_a_mismatch) {
  struct Case {
    std::string name;
    std::vector<std::string> simulator;
    std::string timeout;  // short for the silent device only: the other one must answer
    std::string outcome;
    int attempts;
  };
  for (const Case& c :
       {Case{"silent_device", {"--fault-stop-after", "0"}, "50", "timeout", 3},
        Case{"two_slot_device_for_a_four_slot_configuration",
             {"--device", std::string(NTBSIM_DEVICES_DIR) + "/ntb3260.json"}, test::kDeviceTimeout, "deviceMismatch",
             1}}) {
    SimulatorProcess sim(folder.path() / (c.name + ".eep"), c.simulator);
    const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", kMixed, "--out-dir", Out(), "--retry", "2",
                           "--timeout", c.timeout, "--json"});
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["outcome"], c.outcome) << c.name;
    EXPECT_EQ(j["attempts"], c.attempts) << c.name;
    EXPECT_EQ(r.err.find("attempt 2 of 3 after: ") != std::string::npos, c.attempts > 1) << c.name << ": " << r.err;
  }
}

// --retry-wait: a port that is gone (its udev link missing while an adapter
// is plugged in again) is waited for between the attempts.
TEST_F(LineShift, retry_wait_completes_a_device_whose_port_comes_back_after_a_while) {
  const std::string port = (folder.path() / "station-later").string();
  RunningNtbctl run({"download", "--port", port, "--config", kMixed, "--out-dir", Out(), "--retry", "3",
                     "--retry-wait", "1", "--timeout", "5000", "--json"});
  // The first attempt finds no port; the link appears about 1.5 s after the start.
  ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return err.find("attempt 2 of 4 after: ") != std::string::npos; }))
      << run.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Start({{"--link", port}});
  ASSERT_EQ(run.Wait(), 0) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["ok"], true);
  EXPECT_GE(j["attempts"], 2) << run.out;
  EXPECT_NE(run.err.find("Can't open " + port + "!"), std::string::npos) << run.err;
  EXPECT_TRUE(HoldsMixed(0));
}

// --only-failed: a station whose configuration file was changed since its
// good download runs again (the device does not hold what the file says).
TEST_F(LineShift, only_failed_runs_a_station_again_whose_configuration_was_changed) {
  Start({{}, {}});
  std::filesystem::copy_file(kMixed, folder.path() / "s0.json");
  std::filesystem::copy_file(kMixed, folder.path() / "s1.json");
  const std::string planPath = Plan({"s0.json", "s1.json"});
  ASSERT_EQ(Ntbctl({"download", "--plan", planPath, "--out-dir", Out(), "--log", Log(), "--timeout", "5000"}).exitCode,
            0);
  const auto unchanged = Ntbctl({"download", "--plan", planPath, "--only-failed", Log(), "--out-dir", Out()});
  EXPECT_EQ(unchanged.err, "ntbctl: every station of " + planPath + " succeeded in " + Log() + "; nothing to do\n");
  std::filesystem::copy_file(Changed(), folder.path() / "s1.json", std::filesystem::copy_options::overwrite_existing);
  const auto again = Ntbctl({"download", "--plan", planPath, "--only-failed", Log(), "--out-dir", Out(), "--log", Log(),
                             "--json", "--timeout", "5000"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const auto j = nlohmann::json::parse(again.out);
  ASSERT_EQ(j["devices"].size(), 1u) << again.out;
  EXPECT_EQ(j["devices"][0]["port"], sims[1]->pty());
  // Each device holds what its file says now.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto check = Ntbctl({"check", "--port", sims[i]->pty(), "--config",
                               (folder.path() / ("s" + std::to_string(i) + ".json")).string(), "--timeout", "5000"});
    EXPECT_EQ(check.exitCode, 0) << i << ": " << check.out << check.err;
  }
  const auto lines = JsonLines(test::ReadFileText(Log()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2]["configSha256"], *Sha256OfFile(folder.path() / "s1.json"));
}

// The JSON of one station is the object of an entry of several stations'
// "devices", with the keys a single download always had.
TEST_F(LineShift, one_station_json_is_an_entry_of_several_stations_devices) {
  Start({{}, {}});
  const auto one = Ntbctl({"download", "--port", sims[0]->pty(), "--config", kMixed, "--out-dir", Out(), "--json"});
  const auto two = Ntbctl({"download", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--config", kMixed,
                           "--out-dir", Out(), "--json"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(two.exitCode, 0) << two.err;
  const auto single = nlohmann::json::parse(one.out);
  const auto entry = nlohmann::json::parse(two.out)["devices"][0];
  std::vector<std::string> singleKeys;
  for (const auto& [key, value] : single.items())
    if (key != "status") singleKeys.push_back(key);
  std::vector<std::string> entryKeys;
  for (const auto& [key, value] : entry.items()) entryKeys.push_back(key);
  EXPECT_EQ(singleKeys, entryKeys);
  EXPECT_EQ(single["status"], "Produce .EDS file is OK");
  for (const char* key : {"port", "outcome", "edsFile", "nodeId", "verified", "exitCode"})
    EXPECT_EQ(single[key], entry[key]) << key;
}

}  // namespace
}  // namespace ntb
