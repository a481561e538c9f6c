// The I/O map and the boot-up options end to end: the real ntbctl against
// the real ntbsim on a pseudo-terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::SimulatorProcess;
using test::TemporaryFolder;

const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "link";
const std::string kMixed = (kData / "mixed-4slot.json").string();  // node 32, heartbeat; TPDO 5 has analog inputs
// Timeout in milliseconds, passed as text to each ntbctl run in this file.
constexpr const char* kTimeout = "5000";

// Each test gets a fresh temporary folder; the simulator's EEPROM image lives inside it, so no
// test sees another's stored configuration.
struct IoMapE2e : testing::Test {
  std::filesystem::path Eeprom() const { return folder.path() / "device.eep"; }
  TemporaryFolder folder;
};

// The map read back from the device after a download must be byte for byte the map ntbctl builds
// from the file alone.
TEST_F(IoMapE2e, map_of_a_connected_device_is_the_map_of_the_configuration_it_stores) {
  SimulatorProcess sim(Eeprom());
  const auto download = test::RunNtbctl({"download", "--port", sim.pty(), "--timeout", kTimeout, "--config", kMixed,
                                         "--out-dir", folder.path().string()});
  ASSERT_EQ(download.exitCode, 0) << download.err;
  const auto device = test::RunNtbctl({"iomap", "--port", sim.pty(), "--timeout", kTimeout, "--csv"});
  ASSERT_EQ(device.exitCode, 0) << device.err;
  // Reading the map from a device prints nothing on stderr.
  EXPECT_EQ(device.err, "");
  const auto file = test::RunNtbctl({"iomap", kMixed, "--csv"});
  ASSERT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(device.out, file.out);
  EXPECT_NE(device.out.find(",disabled PDO,transmit PDO 5 is disabled (COB-ID 0x80000000)"), std::string::npos)
      << device.out;
}

// One download with extra boot-up options. exitCode is the expected exit code and errHas a text
// that stderr must contain.
struct DownloadCase {
  std::string name;
  std::vector<std::string> options;
  int exitCode;
  std::string dcfHas;  // a text of the DCF written; "" : none is written
  std::string errHas;
};
// Lets gtest print a failing case through the shared PrintCase helper.
void PrintTo(const DownloadCase& c, std::ostream* os) { test::PrintCase(c, os); }

class DownloadDcfBootUp : public IoMapE2e, public testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadDcfBootUp, writes_the_parameter_values_or_stores_nothing) {
  const DownloadCase& c = GetParam();
  SimulatorProcess sim(Eeprom());
  std::vector<std::string> args{"download", "--port", sim.pty(), "--timeout", kTimeout, "--config", kMixed,
                                "--out-dir", folder.path().string(), "--dcf"};
  // Each case's options are appended after --dcf to the shared download arguments.
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto r = test::RunNtbctl(args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  // The 32 in the file name matches node 32 of mixed-4slot.json.
  const auto dcf = folder.path() / "COPn32.dcf";
  if (c.dcfHas.empty()) {
    EXPECT_FALSE(std::filesystem::exists(dcf));
    // Refused before anything reached the EEPROM: the device still has no configuration.
    const auto probe = test::RunNtbctl({"probe", "--port", sim.pty(), "--timeout", kTimeout});
    EXPECT_EQ(probe.err, "ntbctl: No configuration stored: defaults apply\n");
  } else {
    EXPECT_NE(test::ReadFileText(dcf).find(c.dcfHas), std::string::npos);
  }
}

// test::ByName names each instance from the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Options, DownloadDcfBootUp,
    testing::Values(
        DownloadCase{"heartbeat and a cob id for tpdo 5",
                     {"--heartbeat-ms", "500", "--tpdo-cob-id", "5=0x1E0"},
                     0,
                     "DefaultValue=0x80000000\r\nParameterValue=0x1E0\r\n",
                     "Produce .EDS file is OK"},
        DownloadCase{"the identifier of another pdo is refused before anything is stored",
                     {"--tpdo-cob-id", "5=0x1A0"},
                     2,
                     "",
                     "--tpdo-cob-id 5=0x1A0: transmit PDO 1 uses 0x1A0 too; every PDO needs an identifier of its "
                     "own; nothing was stored in the device"}),
    test::ByName{});

}  // namespace
}  // namespace ntb
