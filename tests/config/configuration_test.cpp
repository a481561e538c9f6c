/*
 * Tests the JSON configuration loader and the code around it. ParseConfiguration and
 * LoadConfigurationFile turn text or a file into a Configuration or an error string.
 * BuildOfflineModel and ApplyChannelSettings turn that into a device model.
 * ConfigurationFromModel, ConfigurationToJsonText, SaveConfigurationFile and ModelToJson carry a
 * model back out. Most tests feed literal JSON and check either parsed fields or the exact error
 * message, character for character. The BadConfigurations suite breaks one field per case; other
 * tests check limits on nesting, length, size and raw bytes, and file tests use temporary paths
 * named by process ID.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "ntb/config/configuration.h"
#include "ntb/config/offline_setup.h"
#include "ntb/config/setting_values.h"

namespace ntb {
namespace {

// Folder of sample configuration files under the directory given by the NTB_TEST_DATA_DIR macro.
const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "config";

// Records any parse error as a non-fatal failure and returns a default Configuration, so the
// test's later checks still run and fail on their own.
Configuration Load(std::string_view text) {
  auto config = ParseConfiguration(text);
  EXPECT_TRUE(config.has_value()) << config.error();
  return config.value_or(Configuration{});
}

TEST(Configuration, ExampleLoadsThroughTheSaveSettingRoad) {
  const Configuration config = Load(R"({ "slotCount": 4, "nodeId": 5, "baudRate": 125,
    "modules": ["4022", "43105RC", null, "4012H16"],
    "channelSettings": { "0": [5, 128], "3": [0, 0, 4] },
    "description": "Line 3", "createdBy": "QA", "errorControl": "heartbeat", "timeStamp": true, "lock": true })");
  // baudRate is given in kbit/s but stored as a code: 125 gives 3 here, and the tests below map
  // 1000 to 7 and 50 to 2.
  EXPECT_EQ(config.baudCode, 3);
  EXPECT_EQ(config.errorControl, ErrorControl::Heartbeat);
  EXPECT_TRUE(config.timeStamp);
  // lock is optional; this compares against the engaged value true.
  EXPECT_EQ(config.lock, true);
  EXPECT_EQ(config.description, "Line 3");

  const auto model = BuildOfflineModel(config);
  ASSERT_TRUE(model.has_value()) << model.error();
  // "0": [5, 128] sets channels 0 and 1 of the 4022 in order.
  EXPECT_EQ(model->slots[0].channelSetting[0], 5);
  EXPECT_EQ(model->slots[0].channelSetting[1], 128);
  EXPECT_EQ(model->slots[3].modelName, "4012H16");
  EXPECT_EQ(model->slots[3].channelCount, 16);
  // Slot 3 got [0, 0, 4], so channel 2 takes setting 4 and is a current range, while channel 3,
  // which got no entry, is not.
  EXPECT_EQ(model->slots[3].rangeIsCurrent[2], 1);
  EXPECT_EQ(model->slots[3].rangeIsCurrent[3], 0);
  // null in modules leaves slot 2 without a recognised module.
  EXPECT_FALSE(model->slots[2].recognised());
  EXPECT_EQ(model->totals.analogInputBytes, 48);
}

TEST(Configuration, OptionalFieldsHaveDefaults) {
  const Configuration config = Load(R"({"slotCount": 1, "nodeId": 0, "baudRate": 1000, "modules": ["None"]})");
  EXPECT_EQ(config.baudCode, 7);
  // errorControl defaults to node guarding, and an absent lock stays unset rather than becoming
  // false.
  EXPECT_EQ(config.errorControl, ErrorControl::NodeGuarding);
  EXPECT_FALSE(config.lock.has_value());
  // "None" is taken like null, as an empty slot.
  EXPECT_EQ(config.modules[0], std::nullopt);
}

TEST(Configuration, CommonSettingTakesOneValueForAllChannels) {
  const Configuration config =
      Load(R"({"slotCount": 1, "nodeId": 1, "baudRate": 125, "modules": ["43109"], "channelSettings": {"0": [52]}})");
  const auto model = BuildOfflineModel(config);
  ASSERT_TRUE(model.has_value());
  // The 43109 has one setting for all channels, so a single entry fills all four.
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(model->slots[0].channelSetting[ch], 52);
  EXPECT_FLOAT_EQ(model->slots[0].rangeSpan[3], 5);
}

TEST(Configuration, RangeCodesMayBeWrittenAsTheirTwoHexadecimalDigits) {
  const Configuration config = Load(
      R"({"slotCount": 1, "nodeId": 1, "baudRate": 125, "modules": ["43106Z"], "channelSettings": {"0": ["1A", "0e", 6]}})");
  // Strings are read as two hexadecimal digits in either letter case, so "0e" is 14, while bare
  // numbers stay decimal.
  EXPECT_EQ(config.channelSettings.at(0), (std::vector<int>{0x1A, 0x0E, 6}));
}

TEST(Configuration, ModelNamesAreTakenWithoutRegardToLetterCase) {
  const Configuration config =
      Load(R"({"slotCount": 2, "nodeId": 1, "baudRate": 125, "modules": ["4012h8", "43105rc"]})");
  // Names match ignoring case and are stored in their canonical spelling.
  EXPECT_EQ(config.modules.at(0), "4012H8");
  EXPECT_EQ(config.modules.at(1), "43105RC");
  EXPECT_EQ(OfflineModelNamed("4011h16"), "4011H16");
  // "none" means an empty slot, and a partial name such as "4012H" matches nothing.
  EXPECT_EQ(OfflineModelNamed("none"), std::nullopt);
  EXPECT_EQ(OfflineModelNamed("4012H"), std::nullopt);
}

TEST(Configuration, AFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs in the file system";
#else
  // The process ID keeps parallel runs from sharing the FIFO; any leftover from an earlier run is
  // removed first so mkfifo succeeds.
  const auto fifo = std::filesystem::temp_directory_path() / ("ntb-config-fifo-" + std::to_string(::getpid()));
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto config = LoadConfigurationFile(fifo);  // opening a FIFO nobody writes would wait for ever
  // Removed before the asserts, since a failing ASSERT returns early and would leave the FIFO
  // behind.
  std::filesystem::remove(fifo);
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(), "cannot read " + fifo.string() +
                                ": not a regular file; give \"-\" to read the configuration from standard input");
#endif
}

TEST(Configuration, HeaderTextsOfTheLongestAllowedLengthLoad) {
  // 200 characters is the longest header text accepted; 201 is refused in the BadConfigurations
  // cases.
  const Configuration config = Load(R"({"slotCount": 1, "nodeId": 1, "baudRate": 125, "modules": [null], "description": ")" +
                                    std::string(200, 'd') + R"("})");
  EXPECT_EQ(config.description.size(), kMaxHeaderTextLength);
}

TEST(SettingValues, ClosestModelNameIgnoresCaseAndRefusesFarNames) {
  EXPECT_EQ(ClosestModelName("4012h8"), "4012H8");
  // Near names are corrected: "4012H9" is one character off "4012H8", while "thermo" is far from
  // every model and gets no suggestion.
  EXPECT_EQ(ClosestModelName("4012H9"), "4012H8");
  EXPECT_EQ(ClosestModelName("43105Rc"), "43105RC");
  EXPECT_EQ(ClosestModelName("thermo"), std::nullopt);
  // The list starts with 4012H8, includes the extra models, and leaves out "None", which is not a
  // model.
  const auto names = ConfigurationModelNames();
  EXPECT_EQ(names.front(), "4012H8");
  for (const std::string_view extra : {"4011H8", "4011H16", "4012C", "43111", "43131"})
    EXPECT_NE(std::ranges::find(names, extra), names.end()) << extra;
  EXPECT_EQ(std::ranges::find(names, "None"), names.end());
}

TEST(SettingValues, MeaningsAsThePanelShowsThem) {
  // 43105RC offers three settings; serial models show each value as two hexadecimal digits, so
  // 0x1A reads "1A".
  const auto rc = SettingValues(*FindModelOptions(ModuleFamily::Serial, "43105RC"));
  ASSERT_EQ(rc.size(), 3u);
  EXPECT_EQ(rc[2].value, 0x1A);
  EXPECT_EQ(rc[2].text, "1A: 0mA ~ +20mA");
  // 4012H8 texts show the value in decimal, and the 4022, which has no settings, gives an empty
  // list.
  const auto h8 = SettingValues(*FindModelOptions(ModuleFamily::Parallel, "4012H8"));
  ASSERT_EQ(h8.size(), 5u);
  EXPECT_EQ(h8[0].text, "0: -10.00 V ~ +10.00 V");
  EXPECT_TRUE(SettingValues(*FindModelOptions(ModuleFamily::Parallel, "4022")).empty());
  // EntryMeaning explains what the channelSettings entries mean for a model: one per channel for
  // the 4012H8, one shared value for the 43109.
  EXPECT_EQ(EntryMeaning(*FindModelOptions(ModuleFamily::Parallel, "4012H8"), 2),
            "one entry per channel, channels 0 to 7 (entry n is channel n)");
  EXPECT_EQ(EntryMeaning(*FindModelOptions(ModuleFamily::Serial, "43109"), 1),
            "one setting for all 4 channels: give one entry (or equal entries)");
}

// One refused configuration: name becomes the test name, json is the input and error the exact
// expected message.
struct BadCase {
  const char* name;
  std::string json;
  std::string error;
};
void PrintTo(const BadCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class BadConfigurations : public ::testing::TestWithParam<BadCase> {};
// Each input must fail, and the message must match exactly.
TEST_P(BadConfigurations, AreRefusedWithAMessageNamingTheField) {
  const auto config = ParseConfiguration(GetParam().json);
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(), GetParam().error);
}
// Adjacent string literals concatenate, so BASE splices valid nodeId and baudRate fields into each
// case; it is undefined after the suite so it cannot leak into later code.
#define BASE R"("nodeId": 5, "baudRate": 125, )"
// slotCount 3 lies in range but no device has three slots, unlike 0, 8 or -1; "4012H" and
// "43105RX" get a suggestion while "PT100" is too far for one; the 4044 given only channel 0 = 0
// fails because channel 1 keeps its default 3; in "a\nb" the line break is reported at position 2,
// counting from 1; a repeated key is caught even inside channelSettings.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadConfigurations,
    ::testing::Values(
        BadCase{"slotCount_3_is_not_a_device", R"({"slotCount": 3, )" BASE R"("modules": [null, null, null]})",
                "slotCount: 3 is not a device; allowed 1, 2 or 4"},
        BadCase{"slotCount_8_out_of_range",
                R"({"slotCount": 8, )" BASE R"("modules": []})", "slotCount: 8 is out of range; allowed 1 to 4"},
        BadCase{"slotCount_0_out_of_range",
                R"({"slotCount": 0, )" BASE R"("modules": []})", "slotCount: 0 is out of range; allowed 1 to 4"},
        BadCase{"slotCount_negative",
                R"({"slotCount": -1, )" BASE R"("modules": []})", "slotCount: -1 is out of range; allowed 1 to 4"},
        BadCase{"nodeId_128_out_of_range", R"({"slotCount": 1, "nodeId": 128, "baudRate": 125, "modules": [null]})",
                "nodeId: 128 is out of range; allowed 0 to 127"},
        BadCase{"nodeId_as_text", R"({"slotCount": 1, "nodeId": "5", "baudRate": 125, "modules": [null]})",
                "nodeId: must be a whole number from 0 to 127"},
        BadCase{"baudRate_100_not_a_bit_rate", R"({"slotCount": 1, "nodeId": 5, "baudRate": 100, "modules": [null]})",
                "baudRate: 100 is not a CAN bit rate; allowed (kbit/s) 10, 20, 50, 125, 250, 500, 800, 1000"},
        BadCase{"baudRate_missing", R"({"slotCount": 1, "nodeId": 5, "modules": [null]})", "baudRate: missing"},
        BadCase{"modules_fewer_than_slots", R"({"slotCount": 2, )" BASE R"("modules": [null]})",
                "modules: must be a list with one entry per slot (2), each a model name, \"None\" or null"},
        BadCase{"model_4012H_near_4012H8", R"({"slotCount": 1, )" BASE R"("modules": ["4012H"]})",
                "modules slot 0: \"4012H\" is not a known model; did you mean \"4012H8\"? Otherwise use \"None\", "
                "null, or a model of the off-line module list (e.g. \"4012H8\", \"4030\", \"43105RC\"; also "
                "\"4011H8\", \"4011H16\", \"4012C\", \"43111\", \"43131\")"},
        BadCase{"model_43105RX_unknown", R"({"slotCount": 1, )" BASE R"("modules": ["43105RX"]})",
                "modules slot 0: \"43105RX\" is not a known model; did you mean \"43105R\"? Otherwise use \"None\", "
                "null, or a model of the off-line module list (e.g. \"4012H8\", \"4030\", \"43105RC\"; also "
                "\"4011H8\", \"4011H16\", \"4012C\", \"43111\", \"43131\")"},
        BadCase{"model_PT100_unknown", R"({"slotCount": 1, )" BASE R"("modules": ["PT100"]})",
                "modules slot 0: \"PT100\" is not a known model; use \"None\", null, or a model of the off-line "
                "module list (e.g. \"4012H8\", \"4030\", \"43105RC\"; also \"4011H8\", \"4011H16\", \"4012C\", "
                "\"43111\", \"43131\")"},
        BadCase{"setting_8_not_offered_by_43105RC",
                R"({"slotCount": 1, )" BASE R"("modules": ["43105RC"], "channelSettings": {"0": [13, 8]}})",
                "channelSettings slot 0 channel 1: 8 is not offered by 43105RC; allowed: \"07\" (+4mA ~ +20mA), "
                "\"0D\" (-20mA ~ +20mA), \"1A\" (0mA ~ +20mA)"},
        BadCase{"setting_5_not_offered_by_4012H8",
                R"({"slotCount": 1, )" BASE R"("modules": ["4012H8"], "channelSettings": {"0": [5]}})",
                "channelSettings slot 0 channel 0: 5 is not offered by 4012H8; allowed: 0 (-10.00 V ~ +10.00 V), "
                "1 (- 5.00 V ~ + 5.00 V), 2 (- 2.50 V ~ + 2.50 V), 3 (- 1.25 V ~ + 1.25 V), 4 (-20.00mA ~ +20.00mA)"},
        BadCase{"setting_3_not_offered_by_43108",
                R"({"slotCount": 1, )" BASE R"("modules": ["43108"], "channelSettings": {"0": [3]}})",
                "channelSettings slot 0 channel 0: 3 is not offered by 43108; allowed: 0 (0.00mA ~ +20.00 mA), "
                "1 (4.00mA ~ +20.00 mA), 2 (0.00 V ~ +10.00 V)"},
        BadCase{"setting_1G_not_hexadecimal",
                R"({"slotCount": 1, )" BASE R"("modules": ["43105RC"], "channelSettings": {"0": ["1G"]}})",
                "channelSettings slot 0 entry 0: \"1G\" is not a whole number from 0 to 255 or two hexadecimal "
                "digits in quotes (\"1A\")"},
        BadCase{"unequal_settings_for_43102",
                R"({"slotCount": 1, )" BASE R"("modules": ["43102"], "channelSettings": {"0": [32, 33]}})",
                "channelSettings slot 0: one setting applies to all channels of 43102; give one value or equal "
                "values"},
        BadCase{"counter_pair_in_two_modes",
                R"({"slotCount": 1, )" BASE R"("modules": ["4045"], "channelSettings": {"0": [2, 4]}})",
                "channelSettings slot 0 channels 0 and 1: a counter pair in a two-input mode (0, 1, 4) must have "
                "both channels in the same mode; got 2 and 4"},
        BadCase{"counter_pair_against_its_default",
                R"({"slotCount": 1, )" BASE R"("modules": ["4044"], "channelSettings": {"0": [0]}})",
                "channelSettings slot 0 channels 0 and 1: a counter pair in a two-input mode (0, 1, 4) must have "
                "both channels in the same mode; got 0 and 3"},
        BadCase{"settings_for_4030_without_settings",
                R"({"slotCount": 1, )" BASE R"("modules": ["4030"], "channelSettings": {"0": [1]}})",
                "channelSettings slot 0: 4030 has no channel settings"},
        BadCase{"settings_for_an_empty_slot",
                R"({"slotCount": 2, )" BASE R"("modules": ["4013", null], "channelSettings": {"1": [0]}})",
                "channelSettings slot 1: the slot is empty"},
        BadCase{"settings_for_slot_1_of_1",
                R"({"slotCount": 1, )" BASE R"("modules": ["4013"], "channelSettings": {"1": [0]}})",
                "channelSettings: \"1\" is not a slot; allowed \"0\" to \"0\""},
        BadCase{"five_entries_for_4013",
                R"({"slotCount": 1, )" BASE R"("modules": ["4013"], "channelSettings": {"0": [0, 0, 0, 0, 0]}})",
                "channelSettings slot 0: 4013 takes at most 4 entries, got 5"},
        BadCase{"three_bit_maps_for_4022",
                R"({"slotCount": 1, )" BASE R"("modules": ["4022"], "channelSettings": {"0": [1, 2, 3]}})",
                "channelSettings slot 0: 4022 takes at most 2 direction bit maps, got 3"},
        BadCase{"setting_minus_1",
                R"({"slotCount": 1, )" BASE R"("modules": ["4013"], "channelSettings": {"0": [-1]}})",
                "channelSettings slot 0 entry 0: -1 is not a whole number from 0 to 255 or two hexadecimal digits "
                "in quotes (\"1A\")"},
        BadCase{"description_with_a_line_break",
                R"({"slotCount": 1, )" BASE R"("modules": [null], "description": "a\nb"})",
                "description: contains the control character 0x0A at position 2; only printable ASCII "
                "characters are allowed"},
        BadCase{"errorControl_none", R"({"slotCount": 1, )" BASE R"("modules": [null], "errorControl": "none"})",
                "errorControl: \"none\" is not allowed; use \"guarding\" or \"heartbeat\""},
        BadCase{"lock_as_number",
                R"({"slotCount": 1, )" BASE R"("modules": [null], "lock": 1})", "lock: must be true or false"},
        BadCase{"unknown_field_nodeID", R"({"slotCount": 1, )" BASE R"("modules": [null], "nodeID": 1})",
                "unknown field \"nodeID\"; known fields: slotCount, nodeId, baudRate, modules, channelSettings, "
                "description, createdBy, errorControl, timeStamp, lock"},
        BadCase{"not_an_object", R"([1, 2])", "the configuration must be a JSON object"},
        BadCase{"slotCount_given_twice", R"({"slotCount": 1, )" BASE R"("modules": [null], "slotCount": 2})",
                "the field \"slotCount\" is given twice in one object; give each field once"},
        BadCase{"channel_settings_slot_given_twice",
                R"({"slotCount": 1, )" BASE R"("modules": ["4012H8"], "channelSettings": {"0": [1], "0": [2]}})",
                "the field \"0\" is given twice in one object; give each field once"},
        BadCase{"description_of_201_characters",
                R"({"slotCount": 1, )" BASE R"("modules": [null], "description": ")" + std::string(201, 'd') + R"("})",
                "description: 201 characters; at most 200 are allowed (it becomes one line of the EDS file)"},
        BadCase{"createdBy_of_100000_characters",
                R"({"slotCount": 1, )" BASE R"("modules": [null], "createdBy": ")" + std::string(100000, 'c') + R"("})",
                "createdBy: 100000 characters; at most 200 are allowed (it becomes one line of the EDS file)"}),
    test::ByName());
#undef BASE

TEST(Configuration, MalformedJsonNamesThePosition) {
  // The double comma makes the text invalid JSON; the message must say so and give the line.
  const auto config = ParseConfiguration(R"({"slotCount": 1,,})");
  ASSERT_FALSE(config.has_value());
  EXPECT_NE(config.error().find("not a valid JSON file"), std::string::npos);
  EXPECT_NE(config.error().find("line 1"), std::string::npos);
}

// Files made to hurt the loader: each is refused as a configuration error
// with its position, and the message carries no raw byte and no long value.
TEST(Configuration, HostileTextsAreRefusedWithShortSafeMessages) {
  // baudRate comes last, so each case's text follows at once and the column of the bad value is
  // prefix.size() plus its offset.
  const std::string prefix = R"({"slotCount": 1, "nodeId": 1, "modules": [null], "baudRate": )";
  // With the outer object as level one, the first [ is level two, the second is level three, and
  // the third breaks the limit at column prefix.size() + 3.
  const std::string deep = prefix + std::string(100000, '[') + std::string(100000, ']') + "}";
  // A 500000-character value must appear in the message cut to its first 56 characters followed by
  // "...".
  const std::string longValue = prefix + "\"" + std::string(500000, 'A') + "\"}";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {deep, "line 1, column " + std::to_string(prefix.size() + 3) +
                 ": lists and objects nested deeper than 3 levels; a configuration needs no more"},
      {R"({"nodeId": 1e400})", "not a valid JSON file: line 1, column 16: number overflow parsing '1e400'"},
      {"{\"slotCount\": 1,\n  \"nodeId\": -1e999,\n}",
       "not a valid JSON file: line 2, column 18: number overflow parsing '-1e999'"},
      {longValue, "baudRate: \"" + std::string(56, 'A') + "... is not a CAN bit rate; allowed (kbit/s) 10, 20, "
                  "50, 125, 250, 500, 800, 1000"},
      {std::string("\xFF\xFE{\0\"\0", 6),
       "not a valid JSON file: line 1, column 1: syntax error while parsing value - invalid literal; last read: "
       "'\\xFF'"},
      {"{\"slot\x1b[2J\": 1}",
       "not a valid JSON file: line 1, column 7: syntax error while parsing object key - invalid string: control "
       "character U+001B (ESC) must be escaped to \\u001B; last read: '\"slot<U+001B>'; expected string literal"},
      {R"({"slot\u001b[2JCount": 1})",
       "unknown field \"slot\\u001b[2JCount\"; known fields: slotCount, nodeId, baudRate, modules, "
       "channelSettings, description, createdBy, errorControl, timeStamp, lock"},
      {prefix + "125, \"channelSettings\": {\"\u00e9\": [1]}}",
       "channelSettings: \"\\u00e9\" is not a slot; allowed \"0\" to \"0\""},
      {R"({"slotCount": 1, "nodeId": 18446744073709551615, "baudRate": 125, "modules": [null]})",
       "nodeId: 18446744073709551615 is out of range; allowed 0 to 127"},
      {std::string(1u << 20, ' ') + "{}",
       "the configuration is larger than 1048576 bytes (1 MiB); a configuration file is a few hundred bytes"},
  };
  for (const Case& c : cases) {
    const auto config = ParseConfiguration(c.text);
    // ASSERT stops at the first case that loads, and streaming its expected message tells which
    // case it was.
    ASSERT_FALSE(config.has_value()) << c.error;
    EXPECT_EQ(config.error(), c.error);
  }
}

TEST(Configuration, ListsNestedAsTheFormatNeedsStillLoad) {
  // Brackets and braces inside a string are not nesting, and channelSettings, an object in the
  // outer object holding a list, stays within three levels.
  const auto config = ParseConfiguration(
      R"({"slotCount": 1, "nodeId": 1, "baudRate": 125, "modules": ["4013"], "channelSettings": {"0": [1]},
          "description": "[[[[{{{{ \" ]]]"})");
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(config->description, "[[[[{{{{ \" ]]]");
}

TEST(Configuration, FilesOverOneMebibyteAreNotRead) {
  namespace fs = std::filesystem;
  // Named by process ID so concurrent runs do not share the file.
  const fs::path path = fs::temp_directory_path() / ("ntb-big-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(path, std::ios::binary);
    out << R"({"slotCount": 1, "nodeId": 1, "baudRate": 125, "modules": [null]})";
    // The JSON is 65 bytes, so 65 plus 2^20 − 60 spaces is five bytes over 1 MiB; the text is
    // otherwise valid, so only its size can refuse it.
    out << std::string((1u << 20) - 60, ' ');
  }
  const auto config = LoadConfigurationFile(path);
  fs::remove(path);
  ASSERT_FALSE(config.has_value());
  // File errors start with the path, unlike errors from ParseConfiguration.
  EXPECT_EQ(config.error(), path.string() +
                                ": the file is larger than 1048576 bytes (1 MiB); a configuration file is a few "
                                "hundred bytes");
}

TEST(Configuration, FilesLoadAndMissingFilesSaySo) {
  EXPECT_TRUE(LoadConfigurationFile(kData / "counters-pulse-2slot.json").has_value());
  const auto missing = LoadConfigurationFile(kData / "nope.json");
  ASSERT_FALSE(missing.has_value());
  // A missing file gets its own message rather than a parse error.
  EXPECT_EQ(missing.error(), "cannot read " + (kData / "nope.json").string() + ": no such file or not readable");
  const auto bad = LoadConfigurationFile(kData / "bad_pair.json");
  ASSERT_FALSE(bad.has_value());
  // Errors found inside the file are prefixed by its path; only the start of the message is
  // checked.
  EXPECT_EQ(bad.error().rfind((kData / "bad_pair.json").string() + ": channelSettings slot 1", 0), 0u)
      << bad.error();
}

TEST(Configuration, ApplyChannelSettingsChecksBeforeChangingAnything) {
  const Configuration config =
      Load(R"({"slotCount": 2, "nodeId": 1, "baudRate": 125, "modules": ["4044", "43106Z"]})");
  auto model = BuildOfflineModel(config);
  ASSERT_TRUE(model.has_value());
  const auto before = model->slots[0].channelSetting;
  // The 4044 pair rule refuses mode 1 on channel 0 with mode 2 on channel 1, and the model must be
  // left exactly as before.
  EXPECT_FALSE(ApplyChannelSettings(*model, 0, {1, 2}).has_value());
  EXPECT_EQ(model->slots[0].channelSetting, before);
  // With both pair channels in mode 1 the four entries are accepted and written.
  ASSERT_TRUE(ApplyChannelSettings(*model, 0, {1, 1, 2, 3}).has_value());
  EXPECT_EQ(model->slots[0].channelSetting[1], 1);
  EXPECT_EQ(model->slots[0].channelSetting[4], 3);
  // For the 43106Z the codes also set the derived range fields: 0x0E gives a low end of -210 on
  // channel 0, and 0x1A a current range on channel 1.
  ASSERT_TRUE(ApplyChannelSettings(*model, 1, {0x0E, 0x1A}).has_value());
  EXPECT_FLOAT_EQ(model->slots[1].rangeLow[0], -210);
  EXPECT_EQ(model->slots[1].rangeIsCurrent[1], 1);
  // Slot 2 does not exist in a two-slot model.
  EXPECT_FALSE(ApplyChannelSettings(*model, 2, {0}).has_value());
}

TEST(Configuration, ModelRoundTripsThroughAFile) {
  const Configuration config = Load(R"({"slotCount": 4, "nodeId": 9, "baudRate": 500,
    "modules": ["4012H16", "43118P", "4047", "43103"],
    "channelSettings": {"0": [1, 2, 3, 4], "2": [0, 1, 0], "3": [32, 46, 128]}, "lock": false})");
  const auto model = BuildOfflineModel(config);
  ASSERT_TRUE(model.has_value());
  // The description is changed after ConfigurationFromModel to check that brackets and quotes
  // survive escaping.
  Configuration saved = ConfigurationFromModel(*model);
  saved.description = "Line [ 1, 2 ] \"A\"";
  const std::string text = ConfigurationToJsonText(saved);
  // Saved settings list every channel, so the four entries given for the 16-channel 4012H16 are
  // padded with zeros to 16.
  EXPECT_NE(text.find("\"0\": [1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"description\": \"Line [ 1, 2 ] \\\"A\\\"\""), std::string::npos) << text;
  EXPECT_EQ(saved.modules[1], "43118P");
  EXPECT_EQ(saved.channelSettings[3][1], 46);
  EXPECT_EQ(saved.channelSettings.count(1), 0u);  // digital inputs have no settings

  const auto reloaded = ParseConfiguration(text);
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error();
  EXPECT_EQ(reloaded->description, saved.description);
  const auto again = BuildOfflineModel(*reloaded);
  ASSERT_TRUE(again.has_value());
  // Rebuilding from the saved text must give the same model, compared through its JSON form.
  EXPECT_EQ(ModelToJson(*again), ModelToJson(*model));
}

TEST(ModelToJson, NamesWhatItGivesAndLeavesOutTheRecordsInternals) {
  const auto model = BuildOfflineModel(
      Load(R"({"slotCount": 2, "nodeId": 3, "baudRate": 250, "modules": ["4030", "43104"]})"));
  ASSERT_TRUE(model.has_value());
  const auto j = ModelToJson(*model);
  EXPECT_EQ(j["slotCount"], 2);
  EXPECT_EQ(j["baudRate"], 250);  // kbit/s, as the configuration file gives it
  EXPECT_FALSE(j.contains("baudCode"));
  EXPECT_EQ(j["totals"]["digitalOutputBytes"], 3);
  EXPECT_EQ(j["inputSlotList"].size(), 1u);
  EXPECT_EQ(j["outputSlotList"][1]["kind"], "counter");
  EXPECT_EQ(j["outputSlotList"][0]["kind"], "digital");
  const auto& slot = j["slots"][0];
  // The whole record for slot 0 is compared, so an added, missing or renamed key fails; a module
  // without settings shows channelSetting as [].
  const auto expected = nlohmann::ordered_json::parse(
      R"j({"slot": 0, "modelName": "4030", "family": "4K", "typeCode": 20, "kind": "DO(0x00)",
          "channels": {"digitalInputs": 0, "digitalOutputs": 16, "analogInputs": 0, "analogOutputs": 0,
          "counters": 0, "pulseOutputs": 0}, "channelMode": 0, "channelSetting": []})j");
  EXPECT_EQ(slot, expected);
  // These internal arrays of the slot record must stay out of the JSON.
  for (const char* key : {"functionFlags", "rangeLow", "pulseLong", "counterFilterWidth", "doErrorMode", "aoErrorValue"})
    EXPECT_FALSE(j["slots"][1].contains(key)) << key;
  EXPECT_EQ(j["slots"][1]["family"], "43K");
}

}  // namespace
}  // namespace ntb

namespace ntb {
namespace {

TEST(SaveConfigurationFile, ReplacesOnlyWithACompleteFile) {
  namespace fs = std::filesystem;
  // Named by process ID and cleared first, so files left by an earlier run cannot change the file
  // count below.
  const fs::path dir = fs::temp_directory_path() / ("ntb-save-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "device.json";
  // Content that is not a configuration shows that saving replaces an existing file.
  std::ofstream(path) << "old";
  const auto config = ParseConfiguration(R"({"slotCount": 1, "nodeId": 4, "baudRate": 50, "modules": ["4013"]})");
  ASSERT_TRUE(config.has_value());
  ASSERT_TRUE(SaveConfigurationFile(path, *config).has_value());
  const auto reloaded = LoadConfigurationFile(path);
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error();
  // 50 kbit/s read back as code 2 shows that the saved file reloads.
  EXPECT_EQ(reloaded->baudCode, 2);

  const fs::path blocked = path / "x.json";  // a file stands where the folder should be
  const auto failed = SaveConfigurationFile(blocked, *config);
  ASSERT_FALSE(failed.has_value());
  // The message names both the target and the path that blocks its folder.
  EXPECT_EQ(failed.error(), "cannot write " + blocked.string() + ": " + path.string() + " is not a folder");
  // After the failed save the old file still loads and is the only entry in the folder, so the
  // failure left no partial or extra file.
  EXPECT_TRUE(LoadConfigurationFile(path).has_value());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ntb
