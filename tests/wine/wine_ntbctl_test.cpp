// ntbctl.exe (the Windows build) under Wine against ntbsim: Wine serves the
// simulator's pseudo-terminal as COM9 through a symlink in a private prefix
// ($WINEPREFIX/dosdevices/com9). The Linux ntbctl runs the same commands
// against a second simulator; the EEPROM images and the EDS files must be the
// same. Few Wine processes on purpose: each start costs up to a second.

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "device_timeout.h"
#include "run_process.h"
#include "simulator_process.h"
#include "test_files.h"

namespace ntb {
namespace {

namespace fs = std::filesystem;
using test::EepromFile;
using test::ProcessResult;
using test::RunProcess;
using test::SimulatorProcess;
using test::TemporaryFolder;
using test::UnwritableFolder;

const fs::path kData = fs::path(NTB_TEST_DATA_DIR) / "link";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A Linux path as a Windows program names it: drive Z: is the root of the
// Linux file system in every Wine prefix.
std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

class NtbctlExe : public ::testing::Test {
 protected:
  // One private prefix for the suite: making it takes Wine several seconds.
  static void SetUpTestSuite() {
    exe_ = Environment("NTBCTL_EXE");
    wine_ = Environment("NTB_WINE");
    if (wine_.empty()) wine_ = "/usr/bin/wine";
    prefix_ = new TemporaryFolder();
    ::setenv("WINEPREFIX", prefix_->path().c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no Mono or Gecko installer
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  }
  static void TearDownTestSuite() {
    RunProcess({WineServer(), "-k"});
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(exe_.empty()) << "NTBCTL_EXE names no ntbctl.exe (scripts/test --windows sets it)";
    ASSERT_TRUE(fs::exists(exe_)) << exe_;
  }

  static std::string WineServer() { return (fs::path(wine_).parent_path() / "wineserver").string(); }
  // Both programs give the simulators seconds of time-out (test::WithDeviceTimeout).
  static ProcessResult Exe(std::vector<std::string> arguments) { return ExeAt(exe_, std::move(arguments)); }
  static ProcessResult ExeAt(const std::string& exe, std::vector<std::string> arguments) {
    arguments = test::WithDeviceTimeout(std::move(arguments));
    arguments.insert(arguments.begin(), {wine_, exe});
    return RunProcess(arguments);
  }
  static ProcessResult Linux(std::vector<std::string> arguments) {
    arguments = test::WithDeviceTimeout(std::move(arguments));
    arguments.insert(arguments.begin(), NTBCTL_PATH);
    return RunProcess(arguments);
  }
  // Makes `pty` the prefix's COM port `name` ("com9").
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

// Block 0 addresses 52 to 58 hold the date and time of the download.
bool IsStampByte(std::size_t offset) { return offset >= 52 && offset <= 58; }

TEST_F(NtbctlExe, probe_and_verified_download_store_what_the_linux_build_stores) {
  const auto version = Exe({"--version"});  // also makes the prefix
  ASSERT_EQ(version.exitCode, 0) << version.err;
  const std::string linuxVersion = Linux({"--version"}).out;  // "ntbctl 0.1.0 (Linux x86_64)"
  EXPECT_EQ(version.out, linuxVersion.substr(0, linuxVersion.find(" (")) + " (Windows x64)\n");

  SimulatorProcess windowsDevice(folder_.path() / "windows.eep");
  SimulatorProcess linuxDevice(folder_.path() / "linux.eep");
  ServeAsComPort(windowsDevice.pty(), "com9");

  const auto probe = Exe({"probe", "--port", "COM9"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  const auto linuxProbe = Linux({"probe", "--port", linuxDevice.pty()});
  EXPECT_EQ(probe.out, linuxProbe.out);
  EXPECT_EQ(probe.err, linuxProbe.err);

  // Windows paths (drive letter, backslashes) for the configuration and the folder.
  fs::create_directories(folder_.path() / "eds windows");
  fs::create_directories(folder_.path() / "eds linux");
  const auto download = Exe({"download", "--port", "com9", "--config", WindowsPath(kData / "mixed-4slot.json"),
                             "--out-dir", WindowsPath(folder_.path() / "eds windows")});
  ASSERT_EQ(download.exitCode, 0) << download.err;
  EXPECT_EQ(download.out, WindowsPath(folder_.path() / "eds windows") + "\\COPn32.eds\n");
  // A fresh device stores no configuration yet; the connect says so first.
  EXPECT_EQ(download.err, "ntbctl: No configuration stored: defaults apply\nProduce .EDS file is OK\n");
  const auto linuxDownload = Linux({"download", "--port", linuxDevice.pty(), "--config",
                                    (kData / "mixed-4slot.json").string(), "--out-dir",
                                    (folder_.path() / "eds linux").string()});
  ASSERT_EQ(linuxDownload.exitCode, 0) << linuxDownload.err;
  EXPECT_EQ(download.err, linuxDownload.err);

  const std::string eds = test::ReadFileText(folder_.path() / "eds windows" / "COPn32.eds");
  EXPECT_NE(eds.find("Line 2, station 7\r\n"), std::string::npos);
  EXPECT_EQ(eds, test::ReadFileText(folder_.path() / "eds linux" / "COPn32.eds"));

  // The same EEPROM, but for the time of the download.
  const auto windowsBytes = EepromFile(folder_.path() / "windows.eep").bytes();
  const auto linuxBytes = EepromFile(folder_.path() / "linux.eep").bytes();
  ASSERT_EQ(windowsBytes.size(), linuxBytes.size());
  for (std::size_t i = 0; i < windowsBytes.size(); ++i) {
    if (IsStampByte(i)) continue;
    EXPECT_EQ(+windowsBytes[i], +linuxBytes[i]) << "EEPROM byte " << i;
  }
  const EepromFile stored(folder_.path() / "windows.eep");
  EXPECT_EQ(stored.word(0, 252), 1u);  // locked, as the configuration says
  const auto year = stored.byte(0, 52) + 256 * stored.byte(0, 53);
  EXPECT_EQ(year, EepromFile(folder_.path() / "linux.eep").byte(0, 52) +
                      256 * EepromFile(folder_.path() / "linux.eep").byte(0, 53));
  EXPECT_GE(year, 2024);
}

TEST_F(NtbctlExe, two_stations_at_once_with_one_json_report_and_a_log_line_each) {
  SimulatorProcess first(folder_.path() / "first.eep");
  SimulatorProcess second(folder_.path() / "second.eep");
  ServeAsComPort(first.pty(), "com8");
  ServeAsComPort(second.pty(), "com9");
  fs::create_directories(folder_.path() / "eds");
  const fs::path log = folder_.path() / "line.jsonl";
  const auto download = Exe({"download", "--port", "COM8", "--port", "COM9", "--config",
                             WindowsPath(kData / "mixed-4slot.json"), "--out-dir", WindowsPath(folder_.path() / "eds"),
                             "--log", WindowsPath(log), "--json"});
  ASSERT_EQ(download.exitCode, 0) << download.err;
  const auto report = nlohmann::json::parse(download.out);
  EXPECT_EQ(report["ok"], true);
  ASSERT_EQ(report["devices"].size(), 2u);
  for (const auto& device : report["devices"]) {
    EXPECT_EQ(device["ok"], true) << device.dump();
    EXPECT_EQ(device["edsFile"], WindowsPath(folder_.path() / "eds") + "\\COPn32.eds");
  }
  // One whole line per station, each with the configuration's hash.
  std::istringstream lines(test::ReadFileText(log));
  std::vector<std::string> ports;
  for (std::string line; std::getline(lines, line);) {
    const auto entry = nlohmann::json::parse(line);
    EXPECT_EQ(entry["ok"], true);
    EXPECT_EQ(entry["configSha256"].get<std::string>().size(), 64u);
    ports.push_back(entry["port"]);
  }
  std::ranges::sort(ports);
  EXPECT_EQ(ports, (std::vector<std::string>{"COM8", "COM9"}));
  EXPECT_EQ(EepromFile(folder_.path() / "first.eep").word(0, 252), 1u);
  EXPECT_EQ(EepromFile(folder_.path() / "second.eep").word(0, 252), 1u);
}

// A copy of ntbctl.exe as Windows before 10 1903 runs it: that Windows
// knows no activeCodePage in a manifest, and the process's ANSI code page is
// the system's (Wine's 1252 here), which holds neither Greek nor Cyrillic.
// The element is renamed in place (same length), so the manifest stays valid.
fs::path CopyWithoutUtf8CodePage(const fs::path& exe, const fs::path& copy) {
  std::ifstream in(exe, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string element = "activeCodePage";
  int renamed = 0;
  for (std::size_t at = bytes.find(element); at != std::string::npos; at = bytes.find(element, at + 1)) {
    bytes[at + element.size() - 1] = 'X';
    ++renamed;
  }
  EXPECT_EQ(renamed, 2) << "the manifest's <activeCodePage> element, opened and closed";
  std::ofstream(copy, std::ios::binary) << bytes;
  return copy;
}

TEST_F(NtbctlExe, a_path_no_ansi_code_page_holds_is_read_and_written_with_and_without_the_utf8_code_page) {
  const fs::path folder = folder_.path() / "Линия 2 Ω";
  fs::create_directories(folder);
  const fs::path config = folder / "Ω-Линия.json";
  fs::copy_file(kData / "mixed-4slot.json", config);
  const auto linuxShow = Linux({"show", config.string()});
  ASSERT_EQ(linuxShow.exitCode, 0) << linuxShow.err;

  const fs::path legacy = CopyWithoutUtf8CodePage(exe_, folder_.path() / "ntbctl-legacy.exe");
  for (const std::string& exe : {exe_, legacy.string()}) {
    SCOPED_TRACE(exe);
    const auto show = ExeAt(exe, {"show", WindowsPath(config)});
    EXPECT_EQ(show.exitCode, 0) << show.err;
    EXPECT_EQ(show.out, linuxShow.out);

    // The EDS file into the folder, and one by name; ntbctl names each as written, in UTF-8.
    std::error_code ignored;
    fs::remove(folder / "COPn32.eds", ignored);
    const auto eds = ExeAt(exe, {"eds", WindowsPath(config), "--out-dir", WindowsPath(folder)});
    EXPECT_EQ(eds.exitCode, 0) << eds.err;
    EXPECT_EQ(eds.out, WindowsPath(folder) + "\\COPn32.eds\n");
    EXPECT_TRUE(fs::exists(folder / "COPn32.eds"));
    const fs::path named = folder / "Станция 7.eds";
    fs::remove(named, ignored);
    const auto edsNamed = ExeAt(exe, {"eds", WindowsPath(config), "-o", WindowsPath(named)});
    EXPECT_EQ(edsNamed.exitCode, 0) << edsNamed.err;
    EXPECT_NE(test::ReadFileText(named).find("[FileInfo]\r\n"), std::string::npos);
  }
}

// A folder Windows refuses new files in (here: immutable to Wine's root) is
// found out by asking the system, before the port is opened: with a port that
// does not exist the folder is the fault named, and a device on COM9 keeps
// its EEPROM as it was.
TEST_F(NtbctlExe, an_output_folder_the_user_cannot_write_is_refused_before_the_port_opens) {
  const UnwritableFolder locked(folder_.path() / "locked");
  if (!locked.made()) GTEST_SKIP() << "this file system cannot make a folder unwritable for root";
  const std::string config = WindowsPath(kData / "mixed-4slot.json");
  const auto linuxRefusal = Linux({"download", "--port", (folder_.path() / "no-such-port").string(), "--config",
                                   (kData / "mixed-4slot.json").string(), "--out-dir", locked.path().string()});
  ASSERT_NE(linuxRefusal.exitCode, 0);

  const auto noPort = Exe({"download", "--port", "COM42", "--config", config, "--out-dir", WindowsPath(locked.path())});
  EXPECT_EQ(noPort.exitCode, linuxRefusal.exitCode) << noPort.err;
  EXPECT_NE(noPort.err.find(WindowsPath(locked.path())), std::string::npos) << noPort.err;
  EXPECT_EQ(noPort.err.find("COM42"), std::string::npos) << noPort.err;

  SimulatorProcess device(folder_.path() / "device.eep");
  ServeAsComPort(device.pty(), "com9");
  const auto before = EepromFile(folder_.path() / "device.eep").bytes();
  const auto withDevice =
      Exe({"download", "--port", "COM9", "--config", config, "--out-dir", WindowsPath(locked.path())});
  EXPECT_EQ(withDevice.exitCode, linuxRefusal.exitCode) << withDevice.err;
  ASSERT_EQ(before.size(), 2048u);
  EXPECT_EQ(EepromFile(folder_.path() / "device.eep").bytes(), before) << "the device was written";
  EXPECT_TRUE(fs::is_empty(locked.path()));
}

TEST_F(NtbctlExe, port_names_and_failures) {
  SimulatorProcess device(folder_.path() / "device.eep");
  ServeAsComPort(device.pty(), "com9");

  // A port above COM9 needs the \\.\ form; any port may use it.
  const auto missing = Exe({"probe", "--port", "\\\\.\\COM42"});
  EXPECT_EQ(missing.exitCode, 1);
  // The system's words in parentheses: Wine's; Windows says "The system
  // cannot find the file specified."
  EXPECT_EQ(missing.err, "ntbctl: Can't open COM42! (File not found.)\n");

  // The port by its \\.\ name and in lower case.
  const auto probe = Exe({"probe", "--port", "\\\\.\\com9", "--json"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_NE(probe.out.find("\"nodeId\": 32"), std::string::npos) << probe.out;
  // Wine, unlike Windows, lets two programs open one COM port, so a port
  // held by another program is checked on Windows itself (docs/windows.md).
}

TEST_F(NtbctlExe, ports_lists_the_com_ports_the_system_knows) {
  SimulatorProcess device(folder_.path() / "device.eep");
  // Wine's own way to declare a port: its Ports key, read when Wine starts.
  const auto added = RunProcess({wine_, "reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", "COM7", "/d",
                                 device.pty(), "/f"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  RunProcess({WineServer(), "-k"});
  const auto ports = Exe({"ports"});
  ASSERT_EQ(ports.exitCode, 0) << ports.err;
  EXPECT_NE(("\n" + ports.out).find("\nCOM7\n"), std::string::npos) << ports.out;
  for (std::size_t at = 0; at < ports.out.size();) {
    const std::size_t end = ports.out.find('\n', at);
    const std::string line = ports.out.substr(at, end - at);
    EXPECT_TRUE(line.starts_with("COM")) << line;
    at = end + 1;
  }
}

}  // namespace
}  // namespace ntb
