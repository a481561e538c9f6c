// ntbctl dcf: the device configuration file (CiA 306 DCF) of an off-line
// configuration; download --dcf writes the same file for the device it stored.

#include <filesystem>
#include <iostream>

#include "commands.h"
#include "ntb/canopen/dcf_writer.h"
#include "ntb/jobs/eds_output.h"
#include "ntb/util/text.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {

// Checks the commissioning options before any file is read. The node name is tested first, so a
// run with both a bad --node-name and a bad --net-number reports only the node name, with its
// option name prefixed.
std::expected<void, std::string> CheckDcfOptions(const DcfOptions& options) {
  if (options.nodeName) {
    if (auto problem = NodeNameProblem(*options.nodeName)) return std::unexpected("--node-name: " + *problem);
  }
  // A net number of 0 means none and is let through. Any value above kMaxNetNumber is refused, and
  // the message repeats the given number.
  if (options.netNumber > kMaxNetNumber)
    return std::unexpected("--net-number " + std::to_string(options.netNumber) +
                           ": readers of DCF files take 1 to " + std::to_string(kMaxNetNumber) + " (0: none)");
  return {};
}

// Gives back the path written, "-" when the text went to standard output, or nullopt after the
// failure has been reported on context. Callers treat nullopt as already reported and return at
// once.
std::optional<std::string> WriteDcfFor(const DeviceModel& model, const Configuration& config, bool online,
                                       const EdsTarget& target, const DcfOptions& options, Context& context) {
  const auto now = OutputHeaderTime(context);
  // Without a header time nothing is made or written.
  if (!now) return std::nullopt;
  // Node ID 0 or a bad node name is the configuration's fault, not the file's.
  if (auto problem = DcfNodeProblem(model); problem && model.nodeId == 0) {
    // Only a node ID of 0 stops the run here. Any other problem DcfNodeProblem finds goes on to
    // MakeDcfText, and its error is reported as a configuration error below.
    ReportError(context, kExitUsage, Outcome::ConfigurationError, "Cannot write the DCF file: " + *problem);
    return std::nullopt;
  }
  // The caller's options are copied so that the file name set for this call does not leak into
  // them.
  DcfOptions choices = options;
  // The bare name of the -o file, e.g. "out/station7.dcf" gives "station7.dcf". It is empty for
  // standard output and when no -o was given.
  choices.fileName =
      target.file && *target.file != "-" ? Utf8Path(*target.file).filename().string() : std::string();
  // Strict is fixed to true, so the DCF is always built on the strict EDS, whatever --strict says.
  const auto text = jobs::MakeDcfText(model, config, {online, /*strict=*/true, *now}, choices);
  if (!text) {
    // The bit rate or the name the configuration gives: a configuration error, as node ID 0 is.
    ReportError(context, kExitUsage, Outcome::ConfigurationError, "Cannot write the DCF file: " + text.error());
    return std::nullopt;
  }
  // An unset target.file compares unequal to "-", so the file branch is taken.
  if (target.file == "-") {
    // Writes exactly size() bytes of the text rather than streaming it with <<.
    std::cout.write(text->data(), static_cast<std::streamsize>(text->size()));
    std::cout.flush();
    // The stream state is tested after the flush, so a failed write to a closed pipe is still
    // reported.
    if (!std::cout) {
      ReportError(context, kExitFileError, Outcome::FileError, "Cannot write the DCF file to standard output");
      return std::nullopt;
    }
    // "-" tells callers that the text itself went to standard output, so no path should be
    // printed.
    return "-";
  }
  // Either the -o path or the output folder joined with COPn<node>.dcf for the model's node ID.
  const std::filesystem::path path = *TargetPath(target, DcfFileName(model.nodeId));
  if (auto written = ReplaceFile(path, *text); !written) {
    ReportError(context, kExitFileError, Outcome::FileError,
                "Cannot write the DCF file " + path.string() + ": " + written.error());
    return std::nullopt;
  }
  return path.string();
}

