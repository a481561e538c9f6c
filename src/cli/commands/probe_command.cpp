// ntbctl probe: connect to a device and show what it reports, storing nothing.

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
      auto device = Connect(link, progress, context, ImageReading::ReadOnly);
      if (!device) return;
      if (context.json) {
        PrintJsonResult(ProbeJson(device->report, device->model, device->image, device->notices));
      } else {
        PrintMainWindow(device->report, device->model);
      }
      context.exitCode = kExitOk;
    });
  });
}

}  // namespace ntb::cli
