// ntbctl diff: two configuration files compared off-line, with the same
// comparison and output as check.

#include <iostream>

#include "commands.h"
#include "compare_output.h"
#include "json_text.h"
#include "ntb/config/configuration_compare.h"

namespace ntb::cli {

// With --json the keys come in a fixed order (ordered_json): ok, outcome, the command's own
// fields, differences and exitCode. Without --json only the difference lines go to stdout. The
// summary always goes to stderr; for example, 3 differences give "ntbctl: 3 differences between
// a.json and b.json", and 1 gives the singular "difference".
void ReportComparison(Context& context, const std::string& subject, const std::vector<std::string>& differences,
                      nlohmann::ordered_json json) {
  const bool equal = differences.empty();
  if (context.json) {
    nlohmann::ordered_json j;
    j["ok"] = equal;
    j["outcome"] = equal ? "equal" : "different";
    // A field the caller names ok or outcome overwrites that value in its place; the keys set
    // after this loop overwrite any caller field of the same name.
    for (auto& [key, value] : json.items()) j[key] = std::move(value);
    j["differences"] = differences;
    j["exitCode"] = equal ? kExitOk : kExitDifferent;
    // JsonText replaces bytes that are not UTF-8, so a file path that is not UTF-8 cannot stop the
    // object from being printed.
    std::cout << JsonText(j) << "\n" << std::flush;
  } else {
    for (const std::string& line : differences) std::cout << line << "\n";
    std::cout << std::flush;
  }
  if (equal) {
    std::cerr << "ntbctl: no differences between " << subject << "\n";
  } else {
    std::cerr << "ntbctl: " << differences.size() << (differences.size() == 1 ? " difference" : " differences")
              << " between " << subject << "\n";
  }
  // The exit code is 0 when the list is empty and kExitDifferent otherwise, and it is set in both
  // output modes.
  context.exitCode = equal ? kExitOk : kExitDifferent;
}

void AddDiffCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string first;
    std::string second;
  };
  auto options = std::make_shared<Options>();
  CLI::App* diff = app.add_subcommand("diff", "Compare two configuration files as a device would store them");
  diff->add_option("first", options->first, "Configuration file (JSON)")->required();
  diff->add_option("second", options->second, "Configuration file (JSON)")->required();
  diff->add_flag("--json", context.json, "Print the differences, or the failure, as JSON");
  diff->footer(
      "Each difference is one line naming the slot, the channel and both values, e.g.\n"
      "  slot 1 channel 0: line2.json 0x1A, line3.json 0x1B\n"
      "Example: ntbctl diff line2.json line3.json\n"
      "Exit codes: 0 the files are equal, 4 they differ, 2 a file cannot be read or is not a configuration.");
  diff->callback([options, &context] {
    // The second file is read only when the first one loaded, so a run reports at most one
    // configuration error.
    const auto first = LoadConfiguredDevice(options->first, context);
    if (!first) return;
    const auto second = LoadConfiguredDevice(options->second, context);
    if (!second) return;
    // Each side carries its path, which the difference lines use to name the file, and its lock
    // flag for the comparison.
    const auto differences = CompareConfigurations({first->model, options->first, first->lock},
                                                   {second->model, options->second, second->lock});
    // The subject reads "first and second" in the stderr summary; the JSON object gets a files
    // array holding both paths.
    ReportComparison(context, options->first + " and " + options->second, differences,
                     {{"files", {options->first, options->second}}});
  });
}

}  // namespace ntb::cli
