/*
 * Checks that decide whether an output path can be written, made without writing the target:
 * folders are asked through a probe file, the target through PlanFileWrite, and two paths are
 * compared through the file system. PrepareOutput runs CheckOutput before PreparedOutput::Prepare,
 * so nothing is opened for a refused path.
 */
#include "ntb/jobs/output_plan.h"

#include <system_error>

namespace ntb::jobs {

namespace fs = std::filesystem;

std::expected<void, std::string> CheckOutputFolder(const fs::path& folder) {
  std::error_code error;
  // When the status cannot be read, the status does not count as existing, so the folder is
  // reported as missing.
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) return std::unexpected("the folder " + folder.string() + " does not exist");
  if (!fs::is_directory(status)) return std::unexpected(folder.string() + " is not a folder");
  return ProbeNewFileIn(folder);
}

std::expected<void, std::string> CheckOutput(const fs::path& target) {
  const auto plan = PlanFileWrite(target);
  if (!plan) return std::unexpected(plan.error());
  // Only a file that is made or replaced needs its folder probed; every other plan kind passes as
  // planned.
  if (plan->kind != FileWriteKind::Replace) return {};
  // The file is made beside the path it replaces (links resolved).
  const fs::path folder = plan->path.has_parent_path() ? plan->path.parent_path() : fs::path(".");
  return ProbeNewFileIn(folder);
}

std::expected<PreparedOutput, std::string> PrepareOutput(const fs::path& target) {
  if (auto checked = CheckOutput(target); !checked) return std::unexpected(checked.error());
  return PreparedOutput::Prepare(target);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  // When equivalent fails, as for a path that does not exist yet, the normalized absolute paths
  // are compared: "a/../x.eds" and "x.eds" match.
  return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

std::expected<void, std::string> CheckOutputIsNotInput(const fs::path& target, const fs::path& input) {
  // An empty input or "-" names no file, so it never matches.
  if (input.empty() || input == "-" || !SameFile(target, input)) return {};
  return std::unexpected("that is the configuration file it is made from, which it would replace; write it to "
                         "another file");
}

std::string CannotWriteMessage(std::string_view kind, const fs::path& target, std::string_view reason) {
  return "Cannot write the " + std::string(kind) + " file " + target.string() + ": " + std::string(reason);
}

std::expected<void, std::string> MakeOutputFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return {};
  if (fs::exists(folder, error)) return std::unexpected(folder.string() + " is not a folder");
  // A false return with no error (the folder made meanwhile) is not a failure; only a set error
  // refuses.
  if (!fs::create_directories(folder, error) && error)
    return std::unexpected("cannot create the folder " + folder.string() + ": " + error.message());
  return {};
}

}  // namespace ntb::jobs
