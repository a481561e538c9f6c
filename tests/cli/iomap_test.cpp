// ntbctl iomap, the boot-up options of dcf, and show --pdo's notes, run as
// a user runs them: the real ntbctl on the example and test configurations.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "run_process.h"
#include "test_files.h"

namespace ntb {
namespace {

using test::RunProcess;

// Test configurations come from NTB_TEST_DATA_DIR/config and the mixed example from
// NTB_EXAMPLES_DIR, so the runs use files on disk exactly as a user would.
const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "config";
const std::string kMixed = (std::filesystem::path(NTB_EXAMPLES_DIR) / "mixed-4slot.json").string();
const std::string kFourAnalog = (kData / "four-4012h16.json").string();  // node 9, heartbeat

// The disabled TPDO 5 of the mixed example: slot 3's 4012H16 channels 4 to 7.
constexpr std::string_view kMixedPdo5Note =
    "Slot 3 4012H16 analog inputs 4 to 7 (6401h sub Dh to 10h): transmit PDO 5 is disabled (COB-ID 0x80000000): "
    "give it a COB-ID in the DCF (ntbctl dcf --tpdo-cob-id 5=ID) or have the master write one to 1804h sub 1 at "
    "boot; until then read 6401h sub Dh to 10h by SDO\n";

// One command line with the exit code it must give. Each outHas text must appear somewhere in
// stdout, in any order.
struct CliCase {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> outHas;  // texts standard output holds
  std::string errHas;               // a text standard error holds ("" : it is empty)
};
void PrintTo(const CliCase& c, std::ostream* os) { test::PrintCase(c, os); }

class NtbctlIoMap : public testing::TestWithParam<CliCase> {};

// argv starts with the ntbctl binary itself, followed by the case's arguments unchanged.
TEST_P(NtbctlIoMap, prints_or_refuses_as_the_user_expects) {
  const CliCase& c = GetParam();
  std::vector<std::string> argv{NTBCTL_PATH};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const auto r = RunProcess(argv);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  for (const std::string& text : c.outHas) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  // An empty errHas demands a completely empty stderr, not just any stderr. A non-empty errHas
  // only has to be found within it.
  if (c.errHas.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

// CSV rows end in "\r\n". "5=0x1C5" turns PDO 5's row to COB-ID 0x1C5, enabled "yes". The refusals
// check four things: a PDO number outside 1 to 16; a COB-ID 0x585 inside the SDO range 0x581 to
// 0x5FF; a heartbeat time for the node-guarding mixed example; and 70000 ms, beyond the 16-bit
// 65535. When PDO 5 is given twice, the second value is the one named.
INSTANTIATE_TEST_SUITE_P(
    Cases, NtbctlIoMap,
    testing::Values(
        CliCase{"table of the mixed example names the channels of disabled PDOs",
                {"iomap", kMixed},
                0,
                {"I/O map of NTB-3460, node 5\n", "Channels no enabled PDO carries:\n", std::string(kMixedPdo5Note)},
                ""},
        CliCase{"csv of the mixed example",
                {"iomap", kMixed, "--csv"},
                0,
                {"Slot,Module,Channel,Direction,Kind,Index,Sub-index,Object,PDO,COB-ID,Enabled,Byte,Bit,Length,"
                 "Setting,Range,Carried by,Note\r\n",
                 "\r\n0,4022,9,input,digital,6000h,2h,Read Input 8-Bit,1,0x185,yes,1,1,1,0: DO,,PDO,\r\n"},
                ""},
        CliCase{"a cob id option enables pdo 5 in the map",
                {"iomap", kMixed, "--csv", "--tpdo-cob-id", "5=0x1C5"},
                0,
                {"\r\n3,4012H16,4,input,analog,6401h,Dh,Read Analogue Input 16-Bit,5,0x1C5,yes,0,0,16,"},
                ""},
        CliCase{"show pdo names the channels no enabled pdo carries",
                {"show", kMixed, "--pdo"},
                0,
                {"Transmit PDO\n", "\nChannels no enabled PDO carries:\n  " + std::string(kMixedPdo5Note)},
                ""},
        CliCase{"a pdo number beyond 16 is a usage error",
                {"iomap", kMixed, "--tpdo-cob-id", "17=0x1C5"},
                2,
                {},
                "--tpdo-cob-id 17=0x1C5: the PDO number is 1 to 16"},
        CliCase{"neither a configuration nor a port",
                {"iomap", "--csv"},
                2,
                {},
                "ntbctl: give a configuration file or --port"},
        CliCase{"dcf refuses an sdo identifier for a pdo",
                {"dcf", kMixed, "-o", "-", "--tpdo-cob-id", "5=0x585"},
                2,
                {},
                "ntbctl: Cannot write the DCF file: --tpdo-cob-id 5=0x585: 0x581 to 0x5FF is SDO (server to client) "
                "in CANopen"},
        CliCase{"dcf refuses a heartbeat time for a node guarding configuration",
                {"dcf", kMixed, "-o", "-", "--heartbeat-ms", "1000"},
                2,
                {},
                "--heartbeat-ms: the configuration uses node guarding"},
        CliCase{"dcf refuses an event timer beyond 16 bits",
                {"dcf", kFourAnalog, "-o", "-", "--event-timer-ms", "70000"},
                2,
                {},
                "--event-timer-ms: 70000 is beyond 0 to 65535 ms"},
        CliCase{"dcf refuses one pdo given two identifiers",
                {"dcf", kFourAnalog, "-o", "-", "--tpdo-cob-id", "5=0x1C5", "--tpdo-cob-id", "5=0x1C6"},
                2,
                {},
                "--tpdo-cob-id 5=0x1C6: transmit PDO 5 is given a COB-ID twice"}),
    test::ByName{});

// The counts are exact for four-4012h16.json: 64 channels, 12 of them marked pdoEnabled, and 13
// notes.
TEST(NtbctlIoMapFiles, json_has_every_channel_and_the_notes) {
  const auto r = RunProcess({NTBCTL_PATH, "iomap", kFourAnalog, "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["nodeId"], 9);
  ASSERT_EQ(j["channels"].size(), 64u);
  // count_if walks the JSON array directly. A channel counts only if its "pdoEnabled" equals true.
  const auto enabled = std::ranges::count_if(j["channels"], [](const nlohmann::json& c) { return c["pdoEnabled"] == true; });
  EXPECT_EQ(enabled, 12);
  EXPECT_EQ(j["notes"].size(), 13u);
}

// The format is chosen by the -o file's extension: HTML, CSV or JSON. In every case stdout holds
// only the path written and a newline.
TEST(NtbctlIoMapFiles, output_file_format_follows_its_extension) {
  test::TemporaryFolder folder;
  for (const auto& [name, start] : std::vector<std::pair<std::string, std::string>>{
           {"map.html", "<!DOCTYPE html>\n"}, {"map.csv", "Slot,Module,"}, {"map.json", "{\n  \"nodeId\": 5,"}}) {
    const std::filesystem::path file = folder.path() / name;
    const auto r = RunProcess({NTBCTL_PATH, "iomap", kMixed, "-o", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, file.string() + "\n");
    EXPECT_TRUE(test::ReadFileText(file).starts_with(start)) << name;
  }
}

// Each option must appear as a ParameterValue in hex. Heartbeat 1000 gives 0x3E8 in [1017]. TPDO 5
// = 0x1C9 goes in [1804sub1]. 0x1D9 for TPDO 6 follows a 0x80000000 default. Event timer 100 gives
// 0x64 in [1801sub5].
TEST(NtbctlIoMapFiles, dcf_with_boot_up_options_has_their_parameter_values) {
  const auto r = RunProcess({NTBCTL_PATH, "dcf", kFourAnalog, "-o", "-", "--heartbeat-ms", "1000", "--event-timer-ms",
                             "100", "--inhibit-time-100us", "50", "--tpdo-cob-id", "5=0x1C9", "--tpdo-cob-id",
                             "6=0x1D9"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A plain substring test on the whole DCF text, which uses "\r\n" line ends.
  const auto has = [&](const std::string& text) { return r.out.find(text) != std::string::npos; };
  EXPECT_TRUE(has("[1017]\r\nParameterName=Producer Heartbeat Time\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
                  "AccessType=rw\r\nDefaultValue=0x0\r\nParameterValue=0x3E8\r\n"));
  EXPECT_TRUE(has("[1804sub1]\r\nParameterName=COB-ID used by PDO\r\nObjectType=0x7\r\nDataType=0x0007\r\n"
                  "AccessType=rw\r\nDefaultValue=0x80000000\r\nParameterValue=0x1C9\r\n"));
  EXPECT_TRUE(has("DefaultValue=0x80000000\r\nParameterValue=0x1D9\r\n"));
  EXPECT_TRUE(has("[1801sub5]\r\nParameterName=Event Timer\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
                  "AccessType=rw\r\nDefaultValue=0x0\r\nParameterValue=0x64\r\n"));
  // Without options the file is as before: no ParameterValue in a PDO object.
  const auto plain = RunProcess({NTBCTL_PATH, "dcf", kFourAnalog, "-o", "-"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // Without options, no disabled-PDO default may be followed by a ParameterValue, and the
  // heartbeat object must not carry one either.
  EXPECT_EQ(plain.out.find("DefaultValue=0x80000000\r\nParameterValue="), std::string::npos);
  EXPECT_EQ(plain.out.find("Producer Heartbeat Time\r\nObjectType=0x7\r\nDataType=0x0006\r\nAccessType=rw\r\n"
                           "DefaultValue=0x0\r\nParameterValue"),
            std::string::npos);
}

}  // namespace
}  // namespace ntb
