// The output planner: what it refuses before the first EEPROM write, in the
// words the front ends show, and that asking the system leaves nothing behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/jobs/output_plan.h"
#include "test_files.h"

namespace ntb::jobs {
namespace {

namespace fs = std::filesystem;

// One refusal the planner must give. The case builds its obstacle inside a fresh temporary folder,
// and the expected reason is compared word for word once its placeholders are filled in.
struct RefusedCase {
  const char* name;
  // Makes what sits in the folder; returns the target's path.
  std::function<fs::path(const fs::path& folder)> prepare;
  // The reason, with "<folder>" for the test's folder.
  const char* reason;
};

// Lets gtest print a case through the shared case printer instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

// Each parameterised run gets its own temporary folder, so one case's files never reach another's.
class RefusedOutput : public testing::TestWithParam<RefusedCase> {
 protected:
  test::TemporaryFolder folder;
};

// "<folder>/" is the folder with the system's separator after it.
std::string WithFolder(std::string text, const fs::path& folder) {
  // Appending an empty component makes the path end with the system's separator; on POSIX "/tmp/x"
  // becomes "/tmp/x/".
  const std::string inside = (folder / "").string();
  // The "<folder>/" form (9 characters) is replaced first. Doing the bare form first would leave
  // the written "/" behind, which differs from the separator where that is a backslash. Each pass
  // searches from the start again.
  for (std::size_t at; (at = text.find("<folder>/")) != std::string::npos;) text.replace(at, 9, inside);
  // Any remaining bare "<folder>" (8 characters) gets the folder with no separator after it, as in
  // "<folder>/plain is not a folder" versus a reason ending in the folder itself.
  for (std::size_t at; (at = text.find("<folder>")) != std::string::npos;) text.replace(at, 8, folder.string());
  return text;
}

TEST_P(RefusedOutput, is_refused_by_the_check_and_the_preparation_with_its_reason) {
  // The case's lambda builds the obstacle and hands back the path the planner is asked about.
  const fs::path target = GetParam().prepare(folder.path());
  const auto checked = CheckOutput(target);
  // ASSERT, so error() is only read from a result that really failed.
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), WithFolder(GetParam().reason, folder.path()));
  // Preparation must refuse the same target with exactly the check's words, so the front ends show
  // one wording whichever step they run.
  const auto prepared = PrepareOutput(target);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), checked.error());
}

// The empty prefix leaves names such as RefusedOutput/a_folder_that_does_not_exist, taken from
// each case by test::ByName.
INSTANTIATE_TEST_SUITE_P(
    , RefusedOutput,
    testing::Values(
        RefusedCase{"a_folder_in_the_files_place",
                    [](const fs::path& f) {
                      // A directory carrying the target's file name must not count as a place to
                      // write the file.
                      fs::create_directory(f / "COPn5.eds");
                      return f / "COPn5.eds";
                    },
                    "a folder of that name is in the way"},
        RefusedCase{"a_folder_that_does_not_exist", [](const fs::path& f) { return f / "gone" / "COPn5.eds"; },
                    "the folder <folder>/gone does not exist"},
        RefusedCase{"a_folder_that_is_a_file",
                    [](const fs::path& f) {
                      // The temporary ofstream writes "x" and closes at the end of the statement,
                      // so "plain" exists as a regular file before a path under it is returned.
                      std::ofstream(f / "plain") << "x";
                      return f / "plain" / "COPn5.eds";
                    },
                    "<folder>/plain is not a folder"}),
    test::ByName());

// The refusal ends with the system's own reason, which varies, so only the planner's prefix is
// pinned.
TEST(OutputPlan, a_folder_the_system_will_not_write_into_is_refused_for_every_user) {
  test::TemporaryFolder folder;
  test::UnwritableFolder locked(folder.path() / "locked");
  // UnwritableFolder may fail to lock the folder, for example for a user allowed to write
  // anywhere; the test is then skipped rather than passed.
  if (!locked.made()) GTEST_SKIP() << "this system lets the tests write into every folder";
  const auto checked = CheckOutput(locked.path() / "COPn5.eds");
  ASSERT_FALSE(checked);
  // Streaming the error shows the actual text whenever the prefix does not match.
  EXPECT_TRUE(checked.error().starts_with("cannot create a file in " + locked.path().string() + ": "))
      << checked.error();
  EXPECT_FALSE(PrepareOutput(locked.path() / "COPn5.eds"));
  // Checking the folder itself must give the very words given for a file inside it.
  const auto asFolder = CheckOutputFolder(locked.path());
  ASSERT_FALSE(asFolder);
  EXPECT_EQ(asFolder.error(), checked.error());
  // CannotWriteMessage joins the file kind, the path and the reason as "Cannot write the EDS file
  // <path>: <reason>".
  EXPECT_EQ(CannotWriteMessage("EDS", locked.path() / "COPn5.eds", checked.error()),
            "Cannot write the EDS file " + (locked.path() / "COPn5.eds").string() + ": " + checked.error());
}

TEST(OutputPlan, a_folder_that_takes_files_passes_and_keeps_no_probe_file) {
  test::TemporaryFolder folder;
  // A file already in place must not stop either check, whether the target is that file or a new
  // one.
  std::ofstream(folder.path() / "COPn6.eds") << "old";
  EXPECT_TRUE(CheckOutputFolder(folder.path()));
  EXPECT_TRUE(CheckOutput(folder.path() / "COPn5.eds"));
  EXPECT_TRUE(CheckOutput(folder.path() / "COPn6.eds"));
  auto prepared = PrepareOutput(folder.path() / "COPn5.eds");
  ASSERT_TRUE(prepared) << prepared.error();
  // Only the file that was there: the probes are gone, nothing new is written before Write.
  std::vector<std::string> names;
  // Lists what the folder holds after preparation; with a single expected entry the iterator's
  // unspecified order does not matter.
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"COPn6.eds"});
  // Only Write creates the target file.
  ASSERT_TRUE(prepared->Write("new"));
  EXPECT_TRUE(fs::exists(folder.path() / "COPn5.eds"));
}

TEST(OutputPlan, the_output_folder_is_made_when_missing_and_refused_when_a_file_is_there) {
  test::TemporaryFolder folder;
  // Both missing levels, "a" and "a/b", must be made.
  EXPECT_TRUE(MakeOutputFolder(folder.path() / "a" / "b"));
  EXPECT_TRUE(fs::is_directory(folder.path() / "a" / "b"));
  std::ofstream(folder.path() / "file") << "x";
  const auto refused = MakeOutputFolder(folder.path() / "file");
  ASSERT_FALSE(refused);
  // A regular file where the folder should be is refused with the same "is not a folder" wording
  // the refused cases use.
  EXPECT_EQ(refused.error(), (folder.path() / "file").string() + " is not a folder");
}

}  // namespace
}  // namespace ntb::jobs
