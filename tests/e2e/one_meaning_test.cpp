// One configuration file, one device: whatever the device held before, a
// download leaves it holding what the file describes (every channel, the
// lock), so that a check with the same file finds nothing and the EEPROM is
// the one a fresh device gets. And every refusal that can be decided once
// the device is connected comes before the first EEPROM write.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "ntb/util/sha256.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::EepromFile;
using test::SimulatorProcess;
using test::TemporaryFolder;

// Folder of the link tests' data; its mixed-4slot.json is the complete file that several tests
// download, and DeviceWithSwitches does not read from it.
const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "link";
// Folder of simulated device descriptions; ntb3460_mixed.json is both the default device of
// DownloadAndOfflineFiles and the base that DeviceWithSwitches edits.
const std::filesystem::path kDevices = NTBSIM_DEVICES_DIR;

// The simulated device holds 4012H8, 43105RC, 4030 and an empty slot, node 32, 125 kbit/s.
constexpr const char* kPartial = R"({"slotCount": 4, "nodeId": 32, "baudRate": 125,
  "modules": ["4012H8", "43105RC", "4030", null], "channelSettings": {"0": [3, 2]}})";
// Unlocked configuration on the same modules as kPartial, with other channel settings in slots 0
// and 1; it is the earlier state that a later download must fully replace.
constexpr const char* kOther = R"({"slotCount": 4, "nodeId": 32, "baudRate": 125,
  "modules": ["4012H8", "43105RC", "4030", null],
  "channelSettings": {"0": [1, 1, 1, 1, 1, 1, 1, 1], "1": [7]}, "lock": false})";
// Same modules with the lock set; after it is downloaded, the test below finds bit 0 of word 252
// in block 0 set.
constexpr const char* kLocked = R"({"slotCount": 4, "nodeId": 32, "baudRate": 125,
  "modules": ["4012H8", "43105RC", "4030", null],
  "channelSettings": {"0": [4, 4, 4, 4, 4, 4, 4, 4], "1": [26]}, "lock": true})";

test::ProcessResult Ntbctl(std::vector<std::string> arguments) { return test::RunNtbctl(std::move(arguments)); }

// Writes in binary mode so the bytes on disk are exactly the text, then returns the path so
// callers can pass it straight on as an argument.
std::filesystem::path WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The EEPROM without the download's date and time (block 0, bytes 52 to 58).
std::vector<std::uint8_t> WithoutStamp(const std::filesystem::path& eeprom) {
  // Zeroing the same seven bytes in both images lets two downloads made at different moments
  // compare equal; .at throws on an image shorter than 59 bytes instead of reading past its end.
  std::vector<std::uint8_t> bytes = EepromFile(eeprom).bytes();
  for (int address = 52; address <= 58; ++address) bytes.at(static_cast<std::size_t>(address)) = 0;
  return bytes;
}

