#pragma once
// The subcommands of ntbctl. Each Add* function registers its subcommands on
// the app; their callbacks leave the process exit code in the context:
// 0 success, 1 link or device failure, 2 usage or configuration error,
// 3 a file could not be written, 130 stopped by Ctrl-C (SIGINT or SIGTERM).

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "ntb/canopen/eds_writer.h"
#include "ntb/config/configuration.h"
#include "ntb/model/device_model.h"

namespace ntb::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitLinkFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFileError = 3;
inline constexpr int kExitInterrupted = 130;

// The serial port the help's examples name.
#ifdef _WIN32
inline constexpr std::string_view kExamplePort = "COM3";
#else
inline constexpr std::string_view kExamplePort = "/dev/ttyUSB0";
#endif

// The "outcome" of a failure that is not a link outcome, in --json reports.
inline constexpr std::string_view kConfigurationErrorOutcome = "configurationError";
inline constexpr std::string_view kFileErrorOutcome = "fileError";
inline constexpr std::string_view kDeviceMismatchOutcome = "deviceMismatch";

struct Context {
  int exitCode = kExitOk;
  bool json = false;     // the command's --json: results and failures as one JSON object on stdout
  bool verbose = false;  // -v: the console exchanges on stderr
};

// Ends the command with a failure: "ntbctl: message" (and "Status: ...") on
// stderr, with --json also {"ok": false, "outcome", "message", "statusText",
// "exitCode"} on stdout; sets the exit code.
void ReportError(Context& context, int exitCode, std::string_view outcome, const std::string& message,
                 const std::optional<std::string>& statusText = std::nullopt);

// Prints a --json result object (with "ok": true added first).
void PrintJsonResult(nlohmann::ordered_json result);

void AddShowCommand(CLI::App& app, Context& context);
void AddEdsCommand(CLI::App& app, Context& context);
void AddModelsCommands(CLI::App& app, Context& context);
void AddLinkCommands(CLI::App& app, Context& context);

// Readable summary of a model: device, slots with models, kinds, channels and
// settings with their range texts, totals and slot lists.
std::string ModelSummary(const DeviceModel& model);

// An off-line configuration file with the model it describes.
struct OfflineConfiguration {
  Configuration config;
  DeviceModel model;
};
// Loads a configuration file (printing its warnings) and builds its model; on
// failure reports the reason with the usage exit code and returns nothing.
std::optional<OfflineConfiguration> LoadOfflineConfiguration(const std::string& path, Context& context);

// The EDS writer's inputs from a configuration's header texts and choices; the
// header dates from SOURCE_DATE_EPOCH when it is set. The error tells why
// SOURCE_DATE_EPOCH is unusable.
std::expected<EdsWriterInputs, std::string> EdsInputsFor(const Configuration& config, bool online, bool strict);

// Where an EDS file goes: a folder (COPn<node>.eds in it), a file, or "-" for
// standard output.
struct EdsTarget {
  std::filesystem::path folder = ".";
  std::optional<std::string> file;  // -o: a path, or "-"
};

// Builds the PDO set (warning on stderr about data without a PDO) and writes
// the EDS file of `model`; the path written ("-" for standard output) or the
// failure, reported on `context` (exit code 2 for SOURCE_DATE_EPOCH, 3 for the file).
std::optional<std::string> WriteEdsFor(const DeviceModel& model, const Configuration& config, bool online, bool strict,
                                       const EdsTarget& target, Context& context);

// Whether `path` can be written without writing it: the folder exists and
// takes files; an existing file is writable. The reason when not.
std::expected<void, std::string> CheckWritable(const std::filesystem::path& path);

}  // namespace ntb::cli
