// ntbctl's link commands end to end: the real ntbctl talks to the real ntbsim
// over a pseudo-terminal; the tests check exit codes, the texts on stdout and
// stderr, the EDS file and the simulator's EEPROM image.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ntb/link/qt_serial_port.h"
#include "run_process.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::EepromFile;
using test::RunProcess;
using test::SimulatorProcess;
using test::TemporaryFolder;

const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "link";
const std::filesystem::path kDevices = NTBSIM_DEVICES_DIR;

constexpr const char* kMainWindowOfFreshDevice =
    "Firmware Ver.: 1.05---2009/04/15\n"
    "NODE ID: 32\n"
    "CAN Baud rate:   125   Kbps\n"
    "EEPROM Status: Unlock\n"
    "Status: Waiting for configuration\n"
    "Device: NTB-3460 (4 slots), node ID 32, baud rate 125 kbit/s\n";

struct E2e : testing::Test {
  std::filesystem::path Eeprom() const { return folder.path() / "device.eep"; }
  test::ProcessResult Ntbctl(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), NTBCTL_PATH);
    return RunProcess(arguments);
  }
  TemporaryFolder folder;
};

TEST_F(E2e, probe_shows_what_the_main_window_shows) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"probe", "--port", sim.pty()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind(kMainWindowOfFreshDevice, 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Slot 1: 43105RC  AI(0x03)  8 channels  43K type code 5\n"), std::string::npos) << r.out;
  // A fresh EEPROM holds no module arrangement.
  EXPECT_EQ(r.err, "ntbctl: Module Arrangement has benn changed!\n");
}

TEST_F(E2e, probe_of_the_smaller_devices) {
  struct Case {
    std::string device;
    std::string firstLines;
  };
  const Case cases[] = {
      {"ntb3160.json", "Firmware Ver.: 1.05---2009/04/15\nNODE ID: 1\nCAN Baud rate:   125   Kbps\n"},
      {"ntb3260.json", "Firmware Ver.: 1.07---2010/11/02\nNODE ID: 1\nCAN Baud rate:   125   Kbps\n"}};
  for (const Case& c : cases) {
    TemporaryFolder own;
    SimulatorProcess sim(own.path() / "device.eep", {"--device", (kDevices / c.device).string()});
    const auto r = Ntbctl({"probe", "--port", sim.pty()});
    ASSERT_EQ(r.exitCode, 0) << c.device << ": " << r.err;
    EXPECT_EQ(r.out.rfind(c.firstLines, 0), 0u) << r.out;
  }
}

TEST_F(E2e, probe_json_has_the_model_and_the_device_texts) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"probe", "--port", sim.pty(), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["slotCount"], 4);
  EXPECT_EQ(j["nodeId"], 32);
  EXPECT_EQ(j["firmwareText"], "1.05---2009/04/15");
  EXPECT_EQ(j["baudText"], "  125   Kbps");
  EXPECT_EQ(j["lockWord"], 0);
  EXPECT_EQ(j["arrangementMatches"], false);
  EXPECT_EQ(j["storedSetupInvalid"], false);
  EXPECT_EQ(j["slots"][1]["modelName"], "43105RC");
  EXPECT_EQ(j["slots"][1]["channelSetting"][0], 0x0D);
}

