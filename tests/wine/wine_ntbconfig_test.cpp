// ntbconfig.exe (the Windows build) under Wine on the test's X display
// (xvfb-run), driven by the keyboard through xdotool, against ntbsim served as
// COM9 of a private Wine prefix. The Linux ntbconfig takes the same keys
// against a second simulator; the EEPROM images and the EDS files they leave
// must be the same. Each program runs from a folder of its own, which is where
// the wizard writes the EDS file.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device_timeout.h"
#include "run_process.h"
#include "simulator_process.h"
#include "test_files.h"

extern char** environ;

namespace ntb {
namespace {

namespace fs = std::filesystem;
using test::EepromFile;
using test::RunProcess;
using test::SimulatorProcess;
using test::TemporaryFolder;
using test::UnwritableFolder;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A program running beside the test (its outputs in `log`), ended with the object.
class Program {
 public:
  Program(std::vector<std::string> argv, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~Program() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

 private:
  pid_t pid_ = -1;
};

// The X window of a visible top-level window whose title matches `title` (a
// regular expression); waits for it to appear. Empty when none appears
// within a minute (a start guard, not a measurement).
// xdotool's search ends with an X error when a window goes away while it
// looks (the previous program's, closing): it looks again until the minute
// is over.
std::string WaitForWindow(const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (true) {
    const auto found =
        RunProcess({NTB_TIMEOUT, "60", NTB_XDOTOOL, "search", "--sync", "--onlyvisible", "--name", title});
    std::istringstream lines(found.out);
    std::string window;
    std::getline(lines, window);
    if (!window.empty() || std::chrono::steady_clock::now() >= deadline) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

// Gives `window` the keyboard and types `keys` (xdotool key names) into it.
void Type(const std::string& window, const std::vector<std::string>& keys) {
  RunProcess({NTB_XDOTOOL, "windowfocus", "--sync", window});
  std::vector<std::string> argv = {NTB_XDOTOOL, "key", "--clearmodifiers", "--delay", "150"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  RunProcess(argv);
}

// Waits for `path` to exist (the wizard replaces the EDS file whole).
bool WaitForFile(const fs::path& path) {
  for (int attempt = 0; attempt < 1200 && !fs::exists(path); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return fs::exists(path);
}

// The road of a user on one app, all by the keyboard: Connect; Enter on the
// message a fresh device gives; from the port box back over the mode and lock
// options to slot 0 and open it; the channel mode option, on to CH 0's list,
// one step down; Set; Build EDS File; Ctrl+Enter (Finish: Enter writes nothing, Alt+F is
// the File menu elsewhere) in the wizard. Empty, or
// what did not appear.
std::string DriveTheApp() {
  const std::string mainWindow = WaitForWindow("General Setting");
  if (mainWindow.empty()) return "no main window \"General Setting\"";
  Type(mainWindow, {"alt+c"});
  const std::string message = WaitForWindow("^NTB-3x60 Configurator$");
  if (message.empty()) return "no message at the end of the connect";
  Type(message, {"Return"});
  Type(mainWindow, {"alt+o", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "space", "alt+d",
                    "Tab", "Down", "alt+s", "alt+e"});
  const std::string wizard = WaitForWindow("EDS File Information");
  if (wizard.empty()) return "no wizard \"EDS File Information\"";
  // One separator before the program's name in every title, on every system
  // (Qt's own on Linux, the app's on Windows, where Qt's would be " - ").
  const std::string wizardTitle = RunProcess({NTB_XDOTOOL, "getwindowname", wizard}).out;
  if (wizardTitle != "EDS File Information — NTB-3x60 Configurator\n") return "the wizard's title is " + wizardTitle;
  const std::string mainTitle = RunProcess({NTB_XDOTOOL, "getwindowname", mainWindow}).out;
  if (!mainTitle.ends_with(" — NTB-3x60 Configurator\n")) return "the main window's title is " + mainTitle;
  Type(wizard, {"ctrl+Return"});
  return {};
}

// Block 0 addresses 52 to 58 hold the date and time of the download.
bool IsStampByte(std::size_t offset) { return offset >= 52 && offset <= 58; }

// The app's memory file `ini` with seconds of time-out for the simulators, as
// a user who set "Parameter" -> "TimeOut" has it: the app starts with it.
void RememberDeviceTimeout(const fs::path& ini, const std::string& edsFolder = {}) {
  fs::create_directories(ini.parent_path());
  std::ofstream out(ini);
  out << "[link]\nresponseTimeoutMs=" << test::kDeviceTimeoutMs << "\n";
  if (!edsFolder.empty()) out << "[files]\nedsFolder=" << edsFolder << "\n";
}

class NtbconfigExe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    exe_ = Environment("NTBCONFIG_EXE");
    wine_ = Environment("NTB_WINE");
    if (wine_.empty()) wine_ = "/usr/bin/wine";
    prefix_ = new TemporaryFolder();
    ::setenv("WINEPREFIX", prefix_->path().c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no Mono or Gecko installer
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    // What the Linux app remembers goes into the test's folder, not the user's.
    ::setenv("XDG_CONFIG_HOME", (prefix_->path() / "linux-config").c_str(), 1);
    // The prefix with the font of Windows dialogs, as the programs' users have it.
    const auto prepared = RunProcess({NTB_WINE_PREFIX_SCRIPT});
    ASSERT_EQ(prepared.exitCode, 0) << prepared.err;
    // Both apps give the simulators seconds of time-out: the Linux one reads
    // its memory under XDG_CONFIG_HOME, the Windows one under %APPDATA%.
    RememberDeviceTimeout(prefix_->path() / "linux-config" / "ntb-configurator" / "ntbconfig.ini");
    RememberForWindowsApp();
  }
  // The Windows app's memory under %APPDATA%: seconds of time-out, and the
  // EDS folder `edsFolder` (a Windows path) when one is given.
  static void RememberForWindowsApp(const std::string& edsFolder = {}) {
    std::error_code none;
    for (const auto& user : fs::directory_iterator(prefix_->path() / "drive_c" / "users", none))
      if (fs::is_directory(user.path() / "AppData" / "Roaming"))
        RememberDeviceTimeout(user.path() / "AppData" / "Roaming" / "ntb-configurator" / "ntbconfig.ini", edsFolder);
  }
  static void TearDownTestSuite() {
    RunProcess({(fs::path(wine_).parent_path() / "wineserver").string(), "-k"});
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(exe_.empty()) << "NTBCONFIG_EXE names no ntbconfig.exe (scripts/test --windows sets it)";
    ASSERT_TRUE(fs::exists(exe_)) << exe_;
    ASSERT_FALSE(Environment("DISPLAY").empty()) << "no X display (the test runs under xvfb-run)";
    ASSERT_TRUE(std::string_view(NTB_XDOTOOL).size() > 0)
        << "xdotool was not found when the build was configured (scripts/setup --windows-app installs it)";
  }
  static void ServeAsComPort(const std::string& pty, const std::string& name) {
    const fs::path link = prefix_->path() / "dosdevices" / name;
    fs::create_directories(link.parent_path());
    std::error_code ignored;
    fs::remove(link, ignored);
    fs::create_symlink(pty, link);
  }

  static inline std::string exe_;
  static inline std::string wine_;
  static inline TemporaryFolder* prefix_ = nullptr;
  TemporaryFolder folder_;
};

// A window program's text, as a Windows console shows it: lines end in CRLF.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST_F(NtbconfigExe, version_and_help_reach_the_caller) {
  const auto version = RunProcess({wine_, exe_, "--version"});
  ASSERT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(WithoutCarriageReturns(version.out), RunProcess({NTBCONFIG_PATH, "--version"}).out);
  const auto help = RunProcess({wine_, exe_, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  const std::string text = WithoutCarriageReturns(help.out);
  EXPECT_TRUE(text.starts_with("Usage: ntbconfig [--port PORT] [FILE.json]\n")) << text;
  EXPECT_NE(text.find("  --port PORT   serial port to add to the list and preselect (e.g. COM3)\n"), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("Examples:\n  ntbconfig --port COM3\n  ntbconfig line2.json\n")) << text;
}

TEST_F(NtbconfigExe, keyboard_download_on_com9_stores_and_writes_what_the_linux_app_does) {
  SimulatorProcess windowsDevice(folder_.path() / "windows.eep");
  SimulatorProcess linuxDevice(folder_.path() / "linux.eep");
  ServeAsComPort(windowsDevice.pty(), "com9");
  const fs::path windowsApp = folder_.path() / "windows";
  const fs::path linuxApp = folder_.path() / "linux";
  fs::create_directories(windowsApp);
  fs::create_directories(linuxApp);
  fs::copy_file(exe_, windowsApp / "ntbconfig.exe");
  fs::copy_file(NTBCONFIG_PATH, linuxApp / "ntbconfig");
  // Each app writes its EDS file beside itself: the folder it remembers (a
  // fresh app proposes the documents folder).
  RememberForWindowsApp("Z:" + windowsApp.string());
  RememberDeviceTimeout(prefix_->path() / "linux-config" / "ntb-configurator" / "ntbconfig.ini", linuxApp.string());

  {
    Program app({wine_, (windowsApp / "ntbconfig.exe").string(), "--port", "COM9"}, folder_.path() / "windows.log");
    const std::string failure = DriveTheApp();
    ASSERT_EQ(failure, "") << test::ReadFileText(folder_.path() / "windows.log");
    ASSERT_TRUE(WaitForFile(windowsApp / "COPn32.eds")) << test::ReadFileText(folder_.path() / "windows.log");
  }
  {
    Program app({(linuxApp / "ntbconfig").string(), "--port", linuxDevice.pty()}, folder_.path() / "linux.log");
    const std::string failure = DriveTheApp();
    ASSERT_EQ(failure, "") << test::ReadFileText(folder_.path() / "linux.log");
    ASSERT_TRUE(WaitForFile(linuxApp / "COPn32.eds")) << test::ReadFileText(folder_.path() / "linux.log");
  }

  EXPECT_EQ(test::ReadFileText(windowsApp / "COPn32.eds"), test::ReadFileText(linuxApp / "COPn32.eds"));
  const auto windowsBytes = EepromFile(folder_.path() / "windows.eep").bytes();
  const auto linuxBytes = EepromFile(folder_.path() / "linux.eep").bytes();
  ASSERT_EQ(windowsBytes.size(), linuxBytes.size());
  for (std::size_t i = 0; i < windowsBytes.size(); ++i) {
    if (IsStampByte(i)) continue;
    EXPECT_EQ(+windowsBytes[i], +linuxBytes[i]) << "EEPROM byte " << i;
  }
  // A configuration was stored: the device is no longer erased.
  EXPECT_FALSE(std::ranges::all_of(windowsBytes, [](std::uint8_t b) { return b == 0xFF; }));
}

// A folder Windows refuses new files in (immutable to Wine's root), remembered
// as the EDS folder: Finish names the fault and downloads nothing (a connect
// stores no word).
TEST_F(NtbconfigExe, an_eds_folder_the_user_cannot_write_is_refused_before_the_wizard_downloads) {
  const UnwritableFolder locked(folder_.path() / "locked");
  if (!locked.made()) GTEST_SKIP() << "this file system cannot make a folder unwritable for root";
  SimulatorProcess device(folder_.path() / "device.eep");
  ServeAsComPort(device.pty(), "com9");
  const auto before = EepromFile(folder_.path() / "device.eep").bytes();
  // Qt takes a path with forward slashes on Windows too (an INI file reads no backslash escapes).
  RememberForWindowsApp("Z:" + locked.path().string());
  {
    Program app({wine_, exe_, "--port", "COM9"}, folder_.path() / "windows.log");
    const std::string mainWindow = WaitForWindow("General Setting");
    ASSERT_FALSE(mainWindow.empty()) << test::ReadFileText(folder_.path() / "windows.log");
    Type(mainWindow, {"alt+c"});
    const std::string message = WaitForWindow("^NTB-3x60 Configurator$");
    ASSERT_FALSE(message.empty()) << "no message at the end of the connect";
    Type(message, {"Return"});
    Type(mainWindow, {"alt+e"});
    const std::string wizard = WaitForWindow("EDS File Information");
    ASSERT_FALSE(wizard.empty()) << "no wizard";
    Type(wizard, {"ctrl+Return"});
    // The refusal, in a box over the wizard.
    EXPECT_FALSE(WaitForWindow("^NTB-3x60 Configurator$").empty()) << "Finish said nothing";
  }
  RememberForWindowsApp();
  ASSERT_EQ(before.size(), 2048u);
  EXPECT_EQ(EepromFile(folder_.path() / "device.eep").bytes(), before) << "the device was written";
  EXPECT_TRUE(fs::is_empty(locked.path()));
}

}  // namespace
}  // namespace ntb
