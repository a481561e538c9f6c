// ntbctl's line commands end to end: check against the real ntbsim on a
// pseudo-terminal (exit codes, the difference lines, the EEPROM image left as
// it was), diff of two files, and the DCF files of dcf and download --dcf.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "eds_checker.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::EepromFile;
using test::SimulatorProcess;
using test::TemporaryFolder;

const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "link";

// Each test gets a fresh folder and a helper that runs the ntbctl binary and collects its exit
// code and output.
struct Audit : testing::Test {
  static test::ProcessResult Ntbctl(std::vector<std::string> arguments) {
    return test::RunNtbctl(std::move(arguments));
  }
  std::filesystem::path Eeprom() const { return folder.path() / "device.eep"; }
  // mixed-4slot.json with its texts replaced.
  std::string ChangedConfiguration(const std::vector<std::pair<std::string, std::string>>& changes) const {
    // Each from text is replaced at its first occurrence only. A text that is not found fails the
    // test, but the other changes are still applied.
    std::string text = test::ReadFileText(kData / "mixed-4slot.json");
    for (const auto& [from, to] : changes) {
      const auto at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    // Every call writes the same changed.json, so a second call in one test overwrites the first.
    const auto path = folder.path() / "changed.json";
    std::ofstream(path) << text;
    return path.string();
  }
  // Stores mixed-4slot.json in the device.
  void Download(const SimulatorProcess& sim) const {
    const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                           "--out-dir", folder.path().string()});
    // A fatal assertion in this void helper only returns from the helper, so the calling test goes
    // on after a failed download.
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  TemporaryFolder folder;
};

TEST_F(Audit, check_of_a_device_that_matches_exits_0_and_stores_nothing) {
  SimulatorProcess sim(Eeprom());
  Download(sim);
  // A snapshot of the image after the download; check must leave every byte as it was.
  const auto before = EepromFile(Eeprom()).bytes();
  const std::string config = (kData / "mixed-4slot.json").string();
  const auto r = Ntbctl({"check", "--port", sim.pty(), "--config", config});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ntbctl: no differences between the device on " + sim.pty() + " and " + config + "\n");
  EXPECT_EQ(EepromFile(Eeprom()).bytes(), before);
}

TEST_F(Audit, check_of_a_device_that_differs_exits_4_with_one_line_per_difference_and_stores_nothing) {
  SimulatorProcess sim(Eeprom());
  Download(sim);
  const auto before = EepromFile(Eeprom()).bytes();
  // Four edits to the file, each expected to produce one difference line: node ID, slot 0 channel
  // 2, slot 1's channel value, and lock.
  const std::string config = ChangedConfiguration(
      {{"\"nodeId\": 32", "\"nodeId\": 33"}, {"[0, 1, 2, 3, 4, 4, 0, 0]", "[0, 1, 4, 3, 4, 4, 0, 0]"},
       {"\"1\": [26]", "\"1\": [13]"}, {"\"lock\": true", "\"lock\": false"}});
  const auto r = Ntbctl({"check", "--port", sim.pty(), "--config", config});
  EXPECT_EQ(r.exitCode, 4) << r.err;
  // Lines come in this order: node ID, slot channels, lock. Slot 1's 26 shows as 0x1A and the
  // file's 13 as 0x0D.
  EXPECT_EQ(r.out,
            "node ID: device 32, file 33\n"
            "slot 0 channel 2: device 0x02, file 0x04\n"
            "slot 1 all channels: device 0x1A, file 0x0D\n"
            "lock: device locked, file unlocked\n");
  EXPECT_EQ(r.err, "ntbctl: 4 differences between the device on " + sim.pty() + " and " + config + "\n");
  EXPECT_EQ(EepromFile(Eeprom()).bytes(), before);

  // The JSON run gives the same four differences as plain strings; index 1 is the slot 0 line.
  const auto json = Ntbctl({"check", "--port", sim.pty(), "--config", config, "--json"});
  EXPECT_EQ(json.exitCode, 4) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["outcome"], "different");
  EXPECT_EQ(j["nodeId"], 32);
  EXPECT_EQ(j["exitCode"], 4);
  EXPECT_EQ(j["differences"].size(), 4u);
  EXPECT_EQ(j["differences"][1], "slot 0 channel 2: device 0x02, file 0x04");
  EXPECT_EQ(EepromFile(Eeprom()).bytes(), before);
}