TEST_F(E2e, download_stores_the_configuration_and_writes_the_eds_file) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", folder.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto eds = folder.path() / "COPn32.eds";
  EXPECT_EQ(r.out, eds.string() + "\n");
  EXPECT_EQ(r.err, "ntbctl: Module Arrangement has benn changed!\nProduce .EDS file is OK\n");
  ASSERT_TRUE(std::filesystem::exists(eds));
  std::ifstream edsFile(eds);
  const std::string edsText((std::istreambuf_iterator<char>(edsFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(edsText.find("Line 2, station 7"), std::string::npos);

  const EepromFile eeprom(Eeprom());
  EXPECT_EQ(eeprom.word(0, 252), 1u);                                      // locked
  EXPECT_EQ(eeprom.word(3, 0), 1u + 256u * 12u + 65536u * 3u);             // 4012H8
  EXPECT_EQ(eeprom.word(4, 0), 0x03020100u);                               // 4012H8 settings 0..3
  EXPECT_EQ(eeprom.word(4, 16), 0x1A1A1A1Au);                              // 43105RC: 0..20 mA
  EXPECT_EQ(eeprom.byte(0, 59), 4);                                        // slot count
  EXPECT_EQ(eeprom.word(0, 60), 2u * 256u + 32u * 65536u);                 // DO 2, AI 32 bytes
  EXPECT_EQ(eeprom.word(0, 0), 0x0105u);                                   // firmware words untouched

  // The next connect restores what was stored.
  const auto probe = Ntbctl({"probe", "--port", sim.pty(), "--json"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_EQ(probe.err, "");
  const auto j = nlohmann::json::parse(probe.out);
  EXPECT_EQ(j["arrangementMatches"], true);
  EXPECT_EQ(j["lockWord"], 1);
  EXPECT_EQ(j["slots"][0]["channelSetting"][4], 4);
  EXPECT_EQ(j["slots"][1]["channelSetting"][7], 26);
}

TEST_F(E2e, download_switches_the_channel_mode_as_the_panel_does) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config",
                         (kData / "mixed-4slot-single-ended.json").string(), "--out-dir", folder.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const EepromFile eeprom(Eeprom());
  EXPECT_EQ(eeprom.byte(3, 0), 0x11);                       // channel mode 1 with the family bit
  EXPECT_EQ(eeprom.byte(3, 1), 12);                         // 4012H16
  EXPECT_EQ(eeprom.byte(4, 15), 3);                         // channel 15 of 16
  EXPECT_EQ(eeprom.word(0, 60), 2u * 256u + 48u * 65536u);  // 32 + 16 analog input bytes
  EXPECT_EQ(eeprom.word(0, 252), 0u);                       // unlocked
}

TEST_F(E2e, download_takes_any_variant_the_catalogue_keeps_under_one_name) {
  SimulatorProcess sim(Eeprom(), {"--device", (kDevices / "ntb3260.json").string()});
  const auto config = folder.path() / "c.json";
  std::ofstream(config) << R"({"slotCount": 2, "nodeId": 1, "baudRate": 125, "modules": ["4011H16", "43118"]})";
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", config.string(), "--out-dir",
                         folder.path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "COPn1.eds"));
}

TEST_F(E2e, download_refuses_a_configuration_for_other_modules) {
  struct Case {
    std::string file;
    std::string err;
  };
  const Case cases[] = {
      {"bad_other_modules.json",
       "  slot 1: the configuration has 43105R, the device has 43105RC\n"
       "  slot 2: the configuration has 4029, the device has 4030\n"
       "  slot 3: the configuration has 4030, the device has no module\n"},
      {"bad_two_slots.json", "  slot count: the configuration has 2, the device has 4\n"}};
  SimulatorProcess sim(Eeprom());
  for (const Case& c : cases) {
    const auto config = (kData / c.file).string();
    const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", config, "--out-dir", folder.path().string()});
    EXPECT_EQ(r.exitCode, 2) << c.file;
    EXPECT_EQ(r.err, "ntbctl: Module Arrangement has benn changed!\nntbctl: " + config + " does not match the device on " +
                         sim.pty() + ":\n" + c.err);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "COPn32.eds"));
  }
  EXPECT_EQ(EepromFile(Eeprom()).word(3, 8), 0u);  // nothing downloaded
}

TEST_F(E2e, download_cut_off_in_block_4_keeps_what_was_stored_before) {
  // The connect edits block 4 once; the fault stops the device at the first
  // word the download's edit stores there.
  SimulatorProcess sim(Eeprom(), {"--fault-stop-on-block", "4", "--fault-block-edit", "2"});
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--timeout", "100", "--config",
                         (kData / "mixed-4slot.json").string(), "--out-dir", folder.path().string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ntbctl: Module Arrangement has benn changed!\nntbctl: Timeout\nStatus: Timeout\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "COPn32.eds"));
  const EepromFile eeprom(Eeprom());
  EXPECT_EQ(eeprom.byte(0, 59), 4);                         // block 0 stored
  EXPECT_EQ(eeprom.byte(1, 64 + 24), 255);                  // block 1: 4030 error mode
  EXPECT_EQ(eeprom.word(3, 0), 1u + 256u * 12u + 65536u * 3u);  // block 3
  EXPECT_EQ(eeprom.word(4, 0), 0x03020100u);                // block 4: first word only
  EXPECT_EQ(eeprom.word(4, 4), 0u);
  EXPECT_EQ(eeprom.word(0, 252), 0u);                       // lock word not written
}

TEST_F(E2e, pull_saves_a_configuration_that_downloads_again) {
  SimulatorProcess sim(Eeprom());
  ASSERT_EQ(Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(), "--out-dir",
                    folder.path().string()})
                .exitCode,
            0);
  const auto pulled = folder.path() / "pulled.json";
  const auto r = Ntbctl({"pull", "--port", sim.pty(), "-o", pulled.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, pulled.string() + "\n");
  std::ifstream in(pulled);
  const auto j = nlohmann::json::parse(in);
  EXPECT_EQ(j["modules"], nlohmann::json::parse(R"(["4012H8", "43105RC", "4030", null])"));
  EXPECT_EQ(j["channelSettings"]["0"], nlohmann::json::parse("[0, 1, 2, 3, 4, 4, 0, 0]"));
  EXPECT_EQ(j["lock"], true);
  const auto again = Ntbctl({"download", "--port", sim.pty(), "--config", pulled.string(), "--out-dir",
                             folder.path().string()});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, "Produce .EDS file is OK\n");
}

