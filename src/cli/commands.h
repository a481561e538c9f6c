#pragma once
// The subcommands of ntbctl. Each Add* function registers its subcommands on
// the app; their callbacks leave the process exit code in the context:
// 0 success, 1 link or device failure, 2 usage or configuration error.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "ntb/canopen/eds_writer.h"
#include "ntb/config/configuration.h"
#include "ntb/model/device_model.h"

namespace ntb::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitLinkFailure = 1;
inline constexpr int kExitUsage = 2;

struct Context {
  int exitCode = kExitOk;
};

void AddShowCommand(CLI::App& app, Context& context);
void AddEdsCommand(CLI::App& app, Context& context);
void AddLinkCommands(CLI::App& app, Context& context);

// Readable summary of a model: device, slots with models, kinds, channels and
// settings with their range texts, totals and slot lists.
std::string ModelSummary(const DeviceModel& model);

// An off-line configuration file with the model it describes.
struct OfflineConfiguration {
  Configuration config;
  DeviceModel model;
};
// Loads a configuration file and builds its model; on failure prints the
// reason, sets the usage exit code and returns nothing.
std::optional<OfflineConfiguration> LoadOfflineConfiguration(const std::string& path, Context& context);

// The EDS writer's inputs from a configuration's header texts and choices.
EdsWriterInputs EdsInputsFor(const Configuration& config, bool online);

// Builds the PDO set (warning on stderr about data without a PDO) and writes
// the EDS file of `model` into `folder`; the path written or the reason.
std::expected<std::filesystem::path, std::string> WriteEdsFor(const DeviceModel& model, const Configuration& config,
                                                              bool online, const std::filesystem::path& folder);

}  // namespace ntb::cli
