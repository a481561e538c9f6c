/*
 * On Windows, the COM names from ListSerialPorts are listed in their order, each joined with the
 * friendly name and maker that SetupAPI reports for the present devices of the Ports class.
 * PortDeviceNames builds a fresh map from COM name to those two texts on each call of SystemPorts,
 * and a port absent from the map keeps empty texts. Typed names are normalised with ComPortName,
 * the same function that forms the map's keys.
 */
#include <windows.h>
// After windows.h:
#include <setupapi.h>

#include <map>
#include <string>

#include "ntb/link/win32_serial_port.h"
#include "ntb/util/win32_system.h"
#include "platform/system_ports.h"

namespace ntb::ui {
namespace {

struct DeviceNames {
  std::string friendlyName;  // "USB Serial Port (COM3)"
  std::string manufacturer;  // "FTDI"
};

// Reads one string property of the device, and any failure or a non-string type gives an empty
// text. The size passed leaves the last wchar_t of the zeroed buffer untouched, so the text stays
// terminated even when the property fills the rest.
std::wstring DeviceText(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t buffer[256] = {};
  DWORD type = 0;
  if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, reinterpret_cast<BYTE*>(buffer),
                                           sizeof buffer - sizeof(wchar_t), nullptr) ||
      type != REG_SZ)
    return {};
  return buffer;
}

// Reads the COM name from the PortName value of the device's hardware key. A missing key or value,
// or one that is not a string, gives an empty name. As in DeviceText, one wchar_t stays zero for
// the terminator.
std::wstring PortNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
  const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t buffer[64] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  const LONG read = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  ::RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buffer) : std::wstring();
}

// The names Device Manager shows for the present devices of the Ports class,
// by COM port name. A system without them (or without SetupAPI's answer)
// gives none: the list then shows the COM names alone.
std::map<std::string, DeviceNames> PortDeviceNames() {
  // GUID_DEVCLASS_PORTS, written out: its header needs initguid tricks.
  static const GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
  std::map<std::string, DeviceNames> names;
  const HDEVINFO devices = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  // The loop ends once SetupDiEnumDeviceInfo fails past the last device. A device without a port
  // name is skipped, and a later device with the same COM name overwrites the earlier one.
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
    const std::string port = Utf8FromWide(PortNameOf(devices, device));
    if (port.empty()) continue;
    names[ComPortName(port)] = {Utf8FromWide(DeviceText(devices, device, SPDRP_FRIENDLYNAME)),
                                Utf8FromWide(DeviceText(devices, device, SPDRP_MFG))};
  }
  ::SetupDiDestroyDeviceInfoList(devices);
  return names;
}

}  // namespace

std::vector<PortEntry> SystemPorts() {
  const std::map<std::string, DeviceNames> names = PortDeviceNames();
  std::vector<PortEntry> ports;
  for (const std::string& name : ListSerialPorts()) {
    // The last field stays empty on Windows; only description and maker can be filled from the
    // map.
    PortEntry port{name, {}, {}, {}};
    if (const auto it = names.find(name); it != names.end()) {
      port.description = it->second.friendlyName;
      port.manufacturer = it->second.manufacturer;
    }
    ports.push_back(std::move(port));
  }
  return ports;
}

QString SystemPortPath(const QString& typed) { return QString::fromStdString(ComPortName(typed.toStdString())); }

}  // namespace ntb::ui
