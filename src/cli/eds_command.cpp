/*
 * Turns a configuration and its device model into EDS text and puts that text where the user
 * asked. EdsInputsFor gathers the writer's inputs from the configuration and the SOURCE_DATE_EPOCH
 * variable. EdsTextFor rebuilds the PDO tables, warns about unmapped channels and runs the writer.
 * WriteEdsFor sends the text to stdout, to a named file, or into a folder under the node-ID file
 * name, and it can run a claim check first. AddEdsCommand wires up ntbctl eds: it loads the file,
 * makes the output folder, writes the EDS text and prints where it went.
 */
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "ntb/canopen/eds_file.h"
#include "ntb/canopen/eds_inputs.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/configuration.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {

// The raw value of SOURCE_DATE_EPOCH is passed on, or null when the variable is unset, so the
// environment can fix the time the header carries.
std::expected<EdsWriterInputs, std::string> EdsInputsFor(const Configuration& config, bool online, bool strict) {
  return ntb::EdsInputsFor(config, online, strict, std::getenv("SOURCE_DATE_EPOCH"));
}

namespace {

// These are only warnings, receive channels first and then transmit; the file is written anyway.
void WarnAboutUnmapped(const PdoTables& pdos, const Context& context) {
  for (const auto* list : {&pdos.receiveUnmapped, &pdos.transmitUnmapped})
    for (const UnmappedChannels& u : *list) PrintNote(context, "warning: " + DescribeUnmapped(u));
}

}  // namespace

std::optional<std::string> EdsTextFor(const DeviceModel& model, const Configuration& config, bool online, bool strict,
                                      const std::optional<LocalDateTime>& headerTime, Context& context) {
  auto inputs = EdsInputsFor(config, online, strict);
  // A failure to build the inputs counts as a configuration error, with the usage exit code rather
  // than the file-error one.
  if (!inputs) {
    ReportError(context, kExitUsage, kConfigurationErrorOutcome, inputs.error());
    return std::nullopt;
  }
  // A header time given by the caller replaces the one in the inputs, so several files written in
  // one run can carry one date.
  if (headerTime) inputs->now = *headerTime;
  const PdoTables pdos = RebuildPdoTables(model);
  WarnAboutUnmapped(pdos, context);
  return EdsWriter(model, pdos, *inputs);
}

std::optional<std::string> WriteEdsFor(const DeviceModel& model, const Configuration& config, bool online, bool strict,
                                       const EdsTarget& target, Context& context) {
  const auto made = EdsTextFor(model, config, online, strict, target.headerTime, context);
  if (!made) return std::nullopt;
  const std::string& text = *made;
  // "-" writes the text to stdout and returns "-", which tells AddEdsCommand not to print a path
  // after the text.
  if (target.file == "-") {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!CheckStandardOutput(context)) return std::nullopt;
    return "-";
  }
  // When a failure note is given, it is added on its own line to each file error below.
  const std::string note = target.failureNote.empty() ? "" : "\n" + std::string(target.failureNote);
  if (target.file) {
    if (auto written = ReplaceFile(Utf8Path(*target.file), text); !written) {
      ReportError(context, kExitFileError, kFileErrorOutcome,
                  "Cannot write the EDS file " + *target.file + ": " + written.error() + note);
      return std::nullopt;
    }
    return *target.file;
  }
  // The claim is checked against the same path WriteEdsFile will use, the folder plus the node-ID
  // file name, and it can refuse that path before anything is written.
  if (target.claim) {
    if (auto claimed = target.claim(target.folder / EdsFileName(model.nodeId), text); !claimed) {
      ReportError(context, kExitFileError, kFileErrorOutcome, claimed.error() + note);
      return std::nullopt;
    }
  }
  const auto written = WriteEdsFile(target.folder, text, model.nodeId);
  if (!written) {
    ReportError(context, kExitFileError, kFileErrorOutcome, written.error() + note);
    return std::nullopt;
  }
  return written->string();
}

// -o FILE and --out-dir D on a command that writes an EDS file.
void AddEdsTargetOptions(CLI::App& command, EdsTarget& target, bool& strict) {
  // -o and --out-dir exclude each other: a named file never uses the folder.
  auto* file = command.add_option("-o,--output", target.file, "EDS file to write (\"-\": standard output)");
  command
      .add_option_function<std::string>(
          "--out-dir", [&target](const std::string& folder) { target.folder = Utf8Path(folder); },
          "Folder for COPn<node>.eds (default: current folder)")
      ->excludes(file);
  command.add_flag("--strict", strict,
                   "Write the strict CiA 306 flavour generic CANopen libraries accept (no ProductNumber line, "
                   "decimal object counts)");
}

void AddEdsCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string path;
    EdsTarget target;
    bool strict = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* eds = app.add_subcommand("eds", "Write the EDS file of an off-line configuration");
  eds->add_option("config", options->path, "Configuration file (JSON; \"-\": standard input)")->required();
  AddEdsTargetOptions(*eds, options->target, options->strict);
  eds->add_flag("--json", context.json, "Print the result or the failure as JSON");
  eds->footer("Example: ntbctl eds line2.json --out-dir eds/\n"
              "         SOURCE_DATE_EPOCH=1700000000 ntbctl eds line2.json --strict -o - > line2.eds");
  eds->callback([options, &context] {
    // This check runs before the configuration is read, so a refused combination reads and writes
    // nothing.
    if (RefusedJsonOnStdout(options->target.file, context)) return;
    const auto offline = LoadConfiguredDevice(options->path, context);
    if (!offline) return;
    // The folder is made only when no -o file is given, because only the folder route writes into
    // it.
    if (!options->target.file) {
      if (auto folder = MakeOutputFolder(options->target.folder); !folder) {
        ReportError(context, kExitFileError, kFileErrorOutcome, "Cannot write the EDS file: " + folder.error());
        return;
      }
    }
    // online is false here because no device is connected.
    const auto written = WriteEdsFor(offline->model, offline->config, /*online=*/false, options->strict,
                                     options->target, context);
    if (!written) return;
    // The status line goes to stderr in every mode; stdout gets the JSON object or the path, and
    // nothing more when the EDS text itself went to stdout.
    std::cerr << "Produce EDS file is OK\n";
    if (context.json) {
      PrintJsonResult({{"edsFile", *written}, {"status", "Produce EDS file is OK"}});
    } else if (*written != "-") {
      std::cout << *written << "\n";
    }
    context.exitCode = kExitOk;
  });
}

}  // namespace ntb::cli
