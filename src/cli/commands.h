#pragma once
// The subcommands of ntbctl. Each Add* function registers its subcommands on
// the app; their callbacks leave the process exit code in the context:
// 0 success, 1 link or device failure, 2 usage or configuration error,
// 3 a file could not be written, 4 check or diff found differences, 130
// stopped by Ctrl-C (SIGINT, SIGTERM or SIGHUP).

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/jobs/eds_output.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/model/device_model.h"
#include "outcome.h"

namespace ntb::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitLinkFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFileError = 3;
inline constexpr int kExitDifferent = 4;
inline constexpr int kExitInterrupted = 130;

// The serial port the help's examples name.
#ifdef _WIN32
inline constexpr std::string_view kExamplePort = "COM3";
inline constexpr std::string_view kExamplePort2 = "COM4";
#else
inline constexpr std::string_view kExamplePort = "/dev/ttyUSB0";
inline constexpr std::string_view kExamplePort2 = "/dev/ttyUSB1";
#endif


// The check of every path option: "" names no file, and is a usage error
// (exit 2) as a missing value is, on every command.
inline CLI::Validator NonEmptyPath() {
  return CLI::Validator(
      [](std::string& path) { return path.empty() ? std::string("a path cannot be empty") : std::string(); },
      std::string(), "path");
}

struct Context {
  int exitCode = kExitOk;
  bool json = false;     // the command's --json: results and failures as one JSON object on stdout
  bool verbose = false;  // -v: the console exchanges on stderr
  bool stdoutFailureReported = false;  // CheckStandardOutput has told why standard output failed
  // Set for one station of a command on several ports: ReportError hands the
  // failure here (exit code, outcome, message, status text) instead of
  // printing it, and the command reports all stations together.
  std::function<void(int, std::string_view, const std::string&, const std::optional<std::string>&)> onFailure;
  // Set for one station of several: where its notices and warnings go (the
  // live board prints them above itself), rather than straight to stderr.
  std::function<void(const std::string&)> note;
};

// A notice or warning of a command: "ntbctl: text" on stderr, or through the
// context's note.
void PrintNote(const Context& context, const std::string& text);

// After a command's output to standard output: false (with exit code 3 and
// "could not write to standard output: <reason>") when it did not all go out.
bool CheckStandardOutput(Context& context);

// Ends the command with a failure: "ntbctl: message" (and "Status: ...") on
// stderr, with --json also {"ok": false, "outcome", "message", "statusText",
// "exitCode"} on stdout; sets the exit code.
void ReportError(Context& context, int exitCode, std::string_view outcome, const std::string& message,
                 const std::optional<std::string>& statusText = std::nullopt);
inline void ReportError(Context& context, int exitCode, Outcome outcome, const std::string& message,
                        const std::optional<std::string>& statusText = std::nullopt) {
  ReportError(context, exitCode, OutcomeText(outcome), message, statusText);
}

// Prints a --json result object (with "ok": true added first).
void PrintJsonResult(nlohmann::ordered_json result);

void AddShowCommand(CLI::App& app, Context& context);
void AddEdsCommand(CLI::App& app, Context& context);
void AddModelsCommands(CLI::App& app, Context& context);
// The link commands (commands/): each on the production serial port.
void AddPortsCommand(CLI::App& app, Context& context);
void AddProbeCommand(CLI::App& app, Context& context);
void AddDownloadCommand(CLI::App& app, Context& context);
void AddResetCommand(CLI::App& app, Context& context);
void AddPullCommand(CLI::App& app, Context& context);
void AddCheckCommand(CLI::App& app, Context& context);
void AddReportCommand(CLI::App& app, Context& context);
void AddDiffCommand(CLI::App& app, Context& context);
void AddDcfCommand(CLI::App& app, Context& context);
void AddIoMapCommand(CLI::App& app, Context& context);

// Readable summary of a model: device, slots with models, kinds, channels and
// settings with their range texts, totals and slot lists.
std::string ModelSummary(const DeviceModel& model);

// Reads a configuration file, or standard input for "-", once, and the
// device it describes (with the hash of the bytes read).
std::expected<ConfiguredDevice, std::string> ReadConfiguration(const std::string& path);

// Reads a configuration (printing its warnings) and the device it describes;
// on failure reports the reason with the usage exit code and returns nothing.
std::optional<ConfiguredDevice> LoadConfiguredDevice(const std::string& path, Context& context);

// The header date of files written now (jobs::OutputHeaderTime: SOURCE_DATE_EPOCH
// or the clock); an unusable SOURCE_DATE_EPOCH is reported with exit code 2.
std::optional<LocalDateTime> OutputHeaderTime(Context& context);

