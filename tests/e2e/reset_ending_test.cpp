// How a reset ends is true to the step it reached: a device that never
// answered had nothing cleared, one that fell silent while clearing may hold
// a partly cleared configuration. And reset never asks, on a terminal too.

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

extern char** environ;

namespace ntb {
namespace {

using test::SimulatorProcess;
using test::TemporaryFolder;

struct ResetEndingCase {
  std::string name;
  std::vector<std::string> simulator;  // the device's faults
  std::string ending;                  // how the failure message ends
  std::string lastStore;               // the last line of the device's store log ("": nothing stored)
};

void PrintTo(const ResetEndingCase& c, std::ostream* os) { *os << c.name; }

class ResetEnding : public testing::TestWithParam<ResetEndingCase> {};

TEST_P(ResetEnding, tells_what_the_device_holds_after_the_step_reached) {
  const ResetEndingCase& c = GetParam();
  TemporaryFolder folder;
  const auto eeprom = folder.path() / "device.eep";
  {
    // A device that holds a configuration.
    SimulatorProcess sim(eeprom);
    ASSERT_EQ(test::RunNtbctl({"download", "--port", sim.pty(), "--config",
                               NTB_TEST_DATA_DIR "/link/mixed-4slot.json", "--out-dir", folder.path().string(),
                               "--timeout", "5000"})
                  .exitCode,
              0);
  }
  const auto stores = folder.path() / "stores.log";
  std::vector<std::string> arguments = c.simulator;
  arguments.insert(arguments.end(), {"--store-log", stores.string()});
  SimulatorProcess sim(eeprom, arguments);
  // The device's silence is the point: a short time-out.
  const auto r = test::RunNtbctl({"reset", "--port", sim.pty(), "--yes", "--timeout", "500"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string last = r.err.substr(r.err.rfind("ntbctl: "));
  EXPECT_NE(last.find(c.ending + "\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("partly cleared") != std::string::npos, !c.lastStore.empty()) << r.err;
  const std::string log = test::ReadFileText(stores);
  const auto lastLine = log.empty() ? std::string() : log.substr(log.rfind('\n', log.size() - 2) + 1);
  EXPECT_EQ(lastLine, c.lastStore.empty() ? "" : c.lastStore + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    , ResetEnding,
    testing::Values(
        ResetEndingCase{"device_that_never_answers", {"--fault-stop-after", "0"},
                        "; the device's stored configuration was not changed", ""},
        // The connect before the reset edits block 0 three times (firmware,
        // header, lock word); the fourth edit is the clearing: its first store
        // is kept and the device falls silent.
        ResetEndingCase{"device_that_falls_silent_while_clearing",
                        {"--fault-stop-on-block", "0", "--fault-block-edit", "4"},
                        " while clearing stored configuration; the device may now hold a partly cleared "
                        "configuration: run the reset again",
                        "store 0:40 0"}),
    test::ByName());

// reset without --yes refuses at once even when its standard input is a
// terminal: it never waits for an answer.
TEST(ResetNeverAsks, on_a_terminal_without_yes_it_refuses_with_2_and_sends_nothing) {
  TemporaryFolder folder;
  SimulatorProcess sim(folder.path() / "device.eep", {"--store-log", (folder.path() / "stores.log").string()});
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  std::vector<std::string> argv = {NTBCTL_PATH, "reset", "--port", sim.pty()};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  ::close(errPipe[1]);
  // Nothing is typed on the terminal: a reset that asked would wait for ever.
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << err;
  EXPECT_EQ(err, "ntbctl: reset deletes the configuration stored in the NTB-3x60 device on " + sim.pty() +
                     " and reconnects; nothing was sent: add --yes to reset it\n");
  EXPECT_EQ(test::ReadFileText(folder.path() / "stores.log"), "");
}

}  // namespace
}  // namespace ntb