// Nothing was downloaded, so the check exits 4, and rfind at position 0 requires the output to
// begin with the no-configuration line.
TEST_F(Audit, check_of_a_device_without_a_stored_configuration_says_so) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"check", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string()});
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_EQ(r.out.rfind("stored configuration: the device stores no configuration; it uses defaults\n", 0),
            0u)
      << r.out;
}

TEST_F(Audit, check_failures_exit_1_for_the_link_and_2_before_the_port_is_opened) {
  // This simulator gets no answer back to ntbctl within 50 ms, so check fails on the link with
  // exit 1 rather than 4.
  SimulatorProcess silent(Eeprom(), {"--fault-stop-after", "0"});
  const std::string config = (kData / "mixed-4slot.json").string();
  const auto timeout = Ntbctl({"check", "--port", silent.pty(), "--config", config, "--timeout", "50"});
  EXPECT_EQ(timeout.exitCode, 1);
  EXPECT_EQ(timeout.out, "");
  // Named as download names it: the port, the step, what the device holds.
  EXPECT_EQ(timeout.err, "ntbctl: Timeout: no answer from " + silent.pty() +
                             " within 50 ms while connecting; the device's stored configuration was not changed\n"
                             "Status: Timeout\n");
  // A file that does not load is refused before any port is tried.
  const auto missing =
      Ntbctl({"check", "--port", "/dev/no-such-port", "--config", (folder.path() / "none.json").string()});
  // The missing file is reported with exit 2, and the nonexistent port is never opened.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "ntbctl: cannot read " + (folder.path() / "none.json").string() +
                             ": no such file or not readable\n");
}

TEST_F(Audit, diff_of_two_files_prints_the_same_lines_as_check) {
  const std::string config = (kData / "mixed-4slot.json").string();
  const auto same = Ntbctl({"diff", config, config});
  EXPECT_EQ(same.exitCode, 0);
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(same.err, "ntbctl: no differences between " + config + " and " + config + "\n");

  const std::string changed =
      ChangedConfiguration({{"[0, 1, 2, 3, 4, 4, 0, 0]", "[0, 1, 2, 3, 4, 4, 0, 1]"}, {"\"lock\": true", "\"lock\": false"}});
  // The two edits yield one channel line and one lock line. Each value is labelled with its file's
  // path where check names device and file.
  const auto r = Ntbctl({"diff", config, changed});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.out, "slot 0 channel 7: " + config + " 0x00, " + changed + " 0x01\nlock: " + config + " locked, " +
                       changed + " unlocked\n");
  const auto json = Ntbctl({"diff", config, changed, "--json"});
  EXPECT_EQ(json.exitCode, 4);
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["outcome"], "different");
  // The JSON names both files in command-line order.
  EXPECT_EQ(j["files"], nlohmann::json::array({config, changed}));
  EXPECT_EQ(j["differences"].size(), 2u);
}

