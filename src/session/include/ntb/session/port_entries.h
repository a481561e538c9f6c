#pragma once
// The entries of the port list: what the system reports about each serial
// port, the text a user recognises it by ("/dev/ttyUSB0 — FT232R USB UART
// (FTDI, A12345)") and the order the list shows, the last used port first.
// The path stays what a connect opens; the text only describes it.

#include <string>
#include <string_view>
#include <vector>

namespace ntb {

struct PortEntry {
  std::string path;          // what the port opens: "/dev/ttyUSB0", "COM3"
  std::string description;   // the system's name for the device: "FT232R USB UART"; may be empty
  std::string manufacturer;  // "FTDI"; may be empty
  std::string serialNumber;  // "A12345"; may be empty
};

// The text of the port's entry: the path, then " — " and what the system
// says about it, the maker and serial number in brackets after the
// description. A maker the description names already is not repeated; a port
// the system says nothing about is its path alone.
std::string PortEntryText(const PortEntry& port);

// The ports in the list's order: the last used port (matched on its path)
// first, the others in the order the system gave them.
std::vector<PortEntry> OrderPortEntries(std::vector<PortEntry> ports, std::string_view lastUsedPath);

}  // namespace ntb
