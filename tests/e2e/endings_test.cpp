// How ntbctl commands end when the line does not: a port that closes under a
// command (the device or its USB adapter went away), Ctrl-C, SIGTERM and
// SIGHUP while stations connect or write, and the port names and folders
// dealt with before any port is opened. End to end against ntbsim.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::RunningNtbctl;
using test::SimulatorProcess;
using test::TemporaryFolder;

// The four-slot configuration every command in these tests checks or downloads.
const std::string kMixed = (std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json").string();
// Longer than any test waits: a command that ends did not end by a time-out.
const std::string kLongTimeout = "32767";
constexpr std::string_view kNotChanged = "the device's stored configuration was not changed";
// Endings of a station's message: the first follows a port closed while connecting, the second is
// the whole message of an interrupted station.
constexpr std::string_view kInterrupted = "Interrupted: the device's stored configuration was not changed";

using test::JsonLines;

// Replaces "{port}", "{config}" and "{folder}" in each argument.
std::vector<std::string> Filled(const std::vector<std::string>& arguments, const std::string& port,
                                const std::filesystem::path& folder) {
  std::vector<std::string> filled;
  for (std::string a : arguments) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{port}", port}, {"{config}", kMixed},
                                     {"{folder}", folder.string()}})
      for (auto at = a.find(key); at != std::string::npos; at = a.find(key)) a.replace(at, key.size(), value);
    filled.push_back(a);
  }
  return filled;
}

// Waits until every line of `lines` has appeared on the command's stderr.
void WaitFor(RunningNtbctl& run, const std::vector<std::string>& lines) {
  // The predicate is given the stderr text and holds once all the lines occur in it, in any order
  // and among other output.
  ASSERT_TRUE(run.ReadUntil([&](const std::string& err) {
    for (const std::string& line : lines)
      if (err.find(line) == std::string::npos) return false;
    return true;
  })) << run.err;
}

// A command whose device goes away while it connects.
struct ClosedCase {
  std::string name;
  std::vector<std::string> arguments;  // besides -v, --json and the long time-out
};
void PrintTo(const ClosedCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

struct PortClosesWhileConnecting : testing::TestWithParam<ClosedCase> {
  TemporaryFolder folder;
};

TEST_P(PortClosesWhileConnecting, the_command_names_the_port_as_gone_at_once) {
  // Replies a second late: the command is still waiting for the first one when the device goes.
  SimulatorProcess sim(folder.path() / "device.eep", {"--latency-ms", "1000"});
  // The long time-out makes sure the ending comes from the closed port, and -v puts the request
  // trace that WaitFor watches on stderr.
  std::vector<std::string> args = {"-v", "--json", "--timeout", kLongTimeout};
  const auto command = Filled(GetParam().arguments, sim.pty(), folder.path());
  // The command and its own options come first, the common ones after.
  args.insert(args.begin(), command.begin(), command.end());
  RunningNtbctl run(args);
  // Stopping the simulator once a request is traced going out closes the port while the command
  // waits a second for the reply.
  WaitFor(run, {"] -> /q\n"});
  sim.Stop();
  EXPECT_EQ(run.Wait(), 1) << run.err;
  const std::string message = "the port " + sim.pty() + " closed during connecting; " + std::string(kNotChanged);
  // stderr carries the message after "ntbctl: " and then a Status line, while the JSON message is
  // the same text without the prefix.
  EXPECT_NE(run.err.find("ntbctl: " + message + "\nStatus: Port closed\n"), std::string::npos) << run.err;
  // With one port, the JSON on stdout is a single object carrying outcome, message and exit code.
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["outcome"], "portClosed");
  EXPECT_EQ(j["message"], message);
  EXPECT_EQ(j["exitCode"], 1);
}

INSTANTIATE_TEST_SUITE_P(
    CommandEndings, PortClosesWhileConnecting,
    testing::Values(ClosedCase{"probe", {"probe", "--port", "{port}"}},
                    ClosedCase{"check", {"check", "--port", "{port}", "--config", "{config}"}},
                    ClosedCase{"download", {"download", "--port", "{port}", "--config", "{config}", "--out-dir", "{folder}"}},
                    ClosedCase{"pull", {"pull", "--port", "{port}", "-o", "{folder}/pulled.json"}},
                    ClosedCase{"reset", {"reset", "--port", "{port}", "--yes"}}),
    test::ByName{});

