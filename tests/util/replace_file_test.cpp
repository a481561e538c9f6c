/*
 * Tests ReplaceFile, PlanFileWrite and PreparedOutput::Prepare, each in a fresh folder per test.
 * Regular files are replaced whole, keeping their permissions and leaving no extra entry behind.
 * Through symbolic links, the file the link points to gets the text and the link stays. FIFOs and
 * character devices are written through and never replaced. Sockets, folders, missing folders, the
 * running program and, on Windows, reserved device names are refused with exact messages.
 * FilesInFolder is the check that no temporary file was left.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h names its own ReplaceFile (ReplaceFileA/W) by a macro.
#undef ReplaceFile
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <thread>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ntb/util/replace_file.h"

namespace ntb {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so "\r\n" comes back unchanged and can be compared byte for byte.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name give each test its own folder.
    folder_ = fs::temp_directory_path() / ("ntb_replace_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same seed and test name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Nothing but the named files is left in the folder (no temporary file).
  std::size_t FilesInFolder() const {
    // Counts only the top-level entries of the folder, including subfolders, links, FIFOs and
    // sockets.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  fs::path folder_;
};

TEST_F(ReplaceFileTest, WritesANewFileAndReplacesAnOldOne) {
  const fs::path target = folder_ / "COPn5.eds";
  // The "\r\n" checks that the text is written without newline translation.
  ASSERT_TRUE(ReplaceFile(target, "first\r\n"));
  EXPECT_EQ(ReadAll(target), "first\r\n");
  ASSERT_TRUE(ReplaceFile(target, "second"));
  EXPECT_EQ(ReadAll(target), "second");
  // Exactly one entry after two writes means no temporary file was left beside the target.
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(ReplaceFileTest, AMissingFolderIsNamedAndNothingIsWritten) {
  const auto written = ReplaceFile(folder_ / "absent" / "x.eds", "text");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "the folder " + (folder_ / "absent").string() + " does not exist");
  // Nothing at all is created, not even the missing folder.
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(ReplaceFileTest, AFolderOfTheTargetsNameIsLeftAlone) {
  fs::create_directory(folder_ / "x.eds");
  const auto written = ReplaceFile(folder_ / "x.eds", "text");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "a folder of that name is in the way");
  EXPECT_TRUE(fs::is_directory(folder_ / "x.eds"));
  // The one entry is the folder that stood in the way.
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(ReplaceFileTest, ASymbolicLinkStaysALinkAndItsTargetGetsTheText) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows; the Windows build replaces regular files only";
#else
  const fs::path file = folder_ / "real.json";
  const fs::path link = folder_ / "link.json";
  ASSERT_TRUE(ReplaceFile(file, "old"));
  // The relative target is resolved against the link's own folder, so it names real.json there.
  fs::create_symlink("real.json", link);
  ASSERT_TRUE(ReplaceFile(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  // The link's stored target text is unchanged.
  EXPECT_EQ(fs::read_symlink(link), "real.json");
  EXPECT_EQ(ReadAll(file), "new");
  // The two entries are real.json and the link.
  EXPECT_EQ(FilesInFolder(), 2u);
#endif
}

TEST_F(ReplaceFileTest, ALinkToNothingMakesTheFileWhereItPoints) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows; the Windows build replaces regular files only";
#else
  const fs::path link = folder_ / "link.eds";
  // The link points at a file that does not yet exist.
  fs::create_symlink("made.eds", link);
  ASSERT_TRUE(ReplaceFile(link, "text"));
  EXPECT_TRUE(fs::is_symlink(link));
  // symlink_status checks that made.eds itself is a regular file, not another link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / "made.eds")));
  EXPECT_EQ(ReadAll(folder_ / "made.eds"), "text");
#endif
}

TEST_F(ReplaceFileTest, AReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits; Windows files carry ACLs";
#else
  const fs::path target = folder_ / "line2.json";
  ASSERT_TRUE(ReplaceFile(target, "old"));
  // The file's mode is set to owner read and write plus group read, which the replacement must
  // carry over.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(ReplaceFile(target, "new"));
  // The mask drops set-id and sticky bits so that only the permission bits are compared.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
}

TEST_F(ReplaceFileTest, AFifoIsWrittenThroughAndStaysAFifo) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs in the file system";
#else
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The reader runs on its own thread because opening a FIFO blocks until the other end opens too.
  std::thread reader([&] {
    // Opening for reading waits for the writer; the text ends when it closes.
    received = ReadAll(fifo);
  });
  // The writer does not wait for a reader: retry until the reader has opened.
  std::expected<void, std::string> written;
  // 500 tries at 2 ms each allow about a second for the reader to open the FIFO.
  for (int attempt = 0; attempt < 500; ++attempt) {
    written = ReplaceFile(fifo, "through the pipe");
    if (written) break;
    ::usleep(2000);
  }
  reader.join();
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(received, "through the pipe");
  // The FIFO itself is still in place, not replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_EQ(FilesInFolder(), 1u);
#endif
}

TEST_F(ReplaceFileTest, AFifoWithoutAReaderIsRefusedAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs in the file system";
#else
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // With no reader, ReplaceFile must fail rather than wait, and it must not put a file in the
  // FIFO's place.
  const auto written = ReplaceFile(fifo, "text");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "no program reads from the FIFO " + fifo.string());
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_EQ(FilesInFolder(), 1u);
#endif
}

TEST_F(ReplaceFileTest, ACharacterDeviceIsWrittenThroughAndNeverReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX device nodes; Windows' reserved device names are refused (AReservedDeviceNameIsRefused)";
#else
  // Only nodes inside the test's folder are written, so that a fault here can
  // never replace a system device when the tests run as root: a link to
  // /dev/null (the rename that used to replace it works in this folder as it
  // would for root in /dev) and, where the system lets us, a null device node.
  std::vector<fs::path> targets{folder_ / "null-link"};
  fs::create_symlink("/dev/null", targets.back());
  // mknod usually needs privilege; when it fails, only the link is checked.
  if (::mknod((folder_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back(folder_ / "null");
  for (const fs::path& target : targets) {
    // Through a link or directly, a character device is planned as a write through.
    const auto plan = PlanFileWrite(target);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->kind, FileWriteKind::WriteThrough) << target;
    EXPECT_TRUE(ReplaceFile(target, "discarded")) << target;
    // fs::status follows the link, so this checks that /dev/null is still a device.
    EXPECT_TRUE(fs::is_character_file(fs::status(target))) << target;
  }
  // The first target, the link, must still be a link after the write.
  EXPECT_TRUE(fs::is_symlink(targets.front()));
  // One entry per target means nothing else was created.
  EXPECT_EQ(FilesInFolder(), targets.size());
#endif
}

TEST_F(ReplaceFileTest, AFullDeviceReportsTheLostWrite) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full is a Linux device";
#else
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path link = folder_ / "full";
  fs::create_symlink("/dev/full", link);
  const auto written = ReplaceFile(link, "text");
  ASSERT_FALSE(written);
  // A failed write to the device is reported as an error, with the system's text for it.
  EXPECT_EQ(written.error(), "No space left on device");
  EXPECT_TRUE(fs::is_symlink(link));
#endif
}

TEST_F(ReplaceFileTest, ASocketIsRefusedAndLeftAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "Unix domain sockets in the file system are POSIX only";
#else
  const fs::path socketPath = folder_ / "s";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating NUL, hence the strict comparison.
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // bind creates the socket's entry in the folder.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const auto written = ReplaceFile(socketPath, "text");
  ::close(fd);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(),
            socketPath.string() + " is a socket: only regular files, FIFOs and character devices are written");
  EXPECT_TRUE(fs::is_socket(fs::symlink_status(socketPath)));
  EXPECT_EQ(FilesInFolder(), 1u);
#endif
}

TEST_F(ReplaceFileTest, PlanningWritesNothing) {
  // A target that does not exist is planned as a Replace of the same path, and nothing is created.
  const auto plan = PlanFileWrite(folder_ / "x.eds");
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->kind, FileWriteKind::Replace);
  EXPECT_EQ(plan->path, folder_ / "x.eds");
  EXPECT_EQ(FilesInFolder(), 0u);
}

// The file of this test program, as the system names it.
fs::path OwnProgramFile() {
#ifdef _WIN32
  // The buffer is sized for the longest Windows path; the call returns the count copied, and
  // resize trims to it.
  std::wstring name(32768, L'\0');
  name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
  return fs::path(name);
#else
  // On Linux, /proc/self/exe links to the running program's file.
  return fs::read_symlink("/proc/self/exe");
#endif
}

// Replacing the program that is running would take it from everyone who uses
// it (as root, a program of the system): refused, and it keeps every byte.
TEST_F(ReplaceFileTest, TheRunningProgramsOwnFileIsRefusedAndKept) {
  const fs::path program = OwnProgramFile();
  ASSERT_TRUE(fs::is_regular_file(program)) << program;
  // The program's bytes are read first so the last check can show that none changed.
  const std::string before = ReadAll(program);
  const auto plan = PlanFileWrite(program);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error(), program.string() + " is the program that is running; write to another file");
  const auto written = ReplaceFile(program, "text");
  ASSERT_FALSE(written);
  // ReplaceFile refuses with the same message as the plan.
  EXPECT_EQ(written.error(), plan.error());
  // Prepare refuses the running program as well.
  EXPECT_FALSE(PreparedOutput::Prepare(program));
#ifndef _WIN32
  // Through a link to it as well; the link stays.
  const fs::path link = folder_ / "program";
  // The link holds the program's absolute path.
  fs::create_symlink(program, link);
  const auto throughLink = ReplaceFile(link, "text");
  ASSERT_FALSE(throughLink);
  EXPECT_EQ(throughLink.error(), link.string() + " is the program that is running; write to another file");
  EXPECT_TRUE(fs::is_symlink(link));
#endif
  EXPECT_EQ(ReadAll(program), before);
}

// The names Windows keeps for its devices in every folder, in any case and
// with any extension: nothing is written, nothing is replaced.
TEST_F(ReplaceFileTest, AReservedDeviceNameIsRefused) {
#ifndef _WIN32
  GTEST_SKIP() << "NUL, CON and COM1 are ordinary file names on POSIX systems";
#else
  // Device names are matched in any case and with any extension.
  for (const std::string name : {"NUL", "nul.eds", "CON", "com1", "LPT9.json", "AUX", "PRN"}) {
    const fs::path target = folder_ / name;
    const auto plan = PlanFileWrite(target);
    ASSERT_FALSE(plan) << name;
    EXPECT_EQ(plan.error(), target.string() + " is a device: only regular files are written");
    const auto written = ReplaceFile(target, "text");
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error(), plan.error());
  }
  // A path in the device namespace is refused even though it is not in the test folder.
  const auto devicePath = PlanFileWrite(fs::path("\\\\.\\COM3"));
  ASSERT_FALSE(devicePath);
  EXPECT_EQ(devicePath.error(), "\\\\.\\COM3 is a device: only regular files are written");
  // Names that only begin like a device are files.
  for (const std::string name : {"CONFIG.json", "COM10.eds", "nullable.eds"}) {
    const auto plan = PlanFileWrite(folder_ / name);
    ASSERT_TRUE(plan) << name << ": " << plan.error();
    EXPECT_EQ(plan->kind, FileWriteKind::Replace);
  }
  // None of the refused or planned names created anything.
  EXPECT_EQ(FilesInFolder(), 0u);
#endif
}

}  // namespace
}  // namespace ntb