// Where an EDS file goes: a folder (COPn<node>.eds in it), a file, or "-" for
// standard output.
struct EdsTarget {
  std::filesystem::path folder = ".";
  std::optional<std::string> file;  // -o: a path, or "-"
};

// The file a target names: -o's path, or `fileName` in its folder; none for
// standard output.
std::optional<std::filesystem::path> TargetPath(const EdsTarget& target, const std::string& fileName);

// Refuses --json together with -o - (both would write to standard output):
// true after reporting it.
bool RefusedJsonOnStdout(const std::optional<std::string>& output, Context& context);

// Refuses to write the `kind` file ("EDS", "DCF", "I/O map") to `target` when
// that is the configuration file `input` it is made from: true after
// reporting it, before anything is written.
bool RefusedOutputOverInput(std::string_view kind, const std::filesystem::path& target, const std::string& input,
                            Context& context);

using jobs::MakeOutputFolder;

// The EDS text of `model` with the configuration's header texts and choices
// (warning about process data no PDO maps); on failure (SOURCE_DATE_EPOCH)
// reports it with exit code 2 and returns nothing.
std::optional<std::string> EdsTextFor(const DeviceModel& model, const Configuration& config, bool online, bool strict,
                                      const std::optional<LocalDateTime>& headerTime, Context& context);

// Builds the PDO set (warning on stderr about data without a PDO) and writes
// the EDS file of `model`; the path written ("-" for standard output) or the
// failure, reported on `context` (exit code 2 for SOURCE_DATE_EPOCH, 3 for the file).
std::optional<std::string> WriteEdsFor(const DeviceModel& model, const Configuration& config, bool online, bool strict,
                                       const EdsTarget& target, Context& context);

// The commissioning choices of a DCF file that a configuration does not hold
// (--node-name, --net-number).
using DcfOptions = jobs::DcfChoices;
// Refuses a --node-name that readers of DCF files would cut or change, and a
// --net-number beyond what they take (before anything else is done).
std::expected<void, std::string> CheckDcfOptions(const DcfOptions& options);
// --node-name, --net-number and the boot-up options (--heartbeat-ms,
// --event-timer-ms, --inhibit-time-100us, --tpdo-cob-id, --rpdo-cob-id) on a
// command that writes a DCF file.
void AddDcfOptions(CLI::App& command, DcfOptions& options);
// --tpdo-cob-id and --rpdo-cob-id N=ID (repeatable) into `bootUp`.
void AddPdoCobIdOptions(CLI::App& command, BootUpParameters& bootUp);
// The boot-up options as they are given again: " --heartbeat-ms 1000 --tpdo-cob-id 5=0x1C5".
std::string BootUpOptionsText(const BootUpParameters& bootUp);

// Writes the DCF file of `model` (COPn<node>.dcf in the target's folder, its
// file, or "-" for standard output); the path written or the failure,
// reported on `context` (exit code 2 for a DCF the configuration cannot have:
// node ID 0, no bit rate, a node name readers would cut; 3 for the file).
std::optional<std::string> WriteDcfFor(const DeviceModel& model, const Configuration& config, bool online,
                                       const EdsTarget& target, const DcfOptions& options, Context& context);

// The ntbctl command that makes a file of a configuration again, as a run
// made it: `command` "eds" or "dcf", into `outDir`, for `nodeId` (with
// --node-id when the device's switches give another node ID than the
// configuration), with the run's --strict (eds) or DCF options (dcf).
// Arguments are quoted for a POSIX shell where they need it.
struct RemakeFile {
  std::string_view command;
  std::string configPath;
  std::string outDir = ".";
  std::uint8_t nodeId = 1;
  std::uint8_t configuredNodeId = 1;
  bool strict = false;
  const DcfOptions* dcf = nullptr;
};
std::string RemakeCommand(const RemakeFile& file);

// After a good download whose EDS or DCF file could not be written: what the
// device holds and the command that writes the file (`kind` "EDS" or "DCF").
std::string DeviceHoldsNewConfiguration(std::string_view kind, const RemakeFile& file);

// --node-id on eds and dcf: the node ID of the device's switches (1 to 127),
// for the file names and identifiers instead of the configuration's.
void AddNodeIdOption(CLI::App& command, std::optional<int>& nodeId);

// Whether `path` can be written without writing it (the output planner's
// jobs::CheckOutput). The reason when not.
std::expected<void, std::string> CheckWritable(const std::filesystem::path& path);

}  // namespace ntb::cli
