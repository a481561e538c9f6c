// ntbctl's outputs never harm what is at the path (device nodes, FIFOs,
// sockets, symbolic links), and output that does not reach standard output is
// a failure with exit code 3.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include <process.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "run_process.h"

namespace ntb::test {
// Google Test finds this PrintTo through the enum's namespace and uses it in test names and
// failure messages, so a parameter shows as a readable label instead of raw bytes.
void PrintTo(StandardOutput output, std::ostream* out) {
  *out << (output == StandardOutput::DevFull ? "/dev/full" : output == StandardOutput::ClosedPipe ? "closed pipe" : "pipe");
}
}  // namespace ntb::test

namespace ntb {
namespace {

using test::RunProcess;
using test::StandardOutput;
namespace fs = std::filesystem;

// Folder given at build time through the NTB_EXAMPLES_DIR macro.
const fs::path kExamples = fs::path(NTB_EXAMPLES_DIR);

// The process id keeps the temporary folders of test programs that run at the same time apart;
// Windows and POSIX name the call differently.
int ProcessId() {
#ifdef _WIN32
  return ::_getpid();
#else
  return ::getpid();
#endif
}

// Each test gets a fresh folder of its own holding a small configuration file, c.json, that the
// commands read.
class NtbctlOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name, for example
    // ntbctl-out-4242-out_dir_is_made_when_missing_as_the_help_example_shows, so neither another
    // test nor another run of the same binary shares the folder.
    dir_ = fs::temp_directory_path() / ("ntbctl-out-" + std::to_string(ProcessId()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that had the same process id and test name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    config_ = (dir_ / "c.json").string();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before any command reads it; it has node id 5, which the outputs named COPn5 below
    // come from.
    std::ofstream(config_) << R"({"slotCount": 1, "nodeId": 5, "baudRate": 125, "modules": ["4012H8"]})";
  }
  // remove_all deletes symbolic links themselves and not what they point to, so the link to
  // /dev/null is safe to clear.
  void TearDown() override { fs::remove_all(dir_); }
  // Arguments are taken by value, so putting the program path in front does not change the
  // caller's vector.
  static test::ProcessResult Ntbctl(std::vector<std::string> arguments,
                                    StandardOutput output = StandardOutput::Pipe) {
    arguments.insert(arguments.begin(), NTBCTL_PATH);
    return RunProcess(arguments, output);
  }
  fs::path dir_;
  std::string config_;
};

TEST_F(NtbctlOutputs, a_link_to_a_device_node_is_written_through_and_stays_a_link) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX device nodes and symbolic links; on Windows device names are refused (AReservedDeviceNameIsRefused, a_windows_device_name_is_refused_before_anything_is_written)";
#else
  // Only nodes inside the test's folder: a fault here must never replace a
  // system device when the tests run as root.
  const fs::path link = dir_ / "null.eds";
  // Absolute target: the link works wherever it is read from.
  fs::create_symlink("/dev/null", link);
  std::vector<std::string> targets{link.string()};
  const fs::path node = dir_ / "null";
  // Making a device node usually needs privilege; when mknod fails the node is left out and only
  // the link is tested.
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back(node.string());
  for (const std::string& target : targets) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"eds", config_, "-o", target},
          std::vector<std::string>{"init", "--slots", "1", "--modules", "4012H8", "-o", target}}) {
      const auto r = Ntbctl(command);
      EXPECT_EQ(r.exitCode, 0) << command.front() << " " << target << ": " << r.err;
      // is_character_file follows links, so for the link this checks the device behind it; had the
      // output replaced the link or the node with a regular file, this check would fail.
      EXPECT_TRUE(fs::is_character_file(target)) << target;
    }
  }
  EXPECT_TRUE(fs::is_symlink(link));
  // The link is still a link and still names the same device after both commands wrote through it.
  EXPECT_EQ(fs::read_symlink(link), "/dev/null");
#endif
}