struct CommandEndings : testing::Test {
  std::filesystem::path Eeprom(std::size_t station) const {
    return folder.path() / ("station" + std::to_string(station) + ".eep");
  }
  // Starts one simulator per argument list, each with its own EEPROM file named by index. Ports
  // adds them in start order, which is how the tests read devices[i] as the station on sims[i].
  void Start(const std::vector<std::vector<std::string>>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i)
      sims.push_back(std::make_unique<SimulatorProcess>(Eeprom(i), arguments[i]));
  }
  // "--port A --port B ..." for the started simulators.
  std::vector<std::string> Ports(std::vector<std::string> arguments) const {
    for (const auto& sim : sims) {
      arguments.push_back("--port");
      arguments.push_back(sim->pty());
    }
    return arguments;
  }
  std::string Log() const { return (folder.path() / "line.jsonl").string(); }

  TemporaryFolder folder;
  std::vector<std::unique_ptr<SimulatorProcess>> sims;
};

TEST_F(CommandEndings, a_station_pulled_while_writing_is_named_as_gone_and_the_others_complete) {
  // Both stations answer with a short delay so that a download takes long enough to stop one of
  // them mid-write.
  Start({{"--latency-ms", "3"}, {"--latency-ms", "3"}});
  RunningNtbctl run(Ports({"download", "--config", kMixed, "--out-dir", folder.path().string(), "--json", "--timeout",
                           kLongTimeout}));
  // Waiting for station 1 to write its first block puts the closing in the writing phase, not in
  // connecting.
  WaitFor(run, {sims[1]->pty() + ": Writing block 1\n"});
  sims[1]->Stop();
  // Losing one station makes the run exit 1, while station 0 still completes and reports ok.
  EXPECT_EQ(run.Wait(), 1) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["devices"][0]["outcome"], "ok");
  const auto& pulled = j["devices"][1];
  EXPECT_EQ(pulled["outcome"], "portClosed");
  const std::string message = pulled["message"];
  // The phase named after "closed during" is left open, but the message must end with the warning
  // of a partial configuration.
  EXPECT_TRUE(message.starts_with("the port " + sims[1]->pty() + " closed during ")) << message;
  EXPECT_TRUE(message.ends_with("; the device may now hold a partial configuration: run the download again")) << message;
  EXPECT_NE(run.err.find(sims[1]->pty() + ": failed: the port " + sims[1]->pty() + " closed during "), std::string::npos)
      << run.err;
}

// Each signal that ends a command: a check of two silent devices, waiting
// for replies that would take half a minute.
struct SignalCase {
  std::string name;
  int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

struct EndedBySignal : CommandEndings, testing::WithParamInterface<SignalCase> {};

TEST_P(EndedBySignal, a_check_of_several_stations_stops_each_reports_and_logs_them) {
  // Both simulators are silent from the start, so each station is still connecting when the signal
  // comes.
  Start({{"--fault-stop-after", "0"}, {"--fault-stop-after", "0"}});
  RunningNtbctl run(Ports({"check", "--config", kMixed, "--json", "--log", Log(), "--timeout", kLongTimeout}));
  WaitFor(run, {sims[0]->pty() + ": Connecting\n", sims[1]->pty() + ": Connecting\n"});
  run.Signal(GetParam().signal);
  // All three signals end the run with 130, and every station reports itself interrupted.
  EXPECT_EQ(run.Wait(), 130) << run.err;
  EXPECT_NE(run.err.find("ntbctl: interrupted: stopping every station\n"), std::string::npos) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["exitCode"], 130);
  ASSERT_EQ(j["devices"].size(), 2u) << run.out;
  for (const auto& d : j["devices"]) {
    EXPECT_EQ(d["outcome"], "interrupted");
    EXPECT_EQ(d["message"], kInterrupted);
  }
  // The log still gets one JSON line per station after the interruption.
  const auto lines = JsonLines(test::ReadFileText(Log()));
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_EQ(line["outcome"], "interrupted");
}

