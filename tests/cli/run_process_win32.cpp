// RunProcess on Windows: CreateProcess with both output pipes read on threads
// of their own (a child that fills one pipe while the other is read would
// otherwise stall), standard input from NUL.

#include "run_process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ntb::test {
namespace {

// One argument as the C runtime of the child splits its command line again.
std::string Quoted(const std::string& argument) {
  // An empty argument still needs quotes, or it would vanish when the child splits its command
  // line.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    // Backslashes are counted and written only once it is known whether a quote follows them.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each backslash is doubled and one more escapes the quote: a\"b becomes a\\\"b
    // inside the quotes; elsewhere backslashes stay as they are.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

void ReadAll(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) != 0 && n > 0) sink.append(buffer, n);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, StandardOutput output) {
  if (output == StandardOutput::DevFull) throw std::invalid_argument("Windows has no device that is always full");
  // Inheritable by default; the read ends are then made non-inheritable so the child holds only
  // the write ends.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (::CreatePipe(&outRead, &outWrite, &inherit, 0) == 0 || ::CreatePipe(&errRead, &errWrite, &inherit, 0) == 0)
    throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  if (output == StandardOutput::ClosedPipe) {
    // Nobody reads standard output: every write of the child fails.
    ::CloseHandle(outRead);
    outRead = nullptr;
  }
  // If NUL cannot be opened this yields INVALID_HANDLE_VALUE, which is checked before closing it.
  HANDLE input = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);

  std::string commandLine;
  // Arguments joined with single spaces, each quoted so the child gets it back unchanged.
  for (const std::string& a : argv) commandLine += (commandLine.empty() ? "" : " ") + Quoted(a);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  // bInheritHandles must be TRUE for the child to receive the standard handles set in startup.
  const BOOL started = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
  if (started == 0) {
    if (outRead != nullptr) ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    throw std::runtime_error("cannot start " + argv.at(0));
  }
  ProcessResult result;
  // The lambda captures result by reference; the join below must come before result is used or
  // returned.
  std::thread errors([&] { ReadAll(errRead, result.err); });
  if (outRead != nullptr) ReadAll(outRead, result.out);
  errors.join();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  // The exit code is taken as the process reports it; there is no mapping for signals as on POSIX.
  result.exitCode = static_cast<int>(code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  if (outRead != nullptr) ::CloseHandle(outRead);
  ::CloseHandle(errRead);
  return result;
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void SetEnvironment(const std::string& name, const std::string& value) { ::_putenv_s(name.c_str(), value.c_str()); }
// _putenv_s with an empty value removes the variable rather than setting it to an empty string.
void UnsetEnvironment(const std::string& name) { ::_putenv_s(name.c_str(), ""); }

}  // namespace ntb::test
