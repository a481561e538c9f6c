/*
 * On Linux, each port QSerialPortInfo finds becomes an entry with its system location,
 * description, maker and serial number, in Qt's order, and a typed name passes through unchanged.
 */
#include <QSerialPortInfo>

#include "platform/system_ports.h"

namespace ntb::ui {

std::vector<PortEntry> SystemPorts() {
  std::vector<PortEntry> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    ports.push_back({info.systemLocation().toStdString(), info.description().toStdString(),
                     info.manufacturer().toStdString(), info.serialNumber().toStdString()});
  return ports;
}

QString SystemPortPath(const QString& typed) { return typed; }

}  // namespace ntb::ui
