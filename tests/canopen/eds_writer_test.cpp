/*
 * Tests what EdsWriter produces for various device models, mostly by parsing its output with the
 * checker's ParseEds and reading single sections and keys. Write rebuilds the PDO tables from the
 * model for every call, and many tests also run CheckEds on the text so each feature leaves a
 * sound file. Further cases cover the writer's helpers: the twelve-hour time text, the date and
 * file name texts, CheckEdsHeaderText's rule of printable ASCII only, and HeaderDateTime, which
 * reads a whole-second epoch text or falls back to the clock. The expected object numbers,
 * sub-index counts and mapping values come from modules built by the shared model builders.
 */
#include <gtest/gtest.h>

#include <array>

#include <algorithm>

#include "case_name.h"
#include "eds_checker.h"
#include "model_builders.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"

namespace ntb {
namespace {

using test::BuildModel;
using test::Empty;
using test::Parallel;
using test::ParsedEds;
using test::Serial;
namespace Code = test::Code;

std::string Write(const DeviceModel& model, EdsWriterInputs inputs = {}) {
  return EdsWriter(model, RebuildPdoTables(model), inputs);
}

// Splits on CR LF and drops the line ends. A bare LF stays inside a line, and text after the last
// CR LF is dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The key=value lines of one section, in order.
std::vector<std::string> SectionLines(const ParsedEds& eds, std::string_view name) {
  std::vector<std::string> lines;
  const test::EdsSection* s = eds.Find(name);
  if (s == nullptr) return {"<no section>"};
  for (const auto& [k, v] : s->keys) lines.push_back(k + "=" + v);
  return lines;
}

// Returns the list's values in file order without the count. The list section must exist, as
// Find's result is used unchecked.
std::vector<std::string> ObjectListEntries(const ParsedEds& eds, std::string_view list) {
  std::vector<std::string> entries;
  for (const auto& [k, v] : eds.Find(list)->keys)
    if (k != "SupportedObjects") entries.push_back(v);
  return entries;
}

struct TimeCase {
  int hour, minute;
  const char* text;
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.text; }

class EdsTimeTextTest : public ::testing::TestWithParam<TimeCase> {};

// Hour 0 prints as 12AM and 12 as 12PM, and the hour is padded to two digits: 13:05 becomes
// "01:05PM" and 9:07 becomes "09:07AM".
TEST_P(EdsTimeTextTest, WritesATwelveHourClock) {
  EXPECT_EQ(EdsTimeText(GetParam().hour, GetParam().minute), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, EdsTimeTextTest,
                         ::testing::Values(TimeCase{0, 15, "12:15AM"}, TimeCase{0, 0, "12:00AM"},
                                           TimeCase{11, 0, "11:00AM"}, TimeCase{12, 0, "12:00PM"},
                                           TimeCase{12, 59, "12:59PM"}, TimeCase{13, 5, "01:05PM"},
                                           TimeCase{23, 59, "11:59PM"}, TimeCase{9, 7, "09:07AM"}),
                         [](const ::testing::TestParamInfo<TimeCase>& p) { return test::CaseName(p.param.text); });

TEST(EdsWriter, FileInfoUsesTheGivenClockNodeIdAndDefaultTexts) {
  const DeviceModel model = BuildModel(12, 3, {Parallel(Code::DI4023)});
  EdsWriterInputs in;
  // 14:35 appears as "02:35PM". Creation and modification get the same clock reading.
  in.now = {2009, 6, 5, 14, 35};
  const std::vector<std::string> lines = Lines(Write(model, in));
  const std::vector<std::string> expected = {
      "[FileInfo]",
      "FileName=COPN12.eds",
      "FileVersion=1",
      "FileRevision=0",
      "EDSVersion=1.0",
      "Description=OMBRIX CANopen I/O Slave Device",
      "CreationTime=02:35PM",
      "CreationDate=06-05-2009",
      "CreatedBy=OMBRIX",
      "ModificationTime=02:35PM",
      "ModificationDate=06-05-2009",
      "ModifiedBy=None",
      "",
      "[DeviceInfo]",
  };
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
  // EdsFileName writes a lowercase n, unlike the FileName line. Node 0 is formatted like any other
  // number.
  EXPECT_EQ(EdsFileName(12), "COPn12.eds");
  EXPECT_EQ(EdsFileName(0), "COPn0.eds");
  // The date text is month-day-year, each part zero-padded to its width.
  EXPECT_EQ(EdsDateText(2024, 12, 31), "12-31-2024");
}

TEST(EdsWriter, HeaderTextsAreWrittenAsGivenAndNeverAddLines) {
  const DeviceModel model = BuildModel(1, 3, {Empty()});
  EdsWriterInputs in;
  in.texts = {"Pump station 4 (east)", "J. Doe"};
  ParsedEds eds = test::ParseEds(Write(model, in));
  EXPECT_EQ(eds.Find("FileInfo")->Get("Description"), "Pump station 4 (east)");
  EXPECT_EQ(eds.Find("FileInfo")->Get("CreatedBy"), "J. Doe");

  // Unchecked input: control and non-ASCII characters are dropped.
  in.texts = {"Evil\r\n[DeviceInfo]\r\nVendorName=x", "A\tB\x7F\xC3\xA9"};
  const std::string text = Write(model, in);
  eds = test::ParseEds(text);
  EXPECT_EQ(eds.Find("FileInfo")->Get("Description"), "Evil[DeviceInfo]VendorName=x");
  // Tab, DEL and both bytes of the two-byte sequence are removed, leaving only A and B.
  EXPECT_EQ(eds.Find("FileInfo")->Get("CreatedBy"), "AB");
  // Equal counts of LF and CR confirm that every line end written is CR LF.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
  EXPECT_EQ(test::CheckEds(text), std::vector<std::string>{});
}

struct HeaderTextCase {
  const char* name;
  const char* field;
  std::string text;
  // nullptr means the text is accepted; otherwise this is the exact error expected.
  const char* error;  // nullptr: accepted
};

void PrintTo(const HeaderTextCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class CheckEdsHeaderTextTest : public ::testing::TestWithParam<HeaderTextCase> {};

TEST_P(CheckEdsHeaderTextTest, AcceptsPrintableAsciiOnly) {
  const HeaderTextCase& c = GetParam();
  // Positions in the error are 1-based: in "Line\nTwo" the LF at index 4 is reported at position
  // 5.
  const auto result = CheckEdsHeaderText(c.field, c.text);
  if (c.error == nullptr) {
    EXPECT_TRUE(result.has_value()) << result.error();
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
}

// The first offending byte is reported. Bytes 0x80 and above count as non-ASCII, and the rest
// below 0x20, plus 0x7F, as control characters. The NUL case builds its string with an explicit
// length of 3 so the NUL is part of it.
INSTANTIATE_TEST_SUITE_P(
    Texts, CheckEdsHeaderTextTest,
    ::testing::Values(
        HeaderTextCase{"empty", "Description", "", nullptr},
        HeaderTextCase{"every_printable_character",
                       "Description", " !\"#$%&'()*+,-./0123456789:;<=>?@AZ[\\]^_`az{|}~", nullptr},
        HeaderTextCase{"line_feed", "Description", "Line\nTwo",
                       "Description contains the control character 0x0A at position 5; only printable ASCII is allowed"},
        HeaderTextCase{"carriage_return", "Created By", "\rX",
                       "Created By contains the control character 0x0D at position 1; only printable ASCII is allowed"},
        HeaderTextCase{"tab", "Created By", "Tab\there",
                       "Created By contains the control character 0x09 at position 4; only printable ASCII is allowed"},
        HeaderTextCase{"delete", "Description", "del\x7F",
                       "Description contains the control character 0x7F at position 4; only printable ASCII is allowed"},
        HeaderTextCase{"non_ascii_byte", "Description", "caf\xC3\xA9",
                       "Description contains the non-ASCII byte 0xC3 at position 4; only printable ASCII is allowed"},
        HeaderTextCase{"nul_byte", "Description", std::string("a\0b", 3),
                       "Description contains the control character 0x00 at position 2; only printable ASCII is allowed"}),
    test::ByName());

TEST(EdsWriter, BaudRateLinesRunFromTheHighestRateDown) {
  DeviceModel model = BuildModel(1, 3, {Empty()});
  ParsedEds eds = test::ParseEds(Write(model));
  const std::vector<std::string> info = SectionLines(eds, "DeviceInfo");
  // A rate line for each of eight rates, highest first, with 1 only at the rate the model's baud
  // code selects.
  const std::vector<std::string> expected = {
      "VendorName=OMBRIX CO. LTd.", "VendorNumber=0x00000A6B",     "ProductName=OMBRIX CANopen Slave Device",
      "ProductNumber=NTB-3160",     "RevisionNumber=0",            "OrderCode=NTB-3160",
      "BaudRate_1000=0",            "BaudRate_800=0",              "BaudRate_500=0",
      "BaudRate_250=0",             "BaudRate_125=1",              "BaudRate_50=0",
      "BaudRate_20=0",              "BaudRate_10=0",               "SimpleBootUpSlave=1",
      "SimpleBootUpMaster=0",       "Granularity=8",               "DynamicChannelsSupported=0",
      "GroupMessaging=0",           "NrOfRxPdo=16",                "NrOfTxPdo=16",
      "LSS_Supported=0"};
  EXPECT_EQ(info, expected);

  // With the initial-mode baud code, no rate is marked as supported.
  model.baudCode = kBaudCodeInitialMode;
  eds = test::ParseEds(Write(model));
  for (const char* rate : {"1000", "800", "500", "250", "125", "50", "20", "10"})
    EXPECT_EQ(eds.Find("DeviceInfo")->Get(std::string("BaudRate_") + rate), "0") << rate;
}

struct ProductCase {
  std::uint8_t slots;
  // nullptr: the product, revision and order lines and 1008's DefaultValue are all absent.
  const char* product;  // nullptr: no product lines, no 1008 default
};
std::string ProductCaseName(const ProductCase& c) {
  return std::to_string(c.slots) + (c.slots == 1 ? "_slot" : "_slots");
}
void PrintTo(const ProductCase& c, std::ostream* os) { *os << test::CaseWords(ProductCaseName(c)); }

class ProductLinesTest : public ::testing::TestWithParam<ProductCase> {};

TEST_P(ProductLinesTest, FollowTheSlotCount) {
  // `slots` empty modules, so only the slot count differs between cases.
  const std::vector<test::ModuleChoice> slots(GetParam().slots, Empty());
  const ParsedEds eds = test::ParseEds(Write(BuildModel(1, 3, slots)));
  const test::EdsSection* info = eds.Find("DeviceInfo");
  const test::EdsSection* name = eds.Find("1008");
  // With 3 slots no product applies, so the lines are omitted rather than written empty.
  if (GetParam().product == nullptr) {
    EXPECT_FALSE(info->Has("ProductName"));
    EXPECT_FALSE(info->Has("ProductNumber"));
    EXPECT_FALSE(info->Has("RevisionNumber"));
    EXPECT_FALSE(info->Has("OrderCode"));
    EXPECT_FALSE(name->Has("DefaultValue"));
  } else {
    EXPECT_EQ(info->Get("ProductNumber"), GetParam().product);
    EXPECT_EQ(info->Get("OrderCode"), GetParam().product);
    EXPECT_EQ(name->Get("DefaultValue"), GetParam().product);
  }
}

INSTANTIATE_TEST_SUITE_P(SlotCounts, ProductLinesTest,
                         ::testing::Values(ProductCase{1, "NTB-3160"}, ProductCase{2, "NTB-3260"},
                                           ProductCase{4, "NTB-3460"}, ProductCase{3, nullptr}),
                         [](const ::testing::TestParamInfo<ProductCase>& p) { return ProductCaseName(p.param); });

struct DeviceTypeCase {
  const char* name;
  std::vector<test::ModuleChoice> slots;
  const char* value;
};

void PrintTo(const DeviceTypeCase& c, std::ostream* os) { *os << c.name << " " << c.value; }

class DeviceTypeTest : public ::testing::TestWithParam<DeviceTypeCase> {};

// From the values below, each kind of channel sets one bit above 0x191: digital input 0x10000,
// digital output 0x20000, analog input 0x40000 and analog output 0x80000. So 4025 with 4013 gives
// 0x191 + 0x10000 + 0x80000 = 0x90191, and the serial 43104 sets all four for 0xF0191.
TEST_P(DeviceTypeTest, AddsABitPerKindOfChannel) {
  const ParsedEds eds = test::ParseEds(Write(BuildModel(1, 3, GetParam().slots)));
  EXPECT_EQ(eds.Find("1000")->Get("DefaultValue"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DeviceTypeTest,
    ::testing::Values(DeviceTypeCase{"empty_slot", {Empty()}, "0x191"},
                      DeviceTypeCase{"digital_input", {Parallel(Code::DI4023)}, "0x10191"},
                      DeviceTypeCase{"digital_output", {Parallel(Code::DO4030)}, "0x20191"},
                      DeviceTypeCase{"analog_input", {Parallel(Code::AI4012C)}, "0x40191"},
                      DeviceTypeCase{"digital_input_and_analog_output",
                                     {Parallel(Code::DI4025), Parallel(Code::AO4013)}, "0x90191"},
                      DeviceTypeCase{"serial_43104", {Serial("43104")}, "0xF0191"},
                      // Counters alone are no CiA 401 channels.
                      DeviceTypeCase{"counter", {Parallel(Code::CNT4044)}, "0x191"}),
    test::ByName());

TEST(EdsWriter, DigitalInputsOnlyGiveSeventyFiveOptionalObjects) {
  const ParsedEds eds = test::ParseEds(Write(BuildModel(1, 3, {Parallel(Code::DI4023)})));
  // A model with only digital inputs still lists the communication objects and all 64 PDO objects.
  // 6000 is its only profile object and the last entry.
  EXPECT_EQ(eds.Find("OptionalObjects")->Get("SupportedObjects"), "75");
  const std::vector<std::string> entries = ObjectListEntries(eds, "OptionalObjects");
  ASSERT_EQ(entries.size(), 75u);
  EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 11),
            (std::vector<std::string>{"0x1003", "0x1005", "0x1008", "0x1009", "0x100A", "0x100C", "0x100D", "0x1014",
                                      "0x1015", "0x1200", "0x1400"}));
  EXPECT_EQ(entries.back(), "0x6000");
  // Entry keys are decimal and run from 1, so the last key equals the count.
  EXPECT_EQ(eds.Find("OptionalObjects")->Get("75"), "0x6000");
}

// Heartbeat drops 100C and 100D and adds 1017, so the list shrinks by one: 82 becomes 81.
TEST(EdsWriter, AllKindsOfChannelsListEightyTwoObjectsWithNodeGuardingAndEightyOneWithHeartbeat) {
  const DeviceModel model = BuildModel(1, 3, {Parallel(Code::DIO4019), Parallel(Code::AI4012C), Parallel(Code::AO4013), Empty()});
  ParsedEds eds = test::ParseEds(Write(model));
  EXPECT_EQ(eds.Find("OptionalObjects")->Get("SupportedObjects"), "82");
  EXPECT_EQ(eds.Find("OptionalObjects")->Get("82"), "0x6444");
  EXPECT_NE(eds.Find("100C"), nullptr);
  EXPECT_NE(eds.Find("100D"), nullptr);
  EXPECT_EQ(eds.Find("1017"), nullptr);

  EdsWriterInputs heartbeat;
  heartbeat.heartbeat = true;
  const std::string text = Write(model, heartbeat);
  eds = test::ParseEds(text);
  EXPECT_EQ(eds.Find("OptionalObjects")->Get("SupportedObjects"), "81");
  EXPECT_EQ(eds.Find("OptionalObjects")->Get("81"), "0x6444");
  const std::vector<std::string> entries = ObjectListEntries(eds, "OptionalObjects");
  EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 10),
            (std::vector<std::string>{"0x1003", "0x1005", "0x1008", "0x1009", "0x100A", "0x1014", "0x1015", "0x1017",
                                      "0x1200", "0x1400"}));
  EXPECT_EQ(eds.Find("100C"), nullptr);
  EXPECT_EQ(eds.Find("100D"), nullptr);
  EXPECT_EQ(SectionLines(eds, "1017"),
            (std::vector<std::string>{"ParameterName=Producer Heartbeat Time", "ObjectType=0x7", "DataType=0x0006",
                                      "AccessType=rw", "DefaultValue=0x0", "PDOMapping=0"}));
  EXPECT_EQ(test::CheckEds(text), std::vector<std::string>{});
  // The time stamp choice is recorded only; it changes nothing in the file.
  heartbeat.timeStamp = true;
  // Byte-for-byte equal to the file without the time stamp.
  EXPECT_EQ(Write(model, heartbeat), text);
}

TEST(EdsWriter, SectionsComeInTheFixedOrder) {
  const DeviceModel model = BuildModel(1, 3, {Parallel(Code::DIO4019), Parallel(Code::AI4012C), Parallel(Code::AO4013),
                                              Parallel(Code::CNT4044)});
  const ParsedEds eds = test::ParseEds(Write(model));
  std::vector<std::string> objects;
  // Sub-index sections are filtered out by the "sub" in their names, leaving object and list
  // sections in file order.
  for (const std::string& name : eds.SectionNames())
    if (name.find("sub") == std::string::npos) objects.push_back(name);
  std::vector<std::string> expected = {"FileInfo", "DeviceInfo", "DummyUsage", "MandatoryObjects", "1000", "1001",
                                       "1018", "OptionalObjects", "1003", "1005", "1008", "1009", "100A", "100C",
                                       "100D", "1014", "1015", "1200"};
  // Each PDO range has 16 objects, 64 in all, always written in order.
  for (const unsigned base : {0x1400u, 0x1600u, 0x1800u, 0x1A00u}) {
    for (unsigned i = 0; i < 16; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "%04X", base + i);
      expected.emplace_back(name);
    }
  }
  for (const char* name : {"6000", "6200", "6206", "6207", "6401", "6411", "6443", "6444", "ManufacturerObjects",
                           "2004", "2005", "2006", "2007", "3000", "3001", "3002", "3003", "3004", "3005", "3006",
                           "3007", "Comments"})
    expected.emplace_back(name);
  EXPECT_EQ(objects, expected);
}

TEST(EdsWriter, ManufacturerListFollowsAnExtraEmptyLineAndCommentsCloseTheFile) {
  const std::string text = Write(BuildModel(1, 3, {Parallel(Code::DI4023)}));
  // The manufacturer list and Comments each follow one extra empty line. This list writes its
  // count in hexadecimal (0x1), while the optional list writes its count in decimal.
  EXPECT_NE(text.find("PDOMapping=1\r\n\r\n\r\n[ManufacturerObjects]\r\nSupportedObjects=0x1\r\n1=0x2004\r\n\r\n[2004]"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("PDOMapping=0\r\n\r\n\r\n[Comments]\r\nLines=0\r\n\r\n"));
}

// Node 5, the only output one 16-bit analog output in slot 3.
TEST(EdsWriter, SingleAnalogOutputMapsIntoTheSecondReceivePdo) {
  DeviceModel model = BuildModel(5, 3, {Empty(), Empty(), Empty(), Empty()});
  // Fills the analog-output fields by hand rather than through a module code, so only slot 3
  // contributes output data.
  model.slots[3].functionFlags = FunctionFlags::AnalogOutputs;
  model.slots[3].aoChannels = 1;
  model.slots[3].aoBytes = 2;
  model.totals.analogOutputBytes = 2;
  model.totals.outputSlotList[0] = {3, 1, 1, 1};
  model.totals.outputSlotListCount = 1;
  const std::vector<std::string> lines = Lines(Write(model));
  const auto at = std::ranges::find(lines, "[1600]");
  ASSERT_NE(at, lines.end());
  // Receive PDO 0 keeps a mapping object with a count of 0. The output goes to PDO 1 as
  // 0x64110110: object 6411, sub-index 01, 16 bits.
  const std::vector<std::string> expected = {
      "[1600]", "SubNumber=1", "ParameterName=Receive PDO 0 Mapping", "ObjectType=0x9", "",
      "[1600sub0]", "ParameterName=Number of Mapped Objects", "ObjectType=0x7", "DataType=0x0005", "AccessType=rw",
      "DefaultValue=0x0", "PDOMapping=0", "",
      "[1601]", "SubNumber=2", "ParameterName=Receive PDO 1 Mapping", "ObjectType=0x9", "",
      "[1601sub0]", "ParameterName=Number of Mapped Objects", "ObjectType=0x7", "DataType=0x0005", "AccessType=rw",
      "DefaultValue=0x1", "PDOMapping=0", "",
      "[1601sub1]", "ParameterName=Write Analog Output 1h", "ObjectType=0x7", "DataType=0x0007", "AccessType=rw",
      "DefaultValue=0x64110110", "PDOMapping=0", "",
      "[1602]"};
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(expected.size())), expected);
}

// Analog entries are numbered over all mapping objects of a direction, with a
// blank before the h for transmit ones; digital entries in steps of 8 channels.
TEST(EdsWriter, MappingEntryNamesCountOverTheDirection) {
  // Two 4016s, one 4025 and one 4011H fill transmit mapping objects 1A00 to 1A05. 1A06 onward
  // holds no entries.
  const DeviceModel model = BuildModel(5, 3, {Parallel(Code::DI4016), Parallel(Code::DI4016), Parallel(Code::DI4025),
                                              Parallel(Code::AI4011H, 1)});
  const ParsedEds eds = test::ParseEds(Write(model));
  // Eight digital entries of 8 channels each reach channel 0x40 = 64.
  EXPECT_EQ(eds.Find("1A00sub8")->Get("ParameterName"), "Write Output 39h to 40h");
  EXPECT_EQ(eds.Find("1A03sub4")->Get("ParameterName"), "Write Analog Output 12 h");
  // The next byte, 6000 sub-index 9, holds channels 41h to 48h and starts a new mapping object.
  EXPECT_EQ(eds.Find("1A04sub1")->Get("ParameterName"), "Write Output 41h to 48h");
  EXPECT_EQ(eds.Find("1A04sub1")->Get("DefaultValue"), "0x60000908");
  EXPECT_EQ(eds.Find("1A05sub1")->Get("ParameterName"), "Write Analog Output 13 h");
  // 0x64011010 is object 6401, sub-index 0x10, 16 bits.
  EXPECT_EQ(eds.Find("1A05sub4")->Get("DefaultValue"), "0x64011010");
  // Bit 31 is set, which in CANopen marks a COB-ID as not valid; PDO 5 and up get no enabled
  // COB-ID here.
  EXPECT_EQ(eds.Find("1804sub1")->Get("DefaultValue"), "0x80000000");
  // 0x485 is 0x180 + 3 * 0x100 + node 5.
  EXPECT_EQ(eds.Find("1803sub1")->Get("DefaultValue"), "0x485");
  // SubNumber 1 means only the count sub-index: this mapping object holds no entries.
  EXPECT_EQ(eds.Find("1A06")->Get("SubNumber"), "1");
}

TEST(EdsWriter, TransmitParameterObjectsHaveNoSubIndexFour) {
  const ParsedEds eds = test::ParseEds(Write(BuildModel(5, 3, {Empty()})));
  // SubNumber counts the sections written, so sub-indices 0 to 3 and 5 give 5 while sub-index 4 is
  // skipped.
  EXPECT_EQ(eds.Find("1800")->Get("SubNumber"), "5");
  EXPECT_EQ(eds.Find("1800sub4"), nullptr);
  EXPECT_EQ(eds.Find("1800sub5")->Get("ParameterName"), "Event Timer");
  EXPECT_EQ(eds.Find("1800sub3")->Get("DefaultValue"), "0x0");
  // Receive parameters stop at sub-index 2: three sections.
  EXPECT_EQ(eds.Find("1400")->Get("SubNumber"), "3");
  EXPECT_EQ(eds.Find("1400sub3"), nullptr);
}

TEST(EdsWriter, PdoObjectsAreLeftOutOfTablesThatWereNeverBuilt) {
  const DeviceModel model = BuildModel(5, 3, {Parallel(Code::DI4023)});
  PdoTables tables;
  // Only transmit tables are built, so the receive PDO objects are left out.
  BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  const ParsedEds eds = test::ParseEds(EdsWriter(model, tables, {}));
  // 75 from the full file minus 16 receive parameter and 16 receive mapping objects gives 43.
  EXPECT_EQ(eds.Find("OptionalObjects")->Get("SupportedObjects"), "43");
  EXPECT_EQ(eds.Find("1400"), nullptr);
  EXPECT_EQ(eds.Find("1600"), nullptr);
  EXPECT_NE(eds.Find("1A0F"), nullptr);
}

TEST(EdsWriter, SixteenDigitalInputsGiveTwoElementsWithoutDefaults) {
  const ParsedEds eds = test::ParseEds(Write(BuildModel(1, 3, {Parallel(Code::DI4023)})));
  // SubNumber 3 counts sub-index 0 and the two byte elements; sub-index 0's value 0x2 is the
  // highest sub-index.
  EXPECT_EQ(eds.Find("6000")->Get("SubNumber"), "3");
  EXPECT_EQ(eds.Find("6000sub0")->Get("DefaultValue"), "0x2");
  EXPECT_EQ(SectionLines(eds, "6000sub1"),
            (std::vector<std::string>{"ParameterName=Number of Inputs 1h to 8h", "ObjectType=0x7", "DataType=0x0005",
                                      "AccessType=ro", "PDOMapping=1"}));
  EXPECT_EQ(eds.Find("6000sub2")->Get("ParameterName"), "Number of Inputs 9h to 10h");
  EXPECT_FALSE(eds.Find("6000sub2")->Has("DefaultValue"));
  EXPECT_EQ(eds.Find("6000sub3"), nullptr);
  // Only digital inputs are present, so none of the output or analog profile objects is written.
  for (const char* absent : {"6200", "6206", "6207", "6401", "6411", "6443", "6444"}) EXPECT_EQ(eds.Find(absent), nullptr);
}

// Whether the EDS file is written for a connected device or off-line.
enum class Connection { kOffline, kOnline };
const char* ConnectionName(Connection c) { return c == Connection::kOnline ? "online" : "offline"; }
void PrintTo(Connection c, std::ostream* os) { *os << ConnectionName(c); }

class ErrorModeTest : public ::testing::TestWithParam<Connection> {};

// Digital outputs of 2 and 1 bytes in slots 1 and 2.
TEST_P(ErrorModeTest, DigitalOutputErrorBehaviourFollowsTheOnlineSwitch) {
  const bool online = GetParam() == Connection::kOnline;
  // The 4030 gives two output bytes and the 4038 one, so the third values in slot 1 and the second
  // in slot 2 (0x99) lie past the module's bytes and never appear.
  DeviceModel model = BuildModel(1, 3, {Parallel(Code::DI4025), Parallel(Code::DO4030), Parallel(Code::DO4038), Empty()});
  model.slots[1].doErrorMode = {0x11, 0x22, 0x99};
  model.slots[1].doErrorValue = {0x01, 0x02, 0x99};
  model.slots[2].doErrorMode = {0x33, 0x99};
  model.slots[2].doErrorValue = {0x00, 0x99};
  EdsWriterInputs in;
  in.online = online;
  const std::string text = Write(model, in);
  const ParsedEds eds = test::ParseEds(text);
  // Online, the model's settings are written byte by byte across slots. Offline, every mode is
  // 0xFF and every value 0, whatever the model holds.
  const std::vector<std::string> modes = online ? std::vector<std::string>{"0x11", "0x22", "0x33"}
                                                : std::vector<std::string>{"0xFF", "0xFF", "0xFF"};
  // Values drop leading zeros: 0x01 is written "0x1".
  const std::vector<std::string> values = online ? std::vector<std::string>{"0x1", "0x2", "0x0"}
                                                 : std::vector<std::string>{"0x0", "0x0", "0x0"};
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string sub = "sub" + std::to_string(k);
    EXPECT_EQ(eds.Find("6206" + sub)->Get("DefaultValue"), modes[k - 1]) << k;
    EXPECT_EQ(eds.Find("6207" + sub)->Get("DefaultValue"), values[k - 1]) << k;
    EXPECT_EQ(eds.Find("6200" + sub)->Get("DefaultValue"), "0x0");
  }
  EXPECT_EQ(eds.Find("6206sub4"), nullptr);
  // 4 = sub-index 0 plus three output bytes. The third byte's name runs 11h to 18h because it
  // carries channels 17 to 24.
  EXPECT_EQ(eds.Find("6206")->Get("SubNumber"), "4");
  EXPECT_EQ(eds.Find("6206sub3")->Get("ParameterName"), "Number of Outputs 11h to 18h");
  EXPECT_EQ(eds.Find("6206sub1")->Get("AccessType"), "rw");
  EXPECT_EQ(eds.Find("6200sub1")->Get("AccessType"), "rww");
  // Exactly one DefaultValue line per element (a repeated key would not parse cleanly).
  EXPECT_EQ(eds.problems, std::vector<std::string>{});
  EXPECT_EQ(test::CheckEds(text), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(OnlineAndOffline, ErrorModeTest, ::testing::Values(Connection::kOffline, Connection::kOnline),
                         [](const ::testing::TestParamInfo<Connection>& p) { return ConnectionName(p.param); });

TEST(EdsWriter, TwelveAnalogInputsAreNumberedInHexSubIndices) {
  // 4012C and 43102 together give 12 analog inputs in one 6401 object.
  const ParsedEds eds = test::ParseEds(Write(BuildModel(1, 3, {Parallel(Code::AI4012C), Serial("43102")})));
  EXPECT_EQ(eds.Find("6401")->Get("SubNumber"), "13");
  EXPECT_EQ(eds.Find("6401sub0")->Get("DefaultValue"), "0xC");
  // Sub-indices are hexadecimal, so channel 10 is subA and channel 12 is subC, while the parameter
  // names stay decimal.
  EXPECT_EQ(eds.Find("6401subA")->Get("ParameterName"), "Analogue Inputs 10");
  EXPECT_EQ(SectionLines(eds, "6401subC"),
            (std::vector<std::string>{"ParameterName=Analogue Inputs 12", "ObjectType=0x7", "DataType=0x0003",
                                      "AccessType=ro", "PDOMapping=1"}));
  EXPECT_EQ(eds.Find("6401subD"), nullptr);
}

TEST(EdsWriter, AnalogOutputErrorValuesAreSigned32Bit) {
  DeviceModel model = BuildModel(1, 3, {Parallel(Code::AO4013)});
  model.slots[0].aoErrorValue[1] = -1;
  model.slots[0].aoErrorValue[2] = -32768;
  model.slots[0].aoErrorMode[3] = 0;
  const ParsedEds eds = test::ParseEds(Write(model));
  // Error values are written as 32-bit two's complement: -1 gives 0xFFFFFFFF and -32768 gives
  // 0xFFFF8000.
  EXPECT_EQ(eds.Find("6444sub1")->Get("DefaultValue"), "0x0");
  EXPECT_EQ(eds.Find("6444sub2")->Get("DefaultValue"), "0xFFFFFFFF");
  EXPECT_EQ(eds.Find("6444sub3")->Get("DefaultValue"), "0xFFFF8000");
  EXPECT_EQ(eds.Find("6443sub4")->Get("DefaultValue"), "0x0");
  // Only the mode set to 0 changes; untouched channels write 0x1.
  EXPECT_EQ(eds.Find("6443sub1")->Get("DefaultValue"), "0x1");
}

// The 43104 has four channels but one analog output: one element each.
TEST(EdsWriter, MixedModuleHasOneAnalogOutputElement) {
  DeviceModel model = BuildModel(1, 3, {Serial("43104"), Parallel(Code::AO4013)});
  model.slots[0].aoErrorValue = {-1, 7, 7, 7};
  model.slots[1].aoErrorValue = {1, 2, 3, 4};
  const std::string text = Write(model);
  const ParsedEds eds = test::ParseEds(text);
  // One 43104 element plus four 4013 channels gives five elements, and SubNumber 6 with sub-index
  // 0.
  for (const char* object : {"6411", "6443", "6444"}) EXPECT_EQ(eds.Find(object)->Get("SubNumber"), "6") << object;
  // The 43104's value comes from its first setting; its other three values (7) are not written.
  EXPECT_EQ(eds.Find("6444sub1")->Get("DefaultValue"), "0xFFFFFFFF");
  EXPECT_EQ(eds.Find("6444sub2")->Get("DefaultValue"), "0x1");
  // Sub-indices 2 to 5 take the 4013's four values in order.
  EXPECT_EQ(eds.Find("6444sub5")->Get("DefaultValue"), "0x4");
  EXPECT_EQ(eds.Find("6444sub6"), nullptr);
  EXPECT_EQ(eds.Find("6443sub6"), nullptr);
  // Its data are in the mapping objects: one digital byte, two inputs, one output.
  EXPECT_EQ(eds.Find("1A00")->Get("SubNumber"), "2");
  EXPECT_EQ(eds.Find("1A01")->Get("SubNumber"), "3");
  EXPECT_EQ(eds.Find("1600")->Get("SubNumber"), "2");
  EXPECT_EQ(eds.Find("1601")->Get("SubNumber"), "5");
  EXPECT_EQ(test::CheckEds(text), std::vector<std::string>{});
}

TEST(EdsWriter, ManufacturerObjectsDescribeEachSlotsAnalogChannels) {
  DeviceModel model = BuildModel(1, 3, {Parallel(Code::AI4012C), Empty(), Parallel(Code::DI4023), Empty()});
  model.slots[0].channelSetting[7] = 3;
  const ParsedEds eds = test::ParseEds(Write(model));
  // One object per slot, 0x2004 + slot, whether or not the slot holds a module.
  EXPECT_EQ(SectionLines(eds, "ManufacturerObjects"),
            (std::vector<std::string>{"SupportedObjects=0x4", "1=0x2004", "2=0x2005", "3=0x2006", "4=0x2007"}));
  EXPECT_EQ(SectionLines(eds, "2004"),
            (std::vector<std::string>{"SubNumber=9", "ParameterName=Type Code of 4K / 43K Module on the slot 0",
                                      "ObjectType=0x8"}));
  // Eight channels give SubNumber 9, counting sub-index 0.
  EXPECT_EQ(eds.Find("2004sub0")->Get("DefaultValue"), "0x8");
  // Channel k is sub-index k + 1, so channelSetting[7] appears in sub8.
  EXPECT_EQ(SectionLines(eds, "2004sub8"),
            (std::vector<std::string>{"ParameterName=Type Code of Channel 7", "ObjectType=0x7", "DataType=0x0005",
                                      "AccessType=rw", "DefaultValue=0x3", "PDOMapping=0"}));
  // Empty slots write a count of 0 and no elements.
  for (const char* object : {"2005", "2006", "2007"}) {
    EXPECT_EQ(eds.Find(object)->Get("SubNumber"), "1") << object;
    EXPECT_EQ(eds.Find(std::string(object) + "sub0")->Get("DefaultValue"), "0x0") << object;
    EXPECT_EQ(eds.Find(std::string(object) + "sub1"), nullptr) << object;
  }
  EXPECT_EQ(eds.Find("2007")->Get("ParameterName"), "Type Code of 4K / 43K Module on the slot 3");
}

TEST(EdsWriter, SixteenChannelAnalogModuleHasHexSubIndicesUpToTen) {
  DeviceModel model = BuildModel(1, 3, {Parallel(Code::AI4011H, 1)});
  model.slots[0].channelSetting[15] = 2;
  const ParsedEds eds = test::ParseEds(Write(model));
  EXPECT_EQ(eds.Find("2004")->Get("SubNumber"), "17");
  // Sixteen channels: count 0x10, SubNumber 17. Channel 15 lands in sub10 because sub-indices are
  // hexadecimal.
  EXPECT_EQ(eds.Find("2004sub0")->Get("DefaultValue"), "0x10");
  EXPECT_EQ(eds.Find("2004subA")->Get("ParameterName"), "Type Code of Channel 9");
  EXPECT_EQ(eds.Find("2004sub10")->Get("ParameterName"), "Type Code of Channel 15");
  EXPECT_EQ(eds.Find("2004sub10")->Get("DefaultValue"), "0x2");
  EXPECT_EQ(eds.Find("2004sub11"), nullptr);
}

TEST(EdsWriter, EightParallelCounterChannelsAddTheCounterObjects) {
  const ParsedEds eds = test::ParseEds(Write(BuildModel(1, 3, {Parallel(Code::CNT4044)})));
  const std::vector<std::string> list = SectionLines(eds, "ManufacturerObjects");
  // A counter module adds objects 3000 to 3007 after its slot object, and the count 0x9 includes
  // 0x2004.
  EXPECT_EQ(list, (std::vector<std::string>{"SupportedObjects=0x9", "1=0x2004", "2=0x3000", "3=0x3001", "4=0x3002",
                                            "5=0x3003", "6=0x3004", "7=0x3005", "8=0x3006", "9=0x3007"}));
  EXPECT_EQ(SectionLines(eds, "3000"), (std::vector<std::string>{"SubNumber=9",
                                                                 "ParameterName=Read T-4K Counter Input 32-Bit",
                                                                 "ObjectType=0x8"}));
  EXPECT_EQ(SectionLines(eds, "3005sub0"),
            (std::vector<std::string>{"ParameterName=Number of Channels of Counter Module", "ObjectType=0x7",
                                      "DataType=0x0005", "AccessType=ro", "DefaultValue=0x08", "PDOMapping=0"}));
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(eds.Find("3005sub" + std::to_string(k))->Get("DefaultValue"), "0x014A") << k;
    EXPECT_EQ(eds.Find("3007sub" + std::to_string(k))->Get("DefaultValue"), "0x01") << k;
  }
  // Reset elements are write-only and mappable, and carry no DefaultValue.
  EXPECT_EQ(SectionLines(eds, "3002sub8"),
            (std::vector<std::string>{"ParameterName=Reset Counter 8", "ObjectType=0x7", "DataType=0x0005",
                                      "AccessType=wo", "PDOMapping=1"}));
  EXPECT_EQ(eds.Find("3000sub9"), nullptr);
  // No pulse objects without a pulse module.
  EXPECT_EQ(eds.Find("3100"), nullptr);
}

TEST(EdsWriter, PulseObjectsAreNumberedRightAfterTheSlotObjects) {
  const ParsedEds eds =
      test::ParseEds(Write(BuildModel(1, 3, {Empty(), Parallel(Code::PWM4047), Empty(), Parallel(Code::DI4025)})));
  // Pulse objects 3100 to 3106 follow the four slot objects, giving 4 + 7 = 11 = 0xB entries.
  EXPECT_EQ(SectionLines(eds, "ManufacturerObjects"),
            (std::vector<std::string>{"SupportedObjects=0xB", "1=0x2004", "2=0x2005", "3=0x2006", "4=0x2007",
                                      "5=0x3100", "6=0x3101", "7=0x3102", "8=0x3103", "9=0x3104", "10=0x3105",
                                      "11=0x3106"}));
  EXPECT_EQ(eds.Find("3106sub0")->Get("ParameterName"), "Number of PWM Module");
  EXPECT_EQ(eds.Find("3105sub0")->Get("ParameterName"), "Number of Channels of PWM Module");
  EXPECT_EQ(eds.Find("3100sub0")->Get("DefaultValue"), "0x08");
  EXPECT_EQ(SectionLines(eds, "3106sub8"),
            (std::vector<std::string>{"ParameterName=Sync Start Module 8", "ObjectType=0x7", "DataType=0x0005",
                                      "AccessType=rw", "PDOMapping=0"}));
  EXPECT_EQ(eds.Find("3000"), nullptr);
}

TEST(EdsWriter, SerialBusCountersAreNotCounterObjects) {
  // A serial 43131 gives slot objects only, with no counter objects.
  const std::string text = Write(BuildModel(1, 3, {Serial("43131"), Empty()}));
  const ParsedEds eds = test::ParseEds(text);
  EXPECT_EQ(SectionLines(eds, "ManufacturerObjects"),
            (std::vector<std::string>{"SupportedObjects=0x2", "1=0x2004", "2=0x2005"}));
  EXPECT_EQ(eds.Find("3000"), nullptr);
  EXPECT_EQ(test::CheckEds(text), std::vector<std::string>{});
}

TEST(EdsWriter, ModelWithoutSlotsWritesAnEmptyManufacturerList) {
  DeviceModel model;
  model.ResetSlots(0);
  const std::string text = Write(model);
  // With no slots, the manufacturer list is empty and its count is written as 0 without a prefix.
  EXPECT_NE(text.find("\r\n\r\n[ManufacturerObjects]\r\nSupportedObjects=0\r\n\r\n[Comments]\r\nLines=0\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(test::CheckEds(text), std::vector<std::string>{});
}

}  // namespace
}  // namespace ntb

namespace ntb {
namespace {

TEST(HeaderDateTimeTest, source_date_epoch_gives_the_utc_date_and_time) {
  struct Case {
    const char* epoch;
    int year, month, day, hour, minute;
  };
  // The cases cover the epoch itself, a time with nonzero hour and minute, and a leap day.
  const Case cases[] = {{"0", 1970, 1, 1, 0, 0}, {"1700000000", 2023, 11, 14, 22, 13}, {"951782400", 2000, 2, 29, 0, 0}};
  for (const Case& c : cases) {
    const auto t = HeaderDateTime(c.epoch);
    ASSERT_TRUE(t.has_value()) << c.epoch;
    EXPECT_EQ((std::array{t->year, t->month, t->day, t->hour, t->minute}),
              (std::array{c.year, c.month, c.day, c.hour, c.minute}))
        << c.epoch;
  }
}

TEST(HeaderDateTimeTest, a_text_that_is_not_whole_seconds_is_refused) {
  // Only unsigned decimal digits are accepted: words, a sign, a fraction and an exponent are all
  // refused.
  for (const char* bad : {"yesterday", "-5", "12.5", "17e8"}) {
    const auto t = HeaderDateTime(bad);
    ASSERT_FALSE(t.has_value()) << bad;
    EXPECT_EQ(t.error(), std::string("SOURCE_DATE_EPOCH: \"") + bad +
                             "\" is not a whole number of seconds since 1970-01-01 00:00:00 UTC");
  }
  // A null text means the variable is unset, so the current clock is used and the call succeeds.
  EXPECT_TRUE(HeaderDateTime(nullptr).has_value());  // unset: the clock
}

}  // namespace
}  // namespace ntb
