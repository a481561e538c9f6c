// ntbctl's link commands end to end: the real ntbctl talks to the real ntbsim
// over a pseudo-terminal; the tests check exit codes, the texts on stdout and
// stderr, the EDS file and the simulator's EEPROM image.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "eds_checker.h"
#include "ntb/link/qt_serial_port.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

// End-to-end tests that start a simulated NTB-3x60 device on a pseudo-terminal and run the ntbctl
// binary against it. Most tests build a SimulatorProcess on an EEPROM image inside the fixture's
// TemporaryFolder and run ntbctl to completion through Ntbctl. They then compare the exit code,
// stderr and stdout texts, the parsed --json object, the EDS file and single words or bytes of the
// image, read through EepromFile. The interrupt tests instead start ntbctl as a RunningNtbctl with
// -v and wait for a given trace line on stderr before sending signals. The trace lines are timed
// by the simulator's --latency-ms, so each signal lands in a known phase of the connect, download
// or reset.
extern char** environ;

namespace ntb {
namespace {

using test::EepromFile;
using test::RunProcess;
using test::SimulatorProcess;
using test::TemporaryFolder;

// Configuration files for the link commands, under the data folder that NTB_TEST_DATA_DIR names at
// build time.
const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "link";
// Device descriptions that the simulator loads with --device; without that option the simulator
// presents the 4-slot NTB-3460 that the first probe test expects.
const std::filesystem::path kDevices = NTBSIM_DEVICES_DIR;

// Expected first lines of probe's text output for the default device on a fresh image. The tests
// match it as a prefix (rfind at 0), so the slot lines that follow are checked separately.
constexpr const char* kMainWindowOfFreshDevice =
    "Firmware Ver.: 1.05---2009/04/15\n"
    "NODE ID: 32\n"
    "CAN Baud rate:   125   Kbps\n"
    "EEPROM Status: Unlock\n"
    "Status: Waiting for configuration\n"
    "Device: NTB-3460 (4 slots), node ID 32, baud rate 125 kbit/s\n";

using test::RunningNtbctl;

// Each search resumes one character after the last hit, so overlapping hits count: "aaa" holds
// "aa" twice. The tests use this to tell a second trace of the same exchange from the first.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// What ntbctl said last, with -v's trace lines left out: a run stopped at once
// ends while the link's thread may still trace the exchange it was in.
std::string WithoutTrace(const std::string& err) {
  // Keeps only the lines ntbctl itself printed: lines starting with "[" are -v trace lines, and
  // bare newlines are dropped. For example, "[5 ms] -> block 4\nntbctl: x\n" becomes "ntbctl:
  // x\n".
  std::string said;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    // The slice includes its newline, so the kept lines join back unchanged; a last line without a
    // newline is taken to the end.
    const std::string line = err.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    if (!line.starts_with("[") && line != "\n") said += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return said;
}

// Each test gets its own TemporaryFolder, so the EEPROM image path and any EDS files start out
// absent in every test.
struct E2e : testing::Test {
  std::filesystem::path Eeprom() const { return folder.path() / "device.eep"; }
  // Runs ntbctl to completion and returns its exit code and captured stdout and stderr.
  test::ProcessResult Ntbctl(std::vector<std::string> arguments) const { return test::RunNtbctl(std::move(arguments)); }
  TemporaryFolder folder;
};

// On a fresh image the probe prints the main-window text first, then the slot lines; the only
// notice on stderr is that nothing is stored.
TEST_F(E2e, probe_shows_what_the_main_window_shows) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"probe", "--port", sim.pty()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Prefix check: the main-window lines must come first, with nothing in front of them.
  EXPECT_EQ(r.out.rfind(kMainWindowOfFreshDevice, 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Slot 1: 43105RC  AI(0x03)  8 channels  43K type code 5\n"), std::string::npos) << r.out;
  // A fresh EEPROM holds no configuration.
  EXPECT_EQ(r.err, "ntbctl: No configuration stored: defaults apply\n");
}

// Each smaller model runs in a folder of its own, so one model's image is never loaded by the
// other's simulator.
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

// Checks the probe's --json fields against the same fresh default device that the text probe
// shows.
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

// A download to a fresh device stores the configuration, locks it, and writes COPn32.eds, named
// after the device's node ID 32.
TEST_F(E2e, download_stores_the_configuration_and_writes_the_eds_file) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", folder.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The printed path is the whole of stdout; the notice about defaults comes from the connect that
  // precedes the download.
  const auto eds = folder.path() / "COPn32.eds";
  EXPECT_EQ(r.out, eds.string() + "\n");
  EXPECT_EQ(r.err, "ntbctl: No configuration stored: defaults apply\nProduce .EDS file is OK\n");
  ASSERT_TRUE(std::filesystem::exists(eds));
  std::ifstream edsFile(eds, std::ios::binary);
  const std::string edsText((std::istreambuf_iterator<char>(edsFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(edsText.find("Line 2, station 7"), std::string::npos);
  EXPECT_EQ(test::CheckEds(edsText), std::vector<std::string>{});

  const EepromFile eeprom(Eeprom());
  EXPECT_EQ(eeprom.word(0, 252), 1u);                                      // locked
  // 1 + 256·12 + 65536·3 = 0x00030C01: byte 0 is 1, byte 1 is 12, byte 2 is 3. This is the same
  // word the verify test expects the simulator to drop.
  EXPECT_EQ(eeprom.word(3, 0), 1u + 256u * 12u + 65536u * 3u);             // 4012H8
  EXPECT_EQ(eeprom.word(4, 0), 0x03020100u);                               // 4012H8 settings 0..3
  EXPECT_EQ(eeprom.word(4, 16), 0x1A1A1A1Au);                              // 43105RC: 0..20 mA
  EXPECT_EQ(eeprom.byte(0, 59), 4);                                        // slot count
  // 2·256 + 32·65536 puts 2 into byte 1 and 32 into byte 2 of the word at address 60.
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

// With the single-ended configuration, the slot-0 module is stored as 4012H16, with 16 channels
// and more input bytes, and this download leaves the lock word clear.
TEST_F(E2e, download_switches_the_channel_mode_as_the_panel_does) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config",
                         (kData / "mixed-4slot-single-ended.json").string(), "--out-dir", folder.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const EepromFile eeprom(Eeprom());
  EXPECT_EQ(eeprom.byte(3, 0), 0x11);                       // channel mode 1 with the family bit
  EXPECT_EQ(eeprom.byte(3, 1), 12);                         // 4012H16
  EXPECT_EQ(eeprom.byte(4, 15), 3);                         // channel 15 of 16
  // 48·65536 + 2·256: the analog input byte count rises from 32 to 48.
  EXPECT_EQ(eeprom.word(0, 60), 2u * 256u + 48u * 65536u);  // 32 + 16 analog input bytes
  EXPECT_EQ(eeprom.word(0, 252), 0u);                       // unlocked
}

// Names the modules through a configuration written inline on the NTB-3260 simulator; success and
// the EDS file of node 1 are the only checks.
TEST_F(E2e, download_takes_any_variant_the_catalogue_keeps_under_one_name) {
  SimulatorProcess sim(Eeprom(), {"--device", (kDevices / "ntb3260.json").string()});
  const auto config = folder.path() / "c.json";
  std::ofstream(config) << R"({"slotCount": 2, "nodeId": 1, "baudRate": 125, "modules": ["4011H16", "43118"]})";
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", config.string(), "--out-dir",
                         folder.path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "COPn1.eds"));
}

// A configuration whose slot count or modules differ from the device's ends with exit code 2.
// Every mismatch is listed under the heading, and neither the EDS file nor the image is written.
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
  // One simulator serves both cases, so the final image check covers both refused downloads.
  SimulatorProcess sim(Eeprom());
  for (const Case& c : cases) {
    const auto config = (kData / c.file).string();
    const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", config, "--out-dir", folder.path().string()});
    EXPECT_EQ(r.exitCode, 2) << c.file;
    EXPECT_EQ(r.err, "ntbctl: No configuration stored: defaults apply\nntbctl: " + config + " does not match the device on " +
                         sim.pty() + ":\n" + c.err);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "COPn32.eds"));
  }
  EXPECT_EQ(EepromFile(Eeprom()).word(3, 8), 0u);  // nothing downloaded
}

