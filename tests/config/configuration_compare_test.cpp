/*
 * Tests CompareConfigurations, which turns two device models into readable difference lines, and
 * SameDeviceModule, which decides whether two slot entries name the same stored module. Each
 * parameterised case builds the first model from kBase and the second from its own JSON text. A
 * case may then edit the second model through a lambda, which reaches fields such as baudCode or
 * the output error arrays that the JSON format has no key for. Each case expects exactly the
 * listed lines, in order. Two standalone tests cover counter and pulse fields, labelled by file
 * names, and the module-name equivalence rule.
 */
#include "case_name.h"
#include "ntb/config/configuration_compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ntb/config/configuration.h"

namespace ntb {
namespace {

// 4012H8 (analog inputs), 43105RC (one setting for all channels), 4030
// (digital outputs), 4013 (analog outputs).
constexpr const char* kBase = R"({"slotCount": 4, "nodeId": 32, "baudRate": 125,
  "modules": ["4012H8", "43105RC", "4030", "4013"],
  "channelSettings": {"0": [0, 1, 2, 3, 4, 4, 0, 0], "1": [26]}})";

// Parses and builds through the same path the program uses for files; either failure is reported
// with its error text as a non-fatal test failure.
DeviceModel ModelOf(const std::string& text) {
  const auto config = ParseConfiguration(text);
  EXPECT_TRUE(config.has_value()) << config.error();
  const auto model = BuildOfflineModel(*config);
  EXPECT_TRUE(model.has_value()) << model.error();
  return *model;
}

// One comparison case: name becomes the test name, so it must be a valid, unique identifier; the
// two locks go beside the models; lines is the exact expected output, in order.
struct CompareCase {
  std::string name;
  std::string second;                                 // the second configuration's text
  std::function<void(DeviceModel&)> change;  // then changed in the model
  std::optional<bool> firstLock;
  std::optional<bool> secondLock;
  std::vector<std::string> lines;
};

// Lets googletest print a failing case readably through the shared PrintCase helper.
void PrintTo(const CompareCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class CompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, names_each_difference_with_both_values) {
  const CompareCase& c = GetParam();
  const DeviceModel first = ModelOf(kBase);
  DeviceModel second = ModelOf(c.second);
  // change is an empty std::function for cases that differ only in their text, so it is tested
  // before the call.
  if (c.change) c.change(second);
  // The first side is labelled "device" and the second "file", which is why every expected line
  // names the device value before the file value.
  EXPECT_EQ(CompareConfigurations({first, "device", c.firstLock}, {second, "file", c.secondLock}), c.lines);
}

