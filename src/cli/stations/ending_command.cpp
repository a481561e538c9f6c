/*
 * Builds the environment for a station's ending command, runs the command through the shell and
 * waits for it to end. On Windows the variables are set in ntbctl's own environment, and
 * std::system runs the command with its output redirected to stderr. Elsewhere posix_spawn starts
 * /bin/sh -c with an environment built for the child alone, and the child's stdout is joined to
 * stderr. Exit status 0 gives nullopt; any other ending gives a short reason.
 */
#include "stations/ending_command.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <cerrno>
#include <cstring>
#include <vector>

namespace ntb::cli {

std::map<std::string, std::string> EndingEnvironment(const StationResult& result, int number) {
  std::string notices;
  // The notices are joined with newlines and nothing follows the last one: "a" and "b" give
  // "a\nb", and no notices give "".
  for (const std::string& notice : result.notices) notices += (notices.empty() ? "" : "\n") + notice;
  // On success NTB_OUTCOME is the Ok text, whatever result.outcome holds.
  return {{"NTB_OUTCOME", result.ok ? std::string(OutcomeText(Outcome::Ok)) : result.outcome},
          {"NTB_OK", result.ok ? "1" : "0"},
          {"NTB_NODE_ID", result.device ? std::to_string(result.device->nodeId) : ""},
          {"NTB_PORT", result.station.port},
          {"NTB_STATION", std::to_string(number)},
          {"NTB_EDS_FILE", result.edsFile.value_or("")},
          {"NTB_NOTICES", notices}};
}

#ifdef _WIN32

std::optional<std::string> RunEndingCommand(const std::string& command,
                                            const std::map<std::string, std::string>& environment) {
  // The loop runs one station at a time: nothing else reads the environment meanwhile.
  for (const auto& [name, value] : environment) ::_putenv_s(name.c_str(), value.c_str());
  // The variables stay set in ntbctl after the call. A status of -1 means std::system could not
  // start the shell.
  const int status = std::system((command + " 1>&2").c_str());
  if (status == -1) return "could not be run";
  if (status != 0) return "exited with " + std::to_string(status);
  return std::nullopt;
}

#else

std::optional<std::string> RunEndingCommand(const std::string& command,
                                            const std::map<std::string, std::string>& environment) {
  // The environment is built for the child alone: ntbctl's own stays as it is.
  std::vector<std::string> entries;
  // Each inherited entry is copied unless the map sets the same name, so every variable appears
  // once.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (!environment.contains(name)) entries.push_back(text);
  }
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into the buffers of entries, so entries must not change until posix_spawn returns.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string shell = "/bin/sh";
  std::string dashC = "-c";
  // argv needs non-const char pointers, so the strings are mutable copies.
  std::string text = command;
  std::vector<char*> argv = {shell.data(), dashC.data(), text.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stderr's descriptor is duplicated onto stdout.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::string("could not be run: ") + std::strerror(spawned);
  int status = 0;
  // The wait is retried when a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::string("could not be waited for: ") + std::strerror(errno);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  // The child did not exit, so a signal ended it.
  return "ended by signal " + std::to_string(WTERMSIG(status));
}

#endif

}  // namespace ntb::cli