// The fault counts the download's edit of block 4 as the second one, after the connect's; the
// device stops answering after storing that edit's first word.
TEST_F(E2e, download_cut_off_in_block_4_keeps_what_was_stored_before) {
  // The connect edits block 4 once; the fault stops the device at the first
  // word the download's edit stores there.
  SimulatorProcess sim(Eeprom(), {"--fault-stop-on-block", "4", "--fault-block-edit", "2"});
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config",
                         (kData / "mixed-4slot.json").string(), "--out-dir", folder.path().string()});
  // Exit code 1 with the timeout message. The blocks written before block 4 stay in the image, and
  // the lock word, which is written last, stays 0.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ntbctl: No configuration stored: defaults apply\nntbctl: Timeout: no answer from " + sim.pty() +
                       " within " + test::kDeviceTimeout +
                       " ms while writing block 4; the device may now hold a partial configuration: run the download "
                       "again\nStatus: Timeout\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "COPn32.eds"));
  const EepromFile eeprom(Eeprom());
  EXPECT_EQ(eeprom.byte(0, 59), 4);                         // block 0 stored
  EXPECT_EQ(eeprom.byte(1, 64 + 24), 255);                  // block 1: 4030 error mode
  EXPECT_EQ(eeprom.word(3, 0), 1u + 256u * 12u + 65536u * 3u);  // block 3
  EXPECT_EQ(eeprom.word(4, 0), 0x03020100u);                // block 4: first word only
  EXPECT_EQ(eeprom.word(4, 4), 0u);
  EXPECT_EQ(eeprom.word(0, 252), 0u);                       // lock word not written
}

// Downloads first so there is a locked configuration to pull. The pulled file must then download
// again unchanged.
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
  // Pull warns about the EDS-only fields that the device cannot return; it still exits with 0.
  EXPECT_EQ(r.err, "ntbctl: the device does not store description, createdBy, errorControl and timeStamp (the EDS "
                   "header texts, error control and time stamp): the file has their defaults; set them before "
                   "writing the EDS file\n");
  std::ifstream in(pulled);
  const auto j = nlohmann::json::parse(in);
  EXPECT_EQ(j["modules"], nlohmann::json::parse(R"(["4012H8", "43105RC", "4030", null])"));
  EXPECT_EQ(j["channelSettings"]["0"], nlohmann::json::parse("[0, 1, 2, 3, 4, 4, 0, 0]"));
  EXPECT_EQ(j["lock"], true);
  // The download of the pulled file prints no defaults notice, because the connect now finds the
  // stored configuration.
  const auto again = Ntbctl({"download", "--port", sim.pty(), "--config", pulled.string(), "--out-dir",
                             folder.path().string()});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, "Produce .EDS file is OK\n");
}

