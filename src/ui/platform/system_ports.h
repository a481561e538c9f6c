#pragma once
// The serial ports of the system the app runs on, for the port list: through
// QSerialPortInfo on Linux (device paths with their descriptions, makers and
// serial numbers), through the COM port list of the Win32 build on Windows
// (names as Windows writes them: "COM3", with the device's friendly name and
// maker from SetupAPI). CMake picks the file that defines them.

#include <QString>
#include <vector>

#include "ntb/session/port_entries.h"

namespace ntb::ui {

// The ports present, in the system's order, with what the system says about
// each (description, maker, serial number) where it says it.
std::vector<PortEntry> SystemPorts();

// A port name as the system's list writes it, so that a name typed or given
// with --port matches its entry: "com3" and "\\.\COM3" are "COM3" on Windows;
// on Linux a path stays as given.
QString SystemPortPath(const QString& typed);

}  // namespace ntb::ui
