/*
 * Tests WriteEdsFile, which puts EDS text into a folder as COPn<node>.eds. It returns either the
 * path it wrote or an error text naming the target file and the cause. Each test gets a fresh
 * temporary folder from the fixture, and Entries lists what is left there. A temporary file left
 * behind by the writer therefore fails the test. The cases cover a fresh write, replacing a longer
 * file, a missing folder, a plain file given as the folder, a folder that refuses new files, and a
 * folder where the file should be. On POSIX they also cover a write cut short by the file-size
 * limit and the mode of a new file.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ntb/canopen/eds_file.h"

namespace ntb {
namespace {

namespace fs = std::filesystem;

class EdsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps repeated or parallel runs from sharing a folder. create_directory
    // returns false when the name already exists, and the assert turns that into a failure.
    dir_ = fs::temp_directory_path() / ("ntb-eds-" + std::to_string(std::random_device()()));
    ASSERT_TRUE(fs::create_directory(dir_)) << dir_;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  static std::string Read(const fs::path& path) {
    // Binary mode, so CR LF line ends come back byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  // Names of everything in the folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Sorted because directory_iterator gives no defined order.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

const std::string kText = "[FileInfo]\r\nFileName=COPN5.eds\r\n\r\n";

TEST_F(EdsFileTest, WritesTheFileNamedAfterTheNodeId) {
  // Node 5 gives the name COPn5.eds in the folder passed in.
  const auto written = WriteEdsFile(dir_, kText, 5);
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(*written, dir_ / "COPn5.eds");
  EXPECT_EQ(Read(*written), kText);
  EXPECT_EQ(Entries(), std::vector<std::string>{"COPn5.eds"});
}

TEST_F(EdsFileTest, ReplacesAnExistingFileCompletely) {
  // The old file is longer than kText, so any tail of x's left behind shows up in the comparison
  // below.
  Put(dir_ / "COPn12.eds", std::string(10000, 'x'));
  // A file of another node in the same folder must come through unchanged.
  Put(dir_ / "COPn5.eds", "other node");
  const auto written = WriteEdsFile(dir_, kText, 12);
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(Read(dir_ / "COPn12.eds"), kText);
  EXPECT_EQ(Read(dir_ / "COPn5.eds"), "other node");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"COPn12.eds", "COPn5.eds"}));
}

TEST_F(EdsFileTest, MissingFolderIsNamedInTheError) {
  const fs::path missing = dir_ / "missing";
  const auto written = WriteEdsFile(missing, kText, 5);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Cannot write the EDS file " + (missing / "COPn5.eds").string() + ": the folder " +
                                 missing.string() + " does not exist");
  // The writer does not create the missing folder.
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(EdsFileTest, RegularFileAsFolderIsRefused) {
  const fs::path file = dir_ / "plain";
  Put(file, "data");
  const auto written = WriteEdsFile(file, kText, 5);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(),
            "Cannot write the EDS file " + (file / "COPn5.eds").string() + ": " + file.string() + " is not a folder");
  // The plain file keeps its content.
  EXPECT_EQ(Read(file), "data");
}

// Permission bits do not stop root; sysfs refuses new files to everyone.
TEST_F(EdsFileTest, FolderThatRefusesNewFilesGivesTheReason) {
  if (!fs::is_directory("/sys/kernel")) GTEST_SKIP() << "no /sys/kernel";
  const auto written = WriteEdsFile("/sys/kernel", kText, 5);
  ASSERT_FALSE(written.has_value());
  // (Under Wine the same folder refuses too; the path then joins with a backslash.)
  EXPECT_TRUE(written.error().starts_with("Cannot write the EDS file " + (fs::path("/sys/kernel") / "COPn5.eds").string() +
                                          ": cannot create a file in /sys/kernel: "))
      << written.error();
  EXPECT_FALSE(fs::exists("/sys/kernel/COPn5.eds"));
}

TEST_F(EdsFileTest, FolderInTheWayOfTheFileIsReportedAndKept) {
  // A folder with a file inside stands where the EDS file would go. The writer must report it and
  // leave both untouched.
  fs::create_directory(dir_ / "COPn5.eds");
  Put(dir_ / "COPn5.eds" / "keep", "keep");
  const auto written = WriteEdsFile(dir_, kText, 5);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(),
            "Cannot write the EDS file " + (dir_ / "COPn5.eds").string() + ": a folder of that name is in the way");
  EXPECT_EQ(Read(dir_ / "COPn5.eds" / "keep"), "keep");
  EXPECT_EQ(Entries(), std::vector<std::string>{"COPn5.eds"});
}

#ifndef _WIN32  // file-size limits and permission bits are POSIX matters
// A write that fails half way (here: the file-size limit, as a full disk would)
// leaves the old file as it was and no temporary file behind.
TEST_F(EdsFileTest, FailedWriteKeepsTheOldFileAndLeavesNoPartialFile) {
  const std::string old = "old complete EDS\r\n";
  Put(dir_ / "COPn5.eds", old);
  const std::string big(64 * 1024, 'y');

  // The saved limit and signal handler are put back right after the call, so the retry below and
  // later tests write normally.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // 4096 bytes, well below the 64 * 1024 = 65536-byte text, so the write stops partway.
  small.rlim_cur = 4096;
  // With SIGXFSZ ignored, the write past the limit fails with an error instead of ending the test
  // process.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto written = WriteEdsFile(dir_, big, 5);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  ASSERT_FALSE(written.has_value());
  // "File too large" is the system's text for the size-limit error, appended after the path.
  EXPECT_EQ(written.error(), "Cannot write the EDS file " + (dir_ / "COPn5.eds").string() + ": File too large");
  EXPECT_EQ(Read(dir_ / "COPn5.eds"), old);
  // Only the old file remains: no partial or temporary file.
  EXPECT_EQ(Entries(), std::vector<std::string>{"COPn5.eds"});

  // Once the cause is gone the same call succeeds.
  const auto retried = WriteEdsFile(dir_, big, 5);
  ASSERT_TRUE(retried.has_value()) << retried.error();
  EXPECT_EQ(Read(dir_ / "COPn5.eds"), big);
}

TEST_F(EdsFileTest, NewFileGetsOrdinaryPermissions) {
  // With umask 022, a file created with mode 0666 ends up 0644: owner read and write, group and
  // others read. The old mask is restored at once so other tests keep it.
  const mode_t saved = ::umask(022);
  const auto written = WriteEdsFile(dir_, kText, 1);
  ::umask(saved);
  ASSERT_TRUE(written.has_value()) << written.error();
  const fs::perms perms = fs::status(*written).permissions();
  EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::others_read);
}

#endif

}  // namespace
}  // namespace ntb