namespace {

// --tpdo-cob-id / --rpdo-cob-id N=ID, repeatable; each text is read (and
// refused with its reason) as it is given.
void AddPdoCobIdOption(CLI::App& command, PdoDirection direction, BootUpParameters& bootUp) {
  const bool transmit = direction == PdoDirection::Transmit;
  command
      .add_option_function<std::vector<std::string>>(
          transmit ? "--tpdo-cob-id" : "--rpdo-cob-id",
          [direction, &bootUp](const std::vector<std::string>& texts) {
            // Texts arrive here only after the validator below accepted them. Each is parsed
            // again, and a text that fails is skipped.
            for (const std::string& text : texts)
              if (auto choice = ParsePdoCobIdChoice(direction, text)) bootUp.cobIds.push_back(*choice);
          },
          std::string("COB-ID the master gives ") + (transmit ? "transmit" : "receive") +
              " PDO N at boot (N 1 to 16, ID 0x181 to 0x57F ...; repeatable); enables PDO 5 and up")
      ->type_name("N=ID")
      ->check(CLI::Validator(
          [direction](std::string& text) {
            // An empty string accepts the text; otherwise the parse error is the message shown for
            // the refused option.
            const auto choice = ParsePdoCobIdChoice(direction, text);
            return choice ? std::string() : choice.error();
          },
          "N=ID"));
}

}  // namespace

// Transmit is registered before receive, so --tpdo-cob-id is listed first in the help.
void AddPdoCobIdOptions(CLI::App& command, BootUpParameters& bootUp) {
  AddPdoCobIdOption(command, PdoDirection::Transmit, bootUp);
  AddPdoCobIdOption(command, PdoDirection::Receive, bootUp);
}

// Binds the options straight to the fields of options. A field keeps its default unless its option
// is given.
void AddDcfOptions(CLI::App& command, DcfOptions& options) {
  command.add_option("--node-name", options.nodeName,
                     "NodeName of the commissioning section (default: the configuration's description, else the "
                     "product name)");
  command.add_option("--net-number", options.netNumber, "NetNumber of the commissioning section (default 0)");
  // Every boot-up option writes into options.bootUp through this reference.
  BootUpParameters& bootUp = options.bootUp;
  command.add_option("--heartbeat-ms", bootUp.heartbeatMs,
                     "Heartbeat producer time (1017) the master sets at boot, 0 to 65535 ms (heartbeat configurations)")
      ->type_name("MS");
  command.add_option("--event-timer-ms", bootUp.eventTimerMs,
                     "Event timer of the analog transmit PDOs the master sets at boot, 0 to 65535 ms")
      ->type_name("MS");
  command.add_option("--inhibit-time-100us", bootUp.inhibitTime100us,
                     "Inhibit time of the analog transmit PDOs the master sets at boot, 0 to 65535 (100 us units)")
      ->type_name("N");
  AddPdoCobIdOptions(command, bootUp);
}

// Rebuilds command-line text for the boot-up values that are set, each part with a leading space,
// in a fixed order. It is empty when none is set; e.g. a heartbeat of 500 and nothing else gives "
// --heartbeat-ms 500".
std::string BootUpOptionsText(const BootUpParameters& bootUp) {
  std::string text;
  if (bootUp.heartbeatMs) text += " --heartbeat-ms " + std::to_string(*bootUp.heartbeatMs);
  if (bootUp.eventTimerMs) text += " --event-timer-ms " + std::to_string(*bootUp.eventTimerMs);
  if (bootUp.inhibitTime100us) text += " --inhibit-time-100us " + std::to_string(*bootUp.inhibitTime100us);
  // COB-ID choices keep the order they were given in. The ID follows "0x" as Hex writes it.
  for (const PdoCobIdChoice& c : bootUp.cobIds)
    text += std::string(c.direction == PdoDirection::Transmit ? " --tpdo-cob-id " : " --rpdo-cob-id ") +
            std::to_string(c.pdoNumber) + "=0x" + Hex(c.cobId);
  return text;
}

void AddDcfCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string path;
    EdsTarget target;
    DcfOptions dcf;
    std::optional<int> nodeId;
  };
  // Held in a shared_ptr so that the parsed values outlive this function, owned by the callback.
  auto options = std::make_shared<Options>();
  CLI::App* dcf = app.add_subcommand(
      "dcf", "Write the device configuration file (CiA 306 DCF) of an off-line configuration");
  dcf->add_option("config", options->path, "Configuration file (JSON)")->required();
  auto* file = dcf->add_option("-o,--output", options->target.file, "DCF file to write (\"-\": standard output)")
                   ->check(NonEmptyPath());
  // --out-dir and -o exclude each other: a folder gets the default name, a file names itself.
  dcf->add_option_function<std::string>(
         "--out-dir", [options](const std::string& folder) { options->target.folder = Utf8Path(folder); },
         "Folder for COPn<node>.dcf (default: current folder)")
      ->check(NonEmptyPath())
      ->excludes(file);
  AddDcfOptions(*dcf, options->dcf);
  AddNodeIdOption(*dcf, options->nodeId);
  dcf->add_flag("--json", context.json, "Print the result or the failure as JSON");
  dcf->footer(
      "The DCF is the strict CiA 306 EDS of the node plus [DeviceComissioning] (NodeID, NodeName, Baudrate,\n"
      "NetNumber, CANopenManager, LSS_SerialNumber) and ParameterValue lines for the values the configuration\n"
      "sets (channel type codes, counter modes), and for what the master sets at boot: --heartbeat-ms,\n"
      "--event-timer-ms and --inhibit-time-100us (the analog transmit PDOs), --tpdo-cob-id and --rpdo-cob-id.\n"
      "Example: ntbctl dcf line2.json --out-dir dcf/\n"
      "         ntbctl dcf line2.json --tpdo-cob-id 5=0x1C5 --event-timer-ms 100\n"
      "         ntbctl dcf line2.json --node-name \"Line 2, station 7\" -o - > station7.dcf");
  dcf->callback([options, &context] {
    // When this refuses the run, it returns before the configuration is read.
    if (RefusedJsonOnStdout(options->target.file, context)) return;
    if (auto checked = CheckDcfOptions(options->dcf); !checked) {
      ReportError(context, kExitUsage, Outcome::UsageError, checked.error());
      return;
    }
    auto offline = LoadConfiguredDevice(options->path, context);
    if (!offline) return;
    // --node-id replaces the configuration's node ID before the file name is derived, so it
    // changes both COPn<node>.dcf and the node ID written.
    if (options->nodeId) offline->model.nodeId = static_cast<std::uint8_t>(*options->nodeId);
    // Refuses an output path that would overwrite the configuration file being read. With "-"
    // there is no path to compare.
    if (const auto path = TargetPath(options->target, DcfFileName(offline->model.nodeId));
        path && RefusedOutputOverInput("DCF", *path, options->path, context))
      return;
    // The output folder is made only when no -o file was given.
    if (!options->target.file) {
      if (auto folder = MakeOutputFolder(options->target.folder); !folder) {
        ReportError(context, kExitFileError, Outcome::FileError, "Cannot write the DCF file: " + folder.error());
        return;
      }
    }
    const auto written =
        WriteDcfFor(offline->model, offline->config, /*online=*/false, options->target, options->dcf, context);
    if (!written) return;
    if (context.json) {
      PrintJsonResult({{"dcfFile", *written}, {"nodeId", offline->model.nodeId}});
    } else if (*written != "-") {
      std::cout << *written << "\n";
    }
    // The exit code is set to OK only after the file and the result were both written.
    context.exitCode = kExitOk;
  });
}

}  // namespace ntb::cli
