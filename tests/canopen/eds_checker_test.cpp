// The EDS checker must itself catch faults: each case breaks a sound file in
// one place and names the problem the checker has to report.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "case_name.h"
#include "eds_checker.h"
#include "model_builders.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"

namespace ntb {
namespace {

using ::testing::Contains;

// Builds the sound file once, on first use, and every break case below copies it. The file is for
// node 5, with a 16-input module and a 16-output module, so it has both mapping directions.
// Because the static is set by a lambda, the writer runs once however many cases there are.
const std::string& SoundText() {
  static const std::string text = [] {
    const DeviceModel model =
        test::BuildModel(5, 3, {test::Parallel(test::Code::DI4023), test::Parallel(test::Code::DO4030)});
    return EdsWriter(model, RebuildPdoTables(model), {});
  }();
  return text;
}

// One break: the first place `from` occurs in the sound text is replaced by `to`. `problem` is a
// text that CheckEds must return word for word among its results.
struct BreakCase {
  const char* name;
  // `from` must occur in the sound text. An empty `to` deletes it, as the two cases that remove
  // [6000sub2] do.
  std::string from;
  std::string to;
  std::string problem;
};

// Lets gtest print a failing case through the shared PrintCase helper rather than as raw bytes.
void PrintTo(const BreakCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class EdsCheckerTest : public ::testing::TestWithParam<BreakCase> {};

TEST(EdsChecker, SoundFilePasses) {
  EXPECT_EQ(test::CheckEds(SoundText()), std::vector<std::string>{});
  const test::ParsedEds eds = test::ParseEds(SoundText());
  // The 78 is the figure the supported_count, listed_without_section and listed_twice cases edit.
  // If the writer changes that count, those cases stop matching.
  EXPECT_EQ(eds.Find("OptionalObjects")->Get("SupportedObjects"), "78");
}

TEST_P(EdsCheckerTest, ReportsTheBrokenPlace) {
  const BreakCase& c = GetParam();
  std::string text = SoundText();
  // Only the first match is edited, so each `from` string carries enough context to land in the
  // intended section. That context can be the CR LF around an entry, the section header that
  // follows, or the lines around a key.
  const std::size_t at = text.find(c.from);
  // Stops a case whose `from` no longer matches after a writer change. Without this, the case
  // would check the untouched file and report a confusing failure.
  ASSERT_NE(at, std::string::npos) << c.from;
  text.replace(at, c.from.size(), c.to);
  // Contains, not equality, because one break can cause several problems. Removing [6000sub2]
  // yields both a SubNumber mismatch and a mapping entry that names no section.
  EXPECT_THAT(test::CheckEds(text), Contains(c.problem));
}

// Mapping values read as index, sub-index and length in bits: 0x60000108 is object 6000, sub-index
// 01, 8 bits. So wrong_length's 0x60000110 claims 16 bits of an 8-bit element. Line numbers in the
// problem texts count from 1: FileVersion is the file's third line and Description its sixth.
INSTANTIATE_TEST_SUITE_P(
    Breaks, EdsCheckerTest,
    ::testing::Values(
        BreakCase{"supported_count", "SupportedObjects=78", "SupportedObjects=79",
                  "[OptionalObjects] SupportedObjects=79 but it has 78 entries"},
        BreakCase{"manufacturer_hex_count", "SupportedObjects=0x2", "SupportedObjects=0x3",
                  "[ManufacturerObjects] SupportedObjects=0x3 but it has 2 entries"},
        BreakCase{"numbering_gap", "\r\n3=0x1008\r\n", "\r\n4=0x1008\r\n", "[OptionalObjects] entry 4 where 3 was expected"},
        BreakCase{"missing_sub_index",
                  "[6000sub2]\r\nParameterName=Number of Inputs 9h to 10h\r\nObjectType=0x7\r\nDataType=0x0005\r\n"
                  "AccessType=ro\r\nPDOMapping=1\r\n\r\n",
                  "", "[6000] SubNumber=3 but 2 sub-index sections"},
        BreakCase{"mapping_target_missing",
                  "[6000sub2]\r\nParameterName=Number of Inputs 9h to 10h\r\nObjectType=0x7\r\nDataType=0x0005\r\n"
                  "AccessType=ro\r\nPDOMapping=1\r\n\r\n",
                  "", "[1A00sub2] maps 0x60000208, but there is no [6000sub2]"},
        BreakCase{"highest_sub_index", "DefaultValue=0x2\r\nPDOMapping=0\r\n\r\n[6000sub1]",
                  "DefaultValue=0x3\r\nPDOMapping=0\r\n\r\n[6000sub1]",
                  "[6000sub0] DefaultValue=0x3 but the highest sub-index is 2"},
        BreakCase{"not_mappable", "Number of Inputs 1h to 8h\r\nObjectType=0x7\r\nDataType=0x0005\r\nAccessType=ro\r\nPDOMapping=1",
                  "Number of Inputs 1h to 8h\r\nObjectType=0x7\r\nDataType=0x0005\r\nAccessType=ro\r\nPDOMapping=0",
                  "[1A00sub1] maps [6000sub1], which has PDOMapping=0"},
        BreakCase{"wrong_length", "DefaultValue=0x60000108", "DefaultValue=0x60000110",
                  "[1A00sub1] maps 16 bits of [6000sub1] with DataType=0x0005"},
        BreakCase{"receive_maps_read_only", "DefaultValue=0x62000108", "DefaultValue=0x60000108",
                  "[1600sub1] maps [6000sub1] with AccessType=ro"},
        BreakCase{"unlisted_object", "[Comments]", "[2100]\r\nParameterName=x\r\nObjectType=0x7\r\nDataType=0x0005\r\n"
                                                  "AccessType=ro\r\nPDOMapping=0\r\n\r\n[Comments]",
                  "[2100] is not in any object list"},
        BreakCase{"listed_without_section", "78=0x6207", "78=0x6208",
                  "[OptionalObjects] entry 78 names 0x6208, which has no section"},
        BreakCase{"listed_twice", "78=0x6207", "78=0x6206", "object 6206 is listed twice"},
        BreakCase{"line_feed_only", "FileVersion=1\r\n", "FileVersion=1\n", "line 3 ends in LF without CR"},
        BreakCase{"non_ascii", "Description=OMBRIX", "Description=\xC3\xA9OMBRIX", "line 6 has the byte 0xC3"},
        BreakCase{"repeated_key", "DefaultValue=0xFF\r\n", "DefaultValue=0xFF\r\nDefaultValue=0x0\r\n",
                  "line 368 repeats the key DefaultValue in [1400sub2]"},
        BreakCase{"record_without_sub_number", "[1018]\r\nSubNumber=5\r\n", "[1018]\r\n",
                  "[1018] has sub-index sections but no SubNumber"},
        BreakCase{"bad_sub_name", "[1018sub1]", "[1018sub01]", "[1018sub01] is not a valid sub-index section name"}),
    test::ByName());

// The strict flavour's own rules, each broken once in a sound strict file
// (4013 analog outputs and 16 digital inputs: both PDO directions and 6444).
const std::string& SoundStrictText() {
  // The same one-time build as SoundText, but for the strict flavour. The 4013 and 4023 modules
  // give receive and transmit mappings and object 6444, which the name-clash case needs.
  static const std::string text = [] {
    const DeviceModel model =
        test::BuildModel(5, 3, {test::Parallel(test::Code::AO4013), test::Parallel(test::Code::DI4023)});
    EdsWriterInputs inputs;
    // The strict flag is the only input that differs from the defaults.
    inputs.strictCiA306 = true;
    return EdsWriter(model, RebuildPdoTables(model), inputs);
  }();
  return text;
}

class StrictEdsCheckerTest : public ::testing::TestWithParam<BreakCase> {};

TEST(StrictEdsChecker, SoundStrictFilePasses) {
  // The strict file must pass the strict check before any break case can show that the checker
  // tells broken from sound.
  EXPECT_EQ(test::CheckEds(SoundStrictText(), test::EdsFlavour::StrictCiA306), std::vector<std::string>{});
}

TEST_P(StrictEdsCheckerTest, ReportsTheBrokenPlace) {
  const BreakCase& c = GetParam();
  std::string text = SoundStrictText();
  const std::size_t at = text.find(c.from);
  ASSERT_NE(at, std::string::npos) << c.from;
  text.replace(at, c.from.size(), c.to);
  // Each strict break is checked with the strict flavour, since the device flavour does not look
  // for these problems.
  EXPECT_THAT(test::CheckEds(text, test::EdsFlavour::StrictCiA306), Contains(c.problem));
}

// The first "$NODEID+0x180" is in [1800sub1], and 0x185 is 0x180 plus node 5. The first
// "Granularity=0" is the one in [DeviceInfo]. The rw case turns the count of a transmit mapping
// object writable while that Granularity stays 0.
INSTANTIATE_TEST_SUITE_P(
    Breaks, StrictEdsCheckerTest,
    ::testing::Values(
        BreakCase{"pdo_count_keyword_in_another_spelling", "NrOfRXPDO=16", "NrOfRxPdo=16", "[DeviceInfo] has no NrOfRXPDO"},
        BreakCase{"empty_default_value", "DefaultValue=0x00000A6B", "DefaultValue=",
                  "[1018sub1] has an empty DefaultValue"},
        BreakCase{"vendor_id_not_the_vendor_number", "DefaultValue=0x00000A6B", "DefaultValue=0x1",
                  "[1018sub1] DefaultValue=0x1 but [DeviceInfo] VendorNumber=0x00000A6B"},
        BreakCase{"two_objects_of_one_name", "ParameterName=Analogue Output Error Value Integer",
                  "ParameterName=Write Analogue Output 16-Bit",
                  "[6444] ParameterName=Write Analogue Output 16-Bit is also [6411]'s"},
        BreakCase{"absolute_cob_id_of_pdo_1", "DefaultValue=$NODEID+0x180", "DefaultValue=0x185",
                  "[1800sub1] DefaultValue=0x185 is not relative to $NODEID"},
        BreakCase{"writable_mapping_count_without_granularity",
                  "[1A01sub0]\r\nParameterName=Number of Mapped Objects\r\nObjectType=0x7\r\nDataType=0x0005\r\nAccessType=ro",
                  "[1A01sub0]\r\nParameterName=Number of Mapped Objects\r\nObjectType=0x7\r\nDataType=0x0005\r\nAccessType=rw",
                  "[1A01sub0] AccessType=rw but [DeviceInfo] Granularity=0"},
        BreakCase{"granularity_without_entries_to_remap", "Granularity=0", "Granularity=8",
                  "[1A01] has no sub-index 1 but [DeviceInfo] Granularity=8"}),
    test::ByName());

}  // namespace
}  // namespace ntb
