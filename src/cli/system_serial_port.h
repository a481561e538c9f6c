#pragma once
// The serial port of the system ntbctl runs on, and how its help names one:
// Win32SerialPort on Windows, QtSerialPort elsewhere.

#include <string_view>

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
inline constexpr std::string_view kPortHelp = "Serial port (path, e.g. /dev/ttyUSB0)";
#endif

}  // namespace ntb::cli
