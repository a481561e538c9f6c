#pragma once
// The serial port of the system a program runs on: Win32SerialPort on
// Windows, QtSerialPort elsewhere (link with ntb::link_win32 or ntb::link_qt),
// and a port's name as that system opens it. ntbctl and the app both use it.

#include <string>

#ifdef _WIN32
#include "ntb/link/win32_serial_port.h"
#else
#include "ntb/link/qt_serial_port.h"
#endif

namespace ntb {

#ifdef _WIN32
using SystemSerialPort = Win32SerialPort;
#else
using SystemSerialPort = QtSerialPort;
#endif

// A port as the system opens it. On Linux a bare name ("ttyUSB0") is the node
// of /dev ("tty0" is /dev/tty0, not a file of the current folder), so that
// every message, the JSON and the run log say which device was used. Windows
// names stay as given.
inline std::string SystemPortName(const std::string& name) {
#ifdef _WIN32
  return name;
#else
  return PortDevicePath(name);
#endif
}

}  // namespace ntb
