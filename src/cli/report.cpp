// How ntbctl reports: failures on stderr (and as JSON on stdout with --json),
// results as JSON, and the check that a file can be written before any work.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "commands.h"
#ifdef _WIN32
#include "ntb/util/win32_system.h"
#endif

namespace ntb::cli {

void ReportError(Context& context, int exitCode, std::string_view outcome, const std::string& message,
                 const std::optional<std::string>& statusText) {
  std::cerr << "ntbctl: " << message << "\n";
  if (statusText && !statusText->empty()) std::cerr << "Status: " << *statusText << "\n";
  if (context.json) {
    nlohmann::ordered_json j;
    j["ok"] = false;
    j["outcome"] = outcome;
    j["message"] = message;
    j["statusText"] = statusText ? nlohmann::ordered_json(*statusText) : nlohmann::ordered_json();
    j["exitCode"] = exitCode;
    std::cout << j.dump(2) << "\n" << std::flush;
  }
  context.exitCode = exitCode;
}

void PrintJsonResult(nlohmann::ordered_json result) {
  nlohmann::ordered_json j;
  j["ok"] = true;
  for (auto& [key, value] : result.items()) j[key] = std::move(value);
  std::cout << j.dump(2) << "\n" << std::flush;
}

std::expected<void, std::string> CheckWritable(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  if (!fs::is_directory(folder, error)) return std::unexpected("the folder " + folder.string() + " does not exist");
  if (fs::is_directory(path, error)) return std::unexpected(path.string() + " is a folder");
  // A new file is made in the folder next to the old one and renamed over it.
#ifdef _WIN32
  if (auto created = TryCreateFileIn(folder); !created)
    return std::unexpected("cannot create a file in " + folder.string() + ": " + created.error());
#else
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return std::unexpected("cannot create a file in " + folder.string() + ": " + std::strerror(errno));
#endif
  return {};
}

}  // namespace ntb::cli
