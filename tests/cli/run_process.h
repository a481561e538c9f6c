#pragma once
// Runs a program with arguments and collects its exit code, standard output
// and standard error (test helper for the command-line tests).

#include <filesystem>
#include <string>
#include <vector>

namespace ntb::test {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Where the program's standard output goes: a pipe the test reads, /dev/full
// (every write fails with "No space left on device"), or a pipe whose reading
// end is closed before the program starts (writes fail with "Broken pipe").
enum class StandardOutput { Pipe, DevFull, ClosedPipe };

ProcessResult RunProcess(const std::vector<std::string>& argv, StandardOutput output = StandardOutput::Pipe);

// The whole content of a file (empty when it cannot be read).
std::string ReadFileText(const std::filesystem::path& path);

// Sets or removes a variable of this process's environment (and so of the
// programs it starts).
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

}  // namespace ntb::test