// Reset without --yes is refused with exit code 2 and leaves the image byte-identical. With --yes
// it clears the header words and reconnects, but leaves the lock word and block 3 as they were.
TEST_F(E2e, reset_clears_the_header_and_reconnects) {
  SimulatorProcess sim(Eeprom());
  ASSERT_EQ(Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(), "--out-dir",
                    folder.path().string()})
                .exitCode,
            0);
  const auto before = EepromFile(Eeprom());

  const auto refused = Ntbctl({"reset", "--port", sim.pty()});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err, "ntbctl: reset deletes the configuration stored in the NTB-3x60 device on " + sim.pty() +
                             " and reconnects; nothing was sent: add --yes to reset it\n");
  EXPECT_EQ(EepromFile(Eeprom()).bytes(), before.bytes());

  const auto r = Ntbctl({"reset", "--port", sim.pty(), "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Firmware Ver.: 1.05---2009/04/15\nNODE ID: 32\n", 0), 0u) << r.out;
  const EepromFile after(Eeprom());
  // 14 words from address 40 to 92. The word at 56 holds 4 << 24 because byte 59, the slot count,
  // is that word's top byte in the little-endian order that the 0x03020100 check shows.
  for (int address = 40; address <= 92; address += 4) {
    // The firmware writes its slot count into byte 59 again.
    EXPECT_EQ(after.word(0, address), address == 56 ? 4u << 24 : 0u) << address;
  }
  EXPECT_EQ(after.word(0, 252), 1u);  // the lock word stays
  EXPECT_EQ(after.word(3, 0), before.word(3, 0));
  // The reconnect says the device holds nothing, and so does the next probe:
  // the downloaded settings do not come back.
  EXPECT_TRUE(r.err.ends_with("ntbctl: No configuration stored: defaults apply\n")) << r.err;
  const auto probe = Ntbctl({"probe", "--port", sim.pty(), "--json"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  const auto j = nlohmann::json::parse(probe.out);
  EXPECT_EQ(j["storedSettings"], "nothingStored");
  EXPECT_EQ(j["slots"][0]["channelSetting"][4], 0);  // the default, not the downloaded 4
}

// A missing port ends with exit code 1, an empty stdout and the errno text in the message.
TEST_F(E2e, port_that_does_not_exist) {
  const auto r = Ntbctl({"probe", "--port", "/dev/ttyNTB-none"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ntbctl: Can't open /dev/ttyNTB-none! (No such file or directory)\n");
}

TEST_F(E2e, a_bare_port_name_is_reported_as_the_node_of_dev_it_opens) {
  // "ttyNTB-none" is /dev/ttyNTB-none, as the port opens it, not a file of the current folder.
  const auto r = Ntbctl({"probe", "--port", "ttyNTB-none"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ntbctl: Can't open /dev/ttyNTB-none! (No such file or directory)\n");
}

// The holder must open the port on the link's Qt thread. ASSERT and EXPECT failures inside the
// lambda only leave the lambda.
TEST_F(E2e, port_held_by_another_program) {
  SimulatorProcess sim(Eeprom());
  // Another program's hold: QSerialPort's lock file, taken on a Qt thread.
  RunOnLinkThread([&] {
    QtSerialPort holder;
    holder.setPortName(sim.pty());
    ASSERT_EQ(holder.open(), PortOpenResult::Opened);
    // Reset gets --yes so it reaches the port and meets the lock, instead of stopping at the
    // exit-2 refusal.
    for (const std::string command : {"probe", "reset"}) {
      std::vector<std::string> arguments = {command, "--port", sim.pty()};
      if (command == "reset") arguments.push_back("--yes");
      const auto r = Ntbctl(arguments);
      EXPECT_EQ(r.exitCode, 1) << command;
      EXPECT_EQ(r.err, "ntbctl: " + sim.pty() + " has been occupied\nStatus: " + sim.pty() + " has been occupied\n");
    }
    // A download against the held port must also end with 1 and leave every byte of the image as
    // it was.
    const auto before = EepromFile(Eeprom()).bytes();
    const auto download = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string()});
    EXPECT_EQ(download.exitCode, 1);
    EXPECT_EQ(EepromFile(Eeprom()).bytes(), before);
  });
}

// Each failure ending of the connect, from a device that gives it.
TEST_F(E2e, connect_failure_endings) {
  // Each case patches the mixed 4-slot description so the connect meets one bad reading, and
  // checks the message and status line that follow.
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
  // The base description is read once. Each case starts from a copy, so patches do not accumulate.
  nlohmann::json base;
  std::ifstream(kDevices / "ntb3460_mixed.json") >> base;
  for (const Case& c : cases) {
    nlohmann::json device = base;
    // JSON merge patch: objects merge key by key, but an array in the patch, such as "eeprom",
    // replaces the base's array whole.
    device.merge_patch(c.change);
    const auto description = folder.path() / "device.json";
    std::ofstream(description) << device.dump();
    // Removes the previous case's image, so each simulator starts from its patched description
    // with no image file.
    std::filesystem::remove(Eeprom());
    SimulatorProcess sim(Eeprom(), {"--device", description.string()});
    const auto r = Ntbctl({"probe", "--port", sim.pty()});
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_TRUE(r.out.empty()) << c.what;
  }
}

// The simulator answers nothing, and --timeout 50 keeps the wait short. The message names the
// phase and says the stored configuration is unchanged.
TEST_F(E2e, silent_device_times_out) {
  SimulatorProcess sim(Eeprom(), {"--fault-stop-after", "0"});
  const auto r = Ntbctl({"probe", "--port", sim.pty(), "--timeout", "50"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ntbctl: Timeout: no answer from " + sim.pty() +
                       " within 50 ms while connecting; the device's stored configuration was not changed\n"
                       "Status: Timeout\n");
}

// Usage errors end with 2. A missing --port and an out-of-range --timeout are refused on their
// own.
TEST_F(E2e, usage_errors_exit_with_2) {
  EXPECT_EQ(Ntbctl({"probe"}).exitCode, 2);  // --port missing
  EXPECT_EQ(Ntbctl({"probe", "--port", "/dev/null", "--timeout", "40000"}).exitCode, 2);
  // The missing configuration file is reported, not the missing port, so the file is read before
  // any port is opened.
  const auto r = Ntbctl({"download", "--port", "/dev/ttyNTB-none", "--config", (kData / "missing.json").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "ntbctl: cannot read " + (kData / "missing.json").string() + ": no such file or not readable\n");
}

// Only the form of each listed path is checked; an empty list also passes.
TEST_F(E2e, ports_lists_paths) {
  const auto r = Ntbctl({"ports"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;
}

// The inner scope ends the faulty simulator before a second one opens the same image, as a
// restarted device would.
TEST_F(E2e, download_cut_in_block_4_is_reported_incomplete_by_the_next_probe) {
  {
    SimulatorProcess sim(Eeprom(), {"--fault-stop-on-block", "4", "--fault-block-edit", "2"});
    const auto r = Ntbctl({"download", "--port", sim.pty(), "--config",
                           (kData / "mixed-4slot.json").string(), "--out-dir", folder.path().string()});
    ASSERT_EQ(r.exitCode, 1) << r.err;
  }
  // The image now holds the blocks written before the cut, without the lock word. The probe
  // reports them as incomplete and uses the defaults instead.
  SimulatorProcess sim(Eeprom());  // the device restarted, without the fault
  const auto probe = Ntbctl({"probe", "--port", sim.pty()});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_EQ(probe.err,
            "ntbctl: The stored configuration is incomplete: the last download did not finish. Download it again.\n");
  const auto json = Ntbctl({"probe", "--port", sim.pty(), "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["storedSettings"], "incomplete");
  EXPECT_EQ(j["notices"][0],
            "The stored configuration is incomplete: the last download did not finish. Download it again.");
  EXPECT_EQ(j["storedSetupInvalid"], true);
  EXPECT_EQ(j["slots"][0]["channelSetting"][4], 0);  // defaults, not the half-written 4
}

// The parsed JSON fields must agree with the display texts of the same fresh device.
TEST_F(E2e, probe_json_has_parsed_fields_beside_the_display_texts) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"probe", "--port", sim.pty(), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["firmware"], nlohmann::json::parse(R"({"major": 1, "minor": 5, "year": 2009, "month": 4, "day": 15})"));
  EXPECT_EQ(j["baudRateKbps"], 125);
  EXPECT_EQ(j["storedSettings"], "nothingStored");
  EXPECT_EQ(j["notices"], nlohmann::json::parse(R"(["No configuration stored: defaults apply"])"));
  EXPECT_EQ(j["lockSelected"], false);
}

// A 3 ms latency per exchange gives time to signal while the download is writing block 1. The
// connect's read of block 1 is the first trace of it; the write is the second.
TEST_F(E2e, one_interrupt_lets_the_download_finish_then_stops) {
  SimulatorProcess sim(Eeprom(), {"--latency-ms", "3"});
  RunningNtbctl run({"-v", "download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                     "--out-dir", folder.path().string()});
  // The connect reads block 1 once; the second time is the download writing it.
  ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return Occurrences(err, "] -> block 1\n") >= 2; })) << run.err;
  run.Signal(SIGINT);
  // 130 is the exit code for every run stopped by a signal, even when the download completed.
  EXPECT_EQ(run.Wait(), 130) << run.err;
  EXPECT_NE(run.err.find("ntbctl: interrupted: stopping after the current operation, so that the EEPROM stays "
                         "consistent (Ctrl-C again stops at once)\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.err.ends_with("ntbctl: stopped on request after the download finished: the device holds the whole "
                                "new configuration; no EDS file was written\n"))
      << run.err;
  // After one interrupt the download finishes and locks the configuration, but the EDS file is
  // skipped. The next probe restores the stored settings.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "COPn32.eds"));

  const EepromFile eeprom(Eeprom());
  EXPECT_EQ(eeprom.word(0, 252), 1u);                           // lock word written
  EXPECT_LE(eeprom.byte(0, 54), 12);                            // the real stamp, not the mark
  EXPECT_EQ(eeprom.word(4, 16), 0x1A1A1A1Au);                   // block 4 whole
  const auto probe = Ntbctl({"probe", "--port", sim.pty(), "--json"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_EQ(nlohmann::json::parse(probe.out)["storedSettings"], "restored");
}

// The second SIGINT is sent only after the first one's notice appears, so it counts as a second
// request and stops the run at once.
TEST_F(E2e, two_interrupts_stop_at_once_and_say_the_device_holds_a_partial_configuration) {
  SimulatorProcess sim(Eeprom(), {"--latency-ms", "3"});
  RunningNtbctl run({"-v", "download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                     "--out-dir", folder.path().string(), "--json"});
  ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return Occurrences(err, "] -> block 1\n") >= 2; })) << run.err;
  run.Signal(SIGINT);
  ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return err.find("ntbctl: interrupted:") != std::string::npos; }));
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 130) << run.err;
  // Trace lines from the link thread may follow the final message, so they are removed before the
  // check of the last lines.
  EXPECT_TRUE(WithoutTrace(run.err).ends_with(
      "ntbctl: Download interrupted: the device holds a partial configuration. Run the download again.\nStatus: "
      "Download interrupted\n"))
      << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["outcome"], "interrupted");
  EXPECT_EQ(j["exitCode"], 130);
  // The stop comes before the lock word, so the next probe reports the configuration as
  // incomplete.
  EXPECT_EQ(EepromFile(Eeprom()).word(0, 252), 0u);  // the lock word was not reached

  const auto probe = Ntbctl({"probe", "--port", sim.pty()});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_EQ(probe.err,
            "ntbctl: The stored configuration is incomplete: the last download did not finish. Download it again.\n");
}

// The simulator drops the write of block 3, word 0. Read-back verify catches it with exit code 1
// and the outcome "verifyFailed", and no EDS file is written.
TEST_F(E2e, verify_catches_a_write_the_device_drops) {
  SimulatorProcess sim(Eeprom(), {"--fault-drop-write", "3:0"});
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", folder.path().string(), "--json"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ntbctl: No configuration stored: defaults apply\n"
                   "ntbctl: Verify failed: block 3, word 0 holds 0x00000000, written 0x00030C01\n"
                   "Status: Verify failed\n");
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["outcome"], "verifyFailed");
  EXPECT_EQ(j["statusText"], "Verify failed");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "COPn32.eds"));

  // Without verify the same download reports success: what verify is for.
  const auto unchecked = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                                 "--out-dir", folder.path().string(), "--no-verify"});
  EXPECT_EQ(unchecked.exitCode, 0) << unchecked.err;
}

