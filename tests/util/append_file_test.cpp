/*
 * Tests for AppendFile, run in a fresh folder per test process. They check that opening keeps what
 * the file already held and that appended lines follow it. They check that folders, FIFOs,
 * devices, unwritable files and missing parent folders are refused with exact messages. A final
 * test has several forked processes append long lines at once, then checks that every line is
 * whole and each writer's lines keep their order.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ntb/util/append_file.h"

namespace ntb {
namespace {

struct AppendFileTest : testing::Test {
  AppendFileTest() {
    // The folder is named by process id, so test programs running side by side do not share it;
    // forked children inherit the same path.
    folder = std::filesystem::temp_directory_path() / ("ntb_append_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  // Children end with _exit, which skips this destructor, so only the parent removes the folder.
  ~AppendFileTest() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(AppendFileTest, lines_go_after_what_the_file_held) {
  const auto path = folder / "run.jsonl";
  // Text written before opening shows that Open does not truncate the file.
  std::ofstream(path) << "earlier\n";
  {
    // The inner block ends log's lifetime before the file is read back below.
    auto log = AppendFile::Open(path);
    ASSERT_TRUE(log) << log.error();
    ASSERT_TRUE(log->Append("one\n"));
    ASSERT_TRUE(log->Append("two\n"));
  }
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "earlier\none\ntwo\n");
}

TEST_F(AppendFileTest, a_folder_a_fifo_and_a_device_are_refused_before_anything_is_written) {
  // A FIFO made inside the test folder, so the refusal is checked without touching any system
  // pipe.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {folder, folder.string() + " is a folder: the log must be a regular file"},
      {folder / "fifo", (folder / "fifo").string() + " is a FIFO: the log must be a regular file"},
      {"/dev/null", "/dev/null is a device: the log must be a regular file"}};
  // Each case must fail, and the message must name both the path and its kind.
  for (const auto& [path, message] : cases) {
    const auto log = AppendFile::Open(path);
    ASSERT_FALSE(log) << path;
    EXPECT_EQ(log.error(), message);
  }
  // A parent folder that does not exist is reported with the system's text for the open failure.
  const auto missingFolder = AppendFile::Open(folder / "none" / "run.jsonl");
  ASSERT_FALSE(missingFolder);
  EXPECT_EQ(missingFolder.error(), "cannot open " + (folder / "none" / "run.jsonl").string() +
                                       ": No such file or directory");
}

TEST_F(AppendFileTest, a_file_the_user_may_not_write_is_refused_with_the_reason) {
  // Permission bits do not stop root, so the refusal could not be observed.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const auto path = folder / "readonly.jsonl";
  std::ofstream(path) << "";
  ::chmod(path.c_str(), 0400);
  // The empty file has been made read-only for its owner, so opening it to append must fail.
  const auto refused = AppendFile::Open(path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot open " + path.string() + ": Permission denied");
}

TEST_F(AppendFileTest, several_processes_appending_at_once_leave_whole_lines_only) {
  const auto path = folder / "shared.jsonl";
  constexpr int kWriters = 6;
  constexpr int kLines = 150;
  // Lines longer than a pipe's atomic size, so a split would show.
  const auto lineOf = [](int writer, int index) {
    // For example, lineOf(2, 7) is "2:7:", then 5000 copies of 'c', then a newline.
    return std::to_string(writer) + ":" + std::to_string(index) + ":" + std::string(5000, static_cast<char>('a' + writer)) + "\n";
  };
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto log = AppendFile::Open(path);
      // Distinct exit codes tell an open failure from an append failure. The parent only checks
      // for zero.
      if (!log) ::_exit(2);
      for (int i = 0; i < kLines; ++i)
        if (!log->Append(lineOf(writer, i))) ::_exit(3);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that crashed or exited nonzero fails the test, even if the file looks right.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(path);
  std::map<int, int> nextOf;
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    // A line torn by another writer's bytes may lack the second colon, so it cannot be parsed.
    ASSERT_NE(second, std::string::npos) << "line " << count;
    const int writer = std::stoi(line.substr(0, first));
    const int index = std::stoi(line.substr(first + 1, second - first - 1));
    // The line is rebuilt from its own writer and index, so any interleaved or cut bytes make it
    // differ.
    ASSERT_EQ(line + "\n", lineOf(writer, index)) << "line " << count << " is not whole";
    // nextOf starts each writer at 0 on first lookup.
    EXPECT_EQ(index, nextOf[writer]++) << "writer " << writer;  // each writer's lines in its own order
  }
  // Six writers times 150 lines gives 900, so no line was lost or split into two.
  EXPECT_EQ(count, kWriters * kLines);
}

}  // namespace
}  // namespace ntb