INSTANTIATE_TEST_SUITE_P(CommandEndings, EndedBySignal,
                         testing::Values(SignalCase{"ctrl_c_SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                         SignalCase{"SIGHUP_a_closed_terminal", SIGHUP}),
                         test::ByName{});

TEST_F(CommandEndings, ctrl_c_stops_a_station_still_connecting_while_another_finishes_its_writes) {
  // Station 0 answers and reaches its writes while station 1 stays silent. The signal comes once
  // both of these states are seen.
  Start({{"--latency-ms", "3"}, {"--fault-stop-after", "0"}});
  RunningNtbctl run(Ports({"download", "--config", kMixed, "--out-dir", folder.path().string(), "--json", "--timeout",
                           kLongTimeout}));
  WaitFor(run, {sims[0]->pty() + ": Writing block 1\n", sims[1]->pty() + ": Connecting\n"});
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 130) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  // Station 0 finishes its download before stopping but writes no EDS file.
  EXPECT_EQ(j["devices"][0]["message"],
            "stopped on request after the download finished: the device holds the whole new configuration; no EDS "
            "file was written");
  // Had it not stopped, the silent station would have ended by a time-out half a minute later.
  EXPECT_EQ(j["devices"][1]["outcome"], "interrupted");
  EXPECT_EQ(j["devices"][1]["message"], kInterrupted);
}

TEST_F(CommandEndings, an_interrupted_download_of_one_station_still_writes_its_log_line) {
  // A single silent station, so stdout holds one object instead of a list of devices.
  Start({{"--fault-stop-after", "0"}});
  RunningNtbctl run(Ports({"-v", "download", "--config", kMixed, "--out-dir", folder.path().string(), "--json",
                           "--log", Log(), "--timeout", kLongTimeout}));
  // Interrupting as soon as a request is traced stops the download during its connect.
  WaitFor(run, {"] -> /q\n"});
  run.Signal(SIGINT);
  // The single station's interrupted run exits with 130, like the multi-station one.
  EXPECT_EQ(run.Wait(), 130) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["outcome"], "interrupted");
  EXPECT_EQ(j["message"], kInterrupted);
  const auto lines = JsonLines(test::ReadFileText(Log()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["command"], "download");
  EXPECT_EQ(lines[0]["outcome"], "interrupted");
}

// Port names that cannot be a port, dealt with before or at the open.
struct PortNameCase {
  std::string name;
  std::string port;
  int exitCode;
  std::string err;
};
void PrintTo(const PortNameCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

struct RefusedPortName : testing::TestWithParam<PortNameCase> {};

TEST_P(RefusedPortName, exits_with_its_code_and_says_why) {
  const PortNameCase& c = GetParam();
  // Probe and check must refuse a port name alike, and only the first line of stderr is compared.
  for (const std::string command : {"probe", "check"}) {
    std::vector<std::string> args = {NTBCTL_PATH, command, "--port", c.port};
    if (command == "check") args.insert(args.end(), {"--config", kMixed});
    const auto r = test::RunProcess(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << command << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandEndings, RefusedPortName,
    testing::Values(PortNameCase{"an_empty_port_name_is_a_usage_error", "", 2, "--port: a port name cannot be empty\n"},
                    PortNameCase{"a_path_too_long_to_open_says_so", "/dev/" + std::string(300, 'a'), 1,
                                 "ntbctl: Can't open /dev/" + std::string(300, 'a') + "! (File name too long)\n"}),
    test::ByName{});

TEST(Folders, dcf_out_dir_creates_a_missing_folder_as_eds_does) {
  TemporaryFolder folder;
  for (const std::string command : {"eds", "dcf"}) {
    const auto target = folder.path() / command / "line2";
    // Each command is given a two-level folder that does not exist yet. It creates the folder and
    // prints the path of the COPn32 file it wrote, with the command as the file's extension.
    const auto r = test::RunProcess({NTBCTL_PATH, command, kMixed, "--out-dir", target.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, (target / ("COPn32." + command)).string() + "\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(target / ("COPn32." + command)));
  }
}

}  // namespace
}  // namespace ntb
