// How ntbctl reports: failures on stderr (and as JSON on stdout with --json),
// results as JSON, and the check that a file can be written before any work.

#include <iostream>

#include "commands.h"
#include "json_text.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/utf8_path.h"
#include "process.h"

namespace ntb::cli {

void ReportError(Context& context, int exitCode, std::string_view outcome, const std::string& message,
                 const std::optional<std::string>& statusText) {
  if (context.onFailure) {
    context.onFailure(exitCode, outcome, message, statusText);
    context.exitCode = exitCode;
    return;
  }
  std::cerr << "ntbctl: " << message << "\n";
  if (statusText && !statusText->empty()) std::cerr << "Status: " << *statusText << "\n";
  if (context.json) {
    nlohmann::ordered_json j;
    j["ok"] = false;
    j["outcome"] = outcome;
    j["message"] = message;
    j["statusText"] = statusText ? nlohmann::ordered_json(*statusText) : nlohmann::ordered_json();
    j["exitCode"] = exitCode;
    std::cout << JsonText(j) << "\n" << std::flush;
  }
  context.exitCode = exitCode;
}

void PrintNote(const Context& context, const std::string& text) {
  if (context.note) {
    context.note(text);
    return;
  }
  std::cerr << "ntbctl: " + text + "\n";
}

void PrintJsonResult(nlohmann::ordered_json result) {
  nlohmann::ordered_json j;
  j["ok"] = true;
  for (auto& [key, value] : result.items()) j[key] = std::move(value);
  std::cout << JsonText(j) << "\n" << std::flush;
}

std::expected<ConfiguredDevice, std::string> ReadConfiguration(const std::string& path) {
  if (path == "-") return ReadConfiguredDevice(std::cin, "standard input");
  return ReadConfiguredDeviceFile(Utf8Path(path));
}

bool CheckStandardOutput(Context& context) {
  const auto failure = StandardOutputFailure();
  if (!failure) return true;
  const bool json = context.json;
  context.json = false;  // the failure object could not reach standard output either
  ReportError(context, kExitFileError, Outcome::FileError, "could not write to standard output: " + *failure);
  context.json = json;
  context.stdoutFailureReported = true;
  return false;
}

std::expected<void, std::string> CheckWritable(const std::filesystem::path& path) {
  // The same look at the path that the write itself takes: a device, FIFO or
  // socket is found here, before anything else is done.
  return jobs::CheckOutput(path);
}

bool RefusedJsonOnStdout(const std::optional<std::string>& output, Context& context) {
  if (!context.json || output != "-") return false;
  ReportError(context, kExitUsage, Outcome::ConfigurationError, "--json and -o - both write to standard output; choose one");
  return true;
}

std::optional<std::filesystem::path> TargetPath(const EdsTarget& target, const std::string& fileName) {
  if (target.file == "-") return std::nullopt;
  return target.file ? Utf8Path(*target.file) : target.folder / fileName;
}

bool RefusedOutputOverInput(std::string_view kind, const std::filesystem::path& target, const std::string& input,
                            Context& context) {
  auto apart = jobs::CheckOutputIsNotInput(target, Utf8Path(input));
  if (apart) return false;
  ReportError(context, kExitUsage, Outcome::UsageError, jobs::CannotWriteMessage(kind, target, apart.error()));
  return true;
}

}  // namespace ntb::cli
