/*
 * On Linux, each port QSerialPortInfo finds becomes a SystemPort whose text is its location
 * followed by " — " and the description when there is one; a typed name stays as given.
 */
#include <QSerialPortInfo>

#include "system_ports.h"

namespace ntb::ui {

QList<SystemPort> SystemPorts() {
  QList<SystemPort> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const QString description = info.description().trimmed();
    ports.append({info.systemLocation(), description.isEmpty() ? info.systemLocation()
                                                               : info.systemLocation() + QStringLiteral(" \u2014 ") +
                                                                     description});
  }
  return ports;
}

QString SystemPortPath(const QString& typed) { return typed; }

}  // namespace ntb::ui
