#pragma once
// How ntbctl's help names a serial port of the system it runs on, and the
// transform of every --port option.

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "ntb/link/system_serial_port.h"

namespace ntb::cli {

#ifdef _WIN32
inline constexpr std::string_view kPortHelp = "Serial port (e.g. COM3, com3 or \\\\.\\COM12)";
#else
inline constexpr std::string_view kPortHelp = "Serial port (path, e.g. /dev/ttyUSB0; a bare name such as ttyUSB0 is /dev/ttyUSB0)";
#endif

// The transform of every --port option: the name as SystemPortName gives it.
inline CLI::Validator SystemPortNames() {
  return CLI::Validator(
      [](std::string& name) {
        if (name.empty()) return std::string("a port name cannot be empty");
        name = SystemPortName(name);
        return std::string();
      },
      std::string(), "port name");
}

}  // namespace ntb::cli