// With --strict the EDS file must pass the strict CiA 306 check and carries no ProductNumber key.
// The JSON reports the path, the status and that the result was verified.
TEST_F(E2e, download_json_reports_the_result) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", folder.path().string(), "--json", "--strict"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["edsFile"], (folder.path() / "COPn32.eds").string());
  EXPECT_EQ(j["status"], "Produce .EDS file is OK");
  EXPECT_EQ(j["verified"], true);
  std::ifstream in(folder.path() / "COPn32.eds", std::ios::binary);
  const std::string eds((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(eds.find("ProductNumber="), std::string::npos);  // strict
  EXPECT_EQ(test::CheckEds(eds, test::EdsFlavour::StrictCiA306), std::vector<std::string>{});
}

TEST_F(E2e, port_the_user_may_not_open) {
  SimulatorProcess sim(Eeprom());
  // The canonical path is used both for chmod and as --port, so the expected message names the
  // real device node.
  const std::string pty = std::filesystem::canonical(sim.pty()).string();
  const bool root = ::geteuid() == 0;
  // Root opens files whatever their mode, so for root the mode only keeps other users out, and
  // ntbctl is run as uid and gid 65534 instead.
  ASSERT_EQ(::chmod(pty.c_str(), root ? 0600 : 0000), 0);
  std::string err;
  int exitCode = -1;
  if (!root) {
    const auto r = Ntbctl({"probe", "--port", pty});
    err = r.err;
    exitCode = r.exitCode;
  } else {
    // Root may open anything: run ntbctl as nobody.
    int errPipe[2];
    // The pipe captures the child's stderr; stdin and stdout go to /dev/null.
    ASSERT_EQ(::pipe(errPipe), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(errPipe[1], 2);
      ::close(errPipe[0]);
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
      // Groups and gid are dropped before the uid, because a process that is no longer root cannot
      // change them afterwards. Exit 77 means the rights could not be dropped, and 78 means execl
      // failed.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
      ::execl(NTBCTL_PATH, NTBCTL_PATH, "probe", "--port", pty.c_str(), static_cast<char*>(nullptr));
      ::_exit(78);
    }
    ::close(errPipe[1]);
    char buffer[4096];
    // Reads until EOF. EOF comes once the child has exited, because the parent closed its own
    // write end first.
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which fails the exit-code check.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both private exit codes mean ntbctl never ran, so the test is skipped rather than failed.
    if (exitCode == 77 || exitCode == 78) GTEST_SKIP() << "cannot run ntbctl without root rights here";
  }
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(err, "ntbctl: Permission denied opening " + pty +
                     ": add your user to the dialout group, then log in again\nStatus: Permission denied\n");
}

// Failures with --json still print a parsable object: cannotOpen has a null statusText, and a
// timeout carries "Timeout".
TEST_F(E2e, json_failure_objects_parse) {
  const auto r = Ntbctl({"probe", "--port", "/dev/ttyNTB-none", "--json"});
  EXPECT_EQ(r.exitCode, 1);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["outcome"], "cannotOpen");
  EXPECT_EQ(j["message"], "Can't open /dev/ttyNTB-none! (No such file or directory)");
  EXPECT_EQ(j["statusText"], nullptr);
  EXPECT_EQ(j["exitCode"], 1);

  SimulatorProcess sim(Eeprom(), {"--fault-stop-after", "0"});
  const auto silent = Ntbctl({"download", "--port", sim.pty(), "--timeout", "50", "--config",
                              (kData / "mixed-4slot.json").string(), "--out-dir", folder.path().string(), "--json"});
  EXPECT_EQ(silent.exitCode, 1);
  const auto k = nlohmann::json::parse(silent.out);
  EXPECT_EQ(k["outcome"], "timeout");
  EXPECT_EQ(k["statusText"], "Timeout");
}

