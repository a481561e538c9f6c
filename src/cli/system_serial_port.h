#pragma once
// The serial port of the system ntbctl runs on, and how its help names one:
// Win32SerialPort on Windows, QtSerialPort elsewhere.

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#ifdef _WIN32
#include "ntb/link/win32_serial_port.h"
#else
#include "ntb/link/qt_serial_port.h"
#endif

namespace ntb::cli {

#ifdef _WIN32
using SystemSerialPort = Win32SerialPort;
inline constexpr std::string_view kPortHelp = "Serial port (e.g. COM3, com3 or \\\\.\\COM12)";
#else
using SystemSerialPort = QtSerialPort;
inline constexpr std::string_view kPortHelp = "Serial port (path, e.g. /dev/ttyUSB0; a bare name such as ttyUSB0 is /dev/ttyUSB0)";
#endif

// A port as the system opens it. On Linux a bare name ("ttyUSB0") is the node
// of /dev: ntbctl names it so from the start, so that every message, the JSON
// and the run log say which device was used ("tty0" is /dev/tty0, not a file
// of the current folder). Windows names stay as given.
inline std::string SystemPortName(const std::string& name) {
#ifdef _WIN32
  return name;
#else
  return PortDevicePath(name);
#endif
}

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
