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
  // The shared_ptr keeps the parsed options alive inside the callback after AddProbeCommand
  // returns.
  auto options = std::make_shared<Options>();
  CLI::App* probe = app.add_subcommand("probe", "Connect to the device and show what it reports");
  AddLinkOptions(*probe, options->link);
  probe->add_flag("--json", context.json, "Print the model and the device texts as JSON");
  probe->footer(Example("probe", " --json"));
  probe->callback([options, &context] {
    // The Link is created and used only inside RunOnLinkThread, and it is destroyed there when the
    // lambda ends.
    RunOnLinkThread([&] {
      Link link(options->link, context.verbose);
      const auto device = ReadDeviceOn(link, context);
      // ReadDeviceOn has already reported the failure, so returning leaves the exit code it set.
      if (!device) return;
      if (context.json) {
        PrintJsonResult(ProbeJson(device->report, device->model, device->image, ConnectNotices(device->report)));
      } else {
        PrintMainWindow(device->report, device->model);
      }
      context.exitCode = kExitOk;
    });
  });
}

}  // namespace ntb::cli