// Pull exits with 3 when the output folder is missing, before it tries the nonexistent port. With
// -o - the configuration goes to stdout.
TEST_F(E2e, pull_checks_its_file_first_and_writes_to_standard_output) {
  // A folder that does not exist: refused before the port is even opened.
  const auto refused = Ntbctl({"pull", "--port", "/dev/ttyNTB-none", "-o", (folder.path() / "no" / "c.json").string()});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_EQ(refused.err, "ntbctl: cannot write " + (folder.path() / "no" / "c.json").string() + ": the folder " +
                             (folder.path() / "no").string() + " does not exist\n");

  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"pull", "--port", sim.pty(), "-o", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["slotCount"], 4);
  EXPECT_EQ(j["modules"][1], "43105RC");
}

// -v traces each console exchange as "[... ms] ..." on stderr; the trace ends with close, before
// the final notice.
TEST_F(E2e, verbose_shows_the_console_exchanges) {
  SimulatorProcess sim(Eeprom());
  const auto r = Ntbctl({"-v", "probe", "--port", sim.pty()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(" ms] open " + sim.pty() + "\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" ms] -> use eeprom\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" ms] <- "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[EEPROM:]"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with(" ms] close\nntbctl: No configuration stored: defaults apply\n")) << r.err;
}

// A download first gives the reset something to clear. The connect before the reset edits address
// 40 once, so the second trace of it marks the clearing.
TEST_F(E2e, interrupts_during_a_reset) {
  SimulatorProcess sim(Eeprom(), {"--latency-ms", "3"});
  ASSERT_EQ(Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(), "--out-dir",
                    folder.path().string()})
                .exitCode,
            0);
  // The connect before the reset edits address 40 once; the second time is the reset clearing it.
  const auto atClearing = [](const std::string& err) { return Occurrences(err, "] -> el 40\n") >= 2; };
  {
    RunningNtbctl run({"-v", "reset", "--port", sim.pty(), "--yes"});
    ASSERT_TRUE(run.ReadUntil(atClearing)) << run.err;
    // A single SIGTERM lets the reset finish, up to the last header word, and still exits with
    // 130.
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 130) << run.err;
    EXPECT_TRUE(run.err.ends_with("ntbctl: stopped on request after the reset finished\n")) << run.err;
    EXPECT_EQ(EepromFile(Eeprom()).word(0, 92), 0u);  // cleared to the end
  }
  {
    RunningNtbctl run({"-v", "reset", "--port", sim.pty(), "--yes"});
    ASSERT_TRUE(run.ReadUntil(atClearing)) << run.err;
    // Two SIGINTs stop the clearing part-way, and the message asks for the reset to be run again.
    run.Signal(SIGINT);
    ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return err.find("ntbctl: interrupted:") != std::string::npos; }));
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 130) << run.err;
    EXPECT_TRUE(WithoutTrace(run.err).ends_with(
        "ntbctl: stopped at once: the device holds a partly cleared configuration. Run the reset again.\n"))
        << run.err;
  }
}

