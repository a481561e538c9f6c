/*
 * End-to-end tests of the ntbctl command-line tool, run as a child process through RunProcess. The
 * "eds" and "dcf" commands write a file named after the node ID into --out-dir and print its path.
 * "show" prints the PDO tables as text or JSON. The tests check exit codes (0 success, 2 refused
 * input, 3 write failure), stderr messages, chosen lines of the CRLF-terminated output files, and
 * that a refused run leaves its folder empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "run_process.h"

namespace ntb {
namespace {

using test::RunProcess;
namespace fs = std::filesystem;

// Both roots come from compile definitions, so the tests read test configurations and shipped
// examples in place.
const fs::path kData = fs::path(NTB_TEST_DATA_DIR) / "config";
const fs::path kExamples = fs::path(NTB_EXAMPLES_DIR);

class NtbctlEds : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised test names contain '/', which would otherwise nest the temporary folder one
    // level deeper.
    std::ranges::replace(name, '/', '-');  // a parameterised case's name
    // The process ID and test name keep concurrent runs apart; anything left by an earlier run is
    // removed first.
    dir_ = fs::temp_directory_path() / ("ntbctl-eds-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& path) { return test::ReadFileText(path); }

  fs::path dir_;
};

TEST_F(NtbctlEds, WritesTheFileNamedByTheNodeIdAndPrintsItsPath) {
  const auto r = RunProcess({NTBCTL_PATH, "eds", (kData / "counters-pulse-2slot.json").string(), "--out-dir",
                             dir_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path expected = dir_ / "COPn12.eds";
  EXPECT_EQ(r.out, expected.string() + "\n");
  EXPECT_NE(r.err.find("Produce EDS file is OK"), std::string::npos);
  const std::string eds = Read(expected);
  // The file starts with [FileInfo], and its FileName line has an upper-case N, unlike the file
  // name on disk.
  EXPECT_EQ(eds.rfind("[FileInfo]\r\nFileName=COPN12.eds\r\n", 0), 0u);
  EXPECT_NE(eds.find("\r\nProductNumber=NTB-3260\r\n"), std::string::npos);
  EXPECT_NE(eds.find("\r\nBaudRate_250=1\r\n"), std::string::npos);
  EXPECT_NE(eds.find("\r\n[1017]\r\n"), std::string::npos);  // heartbeat
  // Object 1017h (heartbeat) is written, and 100Ch is not.
  EXPECT_EQ(eds.find("\r\n[100C]\r\n"), std::string::npos);
  EXPECT_NE(eds.find("\r\n[3005sub8]\r\n"), std::string::npos);
  EXPECT_NE(eds.find("\r\n[3106]\r\n"), std::string::npos);
  EXPECT_TRUE(eds.ends_with("\r\n\r\n[Comments]\r\nLines=0\r\n\r\n"));
}

TEST_F(NtbctlEds, HeaderTextsComeFromTheConfiguration) {
  const fs::path config = dir_ / "c.json";
  std::ofstream(config) << R"({"slotCount": 1, "nodeId": 7, "baudRate": 125, "modules": ["4030"],
                              "description": "Press 4 line", "createdBy": "Plant QA"})";
  const auto r = RunProcess({NTBCTL_PATH, "eds", config.string(), "--out-dir", dir_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string eds = Read(dir_ / "COPn7.eds");
  EXPECT_NE(eds.find("\r\nDescription=Press 4 line\r\n"), std::string::npos);
  EXPECT_NE(eds.find("\r\nCreatedBy=Plant QA\r\n"), std::string::npos);
}

TEST_F(NtbctlEds, AFolderThatCannotBeWrittenFailsAndKeepsNothingHalfWritten) {
  const fs::path notAFolder = dir_ / "file";
  std::ofstream(notAFolder) << "x";
  const auto r = RunProcess({NTBCTL_PATH, "eds", (kExamples / "mixed-4slot.json").string(), "--out-dir",
                             (notAFolder / "sub").string()});
  // The output folder lies under a regular file, so it cannot be created.
  EXPECT_EQ(r.exitCode, 3);  // a file could not be written
  EXPECT_NE(r.err.find((notAFolder / "sub").string()), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  // The only entry left is the blocking file itself; no partial EDS is kept.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(NtbctlEds, BadConfigurationWritesNothing) {
  const auto r =
      RunProcess({NTBCTL_PATH, "eds", (kData / "bad_pair.json").string(), "--out-dir", dir_.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(NtbctlEds, NoSlotsIsRefusedWithTheFieldsMessageAndWritesNothing) {
  const fs::path config = dir_ / "none.json";
  std::ofstream(config) << R"({"slotCount": 0, "nodeId": 1, "baudRate": 125, "modules": []})";
  const fs::path out = dir_ / "out";
  fs::create_directory(out);
  const auto r = RunProcess({NTBCTL_PATH, "eds", config.string(), "--out-dir", out.string()});
  EXPECT_EQ(r.exitCode, 2);
  // The range check on slotCount fires before anything is written, and out stays empty.
  EXPECT_NE(r.err.find("slotCount: 0 is out of range; allowed 1 to 4"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(NtbctlEds, MoreDataThanSixteenPdosIsMappedAsFarAsItGoesWithAWarning) {
  const fs::path config = dir_ / "big.json";
  std::ofstream(config) << R"({"slotCount": 4, "nodeId": 1, "baudRate": 125,
      "modules": ["4012H16", "4012H16", "4012H16", "4012H16"]})";
  const auto r = RunProcess({NTBCTL_PATH, "eds", config.string(), "--out-dir", dir_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Four 16-channel modules overflow the 16 transmit PDOs. The overflow goes to stderr as a
  // warning, and the run still succeeds and writes the file.
  EXPECT_NE(r.err.find("ntbctl: warning: Slot 3"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "COPn1.eds"));
}

// --node-id: the device's switches give another node ID than the
// configuration (12 here); the file is named and made for the switches' node.
struct NodeIdCase {
  const char* name;
  const char* command;
  std::string file;
  std::vector<std::string> lines;
};
void PrintTo(const NodeIdCase& c, std::ostream* os) { *os << c.name; }

// Reuses the per-test temporary folder of NtbctlEds and adds a command parameter.
class NtbctlNodeId : public NtbctlEds, public ::testing::WithParamInterface<NodeIdCase> {};

TEST_P(NtbctlNodeId, NamesAndMakesTheFileForTheSwitchesNodeId) {
  const NodeIdCase& c = GetParam();
  const auto r = RunProcess({NTBCTL_PATH, c.command, (kData / "counters-pulse-2slot.json").string(), "--node-id", "7",
                             "--out-dir", dir_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, (dir_ / c.file).string() + "\n");
  const std::string text = Read(dir_ / c.file);
  // Each expected line must stand on its own between CRLF pairs, not as part of a longer line.
  for (const std::string& line : c.lines) EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  // Exactly one file in the folder shows that no file was written for the configuration's node 12.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no COPn12 file
}

// The EDS writes the TPDO 1 COB-ID as the literal 0x187 for node 7. The DCF writes it relative to
// $NODEID, states NodeID=7, and names its EDS.
INSTANTIATE_TEST_SUITE_P(
    Commands, NtbctlNodeId,
    ::testing::Values(NodeIdCase{"eds", "eds", "COPn7.eds", {"FileName=COPN7.eds", "DefaultValue=0x187"}},
                      NodeIdCase{"dcf", "dcf", "COPn7.dcf",
                                 {"FileName=COPn7.dcf", "LastEDS=COPn7.eds", "NodeID=7", "DefaultValue=$NODEID+0x180"}}),
    [](const ::testing::TestParamInfo<NodeIdCase>& p) { return std::string(p.param.name); });

TEST_F(NtbctlEds, NodeIdOutsideOneTo127IsRefusedAndWritesNothing) {
  for (const char* command : {"eds", "dcf"}) {
    for (const char* nodeId : {"0", "128"}) {
      const auto r = RunProcess({NTBCTL_PATH, command, (kData / "counters-pulse-2slot.json").string(), "--node-id",
                                 nodeId, "--out-dir", dir_.string()});
      // Both 0 and 128 are refused as bad input for both commands, and stderr must name the
      // option.
      EXPECT_EQ(r.exitCode, 2) << command << " --node-id " << nodeId;
      EXPECT_NE(r.err.find("--node-id"), std::string::npos) << r.err;
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST(NtbctlShowPdo, PrintsBothTablesAsTheViewerShowsThem) {
  const auto r = RunProcess({NTBCTL_PATH, "show", "--pdo", (kExamples / "mixed-4slot.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto tx = r.out.find("Transmit PDO\n");
  ASSERT_NE(tx, std::string::npos);
  // The receive table follows its title directly, with the column header line.
  EXPECT_NE(r.out.find("Receive PDO\nPDO NO.  COB-ID (Hex)  Transmission Type  Inhibit Time  Event Timer  Mapping 0"),
            std::string::npos);
  const std::string transmit = r.out.substr(tx);
  EXPECT_NE(transmit.find("\n1        185           255                0             0            s 0c00~07  s 0c08~15  s--c--"),
            std::string::npos)
      << transmit;
  // PDO 5 is printed even though it is invalid, showing its COB-ID in full hex.
  EXPECT_NE(transmit.find("\n5        80000000      255"), std::string::npos);
}

TEST(NtbctlShowPdo, JsonCarriesAllSixteenRecordsPerDirection) {
  const auto r = RunProcess({NTBCTL_PATH, "show", "--json", (kExamples / "mixed-4slot.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["receivePdos"].size(), 16u);
  ASSERT_EQ(j["transmitPdos"].size(), 16u);
  EXPECT_EQ(j["receivePdoCount"], 4);
  EXPECT_EQ(j["transmitPdoCount"], 7);
  const auto& first = j["transmitPdos"][0];
  EXPECT_EQ(first["cobId"], 0x185);
  EXPECT_EQ(first["mappedCount"], 2);
  EXPECT_EQ(first["mapping"][1], 0x60000208);
  // Each mapping cell's text is split in the JSON into a slot field and a channel field.
  EXPECT_EQ(first["mappingSlot"][0], " 0");
  EXPECT_EQ(first["mappingChannels"][1], "08~15");
  EXPECT_EQ(first["transmissionTypeIndex"], 1);
  for (const char* key : {"inhibitTime", "eventTimer"}) EXPECT_TRUE(first.contains(key));
}

}  // namespace
}  // namespace ntb