// One row of DownloadOver: the file to download and what the device held before it.
struct OverCase {
  const char* name;
  const char* file;      // null: the complete example file of the link tests
  const char* before;    // what the device holds first; null: nothing (a fresh device)
};
// Lets googletest print a failing parameter through the shared case printer instead of as raw
// bytes.
void PrintTo(const OverCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

// Each parameter gets its own temporary folder, so EDS files and images from one case never meet
// another.
class DownloadOver : public testing::TestWithParam<OverCase> {
 protected:
  TemporaryFolder folder;
};

TEST_P(DownloadOver, leaves_the_device_a_check_finds_equal_and_a_fresh_device_gets) {
  const OverCase& c = GetParam();
  // A null file selects the shared complete example; any other text is written to f.json in this
  // case's folder.
  const std::string file = c.file ? WriteText(folder.path() / "f.json", c.file).string()
                                  : (kData / "mixed-4slot.json").string();
  // EXPECT rather than ASSERT: a failed download is reported and the remaining steps still run, so
  // the EEPROM comparison also shows what was left behind.
  const auto download = [&](const SimulatorProcess& sim, const std::string& config) {
    const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", config, "--out-dir", folder.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  };
  // used receives the earlier configuration and then the file; fresh receives only the file, and
  // the two images must end up identical.
  const std::filesystem::path used = folder.path() / "used.eep";
  const std::filesystem::path fresh = folder.path() / "fresh.eep";
  {
    // The block bounds this simulator's lifetime to the downloads and the check on used; both
    // images are compared only after both blocks close.
    SimulatorProcess sim(used);
    // The earlier configuration goes to g.json, a different name, so it cannot overwrite f.json,
    // which is downloaded next.
    if (c.before) download(sim, WriteText(folder.path() / "g.json", c.before).string());
    download(sim, file);
    // A check with the same file must exit 0 and print nothing on stdout; any leftover from the
    // earlier configuration, the lock included, would appear there as a difference.
    const auto check = Ntbctl({"check", "--port", sim.pty(), "--config", file});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");
  }
  {
    SimulatorProcess sim(fresh);
    download(sim, file);
  }
  // Besides the check, the raw image must match a fresh device's image, apart from the
  // date-and-time stamp.
  EXPECT_EQ(WithoutStamp(used), WithoutStamp(fresh));
}

// Two files (partial and complete) times three earlier states (none, unlocked, locked) give six
// cases; ByName names each test after the case's name field.
INSTANTIATE_TEST_SUITE_P(, DownloadOver,
                         testing::Values(OverCase{"partial_file_on_a_fresh_device", kPartial, nullptr},
                                         OverCase{"partial_file_over_another_configuration", kPartial, kOther},
                                         OverCase{"partial_file_over_a_locked_configuration", kPartial, kLocked},
                                         OverCase{"complete_file_on_a_fresh_device", nullptr, nullptr},
                                         OverCase{"complete_file_over_another_configuration", nullptr, kOther},
                                         OverCase{"complete_file_over_a_locked_configuration", nullptr, kLocked}),
                         test::ByName());

TEST(OneMeaning, a_file_without_lock_downloads_unlocked_and_checks_equal) {
  TemporaryFolder folder;
  SimulatorProcess sim(folder.path() / "device.eep");
  const std::string locked = WriteText(folder.path() / "locked.json", kLocked).string();
  const std::string partial = WriteText(folder.path() / "partial.json", kPartial).string();
  ASSERT_EQ(Ntbctl({"download", "--port", sim.pty(), "--config", locked, "--out-dir", folder.path().string()}).exitCode, 0);
  // Confirms that the locked file set bit 0 of the word, so the next step really has a lock to
  // remove.
  ASSERT_EQ(EepromFile(folder.path() / "device.eep").word(0, 252) & 1u, 1u);
  ASSERT_EQ(Ntbctl({"download", "--port", sim.pty(), "--config", partial, "--out-dir", folder.path().string()}).exitCode, 0);
  // The whole word must be 0, not only bit 0: a file without a lock key leaves no trace of the
  // earlier one.
  EXPECT_EQ(EepromFile(folder.path() / "device.eep").word(0, 252), 0u);
  const auto check = Ntbctl({"check", "--port", sim.pty(), "--config", partial});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  // The file that wrote the lock now differs from the device in it alone.
  const auto differs = Ntbctl({"check", "--port", sim.pty(), "--config", locked});
  // Exit code 4 is what check returns here when file and device differ; the message names the lock
  // as the one difference.
  EXPECT_EQ(differs.exitCode, 4);
  EXPECT_NE(differs.out.find("lock: device unlocked, file locked"), std::string::npos) << differs.out;
}

// A device like the example one, with other switches.
std::filesystem::path DeviceWithSwitches(const std::filesystem::path& folder, int nodeId, int baudCode) {
  // Starts from the example device description and changes only its switches, so every other
  // property stays the same as in the other tests.
  std::ifstream in(kDevices / "ntb3460_mixed.json");
  nlohmann::json device = nlohmann::json::parse(in);
  device["nodeId"] = nodeId;
  device["baudCode"] = baudCode;
  // Always written as device.json in the given folder, so a second call in the same folder
  // replaces the first description.
  return WriteText(folder / "device.json", device.dump());
}

// bind leaves a socket entry at the path in the file system; closing the descriptor afterwards
// does not remove it, so the output file name is occupied by a socket.
void MakeSocket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf keeps the copy inside sun_path and always terminates it.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// One refusal: the device's switches, the extra command-line options, how the output folder is
// prepared, and the expected exit code and stderr text.
struct RefusalCase {
  const char* name;
  int nodeId;     // the device's switches
  int baudCode;
  std::vector<std::string> options;                        // besides --port, --config, --out-dir
  // May be empty; the test calls it only when it is set.
  std::function<void(const std::filesystem::path&)> prepare;  // the output folder before the run
  int exitCode;
  // Searched for as a substring of stderr, not matched against the whole output.
  const char* message;  // a part of stderr
};
void PrintTo(const RefusalCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class RefusedAfterConnect : public testing::TestWithParam<RefusalCase> {
 protected:
  TemporaryFolder folder;
};

TEST_P(RefusedAfterConnect, leaves_the_eeprom_byte_for_byte_as_it_was) {
  const RefusalCase& c = GetParam();
  const std::filesystem::path eeprom = folder.path() / "device.eep";
  const std::filesystem::path out = folder.path() / "out";
  // A separate out subfolder keeps the files of the earlier download, which go to the parent
  // folder, away from the obstacles each case places.
  std::filesystem::create_directory(out);
  SimulatorProcess sim(eeprom, {"--device", DeviceWithSwitches(folder.path(), c.nodeId, c.baudCode).string()});
  // The device holds another configuration first (its own node ID, so its files go elsewhere).
  const std::string other = WriteText(folder.path() / "other.json", kOther).string();
  // The device first receives kOther, so a refused download would show up as a change to a
  // non-fresh image.
  ASSERT_EQ(Ntbctl({"download", "--port", sim.pty(), "--config", other, "--out-dir", folder.path().string()}).exitCode,
            0);
  // Snapshot taken after the earlier download and before the case prepares the output folder; it
  // is the image the refused run must leave unchanged.
  const std::vector<std::uint8_t> before = EepromFile(eeprom).bytes();
  if (c.prepare) c.prepare(out);
  std::vector<std::string> arguments = {"download", "--port", sim.pty(), "--config",
                                        (kData / "mixed-4slot.json").string(), "--out-dir", out.string()};
  // Case options go after the fixed arguments, for example --dcf or --require-switch-match.
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const auto r = Ntbctl(arguments);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Equal bytes show that the refusal came before the first EEPROM write.
  EXPECT_EQ(EepromFile(eeprom).bytes(), before);
}

// Exit 3 marks an output file that cannot be written, 2 a DCF the device's switches rule out, and
// 1 switches that differ under --require-switch-match. With node switches at 7, the EDS name
// follows the switches, COPn7, not the file's 32. The FIFO case expects a refusal instead of a run
// that blocks on a FIFO nobody reads.
INSTANTIATE_TEST_SUITE_P(
    , RefusedAfterConnect,
    testing::Values(
        RefusalCase{"dcf_file_name_is_a_folder", 32, 3, {"--dcf"},
                    [](const std::filesystem::path& out) { std::filesystem::create_directory(out / "COPn32.dcf"); },
                    3, "COPn32.dcf"},
        RefusalCase{"dcf_file_name_is_a_socket", 32, 3, {"--dcf"},
                    [](const std::filesystem::path& out) { MakeSocket(out / "COPn32.dcf"); }, 3, "socket"},
        RefusalCase{"eds_file_name_is_a_folder", 32, 3, {},
                    [](const std::filesystem::path& out) { std::filesystem::create_directory(out / "COPn32.eds"); },
                    3, "Cannot write the EDS file " },
        RefusalCase{"eds_file_of_the_switched_node_id_is_a_folder", 7, 3, {},
                    [](const std::filesystem::path& out) { std::filesystem::create_directory(out / "COPn7.eds"); },
                    3, "COPn7.eds"},
        RefusalCase{"eds_file_of_the_switched_node_id_is_a_fifo_nobody_reads", 7, 3, {},
                    [](const std::filesystem::path& out) { ASSERT_EQ(::mkfifo((out / "COPn7.eds").c_str(), 0644), 0); },
                    3, "no program reads from the FIFO"},
        RefusalCase{"dcf_of_a_device_whose_bit_rate_switch_is_in_its_initial_position", 32, 9, {"--dcf"}, {}, 2,
                    "a device configuration file needs one"},
        RefusalCase{"dcf_of_a_device_whose_node_id_switches_give_0", 0, 3, {"--dcf"}, {}, 2, "node ID 0"},
        RefusalCase{"switches_that_differ_with_require_switch_match", 7, 5, {"--require-switch-match"}, {}, 1,
                    "nothing was stored in the device"}),
    test::ByName());

// A configuration and a simulated device that holds its modules with
// matching switches: a download writes the EDS and DCF files the off-line
// commands write for the same file and SOURCE_DATE_EPOCH, byte for byte, so
// the run log's hashes are those of the off-line files.
struct SameFilesCase {
  const char* name;
  std::filesystem::path config;
  // Null selects ntb3460_mixed.json from kDevices; otherwise the text is written to device.json.
  const char* device;  // the simulated device's description; null: the example device
  // Adds --strict to the download and to the off-line eds command; the dcf command is run without
  // it.
  bool strict;
};

void PrintTo(const SameFilesCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class DownloadAndOfflineFiles : public testing::TestWithParam<SameFilesCase> {
 protected:
  // Clears the fixed epoch after each case so later tests do not inherit it.
  void TearDown() override { test::UnsetEnvironment("SOURCE_DATE_EPOCH"); }
  TemporaryFolder folder;
};

std::string ReadBytes(const std::filesystem::path& path) { return test::ReadFileText(path); }

TEST_P(DownloadAndOfflineFiles, are_byte_for_byte_the_files_eds_and_dcf_write) {
  const SameFilesCase& c = GetParam();
  // A fixed SOURCE_DATE_EPOCH makes any time written into the files the same for the download and
  // the off-line commands.
  test::SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
  const std::filesystem::path device =
      c.device ? WriteText(folder.path() / "device.json", c.device) : kDevices / "ntb3460_mixed.json";
  const std::filesystem::path online = folder.path() / "online";
  const std::filesystem::path offline = folder.path() / "offline";
  const std::vector<std::string> strict = c.strict ? std::vector<std::string>{"--strict"} : std::vector<std::string>{};
  {
    SimulatorProcess sim(folder.path() / "device.eep", {"--device", device.string()});
    // The download writes both EDS and DCF with node name Station and appends a JSON line to
    // run.jsonl that holds the written paths and their hashes.
    std::vector<std::string> arguments = {"download", "--port", sim.pty(), "--config", c.config.string(),
                                          "--out-dir", online.string(), "--dcf", "--node-name", "Station",
                                          "--log", (folder.path() / "run.jsonl").string()};
    arguments.insert(arguments.end(), strict.begin(), strict.end());
    const auto r = Ntbctl(arguments);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The devices were chosen so their switches match the configuration, so any warning means the
    // test setup is wrong, not the output.
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;  // the switches match the file
  }
  std::vector<std::string> eds = {"eds", c.config.string(), "--out-dir", offline.string()};
  eds.insert(eds.end(), strict.begin(), strict.end());
  ASSERT_EQ(Ntbctl(eds).exitCode, 0);
  // Same node name as the download, so the DCF texts can be byte-equal.
  ASSERT_EQ(Ntbctl({"dcf", c.config.string(), "--out-dir", offline.string(), "--node-name", "Station"}).exitCode, 0);
  // The last line of the run log is the entry of this download.
  const nlohmann::json last = test::JsonLines(ReadBytes(folder.path() / "run.jsonl")).back();
  for (const char* key : {"edsFile", "dcfFile"}) {
    // The log gives the online path; the off-line file is found by the same file name in the
    // offline folder.
    const std::filesystem::path written = last[key].get<std::string>();
    const std::string offlineText = ReadBytes(offline / written.filename());
    // An empty off-line text would make the equality below show nothing, so the case stops here.
    ASSERT_FALSE(offlineText.empty()) << written.filename();
    EXPECT_TRUE(ReadBytes(written) == offlineText) << written.filename() << " differs";
    // The logged hash must be the SHA-256 of the off-line bytes, matching edsFile to edsSha256 and
    // dcfFile to dcfSha256.
    EXPECT_EQ(last[std::string(key) == "edsFile" ? "edsSha256" : "dcfSha256"], Sha256Hex(offlineText)) << key;
  }
}

// examples/mixed-4slot.json: 4022, 43105RC, an empty slot and 4012H (16 single-ended), node 5, 125 kbit/s.
constexpr const char* kExampleDevice = R"({"name": "NTB-3460 of the example", "nodeId": 5, "baudCode": 3,
  "firmware": {"major": 1, "minor": 5, "year": 2009, "month": 4, "day": 15},
  "slots": [{"kind": "parallel", "typeCode": 30}, {"kind": "serial", "name": "43105RC"}, {"kind": "empty"},
            {"kind": "parallel", "typeCode": 3, "mode": 1}]})";
// Folder of the shipped examples; two cases use its mixed-4slot.json with kExampleDevice, whose
// switches match that file.
const std::filesystem::path kExamples = NTB_EXAMPLES_DIR;

// The strict and non-strict variants of the same file check that --strict changes the online and
// off-line output alike.
INSTANTIATE_TEST_SUITE_P(
    , DownloadAndOfflineFiles,
    testing::Values(
        SameFilesCase{"example_mixed_4slot", kExamples / "mixed-4slot.json", kExampleDevice, false},
        SameFilesCase{"example_ntb3460_sim_strict", kExamples / "ntb3460-sim.json", nullptr, true},
        SameFilesCase{"digital_outputs_with_their_error_values", kData / "mixed-4slot.json", nullptr, false},
        SameFilesCase{"digital_outputs_strict", kData / "mixed-4slot.json", nullptr, true},
        SameFilesCase{"single_ended_analog_inputs", kData / "mixed-4slot-single-ended.json", nullptr, false},
        SameFilesCase{"example_mixed_4slot_strict", kExamples / "mixed-4slot.json", kExampleDevice, true}),
    test::ByName());

// A folder the system will not write into (root is not stopped by the
// permission bits; the folder is made immutable): the planner's probe file
// finds it before the port is opened, and the device keeps every byte.
TEST(OneMeaning, a_download_into_a_folder_the_system_will_not_write_into_stores_nothing) {
  TemporaryFolder folder;
  const std::filesystem::path eeprom = folder.path() / "device.eep";
  // The device first gets kOther, so the snapshot below is a non-fresh image that must survive
  // unchanged.
  SimulatorProcess sim(eeprom);
  const std::string other = WriteText(folder.path() / "other.json", kOther).string();
  ASSERT_EQ(Ntbctl({"download", "--port", sim.pty(), "--config", other, "--out-dir", folder.path().string()}).exitCode,
            0);
  const std::vector<std::uint8_t> before = EepromFile(eeprom).bytes();
  // UnwritableFolder reports through made() whether it could actually deny writes on this system.
  test::UnwritableFolder out(folder.path() / "out");
  if (!out.made()) GTEST_SKIP() << "this system lets the tests write into every folder";
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", out.path().string()});
  // Exit 3 with a message naming the EDS path and the folder that refused the new file, followed
  // by the system's reason.
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("Cannot write the EDS file " + (out.path() / "COPn32.eds").string() + ": cannot create a file in " +
                       out.path().string() + ": "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(EepromFile(eeprom).bytes(), before);
}

TEST(OneMeaning, switches_that_differ_are_notices_in_the_text_the_json_and_the_log) {
  TemporaryFolder folder;
  // Switches give node 7 and baud code 5, while the file says node 32 at 125 kbit/s.
  SimulatorProcess sim(folder.path() / "device.eep",
                       {"--device", DeviceWithSwitches(folder.path(), 7, 5).string()});
  const std::filesystem::path log = folder.path() / "run.jsonl";
  // --json puts a JSON report on stdout, and --log appends the same run to run.jsonl.
  const auto r = Ntbctl({"download", "--port", sim.pty(), "--config", (kData / "mixed-4slot.json").string(),
                         "--out-dir", folder.path().string(), "--json", "--log", log.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string node = "the device's node ID switches give 7, not 32; the EDS file uses 7";
  const std::string rate =
      "the device's bit rate switch gives 500 kbit/s, not 125 kbit/s; the device runs at the rate of its switch";
  EXPECT_NE(r.err.find("warning: " + node), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("warning: " + rate), std::string::npos) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  // Order matters: the fresh device's defaults notice comes first, then the node and rate notices,
  // which are warnings on stderr and plain text in the JSON.
  EXPECT_EQ(json["notices"], nlohmann::json({"No configuration stored: defaults apply", node, rate}));
  std::ifstream in(log);
  std::string line;
  // Only one run has written to this log, so its first line is this run.
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(nlohmann::json::parse(line)["notices"], json["notices"]);
  // The EDS file is named after the switches' node ID, not the file's.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "COPn7.eds"));
}

// A missing or empty log yields a null JSON value instead of a parse error, so the caller's
// comparison fails with a readable message.
nlohmann::json FirstLogLine(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  return line.empty() ? nlohmann::json() : nlohmann::json::parse(line);
}

// The configuration arrives on standard input through a shell redirect; the log must hash exactly
// those bytes and record the configuration as "-".
TEST(RunLog, hashes_the_bytes_read_from_standard_input) {
  TemporaryFolder folder;
  SimulatorProcess sim(folder.path() / "device.eep");
  const std::filesystem::path config = WriteText(folder.path() / "p.json", kPartial);
  const std::filesystem::path log = folder.path() / "run.jsonl";
  // The shell command is built by hand, so it passes the device timeout itself and wraps each path
  // in single quotes.
  const auto r = test::RunProcess({"/bin/sh", "-c",
                                   std::string(NTBCTL_PATH) + " download --port '" + sim.pty() +
                                       "' --config - --timeout " + test::kDeviceTimeout + " --out-dir '" +
                                       folder.path().string() + "' --log '" +
                                       log.string() + "' < '" + config.string() + "'"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FirstLogLine(log)["configSha256"], Sha256Hex(kPartial));
  EXPECT_EQ(FirstLogLine(log)["config"], "-");
}

TEST(RunLog, hashes_the_configuration_as_it_was_read_though_the_file_is_replaced_during_the_run) {
  TemporaryFolder folder;
  // The simulator runs with --pace while ntbctl runs in the background, so the file can be
  // replaced while the run is still under way.
  SimulatorProcess sim(folder.path() / "device.eep", {"--pace"});
  const std::filesystem::path config = WriteText(folder.path() / "p.json", kPartial);
  const std::filesystem::path log = folder.path() / "run.jsonl";
  test::RunningNtbctl run({"-v", "download", "--port", sim.pty(), "--config", config.string(), "--out-dir",
                           folder.path().string(), "--log", log.string()});
  // The first exchange on the line comes after the configuration was read.
  ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return err.find("] -> ") != std::string::npos; }));
  // Writing to a separate file and renaming it over p.json replaces the path in one step; the
  // run's hash must still be that of kPartial.
  WriteText(folder.path() / "other.json", kLocked);
  std::filesystem::rename(folder.path() / "other.json", config);
  ASSERT_EQ(run.Wait(), 0) << run.err;
  EXPECT_EQ(FirstLogLine(log)["configSha256"], Sha256Hex(kPartial));
}

TEST(RunLog, naming_a_file_of_the_run_is_refused_before_anything_starts) {
  TemporaryFolder folder;
  const std::filesystem::path config = WriteText(folder.path() / "p.json", kPartial);
  // The plan names p.json relatively and a port that does not exist, so any run that got past the
  // checks would fail with a different error.
  const std::filesystem::path plan =
      WriteText(folder.path() / "plan.json", R"([{"port": "/dev/no-such-port", "config": "p.json"}])");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Each case names a file of the run as the log: the config, the plan, or the EDS file that node
  // 32 would produce in the output folder. Every one must be refused with exit 2.
  const std::vector<Case> cases = {
      {{"download", "--port", "/dev/no-such-port", "--config", config.string(), "--log", config.string()},
       "the run log " + config.string() + " is " + config.string() + ", which the run reads"},
      {{"download", "--plan", plan.string(), "--log", plan.string()},
       "the run log " + plan.string() + " is " + plan.string() + ", which the run reads"},
      {{"download", "--port", "/dev/no-such-port", "--config", config.string(), "--out-dir", folder.path().string(),
        "--log", (folder.path() / "COPn32.eds").string()},
       "would be overwritten by an EDS or DCF file of the run"},
      {{"check", "--port", "/dev/no-such-port", "--config", config.string(), "--log", config.string()},
       "which the run reads"},
  };
  for (const Case& c : cases) {
    const auto r = Ntbctl(c.arguments);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // After every case the configuration keeps its exact text, so the log was never opened for
    // appending.
    EXPECT_EQ(test::ReadFileText(config), kPartial);  // never appended to
  }
  // No case got far enough to create the EDS file.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "COPn32.eds"));
}

}  // namespace
}  // namespace ntb