TEST_F(E2e, download_checks_the_environment_before_the_port_is_opened) {
  SimulatorProcess sim(Eeprom());
  // A probe first, so the snapshot is taken of an image the simulator has already written.
  ASSERT_EQ(Ntbctl({"probe", "--port", sim.pty()}).exitCode, 0);
  const auto before = EepromFile(Eeprom());
  ::setenv("SOURCE_DATE_EPOCH", "soon", 1);
  const auto r = Ntbctl({"-v", "download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", folder.path().string()});
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "ntbctl: SOURCE_DATE_EPOCH: \"soon\" is not a whole number of seconds since 1970-01-01 "
                   "00:00:00 UTC\n");
  EXPECT_EQ(EepromFile(Eeprom()).bytes(), before.bytes());  // the port was never opened
}

// The EDS file is named by the node ID read from the device's switches, 32, not by the
// configuration's 5. A folder with that name makes the download exit with 3 before any write.
TEST_F(E2e, download_whose_eds_file_of_the_switched_node_id_cannot_be_written_stores_nothing) {
  SimulatorProcess sim(Eeprom());
  // The configuration names node 5, the device's switches give 32: the file
  // of node 32 is checked after the connect, before the first write.
  const auto config = folder.path() / "node5.json";
  std::ofstream(config) << R"({"slotCount": 4, "nodeId": 5, "baudRate": 125,
                               "modules": ["4012H8", "43105RC", "4030", null]})";
  std::filesystem::create_directory(folder.path() / "COPn32.eds");
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", config.string(), "--out-dir",
                         folder.path().string()});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(r.err.ends_with("ntbctl: Cannot write the EDS file " + (folder.path() / "COPn32.eds").string() +
                              ": a folder of that name is in the way; nothing was stored in the device\n"))
      << r.err;
  EXPECT_EQ(EepromFile(Eeprom()).word(3, 0), 0u);  // nothing stored
}

// A socket bound at the EDS path is refused with exit code 3 before the port is opened; the socket
// itself is left in place.
TEST_F(E2e, download_refuses_an_eds_target_that_is_a_socket_before_the_port_is_opened) {
  SimulatorProcess sim(Eeprom());
  const auto target = folder.path() / "COPn32.eds";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminating NUL must fit in sun_path before strcpy.
  ASSERT_LT(target.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, target.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const auto r = Ntbctl({"-v", "download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", folder.path().string()});
  ::close(fd);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "ntbctl: Cannot write the EDS file " + target.string() + ": " + target.string() +
                       " is a socket: only regular files, FIFOs and character devices are written\n");
  EXPECT_TRUE(std::filesystem::is_socket(std::filesystem::symlink_status(target)));
}

