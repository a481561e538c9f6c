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

ProcessResult RunProcess(const std::vector<std::string>& argv);

// The whole content of a file (empty when it cannot be read).
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace ntb::test
