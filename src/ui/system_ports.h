#pragma once
// The serial ports of the system the app runs on, for the port list: through
// QSerialPortInfo on Linux (device paths with their descriptions), through
// the COM port list of the Win32 build on Windows (names as Windows writes
// them: "COM3"). CMake picks the file that defines them.

#include <QList>
#include <QString>

namespace ntb::ui {

struct SystemPort {
  QString path;  // what the port opens: "/dev/ttyUSB0", "COM3"
  QString text;  // the list's entry: the path and any description
};

// The ports present, in the system's order.
QList<SystemPort> SystemPorts();

// A port name as the system's list writes it, so that a name typed or given
// with --port matches its entry: "com3" and "\\.\COM3" are "COM3" on Windows;
// on Linux a path stays as given.
QString SystemPortPath(const QString& typed);

}  // namespace ntb::ui
