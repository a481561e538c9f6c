#pragma once
// ntbctl started in the background for the end-to-end tests, with its
// standard output and error read as they come.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "device_timeout.h"
#include "run_process.h"

extern char** environ;

namespace ntb::test {

// ntbctl run to its end (a device's command with kDeviceTimeout unless it
// names a time-out): its exit code, standard output and error.
inline ProcessResult RunNtbctl(std::vector<std::string> arguments) {
  arguments = WithDeviceTimeout(std::move(arguments));
  arguments.insert(arguments.begin(), NTBCTL_PATH);
  return RunProcess(arguments);
}

// `text` with every placeholder ("{port}") replaced by its value, in the
// order given (a longer placeholder before one it starts with).
inline std::string Substituted(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values)
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  return text;
}

// Each line of a JSON-lines text (a run log), parsed.
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// ntbctl running in the background (a device's command with kDeviceTimeout
// unless it names a time-out): its stderr is read as it comes, so a test can
// act (send a signal) when a given text has appeared.
class RunningNtbctl {
 public:
  explicit RunningNtbctl(const std::vector<std::string>& given) {
    const std::vector<std::string> arguments = WithDeviceTimeout(given);
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> argv = {NTBCTL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) throw std::runtime_error("cannot start ntbctl");
    fds_ = {outPipe[0], errPipe[0]};
  }
  ~RunningNtbctl() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : fds_)
      if (fd >= 0) ::close(fd);
  }

  // Reads until `done(err)` holds or both pipes closed; false in the latter case.
  bool ReadUntil(const std::function<bool(const std::string&)>& done) {
    while (!done(err)) {
      if (!ReadSome()) return done(err);
    }
    return true;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // Reads to the end and returns the exit code (128 + signal when killed).
  int Wait() {
    while (ReadSome()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out;
  std::string err;

 private:
  bool ReadSome() {
    std::array<pollfd, 2> polls{{{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}}};
    if (fds_[0] < 0 && fds_[1] < 0) return false;
    if (::poll(polls.data(), polls.size(), -1) < 0) return true;
    std::array<std::string*, 2> sinks{&out, &err};
    for (std::size_t i = 0; i < 2; ++i) {
      if (fds_[i] < 0 || polls[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds_[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds_[i]);
        fds_[i] = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  std::array<int, 2> fds_{-1, -1};
};

}  // namespace ntb::test
