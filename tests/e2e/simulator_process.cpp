/*
 * Runs ntbsim as a child process whose stdout goes to a file named after the EEPROM image plus
 * ".pty" and whose stdin is /dev/null. It then polls that file until the simulator's first whole
 * line, the pty path, is there. Stop ends the child with SIGTERM and waits for it. The destructor
 * calls Stop and removes the announcement file, ignoring any error.
 */
#include "simulator_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ntb::test {

SimulatorProcess::SimulatorProcess(const std::filesystem::path& eeprom, const std::vector<std::string>& arguments) {
  announce_ = eeprom;
  announce_ += ".pty";
  std::vector<std::string> argv = {NTBSIM_PATH, "--eeprom", eeprom.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file is truncated on open, so a path left over from an earlier run is never read.
  posix_spawn_file_actions_addopen(&actions, 1, announce_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start ntbsim");
  // A start guard, not a measurement: the first line comes within milliseconds.
  for (int attempt = 0; attempt < 1000 && pty_.empty(); ++attempt) {
    std::ifstream in(announce_);
    std::string line;
    // A line counts only when a newline follows it (the stream is not at end of file after
    // getline), so a path still being written is never taken half done.
    if (std::getline(in, line) && !in.eof()) pty_ = line;
    if (pty_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (pty_.empty()) throw std::runtime_error("ntbsim printed no pty path");
}

void SimulatorProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  // Resetting to -1 makes later calls, including the destructor's, return at once, so the child is
  // signalled and reaped only once.
  pid_ = -1;
}

SimulatorProcess::~SimulatorProcess() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove(announce_, ignored);
}

}  // namespace ntb::test