// The commissioning values and the channel type codes of a DCF file.
void ExpectConfigurationValues(const std::string& dcf, const std::string& nodeId, const std::string& nodeName) {
  // An empty list means the DCF checker found nothing wrong with the text.
  EXPECT_EQ(test::CheckEds(dcf, test::EdsFlavour::Dcf), std::vector<std::string>{});
  const test::ParsedEds parsed = test::ParseEds(dcf);
  // The section name is spelled as it appears in the DCF text.
  const test::EdsSection* c = parsed.Find("DeviceComissioning");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Get("NodeID"), nodeId);
  EXPECT_EQ(c->Get("NodeName"), nodeName);
  EXPECT_EQ(c->Get("Baudrate"), "125");
  // mixed-4slot.json: slot 0 (4012H8) [0, 1, 2, 3, 4, 4, 0, 0], slot 1 (43105RC) 26 for all channels.
  const std::vector<std::string> slot0 = {"0x0", "0x1", "0x2", "0x3", "0x4", "0x4", "0x0", "0x0"};
  // Subindexes start at 1, so channel j of slot 0 is subindex j + 1.
  for (std::size_t j = 0; j < slot0.size(); ++j)
    EXPECT_EQ(parsed.Find("2004sub" + std::to_string(j + 1))->Get("ParameterValue"), slot0[j]) << j;
  // All eight channels of slot 1 carry 26, written as 0x1A.
  for (std::size_t j = 1; j <= 8; ++j)
    EXPECT_EQ(parsed.Find("2005sub" + std::to_string(j))->Get("ParameterValue"), "0x1A") << j;
}

TEST_F(Audit, dcf_writes_a_file_that_passes_our_checker_with_the_configuration_values) {
  const std::string config = (kData / "mixed-4slot.json").string();
  const auto r = Ntbctl({"dcf", config, "--out-dir", folder.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto path = folder.path() / "COPn32.dcf";
  EXPECT_EQ(r.out, path.string() + "\n");
  ExpectConfigurationValues(test::ReadFileText(path), "32", "Line 2, station 7");

  // -o - sends the DCF to stdout, and --node-name replaces the default node name.
  const auto toStdout = Ntbctl({"dcf", config, "--node-name", "Station 7", "-o", "-"});
  ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
  ExpectConfigurationValues(toStdout.out, "32", "Station 7");
}

TEST_F(Audit, download_with_dcf_writes_it_beside_the_eds_file) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", folder.path().string(), "--dcf", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  // Both files are named from node 32 and written in the --out-dir folder.
  EXPECT_EQ(j["edsFile"], (folder.path() / "COPn32.eds").string());
  EXPECT_EQ(j["dcfFile"], (folder.path() / "COPn32.dcf").string());
  ExpectConfigurationValues(test::ReadFileText(folder.path() / "COPn32.dcf"), "32", "Line 2, station 7");
  // Without --dcf the result has no such field and no file is written.
  const auto plain = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                             "--out-dir", (folder.path() / "plain").string(), "--json"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;  // the missing folder is made
  EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("dcfFile"));
  // The EDS file is still written into the newly made folder; only the DCF is left out.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "plain" / "COPn32.eds"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "plain" / "COPn32.dcf"));
}

TEST_F(Audit, help_shows_each_command_with_an_example_and_what_it_gives) {
  struct Case {
    std::string command;
    std::string example;
    std::string explanation;  // exit codes, or what the file holds
  };
  // Each explanation is one exact line of the help text. For dcf it is a fragment of the
  // description of the file's contents.
  const Case cases[] = {
      {"check", "Example: ntbctl check --port /dev/ttyUSB0 --config line2.json\n",
       "Exit codes: 0 the device matches, 4 it differs, 1 link or device failure, 2 usage or configuration error.\n"},
      {"diff", "Example: ntbctl diff line2.json line3.json\n",
       "Exit codes: 0 the files are equal, 4 they differ, 2 a file cannot be read or is not a configuration.\n"},
      {"dcf", "Example: ntbctl dcf line2.json --out-dir dcf/\n",
       "NetNumber, CANopenManager, LSS_SerialNumber) and ParameterValue lines for the values the configuration\n"}};
  for (const Case& c : cases) {
    const auto r = Ntbctl({"help", c.command});
    // Help for any command exits 0.
    EXPECT_EQ(r.exitCode, 0) << c.command;
    EXPECT_NE(r.out.find(c.example), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.explanation), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace ntb
