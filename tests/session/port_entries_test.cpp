/*
 * Checks the text a serial port entry is shown with and the order in which the entries are listed.
 * PortEntryText joins a port's path, description, maker and serial number, dropping blank and
 * repeated parts. OrderPortEntries moves the last-used port to the front and leaves the others in
 * the order the system gave them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/session/port_entries.h"

namespace ntb {
namespace {

// One row of the text table. name labels the case in test output.
struct TextCase {
  const char* name;
  // Fields in order: path, description, maker, serial number.
  PortEntry port;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class PortEntryTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(PortEntryTexts, read_as_the_user_recognises_the_port) {
  EXPECT_EQ(PortEntryText(GetParam().port), GetParam().text);
}

// The rules these rows pin down. Spaces and tabs count as empty. The description follows the path
// after a dash. Maker and serial go in parentheses, or stand bare when there is no description. A
// maker the description already names, ignoring case, is dropped. A trailing "(COMn)" is removed
// only when it names this exact port.
const TextCase kTextCases[] = {
    {"usb_adapter_with_description_maker_and_serial",
     {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A12345"},
     "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI, A12345)"},
    {"port_the_system_says_nothing_about_is_its_path", {"/dev/ttyS0", "", "", ""}, "/dev/ttyS0"},
    {"blanks_count_as_nothing", {"/dev/ttyS1", "  ", " ", "\t"}, "/dev/ttyS1"},
    {"description_alone", {"/dev/ttyACM0", "CP2102 USB to UART", "", ""}, "/dev/ttyACM0 \u2014 CP2102 USB to UART"},
    {"maker_without_serial_number", {"/dev/ttyUSB1", "USB-Serial Controller", "Prolific", ""},
     "/dev/ttyUSB1 \u2014 USB-Serial Controller (Prolific)"},
    {"serial_number_without_maker", {"/dev/ttyUSB2", "USB2.0-Ser!", "", "0001"},
     "/dev/ttyUSB2 \u2014 USB2.0-Ser! (0001)"},
    {"maker_and_serial_without_description", {"/dev/ttyUSB3", "", "FTDI", "A9"}, "/dev/ttyUSB3 \u2014 FTDI, A9"},
    {"maker_the_description_names_is_not_repeated", {"COM4", "FTDI USB Serial Port", "ftdi", "B7"},
     "COM4 \u2014 FTDI USB Serial Port (B7)"},
    {"windows_friendly_name_loses_its_port_name", {"COM3", "USB Serial Port (COM3)", "FTDI", ""},
     "COM3 \u2014 USB Serial Port (FTDI)"},
    {"friendly_name_of_another_port_stays_whole", {"COM3", "Bridge (COM30)", "", ""}, "COM3 \u2014 Bridge (COM30)"},
    {"friendly_name_that_is_only_the_port_name", {"COM1", "(COM1)", "", ""}, "COM1"},
};

INSTANTIATE_TEST_SUITE_P(Ports, PortEntryTexts, ::testing::ValuesIn(kTextCases), ntb::test::ByName());

std::vector<std::string> Paths(const std::vector<PortEntry>& ports) {
  std::vector<std::string> paths;
  for (const PortEntry& port : ports) paths.push_back(port.path);
  return paths;
}

// Only ttyUSB0 carries details, so moving it shows whether the whole entry moves with it.
const std::vector<PortEntry> kSystemOrder = {{"/dev/ttyS0", "", "", ""},
                                             {"/dev/ttyS1", "", "", ""},
                                             {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A12345"},
                                             {"/dev/ttyUSB1", "", "", ""}};

TEST(PortOrder, last_used_port_comes_first_and_the_others_keep_the_systems_order) {
  EXPECT_EQ(Paths(OrderPortEntries(kSystemOrder, "/dev/ttyUSB0")),
            (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB1"}));
  // The entry moves whole: its text still describes it.
  EXPECT_EQ(PortEntryText(OrderPortEntries(kSystemOrder, "/dev/ttyUSB0").front()),
            "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI, A12345)");
}

TEST(PortOrder, without_a_last_used_port_present_the_systems_order_stays) {
  // An empty name, an absent port, and a prefix of real paths ("/dev/ttyUSB") all match nothing,
  // since matching is on the exact path.
  for (const char* last : {"", "/dev/ttyUSB9", "/dev/ttyUSB"})
    EXPECT_EQ(Paths(OrderPortEntries(kSystemOrder, last)), Paths(kSystemOrder)) << last;
}

TEST(PortOrder, last_used_port_already_first_stays_first) {
  EXPECT_EQ(Paths(OrderPortEntries(kSystemOrder, "/dev/ttyS0")), Paths(kSystemOrder));
}

}  // namespace
}  // namespace ntb