std::string Base() { return kBase; }
// Returns kBase with only the first occurrence of from replaced by to; from must occur in kBase,
// or find gives npos and replace throws.
std::string With(const std::string& from, const std::string& to) {
  std::string text = kBase;
  text.replace(text.find(from), from.size(), to);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    testing::Values(
        CompareCase{"equal_configurations_give_no_lines", Base(), nullptr, {}, {}, {}},
        CompareCase{"node_id", With("\"nodeId\": 32", "\"nodeId\": 5"), nullptr, {}, {}, {"node ID: device 32, file 5"}},
        CompareCase{"baud_rate",
                    With("\"baudRate\": 125", "\"baudRate\": 500"),
                    nullptr,
                    {},
                    {},
                    {"baud rate: device 125 kbit/s, file 500 kbit/s"}},
        CompareCase{"baud_code_without_a_rate",
                    Base(),
                    [](DeviceModel& m) { m.baudCode = kBaudCodeInitialMode; },
                    {},
                    {},
                    {"baud rate: device 125 kbit/s, file code 9 (Initial Mode)"}},
        CompareCase{"slot_count_alone_when_it_differs",
                    R"({"slotCount": 2, "nodeId": 5, "baudRate": 500, "modules": ["4012H8", null]})",
                    nullptr,
                    {},
                    {},
                    {"slot count: device 4, file 2"}},
        CompareCase{"other_module_is_named_once_without_its_channels",
                    With("\"4030\", \"4013\"", "\"4030\", null"),
                    nullptr,
                    {},
                    {},
                    {"slot 3: device 4013, file no module"}},
        CompareCase{"channel_setting",
                    With("[0, 1, 2, 3, 4, 4, 0, 0]", "[0, 1, 4, 3, 4, 4, 0, 1]"),
                    nullptr,
                    {},
                    {},
                    {"slot 0 channel 2: device 0x02, file 0x04", "slot 0 channel 7: device 0x00, file 0x01"}},
        CompareCase{"one_setting_for_all_channels_is_one_line",
                    With("\"1\": [26]", "\"1\": [13]"),
                    nullptr,
                    {},
                    {},
                    {"slot 1 all channels: device 0x1A, file 0x0D"}},
        CompareCase{"digital_output_error_behaviour_per_byte",
                    Base(),
                    [](DeviceModel& m) {
                      // Byte 1 of the 4030 in slot 2; the untouched side keeps its built values,
                      // which print as 0xFF for the mode and 0x00 for the value.
                      m.slots[2].doErrorMode[1] = 0;
                      m.slots[2].doErrorValue[1] = 0x5A;
                    },
                    {},
                    {},
                    {"slot 2 output byte 1 error mode: device 0xFF, file 0x00",
                     "slot 2 output byte 1 error value: device 0x00, file 0x5A"}},
        CompareCase{"analog_output_error_value_negative_as_32_bits",
                    Base(),
                    [](DeviceModel& m) { m.slots[3].aoErrorValue[3] = -1; },
                    {},
                    {},
                    {"slot 3 channel 3 analog error value: device 0x00, file 0xFFFFFFFF"}},
        CompareCase{"lock_only_when_a_side_sets_it", Base(), nullptr, true, std::nullopt,
                    {"lock: device locked, file not set"}},
        CompareCase{"same_lock_is_equal", Base(), nullptr, false, false, {}},
        CompareCase{"other_lock", Base(), nullptr, false, true, {"lock: device unlocked, file locked"}}),
    [](const testing::TestParamInfo<CompareCase>& param) { return param.param.name; });

// Slot 0 holds a 4045 and slot 1 a 4047; only one field in each slot changes, so exactly two lines
// are expected, in slot order.
TEST(CompareTest, counter_and_pulse_parameters_are_compared_per_channel) {
  const std::string text = R"({"slotCount": 2, "nodeId": 12, "baudRate": 250, "modules": ["4045", "4047"]})";
  const DeviceModel first = ModelOf(text);
  DeviceModel second = ModelOf(text);
  second.slots[0].counterUpdateTime[1] = 100;
  second.slots[1].pulseLong[0] = 2000000000;
  const auto lines = CompareConfigurations({first, "a.json", {}}, {second, "b.json", {}});
  ASSERT_EQ(lines.size(), 2u);
  // The untouched side holds the built update time, 0x14A; the changed value 100 prints as 0x64.
  EXPECT_EQ(lines[0], "slot 0 channel 1 counter update time: a.json 0x14A, b.json 0x64");
  // rfind at position 0 acts as a starts-with check, leaving the untouched side's pulse value
  // unpinned; 2000000000 prints as 0x77359400.
  EXPECT_EQ(lines[1].rfind("slot 1 channel 0 pulse value: a.json ", 0), 0u) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(", b.json 0x77359400")) << lines[1];
}

// Two variants stored under one name compare equal and two empty slots are equal, but 43105RC and
// 43105R differ, and an occupied slot differs from an empty one.
TEST(SameDeviceModuleTest, variants_the_device_stores_under_one_name_are_the_same) {
  EXPECT_TRUE(SameDeviceModule("43118P", "43118A5"));
  EXPECT_TRUE(SameDeviceModule(std::nullopt, std::nullopt));
  EXPECT_FALSE(SameDeviceModule("43105RC", "43105R"));
  EXPECT_FALSE(SameDeviceModule("4030", std::nullopt));
}

}  // namespace
}  // namespace ntb
