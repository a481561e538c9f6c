#pragma once
// The files a run writes of its own (the run log, the report), kept apart
// from every file the run reads or makes.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace ntb::cli {


// The files a run reads and writes, which the files it writes of its own
// (the run log and the report) must not be.
struct RunFiles {
  std::vector<std::string> inputs;  // configurations and plan ("-" is none)
  std::optional<std::filesystem::path> outDir;  // where COPn<node>.eds and .dcf files go
  // The run log --only-failed reads: the log may go on in it, the report may not replace it.
  std::string onlyFailed;
};

// The one check of a run's own outputs, made before any port is opened and
// any file touched: the run log (`log`, appended to) must not be an input or
// an EDS or DCF name of the run; the report (`report`, replaced at the end)
// must not be any of these, the log or the log --only-failed reads. Empty
// paths are not given. The reason, naming both files.
std::expected<void, std::string> CheckOwnOutputs(const RunFiles& files, const std::string& log,
                                                 const std::string& report);
// CheckOwnOutputs, a refusal reported as a usage error: false, and nothing
// else may run.
bool OwnOutputsApart(const RunFiles& files, const std::string& log, const std::string& report, Context& context);


}  // namespace ntb::cli
