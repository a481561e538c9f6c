// Starts the real ntbsim executable and talks to it through its pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// posix_spawn takes the environment explicitly, and environ hands the child this process's own.
extern char** environ;

namespace ntbsim::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Only a guard against a hanging test, never part of what is checked.
constexpr auto kPatience = std::chrono::seconds(30);

// Reads from `fd` until `text` has arrived (or the patience runs out, EOF, or
// far more than any reply).
std::string ReadUntil(int fd, std::string_view text) {
  std::string received;
  const auto deadline = Clock::now() + kPatience;
  // The loop stops once text has arrived, the deadline passes or 64 KiB have piled up, whichever
  // comes first.
  while (received.find(text) == std::string::npos && Clock::now() < deadline && received.size() < 65536) {
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    // A 100 ms poll keeps the deadline checked while nothing arrives; timeouts and poll errors
    // simply loop again.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    const auto n = ::read(fd, buffer, sizeof buffer);
    // A read of 0 or less means end of file or an error, for instance once the child has closed
    // its stdout, so waiting longer cannot help.
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

class Simulator {
 public:
  explicit Simulator(std::vector<std::string> arguments) {
    int pipeFds[2];
    // If the pipe cannot be made, pid_ stays -1 and started() reports the failure.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the write end: dup2 clears close-on-exec on that copy, while
    // O_CLOEXEC keeps both original pipe ends out of the child.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // The executable path becomes argv[0], ahead of the caller's arguments.
    arguments.insert(arguments.begin(), NTBSIM_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // On failure pid_ is set back to -1, so started() and the destructor see no child.
    if (::posix_spawn(&pid_, NTBSIM_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    stdout_ = pipeFds[0];
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
  // A child still running is killed and reaped, so no test leaves a process behind.
  ~Simulator() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
  }

  bool started() const { return pid_ > 0; }
  std::string firstLine() {
    auto text = ReadUntil(stdout_, "\n");
    return text.substr(0, text.find('\n'));
  }
  // Waiting for a NUL byte, which is not expected in text output, makes this read until end of
  // file, the deadline or the size limit.
  std::string restOfOutput() { return ReadUntil(stdout_, std::string(1, '\0')); }

  // Sends `signal` and waits for the exit; returns the wait status.
  int stop(int signal) {
    ::kill(pid_, signal);
    return waitForExit();
  }
  int waitForExit() {
    // The status stays -1 if waitpid fails.
    int status = -1;
    ::waitpid(pid_, &status, 0);
    // Clearing pid_ keeps the destructor from signalling or waiting for a process that is already
    // reaped.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
};

int OpenRaw(const std::string& path) {
  // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fd;
  termios settings{};
  ::tcgetattr(fd, &settings);
  ::cfmakeraw(&settings);
  ::cfsetspeed(&settings, B115200);
  ::tcsetattr(fd, TCSANOW, &settings);
  return fd;
}

std::string Exchange(int fd, std::string_view command, std::string_view until) {
  // Each command ends in a carriage return, as from a serial terminal.
  const std::string line = std::string(command) + "\r";
  // A short write yields an empty reply, which fails the caller's comparison.
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
  return ReadUntil(fd, until);
}

class NtbsimProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = fs::temp_directory_path() / ("ntbsim_process_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory);
    fs::create_directories(directory);
  }
  void TearDown() override { fs::remove_all(directory); }

  std::vector<std::uint8_t> fileBytes(const fs::path& path) const {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  fs::path directory;
};

TEST_F(NtbsimProcess, ServesTheConsoleOnAPseudoTerminalBehindItsLink) {
  const auto link = directory / "ttyNTB";
  const auto eeprom = directory / "eeprom.bin";
  Simulator sim({"--device", std::string(NTBSIM_DEVICES_DIR) + "/ntb3260.json", "--eeprom", eeprom.string(), "--link",
                 link.string()});
  ASSERT_TRUE(sim.started());
  // The simulator prints the pty path as the first line of its stdout.
  const auto pty = sim.firstLine();
  ASSERT_TRUE(pty.starts_with("/dev/pts/")) << pty;
  EXPECT_EQ(fs::read_symlink(link), pty);

  int fd = OpenRaw(link.string());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Exchange(fd, "use eeprom", "[EEPROM:]"), "use eeprom\r\n[EEPROM:]");
  EXPECT_EQ(Exchange(fd, "block 2", "[EEPROM:]"), "block 2\r\n[EEPROM:]");
  EXPECT_EQ(Exchange(fd, "el 16", "-->"), "el 16\r\nLong(16)=          0 -->");
  // -5 is stored at offset 16 and the reply moves on to offset 20.
  EXPECT_EQ(Exchange(fd, "-5", "-->"), "-5\r\nLong(20)=          0 -->");
  const auto bytes = fileBytes(eeprom);
  ASSERT_EQ(bytes.size(), 2048u);
  // 0xFB is the low byte of -5 as a 32-bit word, and offset 19 holds its top byte 0xFF.
  EXPECT_EQ(bytes[2 * 256 + 16], 0xFB);
  EXPECT_EQ(bytes[2 * 256 + 19], 0xFF);
  EXPECT_EQ(bytes[59], 2);  // formatted for two slots
  ::close(fd);

  // A client that hung up does not end the service: the next one finds the device.
  fd = OpenRaw(link.string());
  ASSERT_GE(fd, 0);
  const auto reply = Exchange(fd, "exit", "t4KCAN>");
  // ends_with tolerates anything read before the echo of this command.
  EXPECT_TRUE(reply.ends_with("exit\r\nt4KCAN>")) << reply;
  ::close(fd);

  const int status = sim.stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A SIGTERM exit also removes the link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(NtbsimProcess, OptionsAndFaultsReachTheDevice) {
  // --no-echo is why the replies below lack the echoed command, and --lowercase-hex gives the inp
  // reply as "fd".
  Simulator sim({"--no-echo", "--lowercase-hex", "--pace", "--latency-ms", "5", "--fault-no-first-name"});
  ASSERT_TRUE(sim.started());
  const auto pty = sim.firstLine();
  ASSERT_TRUE(pty.starts_with("/dev/pts/")) << pty;
  const int fd = OpenRaw(pty);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Exchange(fd, "inp 0x3a0", "t4KCAN>"), "data=fd\r\nt4KCAN>");
  EXPECT_EQ(Exchange(fd, "use com0", "[COM0:]"), "[COM0:]");
  // The first name request goes unanswered; the prompt that follows belongs to
  // the next command.
  EXPECT_EQ(Exchange(fd, "/slot 1", "[COM0:]"), "[COM0:]");
  const std::string first = "$00M\r";
  // The first request is written without reading, since no reply to it is expected.
  ASSERT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  const auto reply = Exchange(fd, "$00M", "[COM0:]");
  EXPECT_TRUE(reply.starts_with("!0043105RC{")) << reply;
  // The prompt occurs only once, so the first request produced nothing, not even a prompt.
  EXPECT_EQ(reply.find("[COM0:]"), reply.rfind("[COM0:]")) << reply;
  ::close(fd);
  // SIGINT ends the service with exit status 0, just as SIGTERM does.
  const int status = sim.stop(SIGINT);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(NtbsimProcess, ThePtyIsRawForAClientThatLeavesTheSettingsAlone) {
  Simulator sim({});
  ASSERT_TRUE(sim.started());
  const auto pty = sim.firstLine();
  // Opened without OpenRaw, so only the settings the simulator gave the pty are in force.
  const int fd = ::open(pty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Carriage returns pass untranslated both ways, and nothing the device sends
  // comes back to it as input.
  EXPECT_EQ(Exchange(fd, "use eeprom", "[EEPROM:]"), "use eeprom\r\n[EEPROM:]");
  EXPECT_EQ(Exchange(fd, "exit", "t4KCAN>"), "exit\r\nt4KCAN>");
  ::close(fd);
  const int status = sim.stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(NtbsimProcess, ABadDescriptionEndsWithAnErrorAndNoPty) {
  Simulator sim({"--device", std::string(NTBSIM_TEST_DATA_DIR) + "/bad_json.json"});
  ASSERT_TRUE(sim.started());
  // Nothing reaches stdout, so a failed start never announces a pty path; exit status 2 marks the
  // refusal.
  EXPECT_EQ(sim.restOfOutput(), "");
  const int status = sim.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(NtbsimProcess, AnEepromFileOfTheWrongSizeIsRefused) {
  const auto eeprom = directory / "short.bin";
  std::ofstream(eeprom, std::ios::binary) << "abc";
  Simulator sim({"--eeprom", eeprom.string()});
  ASSERT_TRUE(sim.started());
  EXPECT_EQ(sim.restOfOutput(), "");
  const int status = sim.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // The refused image keeps its three bytes and is not reformatted.
  EXPECT_EQ(fileBytes(eeprom).size(), 3u);
}

}  // namespace
}  // namespace ntbsim::test