TEST_F(E2e, reset_clears_the_header_and_reconnects) {
  SimulatorProcess sim(Eeprom());
  ASSERT_EQ(Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(), "--out-dir",
                    folder.path().string()})
                .exitCode,
            0);
  const auto before = EepromFile(Eeprom());

  const auto refused = Ntbctl({"reset", "--port", sim.pty()});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err,
            "ntbctl: Are you sure to delete data stored in 4000CAN EEPROM, and reconnect to 4000CAN\n"
            "ntbctl: nothing was sent; add --yes to reset the device\n");
  EXPECT_EQ(EepromFile(Eeprom()).bytes(), before.bytes());

  const auto r = Ntbctl({"reset", "--port", sim.pty(), "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Firmware Ver.: 1.05---2009/04/15\nNODE ID: 32\n", 0), 0u) << r.out;
  const EepromFile after(Eeprom());
  for (int address = 40; address <= 92; address += 4) {
    // The firmware writes its slot count into byte 59 again.
    EXPECT_EQ(after.word(0, address), address == 56 ? 4u << 24 : 0u) << address;
  }
  EXPECT_EQ(after.word(0, 252), 1u);  // the lock word stays
  EXPECT_EQ(after.word(3, 0), before.word(3, 0));
}

TEST_F(E2e, port_that_does_not_exist) {
  const auto r = Ntbctl({"probe", "--port", "/dev/ttyNTB-none"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ntbctl: Can't open /dev/ttyNTB-none! (No such file or directory)\n");
}

TEST_F(E2e, port_held_by_another_program) {
  SimulatorProcess sim(Eeprom());
  // Another program's hold: QSerialPort's lock file, taken on a Qt thread.
  RunOnLinkThread([&] {
    QtSerialPort holder;
    holder.setPortName(sim.pty());
    ASSERT_EQ(holder.open(), PortOpenResult::Opened);
    for (const std::string command : {"probe", "reset"}) {
      std::vector<std::string> arguments = {command, "--port", sim.pty()};
      if (command == "reset") arguments.push_back("--yes");
      const auto r = Ntbctl(arguments);
      EXPECT_EQ(r.exitCode, 1) << command;
      EXPECT_EQ(r.err, "ntbctl: " + sim.pty() + " has been occupied\nStatus: " + sim.pty() + " has been occupied\n");
    }
    const auto before = EepromFile(Eeprom()).bytes();
    const auto download = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string()});
    EXPECT_EQ(download.exitCode, 1);
    EXPECT_EQ(EepromFile(Eeprom()).bytes(), before);
  });
}

// Each failure ending of the connect, from a device that gives it.
TEST_F(E2e, connect_failure_endings) {
  struct Case {
    const char* what;
    nlohmann::json change;  // merged into the 4-slot mixed device
    const char* err;
  };
  const Case cases[] = {
      {"device reports 8 slots",
       {{"eeprom", {{{"block", 0}, {"address", 56}, {"value", 8 << 24}}}}},
       "ntbctl: Hardware Error\nStatus: NodeID or Hardware error\n"},
      {"node-ID switches above 127", {{"registers", {{"0x3a0", 0}}}},
       "ntbctl: Hardware Error\nStatus: NodeID or Hardware error\n"},
      {"register reply without data=", {{"registers", {{"0x3c0", "no data here"}}}},
       "ntbctl: Received data is illegal\nStatus: Received data is illegal\n"},
      {"baud-rate code above 15", {{"registers", {{"0x3c0", 0}}}},
       "ntbctl: BaudRate Error\nStatus: BaudRate error\n"},
      {"firmware of March 2009",
       {{"firmware", {{"major", 1}, {"minor", 5}, {"year", 2009}, {"month", 3}, {"day", 31}}}},
       "ntbctl: Version Error\nStatus: Firmware is old version or damaged\n"},
      {"application byte not 0", {{"eeprom", {{{"block", 0}, {"address", 48}, {"value", 256}}}}},
       "ntbctl: Application Error\nStatus: Not the CANopen Slave Device (NTB-3x60)\n"},
  };
  nlohmann::json base;
  std::ifstream(kDevices / "ntb3460_mixed.json") >> base;
  for (const Case& c : cases) {
    nlohmann::json device = base;
    device.merge_patch(c.change);
    const auto description = folder.path() / "device.json";
    std::ofstream(description) << device.dump();
    std::filesystem::remove(Eeprom());
    SimulatorProcess sim(Eeprom(), {"--device", description.string()});
    const auto r = Ntbctl({"probe", "--port", sim.pty()});
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_TRUE(r.out.empty()) << c.what;
  }
}

TEST_F(E2e, silent_device_times_out) {
  SimulatorProcess sim(Eeprom(), {"--fault-stop-after", "0"});
  const auto r = Ntbctl({"probe", "--port", sim.pty(), "--timeout", "50"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ntbctl: Timeout\nStatus: Timeout\n");
}

TEST_F(E2e, usage_errors_exit_with_2) {
  EXPECT_EQ(Ntbctl({"probe"}).exitCode, 2);  // --port missing
  EXPECT_EQ(Ntbctl({"probe", "--port", "/dev/null", "--timeout", "40000"}).exitCode, 2);
  const auto r = Ntbctl({"download", "--port", "/dev/ttyNTB-none", "--config", (kData / "missing.json").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "ntbctl: cannot read " + (kData / "missing.json").string() + ": no such file or not readable\n");
}

TEST_F(E2e, ports_lists_paths) {
  const auto r = Ntbctl({"ports"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;
}

}  // namespace
}  // namespace ntb
