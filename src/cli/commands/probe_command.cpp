// ntbctl probe: connect to a device and show what it reports, storing nothing.

#include <memory>

#include "commands.h"
#include "commands/link_support.h"
#include "ntb/jobs/link_job.h"

namespace ntb::cli {

void AddProbeCommand(CLI::App& app, Context& context) {
  struct Options {
    LinkOptions link;
  };
  auto options = std::make_shared<Options>();
  CLI::App* probe = app.add_subcommand("probe", "Connect to the device and show what it reports");
  AddLinkOptions(*probe, options->link);
  probe->add_flag("--json", context.json, "Print the model and the device texts as JSON");
  probe->footer(Example("probe", " --json"));
  probe->callback([options, &context] {
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      ProgressLine progress;
      DeviceModel model;
      DeviceImage image;
      const auto report =
          jobs::Connect(link.Job(), model, image, ImageReading::ReadOnly, ShownEvents(progress, context));
      progress.Finish();
      if (!report) {
        ReportFailure(context, report.error());
        return;
      }
      if (context.json) {
        PrintJsonResult(ProbeJson(*report, model, image, ConnectNotices(*report)));
      } else {
        PrintMainWindow(*report, model);
      }
      context.exitCode = kExitOk;
    });
  });
}

}  // namespace ntb::cli
