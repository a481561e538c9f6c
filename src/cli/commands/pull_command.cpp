// ntbctl pull: the connected device's configuration as a configuration file,
// read without storing any word.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "commands/link_support.h"
#include "link_failure.h"
#include "process.h"
#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/config/device_match.h"
#include "ntb/config/setting_values.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/download.h"
#include "ntb/link/eeprom_reset.h"
#include "ntb/model/catalogue.h"
#include "ntb/canopen/dcf_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/jobs/eds_output.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/sha256.h"
#include "ntb/util/utf8_path.h"
#include "stations/stations.h"
#include "tracing_port.h"
#include "system_serial_port.h"


namespace ntb::cli {

namespace {

// This note is printed to stderr on every pull, so a "-" output carries only the file's JSON.
constexpr std::string_view kPullDefaultsNote =
    "the device does not store description, createdBy, errorControl and timeStamp (the EDS header texts, error "
    "control and time stamp): the file has their defaults; set them before writing the EDS file";

}  // namespace

void AddPullCommand(CLI::App& app, Context& context) {
  struct Options {
    LinkOptions link;
    std::string output;
  };
  auto options = std::make_shared<Options>();
  CLI::App* pull = app.add_subcommand("pull", "Save the connected device's configuration as a configuration file");
  AddLinkOptions(*pull, options->link);
  pull->add_option("-o,--output", options->output, "Configuration file to write (JSON; \"-\": standard output)")
      ->required()
      ->check(NonEmptyPath());
  pull->add_flag("--json", context.json, "Print the result or the failure as JSON");
  pull->footer(Example("pull", " -o line2.json"));
  pull->callback([options, &context] {
    // Before any other check, the command returns when RefusedJsonOnStdout refuses this output
    // path under the current context.
    if (RefusedJsonOnStdout(options->output, context)) return;
    const bool toStdout = options->output == "-";
    // Find out before talking to the device that the file can be written.
    if (!toStdout) {
      // The target path is checked before the link opens, so an unwritable path fails without
      // talking to the device.
      if (auto writable = CheckWritable(Utf8Path(options->output)); !writable) {
        ReportError(context, kExitFileError, kFileErrorOutcome, "cannot write " + options->output + ": " + writable.error());
        return;
      }
    }
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      ProgressLine progress;
      // The device is read with ImageReading::ReadOnly; on failure Connect reports it and the
      // lambda returns with no file written.
      auto device = Connect(link, progress, context, ImageReading::ReadOnly);
      if (!device) return;
      Configuration config = ConfigurationFromModel(device->model);
      // lock comes from the connect report's lockSelected and overrides what
      // ConfigurationFromModel produced.
      config.lock = device->report.lockSelected;
      // Only the EEPROM's configuration comes from the device; say what the file has in its place.
      std::cerr << "ntbctl: " << kPullDefaultsNote << "\n";
      if (toStdout) {
        std::cout << ConfigurationToJsonText(config);
        // kExitOk is set only when CheckStandardOutput accepts the write to standard output.
        if (CheckStandardOutput(context)) context.exitCode = kExitOk;
        return;
      }
      if (auto saved = SaveConfigurationFile(Utf8Path(options->output), config); !saved) {
        ReportError(context, kExitFileError, kFileErrorOutcome, saved.error());
        return;
      }
      if (context.json) {
        // The JSON result names the file, the connect notices and the four fields that were filled
        // with defaults.
        PrintJsonResult({{"file", options->output},
                         {"notices", device->notices},
                         {"fieldsNotStoredInTheDevice", {"description", "createdBy", "errorControl", "timeStamp"}}});
      } else {
        std::cout << options->output << "\n";
      }
      context.exitCode = kExitOk;
    });
  });
}

}  // namespace ntb::cli
