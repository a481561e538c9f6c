/*
 * Tests MatchDevice, which compares a Configuration's module list with a device model and returns
 * one message per difference. WithModules builds a configuration whose slot count is the list
 * length. Device turns such a configuration into a model through BuildOfflineModel, so both sides
 * are built from module names alone. The parameterised cases cover slot count, module and
 * empty-slot differences, and variant names that count as a match. The last test shows that a
 * matching variant rewrites the model's slot.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/config/configuration.h"
#include "ntb/config/device_match.h"

namespace ntb {
namespace {

Configuration WithModules(std::vector<std::optional<std::string>> modules) {
  Configuration config;
  // The slot count follows the list length, so a list shorter than the other yields the slot count
  // difference.
  config.slotCount = static_cast<std::uint8_t>(modules.size());
  config.modules = std::move(modules);
  return config;
}

DeviceModel Device(std::vector<std::optional<std::string>> modules) {
  auto model = BuildOfflineModel(WithModules(std::move(modules)));
  EXPECT_TRUE(model.has_value());
  return model.value_or(DeviceModel{});
}

struct MatchCase {
  std::string name;
  std::vector<std::optional<std::string>> wanted;
  std::vector<std::optional<std::string>> found;
  std::vector<std::string> differences;
};

void PrintTo(const MatchCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class DeviceMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DeviceMatch, lists_every_difference) {
  // Not const, because MatchDevice may rewrite the model's slots, as the last test shows.
  DeviceModel model = Device(GetParam().found);
  EXPECT_EQ(MatchDevice(WithModules(GetParam().wanted), model), GetParam().differences);
}

INSTANTIATE_TEST_SUITE_P(
    Arrangements, DeviceMatch,
    ::testing::Values(
        MatchCase{"same_modules", {"4030", std::nullopt}, {"4030", std::nullopt}, {}},
        MatchCase{"another_slot_count", {"4030"}, {"4030", "4030"},
                  {"slot count: the configuration has 1, the device has 2"}},
        MatchCase{"another_module_and_an_empty_slot", {"4030", "43105RC"}, {"4022", std::nullopt},
                  {"slot 0: the configuration has 4030, the device has 4022",
                   "slot 1: the configuration has 43105RC, the device has no module"}},
        MatchCase{"channel_mode_variant_matches", {"4012H16", "4030"}, {"4012H8", "4030"}, {}},
        MatchCase{"serial_variants_stored_under_one_name_match", {"43118P", "43118E5"}, {"43118A5", "43118"}, {}},
        MatchCase{"another_serial_model_differs", {"43105RC"}, {"43118"},
                  {"slot 0: the configuration has 43105RC, the device has 43118"}}),
    [](const ::testing::TestParamInfo<MatchCase>& param) { return param.param.name; });

TEST(DeviceMatchSwitch, a_channel_mode_variant_switches_the_device_model) {
  DeviceModel model = Device({"4012H8"});
  // 4012H16 wanted and 4012H8 found match, and the slot then takes the wanted name and its 16
  // channels.
  ASSERT_TRUE(MatchDevice(WithModules({"4012H16"}), model).empty());
  EXPECT_EQ(model.slots[0].modelName, "4012H16");
  EXPECT_EQ(model.slots[0].channelCount, 16);
}

}  // namespace
}  // namespace ntb
