#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>

#include "process.h"

namespace ntb::cli {
namespace {

// The handler is called here as Windows would call it, on this thread.
TEST(ConsoleCtrlHandler, first_ctrl_c_lets_the_writes_finish_and_the_second_stops_a_polled_download) {
  const EepromWriteGuard guard(/*polled=*/true);
  EXPECT_FALSE(EepromWriteGuard::Interrupted());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(HandleConsoleEvent(CTRL_C_EVENT), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\nntbctl: interrupted: stopping after the current operation, so that the EEPROM stays consistent "
            "(Ctrl-C again stops at once)\n");
  EXPECT_TRUE(EepromWriteGuard::Interrupted());
  EXPECT_FALSE(EepromWriteGuard::StopNow());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(HandleConsoleEvent(CTRL_BREAK_EVENT), 1);  // polled: the download stops before its next word
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(EepromWriteGuard::StopNow());
}

TEST(ConsoleCtrlHandler, a_new_operation_starts_without_the_last_ones_ctrl_c) {
  {
    const EepromWriteGuard guard(/*polled=*/true);
    ::testing::internal::CaptureStderr();
    HandleConsoleEvent(CTRL_C_EVENT);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(EepromWriteGuard::Interrupted());
  }
  const EepromWriteGuard next(/*polled=*/false);
  EXPECT_FALSE(EepromWriteGuard::Interrupted());
  EXPECT_FALSE(EepromWriteGuard::StopNow());
}

TEST(ConsoleCtrlHandler, closing_the_console_waits_until_the_operation_has_ended) {
  auto guard = std::make_unique<EepromWriteGuard>(/*polled=*/true);
  ::testing::internal::CaptureStderr();
  DWORD returnedAfter = 0;
  HANDLE handler = ::CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD { return static_cast<DWORD>(HandleConsoleEvent(CTRL_CLOSE_EVENT)); }, nullptr, 0, nullptr);
  ASSERT_NE(handler, nullptr);
  // Still waiting while the guarded operation runs...
  EXPECT_EQ(::WaitForSingleObject(handler, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  const ULONGLONG ended = ::GetTickCount64();
  guard.reset();  // ...and returns once it is over.
  EXPECT_EQ(::WaitForSingleObject(handler, 3000), static_cast<DWORD>(WAIT_OBJECT_0));
  returnedAfter = static_cast<DWORD>(::GetTickCount64() - ended);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("ntbctl: interrupted: stopping"), std::string::npos);
  EXPECT_LT(returnedAfter, 3000u);
  ::CloseHandle(handler);
}

// Outside the EEPROM writes every command ends at once: exit code 130, the
// message on stderr and, with --json, the failure object on stdout. The
// handler ends the process, so each case runs in a child (a death test).
TEST(ConsoleCtrlHandler, ctrl_c_outside_the_eeprom_writes_ends_the_command_with_130) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PrepareProcess();
        HandleConsoleEvent(CTRL_C_EVENT);
      },
      ::testing::ExitedWithCode(130), "\nntbctl: Interrupted: the device's stored configuration was not changed\n");
}

TEST(ConsoleCtrlHandler, a_second_ctrl_c_during_a_reset_ends_it_at_once_with_130) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PrepareProcess();
        const EepromWriteGuard guard(/*polled=*/false);
        HandleConsoleEvent(CTRL_C_EVENT);
        HandleConsoleEvent(CTRL_C_EVENT);
      },
      ::testing::ExitedWithCode(130),
      "ntbctl: stopped at once: the device holds a partly cleared configuration. Run the reset again.\n");
}

}  // namespace
}  // namespace ntb::cli
