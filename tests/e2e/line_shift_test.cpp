// ntbctl through a line shift, end to end against one ntbsim per station:
// auditing every station of a plan, resetting several stations with one
// answer, and running a plan again for the stations that failed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_process.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::EepromFile;
using test::SimulatorProcess;
using test::TemporaryFolder;

const std::string kMixed = (std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json").string();

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

struct LineShift : testing::Test {
  static test::ProcessResult Ntbctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), NTBCTL_PATH);
    return test::RunProcess(arguments);
  }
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
                                       " check --plan - --json < '" + plan + "'"});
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

}  // namespace
}  // namespace ntb
