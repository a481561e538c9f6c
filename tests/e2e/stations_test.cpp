// ntbctl on several stations at once, end to end against one ntbsim per
// station: download to several ports or from a plan, a station that falls
// silent, Ctrl-C once and twice, the checks made before any port is opened,
// check on several ports, and the run log.

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "ntb/util/sha256.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

extern char** environ;

namespace ntb {
namespace {

using test::EepromFile;
using test::RunningNtbctl;
using test::SimulatorProcess;
using test::TemporaryFolder;

// Test data for the link tests, and the folder of ntbsim device descriptions; both paths come from
// the build.
const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "link";
const std::filesystem::path kDevices = NTBSIM_DEVICES_DIR;
const std::string kMixed = (kData / "mixed-4slot.json").string();

// "2026-12-13T11:50:09Z": ISO 8601 in UTC, to the second.
bool IsUtcTime(const std::string& text) {
  // 'd' in the shape stands for any digit, and every other character must match exactly, so only a
  // 20-character stamp shaped like the example passes.
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // The cast keeps std::isdigit away from negative char values, for which it is undefined.
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

// A port's cell in the board and the summary table: every port padded to the
// longest one ("Port" at least), so that two pseudo-terminals of different
// name lengths (/dev/pts/9, /dev/pts/10) line up.
std::string PortCell(const std::string& port, const std::vector<std::string>& ports) {
  // The width starts at 4, the length of "Port". With /dev/pts/9 and /dev/pts/10 the width is 11,
  // so /dev/pts/9 gets one trailing space and /dev/pts/10 none. The port must be no longer than
  // this width, which holds for any member of ports.
  std::size_t width = 4;
  for (const std::string& p : ports) width = std::max(width, p.size());
  return port + std::string(width - port.size(), ' ');
}

using test::JsonLines;

// Fixture for tests with one simulator per station: station i's EEPROM image is station<i>.eep in
// the test's folder, and its simulator is sims[i].
struct Stations : testing::Test {
  static test::ProcessResult Ntbctl(std::vector<std::string> arguments) { return test::RunNtbctl(std::move(arguments)); }
  std::filesystem::path Eeprom(int station) const { return folder.path() / ("station" + std::to_string(station) + ".eep"); }
  // Starts one simulator per entry, each with its own EEPROM and extra arguments.
  void Start(const std::vector<std::vector<std::string>>& arguments) {
    // The index is both the EEPROM number and the position in sims, which the tests rely on when
    // they read Eeprom(i) for sims[i].
    for (std::size_t i = 0; i < arguments.size(); ++i)
      sims.push_back(std::make_unique<SimulatorProcess>(Eeprom(static_cast<int>(i)), arguments[i]));
  }
  std::vector<std::string> Ptys() const {
    std::vector<std::string> ptys;
    // The pty paths in start order, the list that PortCell pads against.
    for (const auto& sim : sims) ptys.push_back(sim->pty());
    return ptys;
  }
  std::vector<std::string> PortOptions() const {
    // Gives "--port" and path pairs in start order, which the multi-station runs insert right
    // after the command word.
    std::vector<std::string> options;
    for (const auto& sim : sims) {
      options.push_back("--port");
      options.push_back(sim->pty());
    }
    return options;
  }
  // mixed-4slot.json with texts replaced, saved in the test's folder.
  std::string Changed(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes) const {
    std::string text = test::ReadFileText(kMixed);
    for (const auto& [from, to] : changes) {
      // Only the first occurrence of each text is replaced. A text that is not found fails the
      // test, but the file is still saved with the other changes.
      const auto at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    std::ofstream(folder.path() / name) << text;
    return (folder.path() / name).string();
  }
  // The configuration of mixed-4slot.json is in the EEPROM (block 4: slot 1's range codes 0x1A).
  static bool HoldsMixedConfiguration(const std::filesystem::path& eeprom) {
    const EepromFile file(eeprom);
    // word(4, 16) must hold the range code 0x1A four times. word(0, 252) must be 1; the
    // two-interrupt test expects that word to stay 0 when writing is cut short.
    return file.word(4, 16) == 0x1A1A1A1Au && file.word(0, 252) == 1u;
  }
  std::string Eds() const { return (folder.path() / "eds").string(); }

  // Declared before sims, so the simulators are destroyed first, stopping them and removing their
  // .pty files before the folder goes.
  TemporaryFolder folder;
  std::vector<std::unique_ptr<SimulatorProcess>> sims;
};

TEST_F(Stations, three_stations_one_falls_silent_the_others_complete_and_the_failure_is_named) {
  // Station 1 gets fault options that make it stop answering while writing block 3; stations 0 and
  // 2 are plain simulators.
  Start({{}, {"--fault-stop-on-block", "3", "--fault-block-edit", "2"}, {}});
  std::vector<std::string> args = {"download", "--config", kMixed, "--out-dir", Eds(), "--json",
                                   "--log", (folder.path() / "line.jsonl").string()};
  const auto ports = PortOptions();
  // The port options go right after "download", so the command word stays first.
  args.insert(args.begin() + 1, ports.begin(), ports.end());
  const auto r = Ntbctl(args);
  // Exit 1: a station failed, though the other two completed.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["exitCode"], 1);
  ASSERT_EQ(j["devices"].size(), 3u);
  // The devices array keeps the order of the --port options, so entries 0 and 2 are the plain
  // simulators.
  for (const int good : {0, 2}) {
    const auto& d = j["devices"][good];
    EXPECT_EQ(d["port"], sims[good]->pty());
    EXPECT_EQ(d["ok"], true);
    EXPECT_EQ(d["outcome"], "ok");
    EXPECT_EQ(d["message"], "Produce .EDS file is OK");
    EXPECT_EQ(d["edsFile"], (folder.path() / "eds" / "COPn32.eds").string());
    EXPECT_EQ(d["nodeId"], 32);
    EXPECT_EQ(d["verified"], true);
    EXPECT_TRUE(d["seconds"].is_number());
    EXPECT_TRUE(HoldsMixedConfiguration(Eeprom(good))) << good;
  }
  const auto& silent = j["devices"][1];
  EXPECT_EQ(silent["port"], sims[1]->pty());
  EXPECT_EQ(silent["ok"], false);
  EXPECT_EQ(silent["outcome"], "timeout");
  // A timed-out station gets no EDS file, which shows as JSON null.
  EXPECT_EQ(silent["edsFile"], nullptr);
  EXPECT_EQ(silent["message"], "Timeout: no answer from " + sims[1]->pty() +
                                   " within " + test::kDeviceTimeout +
                                   " ms while writing block 3; the device may now hold a partial configuration: run "
                                   "the download again");
  // The summary names the failed station.
  EXPECT_NE(r.err.find(PortCell(sims[1]->pty(), Ptys()) + "       32  timeout"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ntbctl: 2 of 3 stations succeeded\n"), std::string::npos) << r.err;

  // The log: one line per station, the configuration's hash, the device's report.
  const auto lines = JsonLines(test::ReadFileText(folder.path() / "line.jsonl"));
  ASSERT_EQ(lines.size(), 3u);
  const std::string sha = *Sha256OfFile(kMixed);
  int okLines = 0;
  for (const auto& line : lines) {
    // Each line is stamped in UTC to the second.
    EXPECT_TRUE(IsUtcTime(line["time"].get<std::string>())) << line["time"];
    EXPECT_EQ(line["command"], "download");
    EXPECT_EQ(line["config"], kMixed);
    // The hash in each line must be the SHA-256 of the configuration file's bytes.
    EXPECT_EQ(line["configSha256"], sha);
    // Every line carries the device's report, the failed station's too, so each device was read
    // before its writes began.
    EXPECT_EQ(line["device"]["nodeId"], 32);
    EXPECT_EQ(line["device"]["baudRateKbps"], 125);
    EXPECT_EQ(line["device"]["firmware"], "1.05---2009/04/15");
    EXPECT_EQ(line["device"]["modules"], nlohmann::json::parse(R"(["4012H8", "43105RC", "4030", ""])"));
    if (line["ok"] == true) {
      ++okLines;
      EXPECT_EQ(line["verified"], true);
      EXPECT_EQ(line["edsFile"], (folder.path() / "eds" / "COPn32.eds").string());
    } else {
      EXPECT_EQ(line["port"], sims[1]->pty());
      EXPECT_EQ(line["outcome"], "timeout");
      EXPECT_EQ(line["edsFile"], nullptr);
    }
  }
  // Two OK lines and one timeout line, one for each of the three stations.
  EXPECT_EQ(okLines, 2);
}

TEST_F(Stations, plan_with_two_configurations_stores_each_in_its_own_device) {
  // A second device whose node ID switches give 33.
  std::string device = test::ReadFileText(kDevices / "ntb3460_mixed.json");
  // 12 is the length of "\"nodeId\": 32", so exactly that text becomes 33 in the simulated
  // device's description.
  device.replace(device.find("\"nodeId\": 32"), 12, "\"nodeId\": 33");
  std::ofstream(folder.path() / "node33.json") << device;
  // Station 1's simulator uses that description, so its switches give node ID 33.
  Start({{}, {"--device", (folder.path() / "node33.json").string()}});
  std::filesystem::create_directories(folder.path() / "configs");
  std::filesystem::copy_file(kMixed, folder.path() / "configs" / "station1.json");
  std::string second = test::ReadFileText(kMixed);
  second.replace(second.find("\"nodeId\": 32"), 12, "\"nodeId\": 33");
  // Slot 1's range codes go from 26 (0x1A) to 13 (0x0D), which the EEPROM checks below see as
  // 0x1A1A1A1A and 0x0D0D0D0D.
  second.replace(second.find("\"1\": [26]"), 9, "\"1\": [13]");
  std::ofstream(folder.path() / "configs" / "station2.json") << second;
  // The config paths in the plan are relative and are read from the plan file's folder, as the
  // refused case for none.json also shows.
  std::ofstream(folder.path() / "plan.json")
      << nlohmann::json::array({{{"port", sims[0]->pty()}, {"config", "configs/station1.json"}},
                                {{"port", sims[1]->pty()}, {"config", "configs/station2.json"}}})
             .dump(2);
  // --dcf asks for a .dcf file beside each .eds file.
  const auto r = Ntbctl({"download", "--plan", (folder.path() / "plan.json").string(), "--out-dir", Eds(), "--dcf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto eds = folder.path() / "eds";
  // stdout lists the written files station by station in plan order, each .eds before its .dcf.
  EXPECT_EQ(r.out, (eds / "COPn32.eds").string() + "\n" + (eds / "COPn32.dcf").string() + "\n" +
                       (eds / "COPn33.eds").string() + "\n" + (eds / "COPn33.dcf").string() + "\n");
  // The DCF of the second station carries its own node ID.
  EXPECT_NE(test::ReadFileText(eds / "COPn33.dcf").find("NodeID=33"), std::string::npos);
  EXPECT_EQ(EepromFile(Eeprom(0)).word(4, 16), 0x1A1A1A1Au);
  EXPECT_EQ(EepromFile(Eeprom(1)).word(4, 16), 0x0D0D0D0Du);
  // Not on a terminal: one plain line per event, then the summary.
  EXPECT_NE(r.err.find(sims[0]->pty() + ": Writing block 4\n"), std::string::npos) << r.err;
  // A fresh device's notice ("No configuration stored") goes with its OK.
  EXPECT_NE(r.err.find(sims[1]->pty() + ": OK, 1 notice\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Port"), std::string::npos);
  EXPECT_NE(r.err.find("ntbctl: 2 of 2 stations succeeded\n"), std::string::npos) << r.err;
}

// The configurations give different node IDs, but both devices' switches
// give 32: the second station to claim the name must not replace the first
// one's EDS file with its own, and is refused before its device is written.
TEST_F(Stations, two_devices_with_one_node_id_do_not_overwrite_each_others_eds_file) {
  // Both simulators use the default device, whose switches give node ID 32.
  Start({{}, {}});
  // The other configuration asks for node 33 and range code 13 in slot 1, so the two stations
  // would write different content under the one name COPn32.eds.
  const std::string other = Changed("other.json", {{"\"nodeId\": 32", "\"nodeId\": 33"}, {"\"1\": [26]", "\"1\": [13]"}});
  std::ofstream(folder.path() / "plan.json")
      << nlohmann::json::array({{{"port", sims[0]->pty()}, {"config", kMixed}}, {{"port", sims[1]->pty()}, {"config", other}}})
             .dump();
  const auto r = Ntbctl({"download", "--plan", (folder.path() / "plan.json").string(), "--out-dir", Eds(), "--json"});
  // A file error after a good download: 3, as with one station.
  EXPECT_EQ(r.exitCode, 3) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  const std::string eds = (folder.path() / "eds" / "COPn32.eds").string();
  int written = 0;
  for (const auto& d : j["devices"]) {
    if (d["ok"] == true) {
      ++written;
      EXPECT_EQ(d["edsFile"], eds);
      continue;
    }
    // The refused station's message names the port of the other station, the one that took the
    // name.
    const std::string first = d["port"] == sims[0]->pty() ? sims[1]->pty() : sims[0]->pty();
    EXPECT_EQ(d["outcome"], "fileError");
    EXPECT_EQ(d["message"], "not written: the station on " + first + " writes " + eds +
                                " with other content (two devices with one node ID?); nothing was stored in the "
                                "device");
  }
  EXPECT_EQ(written, 1);
  // The station that got the name holds its configuration; the other device holds nothing new.
  const bool firstWon = j["devices"][0]["ok"] == true;
  EXPECT_EQ(EepromFile(Eeprom(0)).word(4, 16), firstWon ? 0x1A1A1A1Au : 0u);
  EXPECT_EQ(EepromFile(Eeprom(1)).word(4, 16), firstWon ? 0u : 0x0D0D0D0Du);
}

// Waits until every station has begun to write its EEPROM.
void WaitForAllWriting(RunningNtbctl& run, const std::vector<std::unique_ptr<SimulatorProcess>>& sims) {
  // ReadUntil reads ntbctl's stderr while it runs, until the predicate holds for what has arrived.
  // With stderr not a terminal, each event is a plain "port: text" line.
  ASSERT_TRUE(run.ReadUntil([&](const std::string& err) {
    for (const auto& sim : sims)
      if (err.find(sim->pty() + ": Writing block 1\n") == std::string::npos) return false;
    return true;
  })) << run.err;
}

// A download to three slow stations with --json, once every one is writing.
std::unique_ptr<RunningNtbctl> ThreeStationsWriting(Stations& test) {
  // A 3 ms latency on each simulator slows the downloads, so all three are still writing when the
  // test signals.
  test.Start({{"--latency-ms", "3"}, {"--latency-ms", "3"}, {"--latency-ms", "3"}});
  std::vector<std::string> args = {"download", "--config", kMixed, "--out-dir", test.Eds(), "--json"};
  const auto ports = test.PortOptions();
  args.insert(args.begin() + 1, ports.begin(), ports.end());
  // RunningNtbctl starts ntbctl and returns while it runs. It is returned by unique_ptr so that
  // the caller owns it.
  auto run = std::make_unique<RunningNtbctl>(args);
  WaitForAllWriting(*run, test.sims);
  return run;
}

TEST_F(Stations, one_interrupt_lets_every_station_finish_its_writes_then_stops) {
  const auto writing = ThreeStationsWriting(*this);
  RunningNtbctl& run = *writing;
  // One SIGINT: each station finishes the operation it is in, and then the run stops.
  run.Signal(SIGINT);
  // 130 is 128 plus 2, SIGINT's number, the usual exit code for a run ended by that signal.
  EXPECT_EQ(run.Wait(), 130) << run.err;
  EXPECT_NE(run.err.find("ntbctl: interrupted: stopping after the current operation"), std::string::npos) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["exitCode"], 130);
  for (std::size_t i = 0; i < sims.size(); ++i) {
    const auto& d = j["devices"][i];
    EXPECT_EQ(d["outcome"], "interrupted") << i;
    EXPECT_EQ(d["message"],
              "stopped on request after the download finished: the device holds the whole new configuration; no EDS "
              "file was written")
        << i;
    // Each device holds the whole configuration, although the run was stopped.
    EXPECT_TRUE(HoldsMixedConfiguration(Eeprom(static_cast<int>(i)))) << i;
  }
  // Yet no EDS file exists: the stop came before the files were written.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "eds" / "COPn32.eds"));
}

TEST_F(Stations, two_interrupts_stop_every_station_at_once_and_name_each_partial_one) {
  const auto writing = ThreeStationsWriting(*this);
  RunningNtbctl& run = *writing;
  run.Signal(SIGINT);
  // The second SIGINT waits for the first one's notice, so the two are handled as separate
  // requests and not merged while one is still pending.
  ASSERT_TRUE(run.ReadUntil([](const std::string& err) { return err.find("ntbctl: interrupted:") != std::string::npos; }));
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 130) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  for (std::size_t i = 0; i < sims.size(); ++i) {
    const auto& d = j["devices"][i];
    EXPECT_EQ(d["port"], sims[i]->pty());
    EXPECT_EQ(d["outcome"], "interrupted") << i;
    EXPECT_EQ(d["message"], "Download interrupted: the device holds a partial configuration. Run the download again.")
        << i;
    EXPECT_EQ(EepromFile(Eeprom(static_cast<int>(i))).word(0, 252), 0u) << i;  // the lock word was not reached
    // Each station's stderr line names its interrupted download.
    EXPECT_NE(run.err.find(sims[i]->pty() + ": failed: Download interrupted"), std::string::npos) << run.err;
  }
}

TEST_F(Stations, clashing_eds_names_are_refused_before_any_port_is_opened) {
  const std::string other = Changed("other.json", {{"\"1\": [26]", "\"1\": [13]"}});
  std::ofstream(folder.path() / "plan.json")
      << nlohmann::json::array({{{"port", "/dev/ntb-no-such-port-a"}, {"config", kMixed}},
                                {{"port", "/dev/ntb-no-such-port-b"}, {"config", other}}})
             .dump();
  // Ports that do not exist: had either been opened, the failure would be "Can't open".
  const auto r = Ntbctl({"download", "--plan", (folder.path() / "plan.json").string(), "--out-dir", Eds()});
  // Exit 2 with nothing on stdout: the clash over COPn32.eds is found from the two configurations
  // alone.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ntbctl: the stations on /dev/ntb-no-such-port-a and /dev/ntb-no-such-port-b would write different "
                   "files under one name, " +
                       (folder.path() / "eds" / "COPn32.eds").string() +
                       "; nothing was sent (give them configurations with different node IDs, or run them apart with "
                       "different --out-dir)\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "eds" / "COPn32.eds"));
}

// One run that ntbctl must refuse before opening any port: its arguments, its optional plan text,
// its exit code and the expected message.
struct RefusedCase {
  std::string name;
  std::vector<std::string> arguments;  // {plan} and {folder} stand for the plan file and the test's folder
  std::string plan;                    // the plan file's text, when the case has one
  int exitCode;
  std::string message;                 // after "ntbctl: "
};

// Lets googletest print a case through PrintCase instead of its raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

struct RefusedBeforeAnyPort : testing::TestWithParam<RefusedCase> {
  // A symlink to /dev/null gives one device a second name, for the case that names it twice.
  RefusedBeforeAnyPort() { std::filesystem::create_symlink("/dev/null", folder.path() / "null-link"); }
  TemporaryFolder folder;
};

std::string Fill(std::string text, const std::filesystem::path& folder) {
  // Replaces every occurrence of each placeholder, {plan} first, then {folder}, then {config};
  // "{folder}/null-link" becomes the test folder's path followed by /null-link.
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{plan}", (folder / "plan.json").string()},
                                   std::pair<std::string, std::string>{"{folder}", folder.string()},
                                   std::pair<std::string, std::string>{"{config}", kMixed}})
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
  return text;
}

TEST_P(RefusedBeforeAnyPort, exits_with_its_code_and_says_why) {
  const RefusedCase& c = GetParam();
  // Only cases with plan text write plan.json; the others name their ports on the command line.
  if (!c.plan.empty()) std::ofstream(folder.path() / "plan.json") << Fill(c.plan, folder.path());
  std::vector<std::string> args = {NTBCTL_PATH};
  for (const std::string& a : c.arguments) args.push_back(Fill(a, folder.path()));
  const auto r = test::RunProcess(args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  // stderr must be exactly the one message line, and stdout must stay empty.
  EXPECT_EQ(r.err, "ntbctl: " + Fill(c.message, folder.path()) + "\n");
  EXPECT_EQ(r.out, "");
}

// Each case's name becomes its test name. In plan_that_is_not_json the text [{"port":
// "/dev/ntb-a", is 23 characters long, so the input ends at column 24. The bare-name cases show
// that a port named without a folder is taken as that node under /dev, so "null" clashes with
// /dev/null.
INSTANTIATE_TEST_SUITE_P(
    Stations, RefusedBeforeAnyPort,
    testing::Values(
        RefusedCase{"plan_entry_with_an_unknown_key",
                    {"download", "--plan", "{plan}"},
                    R"([{"port": "/dev/ntb-a", "config": "{config}"}, {"port": "/dev/ntb-b", "confg": "x.json"}])",
                    2,
                    "{plan}: entry 2: unknown key \"confg\" (an entry has \"port\" and \"config\", and may have "
                    "\"nodeId\" and \"baudRate\")"},
        RefusedCase{"plan_entry_without_a_port",
                    {"download", "--plan", "{plan}"},
                    R"([{"config": "{config}"}])",
                    2,
                    "{plan}: entry 1: \"port\" is missing"},
        RefusedCase{"plan_naming_a_port_twice",
                    {"download", "--plan", "{plan}"},
                    R"([{"port": "/dev/ntb-a", "config": "{config}"}, {"port": "/dev/ntb-a", "config": "{config}"}])",
                    2,
                    "{plan}: entry 2: the port /dev/ntb-a is also entry 1"},
        RefusedCase{"plan_entry_naming_two_ports",
                    {"download", "--plan", "{plan}"},
                    R"([{"port": "/dev/ntb-a", "config": "{config}", "port": "/dev/ntb-b"}])",
                    2,
                    "{plan}: the field \"port\" is given twice in one object; give each field once; a plan is a "
                    "list of {\"port\": \"...\", \"config\": \"...\"}"},
        RefusedCase{"plan_that_is_not_json",
                    {"download", "--plan", "{plan}"},
                    R"([{"port": "/dev/ntb-a",)",
                    2,
                    "{plan}: not a valid JSON file: line 1, column 24: syntax error while parsing object key - "
                    "unexpected end of input; expected string literal; a plan is a list of {\"port\": \"...\", "
                    "\"config\": \"...\"}"},
        RefusedCase{"plan_that_is_not_a_list",
                    {"download", "--plan", "{plan}"},
                    R"({"port": "/dev/ntb-a", "config": "{config}"})",
                    2,
                    "{plan}: a plan is a list of {\"port\": \"...\", \"config\": \"...\"}"},
        RefusedCase{"one_device_under_two_names",
                    {"download", "--port", "/dev/null", "--port", "{folder}/null-link", "--config", "{config}"},
                    "",
                    2,
                    "/dev/null and {folder}/null-link are the same device"},
        RefusedCase{"a_bare_port_name_is_the_node_of_dev_as_the_port_opens_it",
                    {"download", "--port", "null", "--port", "/dev/null", "--config", "{config}"},
                    "",
                    2,
                    "the port /dev/null is named twice"},
        RefusedCase{"a_bare_port_name_in_a_plan_is_the_node_of_dev",
                    {"download", "--plan", "{plan}"},
                    R"([{"port": "ntb-a", "config": "{config}"}, {"port": "/dev/ntb-a", "config": "{config}"}])",
                    2,
                    "{plan}: entry 2: the port /dev/ntb-a is also entry 1"},
        RefusedCase{"a_log_that_is_a_folder",
                    {"download", "--port", "/dev/ntb-a", "--port", "/dev/ntb-b", "--config", "{config}", "--out-dir",
                     "{folder}", "--log", "{folder}"},
                    "",
                    3,
                    "cannot use the log: {folder} is a folder: the log must be a regular file"},
        RefusedCase{"a_log_that_is_a_device_on_check",
                    {"check", "--port", "/dev/ntb-a", "--config", "{config}", "--log", "/dev/null"},
                    "",
                    3,
                    "cannot use the log: /dev/null is a device: the log must be a regular file"},
        RefusedCase{"a_configuration_of_a_plan_that_does_not_load",
                    {"download", "--plan", "{plan}"},
                    R"([{"port": "/dev/ntb-a", "config": "{config}"}, {"port": "/dev/ntb-b", "config": "none.json"}])",
                    2,
                    "cannot read {folder}/none.json: no such file or not readable"}),
    [](const testing::TestParamInfo<RefusedCase>& c) { return c.param.name; });

// Runs ntbctl with its stderr on a pseudo-terminal (as a user at a terminal
// sees it) and returns what the terminal got, and the exit code.
std::pair<std::string, int> RunOnTerminal(const std::vector<std::string>& arguments) {
  int master = -1;
  int slave = -1;
  // The terminal a line PC has: 80 columns.
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  // The pseudo-terminal gets 24 rows and 80 columns, so ntbctl sees an 80-column terminal on its
  // stderr.
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {"openpty failed", -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Only stderr goes to the slave side; stdin and stdout are /dev/null, so the screen holds just
  // what ntbctl draws there.
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  // The child gets no copy of the master side.
  posix_spawn_file_actions_addclose(&actions, master);
  std::vector<std::string> argv = test::WithDeviceTimeout(arguments);
  argv.insert(argv.begin(), NTBCTL_PATH);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  if (rc != 0) return {"cannot start ntbctl", -1};
  std::string screen;
  char buffer[4096];
  // Collects everything the terminal received until end of input or an error.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) screen.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // -1 when the child did not exit normally, for example when a signal killed it.
  return {screen, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(Stations, on_a_terminal_each_station_has_a_line_redrawn_in_place) {
  // Station 1 answers nothing from the start, so its line ends in a timeout.
  Start({{}, {"--fault-stop-after", "0"}});
  const auto [screen, code] = RunOnTerminal({"download", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--config",
                                             kMixed, "--out-dir", Eds()});
  // Exit 1: one of the two stations failed.
  EXPECT_EQ(code, 1) << screen;
  // The two lines are drawn, then redrawn from two lines up, each line cleared first.
  EXPECT_NE(screen.find("\x1b[2A"), std::string::npos) << screen;
  // \r returns to the line's start, and ESC [ 2 K erases the whole line before the station's text
  // is written.
  EXPECT_NE(screen.find("\r\x1b[2K" + sims[0]->pty()), std::string::npos) << screen;
  // The last drawing: the first station OK, the second with its failure.
  const auto last = screen.rfind("\x1b[2A");
  ASSERT_NE(last, std::string::npos);
  const std::string board = screen.substr(last);
  // A fresh device: its connect's notice ("No configuration stored") goes with the OK.
  EXPECT_NE(board.find(PortCell(sims[0]->pty(), Ptys()) + "  OK, 1 notice\r\n"), std::string::npos) << board;
  EXPECT_NE(board.find(PortCell(sims[1]->pty(), Ptys()) + "  failed: Timeout"), std::string::npos) << board;
  // Not the plain lines of a log.
  EXPECT_EQ(screen.find(sims[0]->pty() + ": Writing block"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ntbctl: 1 of 2 stations succeeded"), std::string::npos) << screen;
}

TEST_F(Stations, on_an_80_column_terminal_long_port_names_are_shortened_and_reasons_follow_the_board) {
  // A port named as udev names a USB adapter, and a device whose modules are not the configuration's.
  const std::string longName = (folder.path() / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string();
  Start({{"--link", longName}, {"--device", (kDevices / "ntb3260.json").string()}});
  const auto [screen, code] = RunOnTerminal({"download", "--port", longName, "--port", sims[1]->pty(), "--config",
                                             kMixed, "--out-dir", Eds()});
  EXPECT_EQ(code, 1) << screen;
  const auto last = screen.rfind("\x1b[2A");
  ASSERT_NE(last, std::string::npos) << screen;
  // The board runs from the last redraw to the summary table's "Port " header.
  const std::string board = screen.substr(last, screen.find("Port ", last) - last);
  std::istringstream rows(screen);
  for (std::string row; std::getline(rows, row);) {
    const auto drawn = row.rfind("\x1b[2K");
    if (drawn == std::string::npos) continue;  // not a line of the board
    EXPECT_LE(row.size() - drawn - 4, 80u) << row;  // 79 characters and the line end's \r
  }
  EXPECT_NE(board.find("/tmp/ntb_e2e_"), std::string::npos) << board;      // the start of the name
  EXPECT_NE(board.find("...") , std::string::npos) << board;               // its middle left out
  EXPECT_NE(board.find("-if00-port0  OK"), std::string::npos) << board;    // and its end
  // The whole reason of the failure, every module that does not match, under the board.
  // It is wrapped at spaces to the width: read with the wraps undone.
  std::string flat = screen.substr(last);
  // Each wrap is a line end plus a two-space indent, "\r\n  ", four bytes that become one space.
  // The search resumes at the replacement, which is shorter, so no text is skipped.
  for (auto at = flat.find("\r\n  "); at != std::string::npos; at = flat.find("\r\n  ", at)) flat.replace(at, 4, " ");
  // The reason starts with the port, the configuration path and the device's port; the module list
  // after it is not checked.
  const std::string reason = sims[1]->pty() + ": " + kMixed + " does not match the device on " + sims[1]->pty() + ": ";
  EXPECT_NE(flat.find(reason), std::string::npos) << screen;
}

TEST_F(Stations, check_on_two_ports_one_equal_one_different_exits_4) {
  Start({{}, {}});
  // Both stations first get the mixed configuration.
  ASSERT_EQ(Ntbctl({"download", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--config", kMixed, "--out-dir",
                    Eds()})
                .exitCode,
            0);
  // The eighth and last value of that list goes from 0 to 1, so station 1 later differs at index
  // 7: "slot 0 channel 7: device 0x01, file 0x00".
  const std::string other = Changed("other.json", {{"[0, 1, 2, 3, 4, 4, 0, 0]", "[0, 1, 2, 3, 4, 4, 0, 1]"}});
  ASSERT_EQ(Ntbctl({"download", "--port", sims[1]->pty(), "--config", other, "--out-dir", Eds()}).exitCode, 0);
  // Snapshots of both images, compared after the check to show that it writes nothing to either
  // device.
  const auto before0 = EepromFile(Eeprom(0)).bytes();
  const auto before1 = EepromFile(Eeprom(1)).bytes();
  const auto r = Ntbctl({"check", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--config", kMixed, "--log",
                         (folder.path() / "check.jsonl").string()});
  // Exit 4: the run worked, but one device differs from the file.
  EXPECT_EQ(r.exitCode, 4) << r.err;
  // stdout lists only the differences, each prefixed by its port.
  EXPECT_EQ(r.out, sims[1]->pty() + ": slot 0 channel 7: device 0x01, file 0x00\n");
  EXPECT_NE(r.err.find("ntbctl: 1 of 2 stations match\n"), std::string::npos) << r.err;
  // A check writes no file: its summary has no file column.
  EXPECT_NE(r.err.find("Port" + std::string(PortCell(sims[0]->pty(), Ptys()).size() - 4, ' ') +
                       "  Node ID  Result     Seconds\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(EepromFile(Eeprom(0)).bytes(), before0);
  EXPECT_EQ(EepromFile(Eeprom(1)).bytes(), before1);
  const auto lines = JsonLines(test::ReadFileText(folder.path() / "check.jsonl"));
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line["command"], "check");
    EXPECT_EQ(line["configSha256"], *Sha256OfFile(kMixed));
    // The log records each station's outcome: equal for station 0 and different for station 1.
    EXPECT_EQ(line["outcome"], line["port"] == sims[0]->pty() ? "equal" : "different");
  }

  const auto json = Ntbctl({"check", "--port", sims[0]->pty(), "--port", sims[1]->pty(), "--config", kMixed, "--json"});
  EXPECT_EQ(json.exitCode, 4);
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["devices"][0]["outcome"], "equal");
  // The JSON lists each difference as one string.
  EXPECT_EQ(j["devices"][1]["differences"], nlohmann::json::parse(R"(["slot 0 channel 7: device 0x01, file 0x00"])"));

  // A station whose link fails outweighs a difference.
  SimulatorProcess silent(folder.path() / "silent.eep", {"--fault-stop-after", "0"});
  const auto failed = Ntbctl({"check", "--port", sims[1]->pty(), "--port", silent.pty(), "--config", kMixed});
  // Exit 1: a failed link takes precedence over the difference code 4.
  EXPECT_EQ(failed.exitCode, 1) << failed.err;
}

// A file size limit of one block (with SIGXFSZ ignored) and a log that
// already fills it make every write to the log fail with "File too large";
// the port's small lock file still fits, and reset and check write no other file.
TEST_F(Stations, a_log_line_that_cannot_be_written_makes_the_exit_non_zero_and_says_so) {
  Start({{}, {}});
  const auto log = folder.path() / "full.jsonl";
  // 511 characters and a newline make 512 bytes, so the log already fills the limit the shell
  // sets.
  std::ofstream(log) << std::string(511, 'x') << "\n";
  const auto run = [&](const std::string& arguments) {
    // ulimit -f 1 sets the limit. trap '' XFSZ ignores the signal, so writes past the limit fail
    // with "File too large" instead of ending the process. exec makes ntbctl the process whose
    // exit code is returned.
    return test::RunProcess({"/bin/sh", "-c", "ulimit -f 1; trap '' XFSZ; exec " + std::string(NTBCTL_PATH) + " " +
                                                  arguments + " --timeout " + test::kDeviceTimeout + " --log '" +
                                                  log.string() + "'"});
  };
  const auto reset = run("reset --yes --port " + sims[0]->pty());
  // Exit 3: the reset itself succeeded, but its log line could not be written.
  EXPECT_EQ(reset.exitCode, 3) << reset.err;
  EXPECT_EQ(reset.out, "");
  // The fresh device's notice comes first, then the log failure.
  EXPECT_EQ(reset.err, "ntbctl: No configuration stored: defaults apply\nntbctl: the device was reset, but could not "
                       "write the run log: cannot write to " + log.string() + ": File too large\n");

  const auto check = run("check --config '" + kMixed + "' --json --port " + sims[0]->pty() + " --port " + sims[1]->pty());
  EXPECT_EQ(check.exitCode, 4) << check.err;  // the devices differ: that exit code stands
  const auto j = nlohmann::json::parse(check.out);
  // The log failure appears both in the JSON, as logError, and on stderr.
  EXPECT_EQ(j["logError"], "could not write the run log: cannot write to " + log.string() + ": File too large");
  EXPECT_NE(check.err.find("ntbctl: could not write the run log: cannot write to " + log.string() +
                           ": File too large\n"),
            std::string::npos)
      << check.err;
  // The log is still 512 bytes, so no partial line got in.
  EXPECT_EQ(std::filesystem::file_size(log), 512u);
}

TEST_F(Stations, check_shows_the_console_exchanges_with_v) {
  Start({{}});
  // -v traces each console exchange on stderr: the port being opened and each command sent, such
  // as inp 0x3a0.
  const auto r = Ntbctl({"-v", "check", "--port", sims[0]->pty(), "--config", kMixed});
  // Exit 4: the fresh simulator holds none of the configuration, so the check finds differences.
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.err.find("] open " + sims[0]->pty() + "\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("] -> inp 0x3a0\n"), std::string::npos) << r.err;
}

TEST_F(Stations, one_station_keeps_the_single_device_report_and_logs_its_line) {
  Start({{}});
  const auto log = folder.path() / "one.jsonl";
  const auto r = Ntbctl({"download", "--port", sims[0]->pty(), "--config", kMixed, "--out-dir", Eds(), "--json",
                         "--log", log.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  // With one port the JSON is the single-device report: no devices array, and the EDS path at the
  // top level.
  EXPECT_FALSE(j.contains("devices"));
  EXPECT_EQ(j["edsFile"], (folder.path() / "eds" / "COPn32.eds").string());
  const auto reset = Ntbctl({"reset", "--port", sims[0]->pty(), "--yes", "--log", log.string()});
  ASSERT_EQ(reset.exitCode, 0) << reset.err;
  // Both runs appended to the one log, the download first.
  const auto lines = JsonLines(test::ReadFileText(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["command"], "download");
  EXPECT_EQ(lines[0]["ok"], true);
  EXPECT_EQ(lines[0]["configSha256"], *Sha256OfFile(kMixed));
  EXPECT_EQ(lines[1]["command"], "reset");
  EXPECT_EQ(lines[1]["ok"], true);
  // A reset names no configuration, so its config is null.
  EXPECT_EQ(lines[1]["config"], nullptr);
  // The reset's line still records the device's report.
  EXPECT_EQ(lines[1]["device"]["nodeId"], 32);
}

}  // namespace
}  // namespace ntb