// One command to interrupt during the connect. "PORT" in its arguments is replaced by the
// simulator's pty, and --port and --json are appended.
struct SignalCase {
  std::string name;
  std::vector<std::string> arguments;
  int signal;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to print the parameter in
// failure messages.
void PrintTo(const SignalCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class E2eSignals : public E2e, public testing::WithParamInterface<SignalCase> {};

// A single SIGINT or SIGTERM during the connect's read of block 4 ends with 130. It also yields
// the "not changed" message and the JSON failure object.
TEST_P(E2eSignals, end_with_130_and_the_json_failure_object) {
  const SignalCase& c = GetParam();
  SimulatorProcess sim(Eeprom(), {"--latency-ms", "3"});
  std::vector<std::string> arguments = {"-v"};
  for (const std::string& a : c.arguments) arguments.push_back(a == "PORT" ? sim.pty() : a);
  arguments.insert(arguments.end(), {"--port", sim.pty(), "--json"});
  RunningNtbctl run(arguments);
  // In the middle of the connect's image read.
  ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return err.find("] -> block 4\n") != std::string::npos; }))
      << run.err;
  run.Signal(c.signal);
  EXPECT_EQ(run.Wait(), 130) << run.err;
  EXPECT_TRUE(run.err.ends_with("\nntbctl: Interrupted: the device's stored configuration was not changed\n"))
      << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["outcome"], "interrupted");
  EXPECT_EQ(j["exitCode"], 130);
}

// The fourth argument names each instance after its case; GoogleTest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Commands, E2eSignals,
    testing::Values(SignalCase{"probe_terminated", {"probe"}, SIGTERM},
                    SignalCase{"probe_interrupted", {"probe"}, SIGINT},
                    SignalCase{"pull_interrupted", {"pull", "-o", "/tmp/ntb-never-written.json"}, SIGINT},
                    SignalCase{"download_terminated_while_connecting",
                               {"download", "--config", NTB_TEST_DATA_DIR "/link/mixed-4slot.json", "--out-dir",
                                "/tmp"},
                               SIGTERM}),
    [](const testing::TestParamInfo<SignalCase>& param) { return param.param.name; });

// SIGTERM after SIGINT also counts as the second request: the reset stops at once, and the JSON
// message says so.
TEST_F(E2e, second_interrupt_during_a_reset_prints_its_json_failure_object) {
  SimulatorProcess sim(Eeprom(), {"--latency-ms", "3"});
  const auto atClearing = [](const std::string& err) { return Occurrences(err, "] -> el 40\n") >= 2; };
  RunningNtbctl run({"-v", "reset", "--port", sim.pty(), "--yes", "--json"});
  ASSERT_TRUE(run.ReadUntil(atClearing)) << run.err;
  run.Signal(SIGINT);
  ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return err.find("ntbctl: interrupted:") != std::string::npos; }));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 130) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["outcome"], "interrupted");
  EXPECT_EQ(j["message"], "stopped at once: the device holds a partly cleared configuration. Run the reset again.");
  EXPECT_EQ(j["exitCode"], 130);
}

// Each name is used in turn for the holder and for the second opener. Reaching the same device
// through the symlink must still report it as occupied.
TEST_F(E2e, one_device_under_two_names_is_occupied_for_the_second_opener) {
  SimulatorProcess sim(Eeprom());
  const auto link = folder.path() / "ttyNTB-by-id";
  std::filesystem::create_symlink(sim.pty(), link);
  struct Case {
    std::string holderName;
    std::string secondName;
  };
  for (const Case& c : {Case{link.string(), sim.pty()}, Case{sim.pty(), link.string()}}) {
    RunOnLinkThread([&] {
      QtSerialPort holder;
      holder.setPortName(c.holderName);
      ASSERT_EQ(holder.open(), PortOpenResult::Opened);
      const auto r = Ntbctl({"probe", "--port", c.secondName});
      EXPECT_EQ(r.exitCode, 1) << c.secondName;
      EXPECT_EQ(r.err, "ntbctl: " + c.secondName + " has been occupied\nStatus: " + c.secondName +
                           " has been occupied\n");
    });
  }
}

