#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "case_name.h"
#include "ntb/link/connect.h"
#include "ntb/link/win32_serial_port.h"
#include "ntb/util/win32_system.h"

namespace ntb {
namespace {

// The label doubles as the test name, so it uses only letters, digits and underscores.
struct NameCase {
  const char* label;
  const char* typed;
  const char* name;  // as Windows names the port
  const char* path;  // what CreateFile opens
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << ::ntb::test::CaseWords(c.label); }

class ComPortNameTest : public ::testing::TestWithParam<NameCase> {};

// The path is built from the normalized name, not from the typed text.
TEST_P(ComPortNameTest, names_the_port_as_windows_does) {
  EXPECT_EQ(ComPortName(GetParam().typed), GetParam().name);
  EXPECT_EQ(ComDevicePath(ComPortName(GetParam().typed)), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, ComPortNameTest,
    ::testing::Values(NameCase{"upper_case", "COM9", "COM9", "\\\\.\\COM9"},
                      NameCase{"lower_case", "com3", "COM3", "\\\\.\\COM3"},
                      NameCase{"mixed_case", "Com255", "COM255", "\\\\.\\COM255"},
                      NameCase{"device_path", "\\\\.\\COM12", "COM12", "\\\\.\\COM12"},
                      NameCase{"device_path_lower_case", "\\\\.\\com12", "COM12", "\\\\.\\COM12"},
                      NameCase{"other_device_path", "\\\\.\\CNCA0", "\\\\.\\CNCA0", "\\\\.\\CNCA0"},
                      NameCase{"number_with_leading_zero", "COM09", "COM09", "\\\\.\\COM09"},
                      NameCase{"text_after_the_number", "COM3x", "COM3x", "\\\\.\\COM3x"},
                      NameCase{"no_number", "COM", "COM", "\\\\.\\COM"}),
    [](const ::testing::TestParamInfo<NameCase>& c) { return std::string(c.param.label); });

struct ErrorCase {
  const char* label;
  unsigned long error;
  PortOpenResult result;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << ::ntb::test::CaseWords(c.label); }

class OpenErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OpenErrorTest, means_what_the_user_is_told) {
  EXPECT_EQ(OpenResultForError(GetParam().error), GetParam().result);
}

// Both not-found errors mean NoSuchPort. Access denied and a sharing violation both mean Occupied.
// Any other error is Failed.
INSTANTIATE_TEST_SUITE_P(
    Errors, OpenErrorTest,
    ::testing::Values(ErrorCase{"file_not_found", ERROR_FILE_NOT_FOUND, PortOpenResult::NoSuchPort},
                      ErrorCase{"path_not_found", ERROR_PATH_NOT_FOUND, PortOpenResult::NoSuchPort},
                      ErrorCase{"access_denied_is_another_programs_hold", ERROR_ACCESS_DENIED,
                                PortOpenResult::Occupied},
                      ErrorCase{"sharing_violation", ERROR_SHARING_VIOLATION, PortOpenResult::Occupied},
                      ErrorCase{"device_not_ready", ERROR_NOT_READY, PortOpenResult::Failed},
                      ErrorCase{"generic_failure", ERROR_GEN_FAILURE, PortOpenResult::Failed}),
    [](const ::testing::TestParamInfo<ErrorCase>& c) { return std::string(c.param.label); });

TEST(SystemErrorText, is_the_systems_sentence_without_the_line_break) {
  const std::string text = SystemErrorText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("ccess"), std::string::npos) << text;  // "Access is denied." (Wine: "Access denied.")
  EXPECT_FALSE(text.ends_with('\n') || text.ends_with('\r') || text.ends_with(' ')) << text;
  // A code the system has no message for falls back to "system error" and the decimal number:
  // 0x2FFFFFFF is 805306367.
  EXPECT_EQ(SystemErrorText(0x2FFFFFFF), "system error 805306367");
}

TEST(Win32SerialPort, a_missing_port_is_named_with_the_systems_reason) {
  Win32SerialPort port;
  // Normalized when set. The test needs no COM42 to exist on the machine.
  port.setPortName("com42");
  EXPECT_EQ(port.portName(), "COM42");
  EXPECT_EQ(port.open(), PortOpenResult::NoSuchPort);
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(port.openFailureReason(), SystemErrorText(ERROR_FILE_NOT_FOUND));
  // On the unopened port, reads give nothing, and writing and waiting return false.
  EXPECT_EQ(port.bytesWaiting(), 0u);
  EXPECT_EQ(port.readAll(), "");
  EXPECT_FALSE(port.write("/q\r"));
  EXPECT_FALSE(port.waitForData(std::chrono::milliseconds(5)));
}

TEST(Win32SerialPort, connect_to_a_missing_port_fails_with_the_windows_name_of_the_port) {
  Win32SerialPort port;
  ConsoleLink link(port);
  // Given in lower-case device-path form, the port is still named COM42 in the failure message.
  link.SelectPort("\\\\.\\com42");
  DeviceModel model;
  DeviceImage image;
  const auto report = ConnectDevice(link, model, image, {});
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().kind, LinkOutcome::CannotOpen);
  EXPECT_EQ(report.error().message, "Can't open COM42! (" + SystemErrorText(ERROR_FILE_NOT_FOUND) + ")");
}

TEST(ListSerialPorts, gives_com_names_once_each_by_number) {
  const auto ports = ListSerialPorts();
  // Each name must already be in normalized form and begin with "COM". Numbers rise strictly,
  // which also rules out duplicates.
  for (std::size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ComPortName(ports[i]), ports[i]);
    EXPECT_TRUE(ports[i].starts_with("COM")) << ports[i];
    if (i > 0) {
      // substr(3) drops "COM". stoi throws when no digits follow, which fails the test.
      EXPECT_LT(std::stoi(ports[i - 1].substr(3)), std::stoi(ports[i].substr(3)));
    }
  }
}

TEST(TryCreateFileIn, leaves_nothing_behind_and_names_a_missing_folder) {
  // The process id keeps concurrent runs from sharing the folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ntb-win32-" + std::to_string(::GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(TryCreateFileIn(folder).has_value());
  // The probe file must be gone after a successful try.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  const auto missing = TryCreateFileIn(folder / "absent");
  ASSERT_FALSE(missing.has_value());
  // A missing folder is reported with the system's path-not-found sentence.
  EXPECT_EQ(missing.error(), SystemErrorText(ERROR_PATH_NOT_FOUND));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ntb
