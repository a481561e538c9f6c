// ntbctl diff: two configuration files compared off-line, with the same
// comparison and output as check, and then the keys only the EDS file holds.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "compare_output.h"
#include "json_text.h"
#include "ntb/config/configuration_compare.h"
#include "ntb/jobs/device_file_jobs.h"

namespace ntb::cli {

// The two sets are equal only when there are no difference lines. The count always goes to
// standard error, so standard output carries only the differences or the JSON.
void ReportComparison(Context& context, const std::string& subject, const std::vector<std::string>& differences,
                      nlohmann::ordered_json json) {
  const bool equal = differences.empty();
  if (context.json) {
    nlohmann::ordered_json j;
    j["ok"] = equal;
    j["outcome"] = OutcomeText(equal ? Outcome::Equal : Outcome::Different);
    // The caller's keys are set after "ok" and "outcome", so a key of the same name would replace
    // them. The ordered JSON keeps this order.
    for (auto& [key, value] : json.items()) j[key] = std::move(value);
    j["differences"] = differences;
    j["exitCode"] = equal ? kExitOk : kExitDifferent;
    std::cout << JsonText(j) << "\n" << std::flush;
  } else {
    for (const std::string& line : differences) std::cout << line << "\n";
    std::cout << std::flush;
  }
  std::cerr << "ntbctl: " << jobs::DifferenceCount(differences.size()) << " between " << subject << "\n";
  // Exit code 0 when equal, kExitDifferent when not, in both text and JSON mode.
  context.exitCode = equal ? kExitOk : kExitDifferent;
}

namespace {

// The keys only the EDS file holds (the device stores none of them): the
// comparison as the device stores it misses them, but two files that differ
// in one give different EDS files. One line each, e.g.
// "description (EDS file only): a.json "Line 2", b.json none (the built-in text)".
std::vector<std::string> EdsOnlyDifferences(const Configuration& a, const std::string& aName, const Configuration& b,
                                            const std::string& bName) {
  const auto quoted = [](const std::string& text) {
    return text.empty() ? std::string("none (the built-in text)") : nlohmann::json(text).dump();
  };
  const auto control = [](ErrorControl value) {
    // Any value other than Heartbeat is shown as guarding.
    return std::string(value == ErrorControl::Heartbeat ? "heartbeat" : "guarding");
  };
  const auto onOff = [](bool value) { return std::string(value ? "true" : "false"); };
  std::vector<std::string> lines;
  // Compares the rendered texts, and writes a line only when they differ.
  const auto add = [&](std::string_view key, const std::string& first, const std::string& second) {
    if (first != second)
      lines.push_back(std::string(key) + " (EDS file only): " + aName + " " + first + ", " + bName + " " + second);
  };
  // Lines always come in this order, whatever order the keys differ in.
  add("description", quoted(a.description), quoted(b.description));
  add("createdBy", quoted(a.createdBy), quoted(b.createdBy));
  add("errorControl", control(a.errorControl), control(b.errorControl));
  add("timeStamp", onOff(a.timeStamp), onOff(b.timeStamp));
  return lines;
}

}  // namespace

void AddDiffCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string first;
    std::string second;
  };
  auto options = std::make_shared<Options>();
  CLI::App* diff = app.add_subcommand(
      "diff", "Compare two configuration files as a device would store them, and the keys only their EDS files hold");
  diff->add_option("first", options->first, "Configuration file (JSON)")->required();
  diff->add_option("second", options->second, "Configuration file (JSON)")->required();
  diff->add_flag("--json", context.json, "Print the differences, or the failure, as JSON");
  diff->footer(
      "Each difference is one line naming the slot, the channel and both values, e.g.\n"
      "  slot 1 channel 0: line2.json 0x1A, line3.json 0x1B\n"
      "then the keys only the EDS file holds (description, createdBy, errorControl, timeStamp), e.g.\n"
      "  errorControl (EDS file only): line2.json heartbeat, line3.json guarding\n"
      "At most one of the files may be \"-\" (standard input).\n"
      "Example: ntbctl diff line2.json line3.json\n"
      "Exit codes: 0 the files are equal, 4 they differ, 2 a file cannot be read or is not a configuration.");
  diff->callback([options, &context] {
    // Both files as "-" are refused before anything is read, since standard input can be read only
    // once.
    if (options->first == "-" && options->second == "-") {
      ReportError(context, kExitUsage, Outcome::UsageError,
                  "diff reads standard input once: give at most one of the two files as \"-\"");
      return;
    }
    // The first file is loaded before the second. If it fails, the second is never read.
    const auto first = LoadConfiguredDevice(options->first, context);
    if (!first) return;
    const auto second = LoadConfiguredDevice(options->second, context);
    if (!second) return;
    auto differences = CompareConfigurations({first->model, options->first, first->lock},
                                             {second->model, options->second, second->lock});
    const auto edsOnly = EdsOnlyDifferences(first->config, options->first, second->config, options->second);
    // The EDS-only lines are appended after the stored-value differences, so they always come
    // last.
    differences.insert(differences.end(), edsOnly.begin(), edsOnly.end());
    // The subject reads e.g. "a.json and b.json" in the count line on standard error.
    ReportComparison(context, options->first + " and " + options->second, differences,
                     {{"files", {options->first, options->second}}});
  });
}

}  // namespace ntb::cli