// The hold here is an exclusive flock on the device itself, with no lock file, taken without
// blocking.
TEST_F(E2e, a_lock_on_the_device_itself_keeps_ntbctl_out) {
  // A program that holds the device with flock only (no lock file).
  SimulatorProcess sim(Eeprom());
  // O_NOCTTY keeps the pty from becoming the test process's controlling terminal; O_NONBLOCK keeps
  // open from waiting.
  const int fd = ::open(sim.pty().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto r = Ntbctl({"probe", "--port", sim.pty()});
  ::close(fd);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ntbctl: " + sim.pty() + " has been occupied\nStatus: " + sim.pty() + " has been occupied\n");
  // Closing the descriptor releases the flock, so the next probe succeeds.
  EXPECT_EQ(Ntbctl({"probe", "--port", sim.pty()}).exitCode, 0);  // released with the descriptor
}

// The probe goes through a symlink whose name alone is 240 characters long and must succeed.
TEST_F(E2e, a_very_long_port_path_is_not_reported_as_occupied) {
  SimulatorProcess sim(Eeprom());
  const auto link = folder.path() / std::string(240, 'p');
  std::filesystem::create_symlink(sim.pty(), link);
  const auto r = Ntbctl({"probe", "--port", link.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The command lines shown as examples in "ntbctl help" and "ntbctl help COMMAND".
std::vector<std::string> HelpExamples(const std::string& command) {
  // Runs "ntbctl help" with the command name, if one is given, and collects the example command
  // lines from its output.
  std::vector<std::string> args = {NTBCTL_PATH, "help"};
  if (!command.empty()) args.push_back(command);
  const auto help = RunProcess(args);
  std::vector<std::string> examples;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    for (const std::string_view lead : {"Examples:", "Example:"})
      if (const auto at = line.find(lead); at != std::string::npos) line.erase(0, at + lead.size());
    line.erase(0, line.find_first_not_of(' '));
    // Keeps only lines that start a command, including those that set SOURCE_DATE_EPOCH first.
    if (!line.starts_with("ntbctl ") && !line.starts_with("SOURCE_DATE_EPOCH=")) continue;
    // For example, "  Example: ntbctl probe --port /dev/ttyUSB0   # note" becomes "ntbctl probe
    // --port /dev/ttyUSB0".
    if (const auto comment = line.find(" #"); comment != std::string::npos) line.erase(comment);
    line.erase(line.find_last_not_of(' ') + 1);
    examples.push_back(line);
  }
  return examples;
}

// Runs every example from the help texts through /bin/sh. Examples for /dev/ttyUSB0 and
// /dev/ttyUSB1 run against the two simulators, and every example must exit with 0.
TEST_F(E2e, every_help_example_runs_as_written) {
  SimulatorProcess sim(Eeprom());
  // The second station of the examples for several ports.
  SimulatorProcess sim2(folder.path() / "device2.eep");
  // Off-line examples in a folder of their own, in the order a newcomer meets them.
  const auto offline = folder.path() / "offline";
  // Device examples after the pull example has saved the device's configuration.
  const auto online = folder.path() / "online";
  std::filesystem::create_directories(offline);
  std::filesystem::create_directories(online);
  std::vector<std::string> offlineExamples = HelpExamples("");
  std::vector<std::string> onlineExamples;
  for (const std::string command : {"models", "init", "show", "iomap", "eds", "ports", "pull", "probe", "download",
                                    "check", "reset", "help"})
    for (const std::string& example : HelpExamples(command)) offlineExamples.push_back(example);
  // Examples that name /dev/ttyUSB0 or take --plan need a device, so they move to the online list;
  // all others run offline in their given order.
  std::erase_if(offlineExamples, [&](const std::string& example) {
    if (example.find("/dev/ttyUSB0") == std::string::npos && example.find(" --plan ") == std::string::npos)
      return false;
    onlineExamples.push_back(example);
    return true;
  });
  ASSERT_GE(offlineExamples.size(), 6u);
  ASSERT_GE(onlineExamples.size(), 5u);
  // Puts the built ntbctl first on PATH; sh expands $PATH when it runs the line.
  const std::string path = "PATH=" + std::filesystem::path(NTBCTL_PATH).parent_path().string() + ":$PATH ";
  // Both device names are 12 characters long and are replaced by the simulators' ptys wherever
  // they occur.
  const auto ports = [&](std::string text) {
    for (auto at = text.find("/dev/ttyUSB0"); at != std::string::npos; at = text.find("/dev/ttyUSB0"))
      text.replace(at, 12, sim.pty());
    for (auto at = text.find("/dev/ttyUSB1"); at != std::string::npos; at = text.find("/dev/ttyUSB1"))
      text.replace(at, 12, sim2.pty());
    return text;
  };
  // The plan file the download's help shows, as it shows it.
  const std::string downloadHelp = RunProcess({NTBCTL_PATH, "help", "download"}).out;
  // The plan file's contents are the rest of the line after "line.json: " in the download help.
  // They are written to the online folder with the ports substituted.
  const auto planAt = downloadHelp.find("line.json: ");
  ASSERT_NE(planAt, std::string::npos) << downloadHelp;
  const auto planStart = planAt + std::string("line.json: ").size();
  std::ofstream(online / "line.json") << ports(downloadHelp.substr(planStart, downloadHelp.find('\n', planStart) - planStart));
  const auto run = [&](const std::filesystem::path& where, std::string example) {
    example = ports(example);
    // Single quotes keep the folder path a single shell word.
    const auto r = RunProcess({"/bin/sh", "-c", "cd '" + where.string() + "' && " + path + example});
    EXPECT_EQ(r.exitCode, 0) << example << "\n" << r.err;
  };
  for (const std::string& example : offlineExamples) run(offline, example);
  // pull first: the examples that download need the device's own configuration.
  std::ranges::stable_partition(onlineExamples, [](const std::string& e) { return e.find(" pull ") != std::string::npos; });
  // Each as written, with seconds of time-out for the simulators (the device examples name none).
  for (const std::string& example : onlineExamples) run(online, example + " --timeout " + test::kDeviceTimeout);
  EXPECT_TRUE(std::filesystem::exists(offline / "eds" / "COPn1.eds"));
  EXPECT_TRUE(std::filesystem::exists(online / "eds" / "COPn32.eds"));
  // The examples for several stations logged each station.
  EXPECT_GE(Occurrences(test::ReadFileText(online / "line.jsonl"), "\"ok\":true"), 2u);
  EXPECT_GE(Occurrences(test::ReadFileText(online / "line2.jsonl"), "\"ok\":true"), 4u);
}

}  // namespace
}  // namespace ntb
