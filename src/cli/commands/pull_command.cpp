// ntbctl pull: the connected device's configuration as a configuration file,
// read without storing any word.

#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "commands/link_support.h"
#include "ntb/config/configuration.h"
#include "ntb/jobs/device_file_jobs.h"
#include "ntb/jobs/link_job.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {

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
    if (RefusedJsonOnStdout(options->output, context)) return;
    const bool toStdout = options->output == "-";
    // Find out before talking to the device that the file can be written.
    if (!toStdout) {
      if (auto writable = CheckWritable(Utf8Path(options->output)); !writable) {
        ReportError(context, kExitFileError, Outcome::FileError, "cannot write " + options->output + ": " + writable.error());
        return;
      }
    }
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      ProgressLine progress;
      auto pulled = jobs::Pull(link.Job(), ShownEvents(progress, context));
      progress.Finish();
      if (!pulled) {
        ReportFailure(context, pulled.error());
        return;
      }
      const Configuration& config = pulled->config;
      // Only the EEPROM's configuration comes from the device; say what the file has in its place.
      std::cerr << "ntbctl: " << jobs::kPullDefaultsNote << "\n";
      if (toStdout) {
        std::cout << ConfigurationToJsonText(config);
        if (CheckStandardOutput(context)) context.exitCode = kExitOk;
        return;
      }
      if (auto saved = SaveConfigurationFile(Utf8Path(options->output), config); !saved) {
        ReportError(context, kExitFileError, Outcome::FileError, saved.error());
        return;
      }
      if (context.json) {
        PrintJsonResult({{"file", options->output},
                         {"notices", ConnectNotices(pulled->report)},
                         {"fieldsNotStoredInTheDevice", {"description", "createdBy", "errorControl", "timeStamp"}}});
      } else {
        std::cout << options->output << "\n";
      }
      context.exitCode = kExitOk;
    });
  });
}

}  // namespace ntb::cli