TEST_F(NtbctlOutputs, a_link_to_a_file_keeps_the_link_and_replaces_the_file) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
  const fs::path file = dir_ / "line2.eds";
  const fs::path link = dir_ / "current.eds";
  std::ofstream(file) << "old";
  // Relative target, resolved against the link's own folder.
  fs::create_symlink("line2.eds", link);
  const auto r = Ntbctl({"eds", config_, "-o", link.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  // The section header shows that new EDS text replaced "old" in the file behind the link, rather
  // than a new file taking the link's place.
  EXPECT_NE(test::ReadFileText(file).find("[FileInfo]"), std::string::npos);
#endif
}

TEST_F(NtbctlOutputs, a_fifo_nobody_reads_and_a_socket_are_refused_and_left_as_they_are) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs or Unix domain sockets in the file system";
#else
  const fs::path fifo = dir_ / "fifo";
  // A FIFO that no process opens for reading, so a writer has nobody to hand its data to.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socketPath = dir_ / "sock";
  // Binding a Unix domain socket to a path creates a socket node at that path in the file system.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a fixed array that must also hold the terminating null byte, so the path must be
  // strictly shorter; a long temporary folder stops the test here instead of overrunning the array
  // in strcpy.
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  const auto toFifo = Ntbctl({"init", "--slots", "1", "--modules", "4012H8", "-o", fifo.string()});
  // Both refusals are expected to use exit code 3, the same code as output lost on standard
  // output.
  EXPECT_EQ(toFifo.exitCode, 3);
  EXPECT_EQ(toFifo.err, "ntbctl: cannot write " + fifo.string() + ": no program reads from the FIFO " +
                            fifo.string() + "\n");
  const auto toSocket = Ntbctl({"eds", config_, "-o", socketPath.string()});
  EXPECT_EQ(toSocket.exitCode, 3);
  EXPECT_EQ(toSocket.err, "ntbctl: Cannot write the EDS file " + socketPath.string() + ": " + socketPath.string() +
                              " is a socket: only regular files, FIFOs and character devices are written\n");
  ::close(fd);
  // symlink_status looks at the node itself, so this checks that the FIFO and socket were neither
  // replaced nor turned into regular files.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_TRUE(fs::is_socket(fs::symlink_status(socketPath)));
#endif
}

// name becomes the first half of the test name; in arguments the word CONFIG stands for the
// fixture's configuration path.
struct StdoutCase {
  std::string name;
  std::vector<std::string> arguments;
};

void PrintTo(const StdoutCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

// Combines the fixture's folder and configuration with a pair of command and standard-output kind.
class NtbctlLostOutput : public NtbctlOutputs,
                         public ::testing::WithParamInterface<std::tuple<StdoutCase, StandardOutput>> {};

TEST_P(NtbctlLostOutput, exits_with_3_and_says_why) {
  const auto& [c, output] = GetParam();
#ifdef _WIN32
  // RunProcess on Windows throws for DevFull, so that half of the combinations is skipped there.
  if (output == StandardOutput::DevFull) GTEST_SKIP() << "Windows has no device that is always full";
#endif
  std::vector<std::string> arguments = c.arguments;
  for (std::string& a : arguments) {
    // Placeholder replaced only here because config_ is known only after SetUp.
    if (a == "CONFIG") a = config_;
#ifdef _WIN32
    if (a == "/dev/null") a = (dir_ / "discarded.eds").string();  // NUL is refused as an output on Windows
#endif
  }
  const auto r = Ntbctl(arguments, output);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // The expected error text depends on where standard output went: a full device or a pipe with no
  // reader.
  const std::string reason = output == StandardOutput::DevFull ? "No space left on device" : "Broken pipe";
  const std::string expected = "ntbctl: could not write to standard output: " + reason + "\n";
  // Guards the substr below: with a shorter err, size minus expected size would wrap around and
  // substr would throw.
  ASSERT_GE(r.err.size(), expected.size()) << r.err;
  // The message must be the last thing written to standard error.
  EXPECT_EQ(r.err.substr(r.err.size() - expected.size()), expected);
  // find returns the first match, which equals the tail's position only if the message does not
  // also appear earlier, so it was written once.
  EXPECT_EQ(r.err.find(expected), r.err.size() - expected.size()) << "said once: " << r.err;
}

// Six commands times two outputs make twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Commands, NtbctlLostOutput,
    ::testing::Combine(::testing::Values(StdoutCase{"init", {"init", "--slots", "1", "--modules", "4012H8"}},
                                         StdoutCase{"eds_to_standard_output", {"eds", "CONFIG", "-o", "-"}},
                                         StdoutCase{"eds_json", {"eds", "CONFIG", "-o", "/dev/null", "--json"}},
                                         StdoutCase{"show", {"show", "CONFIG"}},
                                         StdoutCase{"models", {"models"}},
                                         StdoutCase{"help", {"help", "download"}}),
                       ::testing::Values(StandardOutput::DevFull, StandardOutput::ClosedPipe)),
    [](const ::testing::TestParamInfo<std::tuple<StdoutCase, StandardOutput>>& param) {
      // For example the show case with ClosedPipe is named show_to_a_closed_pipe.
      return std::get<0>(param.param).name +
             (std::get<1>(param.param) == StandardOutput::DevFull ? "_to_a_full_device" : "_to_a_closed_pipe");
    });

