/*
 * Turns a device model and its configuration into EDS text and writes it to standard output, a
 * named file or a folder, and registers the eds subcommand whose callback drives that path. The
 * callback loads the configuration, applies a --node-id override, refuses an output that would
 * overwrite the input, makes the output folder when no file is named, then calls WriteEdsFor,
 * which gets its text from EdsTextFor. A failure is reported through ReportError on the shared
 * Context and ends the step with an empty optional, so callers only return. RemakeCommand rebuilds
 * a shell command line that writes a file again with the same options.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "ntb/canopen/eds_file.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/configuration.h"
#include "ntb/jobs/eds_output.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {

// Fetches the time for the file header; when jobs::OutputHeaderTime fails, its error is reported
// as a configuration error with the usage exit code and nullopt is returned.
std::optional<LocalDateTime> OutputHeaderTime(Context& context) {
  auto now = jobs::OutputHeaderTime();
  if (!now) {
    ReportError(context, kExitUsage, Outcome::ConfigurationError, now.error());
    return std::nullopt;
  }
  return *now;
}

namespace {

// A word a POSIX shell takes as it is, or the text in single quotes.
std::string ShellWord(std::string_view text) {
  // Plain means non-empty and made only of letters, digits and the listed punctuation; an empty
  // text is not plain, so it comes out as '' and still stands as one word.
  const bool plain = !text.empty() && std::ranges::all_of(text, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("_./-+=:,@%").find(c) != std::string_view::npos;
  });
  if (plain) return std::string(text);
  std::string quoted = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// These are notes only: nothing here stops EdsTextFor from returning its text.
void WarnAboutUnmapped(const std::vector<UnmappedChannels>& unmapped, const Context& context) {
  for (const UnmappedChannels& u : unmapped) PrintNote(context, "warning: " + DescribeUnmapped(u));
}

}  // namespace

std::optional<std::string> EdsTextFor(const DeviceModel& model, const Configuration& config, bool online, bool strict,
                                      const std::optional<LocalDateTime>& headerTime, Context& context) {
  // A header time given by the caller is used as is; only without one is it fetched here, and a
  // failure there ends with nullopt after the error is reported.
  const auto now = headerTime ? headerTime : OutputHeaderTime(context);
  if (!now) return std::nullopt;
  jobs::EdsOutput made = jobs::MakeEdsText(model, config, {online, strict, *now});
  WarnAboutUnmapped(made.unmapped, context);
  return std::move(made.text);
}

std::optional<std::string> WriteEdsFor(const DeviceModel& model, const Configuration& config, bool online, bool strict,
                                       const EdsTarget& target, Context& context) {
  const auto made = EdsTextFor(model, config, online, strict, std::nullopt, context);
  if (!made) return std::nullopt;
  const std::string& text = *made;
  // "-" sends the text to standard output and returns "-" as the written name; a failed check of
  // the stream gives nullopt.
  if (target.file == "-") {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!CheckStandardOutput(context)) return std::nullopt;
    return "-";
  }
  // A named file is replaced through ReplaceFile, and its path as given is returned.
  if (target.file) {
    if (auto written = ReplaceFile(Utf8Path(*target.file), text); !written) {
      ReportError(context, kExitFileError, Outcome::FileError,
                  "Cannot write the EDS file " + *target.file + ": " + written.error());
      return std::nullopt;
    }
    return *target.file;
  }
  // With neither, the file goes into target.folder under a name made from the node ID, and the
  // path WriteEdsFile chose is returned.
  const auto written = WriteEdsFile(target.folder, text, model.nodeId);
  if (!written) {
    ReportError(context, kExitFileError, Outcome::FileError, written.error());
    return std::nullopt;
  }
  return written->string();
}

std::string RemakeCommand(const RemakeFile& file) {
  // Options are added only where they differ from the defaults: --out-dir when not ".", --node-id
  // when it differs from the configured one, --strict only for eds. For example, configPath "my
  // line.json", outDir "eds", node 7 with 5 configured gives: ntbctl eds 'my line.json' --out-dir
  // eds --node-id 7.
  std::string command = "ntbctl " + std::string(file.command) + " " + ShellWord(file.configPath);
  if (file.outDir != ".") command += " --out-dir " + ShellWord(file.outDir);
  if (file.nodeId != file.configuredNodeId) command += " --node-id " + std::to_string(file.nodeId);
  if (file.command == "eds" && file.strict) command += " --strict";
  // DCF options come only from file.dcf, which may be null; a net number of zero is left out.
  if (file.command == "dcf" && file.dcf != nullptr) {
    if (file.dcf->nodeName) command += " --node-name " + ShellWord(*file.dcf->nodeName);
    if (file.dcf->netNumber != 0) command += " --net-number " + std::to_string(file.dcf->netNumber);
    command += BootUpOptionsText(file.dcf->bootUp);
  }
  return command;
}

std::string DeviceHoldsNewConfiguration(std::string_view kind, const RemakeFile& file) {
  return "The device now holds the new configuration; write its " + std::string(kind) +
         " file with: " + RemakeCommand(file);
}

// CLI11 checks the range while parsing, so the callback sees only 1 to 127 or no value.
void AddNodeIdOption(CLI::App& command, std::optional<int>& nodeId) {
  command
      .add_option("--node-id", nodeId,
                  "Node ID of the device's switches (1 to 127), for the file name and the identifiers instead of "
                  "the configuration's")
      ->check(CLI::Range(1, 127));
}

// -o FILE and --out-dir D on a command that writes an EDS file.
void AddEdsTargetOptions(CLI::App& command, EdsTarget& target, bool& strict) {
  // -o and --out-dir exclude each other; --out-dir is turned into a path through Utf8Path as it is
  // parsed.
  auto* file = command.add_option("-o,--output", target.file, "EDS file to write (\"-\": standard output)")
                   ->check(NonEmptyPath());
  command
      .add_option_function<std::string>(
          "--out-dir", [&target](const std::string& folder) { target.folder = Utf8Path(folder); },
          "Folder for COPn<node>.eds (default: current folder)")
      ->check(NonEmptyPath())
      ->excludes(file);
  command.add_flag("--strict", strict,
                   "Write the strict CiA 306 flavour generic CANopen libraries and master tools read (no "
                   "ProductNumber line, decimal object counts, COB-IDs relative to the node ID, a fixed PDO mapping)");
}

void AddEdsCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string path;
    EdsTarget target;
    bool strict = false;
    std::optional<int> nodeId;
  };
  // The options sit behind a shared pointer that the callback copies, so they outlive this
  // function for as long as the parser holds the callback.
  auto options = std::make_shared<Options>();
  CLI::App* eds = app.add_subcommand("eds", "Write the EDS file of an off-line configuration");
  eds->add_option("config", options->path, "Configuration file (JSON; \"-\": standard input)")->required();
  AddEdsTargetOptions(*eds, options->target, options->strict);
  AddNodeIdOption(*eds, options->nodeId);
  eds->add_flag("--json", context.json, "Print the result or the failure as JSON");
  eds->footer("Example: ntbctl eds line2.json --out-dir eds/\n"
              "         ntbctl eds line2.json --node-id 7 --strict\n"
              "         SOURCE_DATE_EPOCH=1700000000 ntbctl eds line2.json --strict -o - > line2.eds");
  eds->callback([options, &context] {
    if (RefusedJsonOnStdout(options->target.file, context)) return;
    auto offline = LoadConfiguredDevice(options->path, context);
    if (!offline) return;
    // The override goes into the model before the target path is worked out, so the file name and
    // the identifiers written both use it.
    if (options->nodeId) offline->model.nodeId = static_cast<std::uint8_t>(*options->nodeId);
    // The path to be written, when TargetPath gives one, is compared with the configuration path
    // before anything is written.
    if (const auto path = TargetPath(options->target, EdsFileName(offline->model.nodeId));
        path && RefusedOutputOverInput("EDS", *path, options->path, context))
      return;
    // Only when writing into a folder is the folder made first; with -o the file goes where it
    // names.
    if (!options->target.file) {
      if (auto folder = MakeOutputFolder(options->target.folder); !folder) {
        ReportError(context, kExitFileError, Outcome::FileError, "Cannot write the EDS file: " + folder.error());
        return;
      }
    }
    const auto written = WriteEdsFor(offline->model, offline->config, /*online=*/false, options->strict,
                                     options->target, context);
    if (!written) return;
    // The status line always goes to stderr; stdout gets the JSON or the written path, and nothing
    // more when the EDS itself went to stdout.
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
