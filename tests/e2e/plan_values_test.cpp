// One configuration for every station of a line: the plan gives each
// station's node ID, and the device's switches are checked against it.

#include <gtest/gtest.h>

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

using test::SimulatorProcess;
using test::TemporaryFolder;

const std::string kMixed = (std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json").string();
const std::string kNotice = "the device's node ID switches give 33, not 6; the EDS file uses 33";

struct PlanValues : testing::Test {
  // The simulated mixed device with its node ID switches at `nodeId`.
  std::string DeviceWithSwitches(int nodeId) {
    auto device = nlohmann::json::parse(test::ReadFileText(std::string(NTBSIM_DEVICES_DIR) + "/ntb3460_mixed.json"));
    device["nodeId"] = nodeId;
    const auto path = folder.path() / ("device" + std::to_string(nodeId) + ".json");
    std::ofstream(path) << device.dump(2);
    return path.string();
  }
  std::filesystem::path Eeprom(const std::string& name) const { return folder.path() / (name + ".eep"); }
  std::string WritePlan(const nlohmann::json& plan) const {
    std::ofstream(folder.path() / "plan.json") << plan.dump(2);
    return (folder.path() / "plan.json").string();
  }
  std::string Out() const { return (folder.path() / "eds").string(); }

  TemporaryFolder folder;
};

TEST_F(PlanValues, each_station_gets_the_plans_node_id_and_switches_that_differ_leave_a_notice) {
  // Switches at 5 for node 5; switches at 33 for node 6; no plan value: the file's 32.
  SimulatorProcess matching(Eeprom("matching"), {"--device", DeviceWithSwitches(5)});
  SimulatorProcess mismatching(Eeprom("mismatching"), {"--device", DeviceWithSwitches(33)});
  SimulatorProcess fileValue(Eeprom("file_value"), {});
  const std::string plan = WritePlan({{{"port", matching.pty()}, {"config", kMixed}, {"nodeId", 5}},
                                      {{"port", mismatching.pty()}, {"config", kMixed}, {"nodeId", 6}},
                                      {{"port", fileValue.pty()}, {"config", kMixed}}});
  const std::string report = (folder.path() / "shift.csv").string();
  const auto r = test::RunNtbctl({"download", "--plan", plan, "--out-dir", Out(), "--json", "--report", report});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["devices"].size(), 3u);
  // The switch notice only where the switches differ from the plan (a fresh
  // device also says that no configuration was stored).
  const auto hasSwitchNotice = [&](std::size_t i) {
    for (const auto& notice : j["devices"][i]["notices"])
      if (notice.get<std::string>().find("switches") != std::string::npos) return true;
    return false;
  };
  EXPECT_EQ(j["devices"][0]["nodeId"], 5);
  EXPECT_FALSE(hasSwitchNotice(0)) << r.out;
  EXPECT_EQ(j["devices"][0]["edsFile"], (std::filesystem::path(Out()) / "COPn5.eds").string());
  EXPECT_EQ(j["devices"][1]["nodeId"], 33);
  EXPECT_NE(j["devices"][1]["notices"].dump().find(kNotice), std::string::npos) << r.out;
  EXPECT_EQ(j["devices"][2]["nodeId"], 32);
  EXPECT_FALSE(hasSwitchNotice(2)) << r.out;
  // Each EDS file is named after the node ID the device has.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Out()) / "COPn5.eds"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Out()) / "COPn33.eds"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Out()) / "COPn32.eds"));
  // Never a plain OK for the station whose switches gave another node ID.
  EXPECT_NE(r.err.find("OK, 1 notice"), std::string::npos) << r.err;
  const std::string csv = test::ReadFileText(report);
  const auto rowOf = [&](const std::string& port) {
    const auto at = csv.find("\r\n" + port + ",");
    return at == std::string::npos ? std::string() : csv.substr(at + 2, csv.find("\r\n", at + 2) - at - 2);
  };
  EXPECT_TRUE(rowOf(mismatching.pty()).starts_with(mismatching.pty() + ",33,OK,,\"")) << csv;
  EXPECT_NE(rowOf(mismatching.pty()).find(kNotice), std::string::npos) << csv;
  EXPECT_TRUE(rowOf(matching.pty()).starts_with(matching.pty() + ",5,OK,,")) << csv;
  EXPECT_EQ(rowOf(matching.pty()).find("switches"), std::string::npos) << csv;
  // The audit of the plan compares each device with its plan values.
  const auto audit = test::RunNtbctl({"check", "--plan", WritePlan({{{"port", matching.pty()}, {"config", kMixed},
                                                                     {"nodeId", 5}}})});
  EXPECT_EQ(audit.exitCode, 0) << audit.out << audit.err;
}

TEST_F(PlanValues, require_switch_match_refuses_switches_that_differ_from_the_plans_node_id) {
  SimulatorProcess mismatching(Eeprom("mismatching"), {"--device", DeviceWithSwitches(33)});
  const auto before = test::EepromFile(Eeprom("mismatching")).bytes();
  const std::string plan = WritePlan({{{"port", mismatching.pty()}, {"config", kMixed}, {"nodeId", 6}}});
  const auto r = test::RunNtbctl({"download", "--plan", plan, "--out-dir", Out(), "--json", "--require-switch-match"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["devices"][0]["outcome"], "switchMismatch");
  EXPECT_NE(j["devices"][0]["message"].get<std::string>().find(kNotice), std::string::npos) << r.out;
  EXPECT_EQ(test::EepromFile(Eeprom("mismatching")).bytes(), before);
}

}  // namespace
}  // namespace ntb