// An output that is the configuration file it is made from, however the path
// names it, is refused before anything is written: the file keeps every byte.
struct OverInputCase {
  std::string name;
  std::string configName;               // the configuration file's name in the test's folder
  std::vector<std::string> arguments;  // CONFIG: its path; OTHER: it by another spelling; LINK: a link to it
  std::string kind;                     // "EDS", "DCF", "I/O map"
  std::string target;                   // the path the message names: a word above, or DIR/name
};

void PrintTo(const OverInputCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

// The fixture's c.json serves as the source file, or is copied under the name the case needs.
class NtbctlOutputOverInput : public NtbctlOutputs, public ::testing::WithParamInterface<OverInputCase> {};

TEST_P(NtbctlOutputOverInput, is_refused_with_exit_code_2_and_the_configuration_kept) {
  const OverInputCase& c = GetParam();
  const fs::path config = dir_ / c.configName;
  // The configuration gets the name the command would give its output, for example COPn5.eds;
  // copy_file throws if the name already exists, which the freshly made folder rules out.
  if (c.configName != "c.json") fs::copy_file(config_, config);
  const std::string before = test::ReadFileText(config);
  // OTHER adds a "." step, for example DIR/./c.json: a different string for the same file.
  std::map<std::string, std::string> words = {{"CONFIG", config.string()},
                                              {"OTHER", (dir_ / "." / c.configName).string()},
                                              {"LINK", (dir_ / "link.json").string()},
                                              {"DIR", dir_.string()}};
  // Only cases that use LINK make the link, so only they are skipped on Windows.
  if (std::ranges::find(c.arguments, "LINK") != c.arguments.end()) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    // Relative target, resolved inside the test folder.
    fs::create_symlink(c.configName, dir_ / "link.json");
#endif
  }
  std::vector<std::string> arguments = c.arguments;
  for (std::string& a : arguments)
    if (words.contains(a)) a = words[a];
  const std::string target =
      c.target.starts_with("DIR/") ? (dir_ / c.target.substr(4)).string() : words.at(c.target);
  const auto r = Ntbctl(arguments);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err, "ntbctl: Cannot write the " + c.kind + " file " + target +
                       ": that is the configuration file it is made from, which it would replace; write it to "
                       "another file\n");
  // Refused before anything is written, so nothing reaches standard output either.
  EXPECT_EQ(r.out, "");
  // Byte-for-byte equal to the snapshot taken before the command ran.
  EXPECT_EQ(test::ReadFileText(config), before);
  // symlink_status also counts a link whose target is gone; if the case made a link, it must still
  // be a link and not a regular file.
  if (fs::exists(fs::symlink_status(dir_ / "link.json"))) {
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  }
}

const std::vector<OverInputCase> kOverInput = {
    {"eds_to_the_configuration", "c.json", {"eds", "CONFIG", "-o", "CONFIG"}, "EDS", "CONFIG"},
    {"eds_to_the_configuration_by_another_spelling", "c.json", {"eds", "CONFIG", "-o", "OTHER"}, "EDS", "OTHER"},
    {"eds_to_a_link_to_the_configuration", "c.json", {"eds", "CONFIG", "-o", "LINK"}, "EDS", "LINK"},
    {"eds_into_the_folder_of_a_configuration_named_COPn5_eds",
     "COPn5.eds",
     {"eds", "CONFIG", "--out-dir", "DIR"},
     "EDS",
     "DIR/COPn5.eds"},
    {"dcf_to_the_configuration", "c.json", {"dcf", "CONFIG", "-o", "CONFIG"}, "DCF", "CONFIG"},
    {"dcf_into_the_folder_of_a_configuration_named_COPn7_dcf_for_node_7",
     "COPn7.dcf",
     {"dcf", "CONFIG", "--out-dir", "DIR", "--node-id", "7"},
     "DCF",
     "DIR/COPn7.dcf"},
    {"iomap_csv_to_the_configuration", "c.json", {"iomap", "CONFIG", "--csv", "-o", "CONFIG"}, "I/O map", "CONFIG"},
};

INSTANTIATE_TEST_SUITE_P(Commands, NtbctlOutputOverInput, ::testing::ValuesIn(kOverInput),
                         [](const ::testing::TestParamInfo<OverInputCase>& p) { return p.param.name; });

