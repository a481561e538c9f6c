// ntbctl ports: the serial ports of this computer.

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

// Registers "ports"; its callback lists ListSerialPorts' result once per run.
void AddPortsCommand(CLI::App& app, Context& context) {
  CLI::App* ports = app.add_subcommand("ports", "List the serial ports of this computer");
  // The flag writes straight into the shared context.json, which PrintJsonResult output depends
  // on.
  ports->add_flag("--json", context.json, "Print the list as JSON");
  ports->footer("Example: ntbctl ports");
  ports->callback([&context] {
    // With no ports found, the text form prints nothing and the JSON form prints an empty array;
    // both still exit with kExitOk.
    const std::vector<std::string> found = ListSerialPorts();
    if (context.json) {
      PrintJsonResult({{"ports", found}});
    } else {
      // Each port is printed on its own line, in the order ListSerialPorts returns them.
      for (const std::string& port : found) std::cout << port << "\n";
    }
    context.exitCode = kExitOk;
  });
}

}  // namespace ntb::cli
