// The device configuration file: our checker's DCF rules, the commissioning
// values and configured values taken from the model, and a DCF that is the
// strict EDS text and nothing else besides them.

#include "ntb/canopen/dcf_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "case_name.h"
#include "eds_checker.h"
#include "model_builders.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/util/text.h"

namespace ntb {
namespace {

using ::testing::Contains;
namespace Code = test::Code;

// A fixed time, so the DCF and the strict EDS built in one test come from identical writer inputs
// and can be compared text for text.
constexpr LocalDateTime kNow{2024, 6, 30, 14, 5};

// Every writer input except the time stays at its default. A refusal records a test failure
// carrying the writer's reason and yields an empty string, so later parsing finds no sections
// instead of calling value() on an error.
std::string Dcf(const DeviceModel& model, const DcfCommissioning& commissioning = {}) {
  EdsWriterInputs inputs;
  inputs.now = kNow;
  const auto dcf = DcfWriter(model, RebuildPdoTables(model), inputs, commissioning);
  EXPECT_TRUE(dcf.has_value()) << dcf.error();
  return dcf.value_or("");
}

// The reference text uses the same time and PDO tables as Dcf, with strictCiA306 set, so the two
// texts differ only by what the DCF adds.
std::string StrictEds(const DeviceModel& model) {
  EdsWriterInputs inputs;
  inputs.now = kNow;
  inputs.strictCiA306 = true;
  return EdsWriter(model, RebuildPdoTables(model), inputs);
}

// 4012H8 analog inputs, 43105RC, a 4045 counter module and a 4013 with analog outputs.
DeviceModel Mixed() {
  // Node 5. The commissioning test expects this model to report Baudrate=250 and the file names
  // COPn5.dcf and COPn5.eds.
  DeviceModel model = test::BuildModel(5, 4, {test::Parallel(Code::AI4012H), test::Serial("43105RC"),
                                              test::Parallel(Code::CNT4045), test::Parallel(Code::AO4013)});
  // A non-default setting on slot 0, channel 3. It is read back as [2004sub3] ParameterValue=0x4,
  // and a checker break case widens that same line to 0x104.
  model.slots[0].channelSetting[2] = 4;
  return model;
}

// The name becomes the gtest parameter name through the lambda at instantiation. The model is a
// factory, so each test builds its own model.
struct DcfCase {
  std::string name;
  std::function<DeviceModel()> model;
};

void PrintTo(const DcfCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class DcfCheckTest : public testing::TestWithParam<DcfCase> {};

TEST_P(DcfCheckTest, passes_the_dcf_rules_of_our_checker) {
  const DeviceModel model = GetParam().model();
  // The expected result is an empty problem list. The Dcf flavour runs the strict rules too, and
  // it also requires the commissioning section and checks every ParameterValue.
  EXPECT_EQ(test::CheckEds(Dcf(model), test::EdsFlavour::Dcf), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DcfCheckTest,
    testing::Values(DcfCase{"mixed_four_slots", Mixed},
                    DcfCase{"digital_two_slots",
                            [] {
                              return test::BuildModel(127, 7, {test::Parallel(Code::DI4023), test::Parallel(Code::DO4030)});
                            }},
                    DcfCase{"one_slot_pulse_module",
                            [] { return test::BuildModel(1, 0, {test::Parallel(Code::PWM4047)}); }}),
    [](const testing::TestParamInfo<DcfCase>& param) { return param.param.name; });

TEST(DcfWriterTest, is_the_strict_eds_with_commissioning_and_the_configured_values) {
  const DeviceModel model = Mixed();
  // Positional DcfCommissioning: node name, then network number 3, then a zero and two empty
  // strings. The test expects the file names that follow from node 5 and a CANopenManager of 0.
  const std::string dcf = Dcf(model, {"Line 2, station 7", 3, 0, "", ""});
  const test::ParsedEds parsed = test::ParseEds(dcf);

  const test::EdsSection* c = parsed.Find("DeviceComissioning");
  ASSERT_NE(c, nullptr);
  // The keys are compared in order. NodeID and Baudrate come from the model; NodeName and
  // NetNumber come from the commissioning argument.
  EXPECT_EQ(c->keys, (std::vector<std::pair<std::string, std::string>>{{"NodeID", "5"},
                                                                     {"NodeName", "Line 2, station 7"},
                                                                     {"Baudrate", "250"},
                                                                     {"NetNumber", "3"},
                                                                     {"CANopenManager", "0"},
                                                                     {"LSS_SerialNumber", "0"}}));
  const auto names = parsed.SectionNames();
  EXPECT_EQ(names.at(2), "DeviceComissioning");  // right after [DeviceInfo]
  EXPECT_EQ(parsed.Find("FileInfo")->Get("FileName"), "COPn5.dcf");
  EXPECT_EQ(parsed.Find("FileInfo")->Get("LastEDS"), "COPn5.eds");

  // Slot 0's channel type codes carry their settings as configured values.
  for (std::size_t j = 1; j <= 8; ++j) {
    // Sub-indices 1 to 8 of 2004 carry channelSetting[0] to [7]. For example, j=3 reads
    // channelSetting[2], which Mixed sets to 4.
    const test::EdsSection* element = parsed.Find("2004sub" + Hex(static_cast<unsigned>(j)));
    ASSERT_NE(element, nullptr) << j;
    EXPECT_EQ(element->Get("ParameterValue"), "0x" + Hex(model.slots[0].channelSetting[j - 1])) << j;
  }
  EXPECT_EQ(parsed.Find("2004sub3")->Get("ParameterValue"), "0x4");
  // Counter flags from the setting bytes, one per counter channel of the 4045.
  EXPECT_TRUE(parsed.Find("3003sub1")->Has("ParameterValue"));
  EXPECT_TRUE(parsed.Find("3006sub1")->Has("ParameterValue"));
  // Update times are not set by a configuration; sub-index 0 counts are fixed.
  EXPECT_FALSE(parsed.Find("3005sub1")->Has("ParameterValue"));
  EXPECT_FALSE(parsed.Find("2004sub0")->Has("ParameterValue"));
  EXPECT_FALSE(parsed.Find("1018sub1")->Has("ParameterValue"));

  // Nothing else differs from the strict EDS text.
  std::istringstream lines(dcf);
  std::string rest;
  bool inCommissioning = false;
  // std::getline splits only at LF, so each line keeps its CR. Appending "\n" restores CR LF,
  // which makes the comparison with the strict EDS byte-exact.
  for (std::string line; std::getline(lines, line);) {
    // The flag changes only at a header line. It stays set for every key of the commissioning
    // section and clears at the next header. The header is compared with its CR because getline
    // leaves it.
    if (line.starts_with("[")) inCommissioning = line == "[DeviceComissioning]\r";
    if (inCommissioning || line.starts_with("ParameterValue=") || line.starts_with("LastEDS=")) continue;
    // The DCF's FileName is rewritten to the spelling the strict EDS text carries, so only that
    // key's value is exempt from the comparison.
    if (line.starts_with("FileName=")) line = "FileName=COPN5.eds\r";
    rest += line + "\n";
  }
  EXPECT_EQ(rest, StrictEds(model));
}

TEST(DcfWriterTest, node_name_defaults_to_the_product_and_the_file_names_follow_the_commissioning) {
  const DeviceModel model = test::BuildModel(9, 3, {test::Parallel(Code::DI4023)});
  // With default commissioning the node name is empty. The written NodeName is then the product
  // name this test expects.
  EXPECT_EQ(test::ParseEds(Dcf(model)).Find("DeviceComissioning")->Get("NodeName"), "NTB-3160");
  // The longest name the writer accepts passes through unchanged; one more character is refused in
  // the refusal cases below.
  const std::string longest(kMaxNodeNameLength, 'x');
  EXPECT_EQ(test::ParseEds(Dcf(model, {longest, 0, 0, "", ""})).Find("DeviceComissioning")->Get("NodeName"), longest);
  DcfCommissioning named;
  named.fileName = "station7.dcf";
  named.lastEds = "station7.eds";
  const test::ParsedEds parsed = test::ParseEds(Dcf(model, named));
  EXPECT_EQ(parsed.Find("FileInfo")->Get("FileName"), "station7.dcf");
  EXPECT_EQ(parsed.Find("FileInfo")->Get("LastEDS"), "station7.eds");
}

// What readers of DCF files would cut, change or refuse is refused, never
// changed silently.
struct RefusedCase {
  const char* name;
  // An int rather than a byte, so the refused node ID 0 can be written plainly before the cast to
  // std::uint8_t.
  int nodeId;
  std::string nodeName;
  std::uint32_t netNumber;
  std::string problem;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class DcfRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DcfRefusal, gives_the_reason_and_no_text) {
  const RefusedCase& c = GetParam();
  DeviceModel model = test::BuildModel(static_cast<std::uint8_t>(c.nodeId), 3, {test::Parallel(Code::DI4023)});
  // Default writer inputs: the refusal depends only on the model and the commissioning values.
  const auto dcf = DcfWriter(model, RebuildPdoTables(model), {}, {c.nodeName, c.netNumber, 0, "", ""});
  ASSERT_FALSE(dcf.has_value());
  EXPECT_EQ(dcf.error(), c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    , DcfRefusal,
    ::testing::Values(
        RefusedCase{"node_id_0", 0, "", 0,
                    "node ID 0 is no CANopen node ID (nodes are 1 to 127); a device configuration file needs one"},
        RefusedCase{"semicolon_in_the_node_name", 5, "Line 2; station 7", 0,
                    "the node name contains ';' at position 7, where readers of DCF files cut the value (a comment "
                    "begins)"},
        RefusedCase{"hash_in_the_node_name", 5, "Station #7", 0,
                    "the node name contains '#' at position 9, where readers of DCF files cut the value (a comment "
                    "begins)"},
        RefusedCase{"line_break_in_the_node_name", 5, "a\r\nb", 0,
                    "the node name contains the control character 0x0D at position 2"},
        RefusedCase{"non_ascii_node_name", 5, "Station \xC3\xA9", 0,
                    "the node name contains a character outside ASCII (byte 0xC3) at position 9"},
        RefusedCase{"node_name_one_character_too_long", 5, std::string(kMaxNodeNameLength + 1, 'x'), 0,
                    "the node name has 247 characters; at most 246 fit its line"},
        RefusedCase{"net_number_above_127", 5, "", 128,
                    "the network number 128 is beyond what readers of DCF files take: 1 to 127, or 0 for none"}),
    test::ByName());

TEST(DcfWriterTest, node_without_a_bit_rate_has_no_dcf) {
  DeviceModel model = test::BuildModel(9, 3, {test::Parallel(Code::DI4023)});
  // The model's baud code is replaced by the initial-mode code. The refusal message reports it as
  // code 9, "Initial Mode".
  model.baudCode = kBaudCodeInitialMode;
  const auto dcf = DcfWriter(model, RebuildPdoTables(model), {}, {});
  ASSERT_FALSE(dcf.has_value());
  EXPECT_EQ(dcf.error(),
            "the node has no CAN bit rate (baud code 9, \"Initial Mode\"); a device configuration file needs one");
}

struct BreakCase {
  const char* name;
  std::string from;
  std::string to;
  std::string problem;
};

void PrintTo(const BreakCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class DcfCheckerTest : public testing::TestWithParam<BreakCase> {};

TEST_P(DcfCheckerTest, reports_the_broken_place) {
  const BreakCase& c = GetParam();
  // Each case starts from the valid Mixed DCF and breaks only the first occurrence of `from`.
  std::string text = Dcf(Mixed());
  const std::size_t at = text.find(c.from);
  ASSERT_NE(at, std::string::npos) << c.from;
  text.replace(at, c.from.size(), c.to);
  // Contains, not equality, because one break may also trigger other problems.
  EXPECT_THAT(test::CheckEds(text, test::EdsFlavour::Dcf), Contains(c.problem));
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, DcfCheckerTest,
    testing::Values(
        BreakCase{"node_id_zero", "NodeID=5", "NodeID=0",
                  "[DeviceComissioning] NodeID=0 is not a node ID from 1 to 127"},
        BreakCase{"bit_rate_not_supported", "Baudrate=250", "Baudrate=500",
                  "[DeviceComissioning] Baudrate=500 but [DeviceInfo] has no BaudRate_500=1"},
        BreakCase{"manager_flag", "CANopenManager=0", "CANopenManager=2",
                  "[DeviceComissioning] CANopenManager=2 is neither 0 nor 1"},
        BreakCase{"net_number_not_a_number", "NetNumber=0", "NetNumber=one",
                  "[DeviceComissioning] NetNumber=one is not a number"},
        BreakCase{"missing_serial_number", "LSS_SerialNumber=0\r\n", "",
                  "[DeviceComissioning] has no LSS_SerialNumber"},
        BreakCase{"no_commissioning_section", "[DeviceComissioning]", "[Commissioning]",
                  "[DeviceComissioning] is missing"},
        BreakCase{"value_of_a_read_only_object", "AccessType=ro\r\nDefaultValue=0x8\r\nPDOMapping=0",
                  "AccessType=ro\r\nDefaultValue=0x8\r\nParameterValue=0x8\r\nPDOMapping=0",
                  "[2004sub0] ParameterValue=0x8 but AccessType=ro"},
        BreakCase{"value_too_large_for_its_type", "ParameterValue=0x4\r\n", "ParameterValue=0x104\r\n",
                  "[2004sub3] ParameterValue=0x104 does not fit DataType=0x0005"}),
    [](const testing::TestParamInfo<BreakCase>& param) { return param.param.name; });

// The flavours are checked both ways. The strict EDS passes as an EDS but lacks the commissioning
// section that a DCF needs. The DCF fails as an EDS because it carries commissioning and
// configured values.
TEST(DcfCheckerTest, an_eds_has_no_commissioning_and_no_configured_values) {
  const DeviceModel model = Mixed();
  EXPECT_EQ(test::CheckEds(StrictEds(model), test::EdsFlavour::StrictCiA306), std::vector<std::string>{});
  const auto problems = test::CheckEds(Dcf(model), test::EdsFlavour::StrictCiA306);
  EXPECT_THAT(problems, Contains("[DeviceComissioning] in an EDS"));
  EXPECT_THAT(problems, Contains("[2004sub1] has a ParameterValue in an EDS"));
  EXPECT_THAT(test::CheckEds(StrictEds(model), test::EdsFlavour::Dcf), Contains("[DeviceComissioning] is missing"));
}

}  // namespace
}  // namespace ntb