TEST_F(NtbctlOutputs, a_windows_device_name_is_refused_before_anything_is_written) {
#ifndef _WIN32
  GTEST_SKIP() << "NUL and COM1 are ordinary file names on POSIX systems";
#else
  // The test expects NUL to be treated as a device even inside a folder, and below com1 even with
  // an extension.
  const fs::path nul = dir_ / "NUL";
  const auto eds = Ntbctl({"eds", config_, "-o", nul.string()});
  EXPECT_EQ(eds.exitCode, 3);
  EXPECT_EQ(eds.err, "ntbctl: Cannot write the EDS file " + nul.string() + ": " + nul.string() +
                         " is a device: only regular files are written\n");
  const fs::path com = dir_ / "com1.json";
  const auto init = Ntbctl({"init", "--slots", "1", "--modules", "4012H8", "-o", com.string()});
  EXPECT_EQ(init.exitCode, 3);
  // Only the part naming the path and the reason is checked for init.
  EXPECT_NE(init.err.find(com.string() + " is a device: only regular files are written"), std::string::npos)
      << init.err;
  EXPECT_EQ(init.out, "");
#endif
}

// As root every file can be replaced: ntbctl's own program file is not.
TEST_F(NtbctlOutputs, its_own_program_file_is_refused_as_an_output_and_kept) {
#ifdef _WIN32
  GTEST_SKIP() << "a copy of ntbctl.exe needs its libraries beside it; the file check is tested in replace_file_test";
#else
  // A copy inside the test folder is run and targeted, so the built program is never what a
  // failing check would overwrite.
  const fs::path program = dir_ / "ntbctl";
  fs::copy_file(NTBCTL_PATH, program);
  const std::string before = test::ReadFileText(program);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"eds", config_, "-o", program.string()}, "EDS file"},
      {{"dcf", config_, "-o", program.string()}, "DCF file"},
      {{"iomap", config_, "--csv", "-o", program.string()}, "I/O map file"},
  };
  for (const auto& [arguments, kind] : cases) {
    std::vector<std::string> command = arguments;
    // The copy itself is started, so the target is the program that is running.
    command.insert(command.begin(), program.string());
    const auto r = RunProcess(command);
    EXPECT_EQ(r.exitCode, 3) << arguments[0] << ": " << r.err;
    EXPECT_EQ(r.err, "ntbctl: Cannot write the " + kind + " " + program.string() + ": " + program.string() +
                         " is the program that is running; write to another file\n");
  }
  // Every byte of the copy is unchanged after all three refusals.
  EXPECT_EQ(test::ReadFileText(program), before);
#endif
}

TEST_F(NtbctlOutputs, out_dir_is_made_when_missing_as_the_help_example_shows) {
  // Neither eds nor eds/line2 exists yet; both folders must be made.
  const fs::path folder = dir_ / "eds" / "line2";
  const auto r = Ntbctl({"eds", config_, "--out-dir", folder.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Standard output lists the path of the written file, named after node id 5.
  EXPECT_EQ(r.out, (folder / "COPn5.eds").string() + "\n");
  EXPECT_TRUE(fs::is_regular_file(folder / "COPn5.eds"));
}

TEST_F(NtbctlOutputs, verbose_is_taken_before_and_after_the_command) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-v", "show", config_}, std::vector<std::string>{"show", config_, "-v"},
        std::vector<std::string>{"show", "-v", config_}}) {
    const auto r = Ntbctl(arguments);
    // -v is accepted before the command, after its arguments, and between them.
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
}

TEST_F(NtbctlOutputs, usage_errors_with_json_are_failure_objects) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"eds", "--json"}, "config is required (\"ntbctl help\" lists the commands and their options)"},
      {{"show", "x.json", "--bogus", "--json"},
       "The following argument was not expected: --bogus (\"ntbctl help\" lists the commands and their options)"},
      {{"dowload", "--json"}, "unknown command \"dowload\""},
  };
  for (const Case& c : cases) {
    const auto r = Ntbctl(c.arguments);
    EXPECT_EQ(r.exitCode, 2);
    // parse throws if standard output is not exactly one JSON value, which fails the test with the
    // exception.
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ok"], false);
    EXPECT_EQ(j["outcome"], "usageError");
    EXPECT_EQ(j["message"], c.message);
    EXPECT_EQ(j["exitCode"], 2);
  }
}

}  // namespace
}  // namespace ntb
