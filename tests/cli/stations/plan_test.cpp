// Plans: a station's own node ID and bit rate in place of the configuration's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "case_name.h"
#include "stations/plan.h"
#include "ntb/config/configured_device.h"

namespace ntb::cli {
namespace {

// A configuration file whose node ID is 32, as the WithPlanValues test checks before using it.
const std::filesystem::path kMixed = std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json";

// Writes the plan text to a temp file on construction and removes it on destruction, so ReadPlan
// reads a real file. The name part keeps the files of different tests apart.
struct PlanFile {
  PlanFile(const std::string& name, const std::string& text)
      : path(std::filesystem::temp_directory_path() / ("ntb-plan-test-" + name + ".json")) {
    // The temporary stream is flushed and closed at the end of this statement, before any test
    // reads the file.
    std::ofstream(path) << text;
  }
  ~PlanFile() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

TEST(ReadPlan, an_entry_may_give_the_node_id_and_the_bit_rate_of_its_device) {
  const PlanFile plan("values", R"([{"port": "/dev/ttyUSB0", "config": "line.json", "nodeId": 5, "baudRate": 250},
                                    {"port": "/dev/ttyUSB1", "config": "line.json"}])");
  const auto stations = ReadPlan(plan.path);
  ASSERT_TRUE(stations) << stations.error();
  ASSERT_EQ(stations->size(), 2u);
  EXPECT_EQ((*stations)[0].nodeId, 5);
  EXPECT_EQ((*stations)[0].baudRateKbps, 250);
  // Keys that an entry leaves out read as empty optionals, not as zero.
  EXPECT_FALSE((*stations)[1].nodeId);
  EXPECT_FALSE((*stations)[1].baudRateKbps);
  // The plan values are part of the configuration key, so the same config file keys differently
  // with and without a node ID and bit rate.
  EXPECT_NE(ConfigurationKey((*stations)[0]), ConfigurationKey((*stations)[1]));
}

struct RefusalCase {
  std::string name;
  std::string entryTail;
  std::string message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { test::PrintCase(c, os); }

class PlanValueRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(PlanValueRefused, names_the_entry_and_what_is_allowed) {
  const RefusalCase& c = GetParam();
  // Each case appends its own tail to an otherwise valid single entry. The refusal must name the
  // plan file and the entry, counted from 1.
  const PlanFile plan(test::CaseName(c.name), R"([{"port": "/dev/ttyUSB0", "config": "line.json")" + c.entryTail + "}]");
  const auto stations = ReadPlan(plan.path);
  ASSERT_FALSE(stations);
  EXPECT_EQ(stations.error(), plan.path.string() + ": entry 1: " + c.message);
}

// The refused values are a node ID outside 1 to 127, a node ID written as a string, a bit rate
// outside the listed set, and a key that no entry has.
INSTANTIATE_TEST_SUITE_P(
    Values, PlanValueRefused,
    testing::Values(
        RefusalCase{"node ID 0", R"(, "nodeId": 0)", "\"nodeId\" must be a whole number from 1 to 127"},
        RefusalCase{"node ID 128", R"(, "nodeId": 128)", "\"nodeId\" must be a whole number from 1 to 127"},
        RefusalCase{"node ID as a text", R"(, "nodeId": "5")", "\"nodeId\" must be a whole number from 1 to 127"},
        RefusalCase{"bit rate the device does not have", R"(, "baudRate": 100)",
                    "\"baudRate\" must be one of 10, 20, 50, 125, 250, 500, 800, 1000 (kbit/s)"},
        RefusalCase{"a key of no entry", R"(, "node": 5)",
                    "unknown key \"node\" (an entry has \"port\" and \"config\", and may have \"nodeId\" and "
                    "\"baudRate\")"}),
    test::ByName());

TEST(WithPlanValues, makes_the_device_with_the_plans_node_id_and_keeps_the_files_hash) {
  const auto configured = ReadConfiguredDeviceFile(kMixed);
  ASSERT_TRUE(configured) << configured.error();
  ASSERT_EQ(configured->model.nodeId, 32);
  const Station station{"/dev/ttyUSB0", kMixed.string(), 5, 250};
  const auto made = WithPlanValues(*configured, station);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->config.nodeId, 5);
  EXPECT_EQ(made->model.nodeId, 5);
  // A plan bit rate of 250 kbit/s becomes baud code 4 in the made configuration.
  EXPECT_EQ(made->config.baudCode, 4);
  // The hash and the lock are copied from the file unchanged, even though the node ID now differs
  // from the file's.
  EXPECT_EQ(made->sha256, configured->sha256);
  EXPECT_EQ(made->lock, configured->lock);
  // The rest of the device is the file's.
  EXPECT_EQ(made->model.SlotsInUse().size(), configured->model.SlotsInUse().size());
  // A device whose switches give 5 at 250 kbit/s gives no notice; one at 32 does.
  DeviceModel device = made->model;
  // SwitchNotices compares the device's values with the made configuration. Matching values give
  // no notice, and a single differing node ID gives one.
  EXPECT_TRUE(SwitchNotices(*made, device).empty());
  device.nodeId = 32;
  EXPECT_EQ(SwitchNotices(*made, device).size(), 1u);
  // Without plan values the file's device as it is.
  const auto same = WithPlanValues(*configured, Station{"/dev/ttyUSB0", kMixed.string(), std::nullopt, std::nullopt});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->model.nodeId, 32);
}

}  // namespace
}  // namespace ntb::cli
