#pragma once
// How check and diff report their comparison: each difference on its own
// line on stdout, a summary on stderr, or one JSON object with --json; exit
// 0 when equal, 4 when they differ.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"

namespace ntb::cli {

// Prints the differences (and `subject`, e.g. "the device on /dev/ttyUSB0
// and line2.json", in the summary) and sets the exit code. `json` holds the
// command's own fields of the JSON object.
void ReportComparison(Context& context, const std::string& subject, const std::vector<std::string>& differences,
                      nlohmann::ordered_json json);

}  // namespace ntb::cli
