/*
 * On Windows, each COM name from ListSerialPorts serves as both path and text, and a typed name is
 * normalised with ComPortName.
 */
#include "ntb/link/win32_serial_port.h"
#include "system_ports.h"

namespace ntb::ui {

QList<SystemPort> SystemPorts() {
  QList<SystemPort> ports;
  for (const std::string& name : ListSerialPorts()) ports.append({QString::fromStdString(name), QString::fromStdString(name)});
  return ports;
}

QString SystemPortPath(const QString& typed) { return QString::fromStdString(ComPortName(typed.toStdString())); }

}  // namespace ntb::ui
