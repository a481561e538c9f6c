#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ntb/util/replace_file.h"

namespace ntb {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("ntb_replace_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Nothing but the named files is left in the folder (no temporary file).
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  fs::path folder_;
};

TEST_F(ReplaceFileTest, WritesANewFileAndReplacesAnOldOne) {
  const fs::path target = folder_ / "COPn5.eds";
  ASSERT_TRUE(ReplaceFile(target, "first\r\n"));
  EXPECT_EQ(ReadAll(target), "first\r\n");
  ASSERT_TRUE(ReplaceFile(target, "second"));
  EXPECT_EQ(ReadAll(target), "second");
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(ReplaceFileTest, AMissingFolderIsNamedAndNothingIsWritten) {
  const auto written = ReplaceFile(folder_ / "absent" / "x.eds", "text");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "the folder " + (folder_ / "absent").string() + " does not exist");
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(ReplaceFileTest, AFolderOfTheTargetsNameIsLeftAlone) {
  fs::create_directory(folder_ / "x.eds");
  const auto written = ReplaceFile(folder_ / "x.eds", "text");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "a folder of that name is in the way");
  EXPECT_TRUE(fs::is_directory(folder_ / "x.eds"));
  EXPECT_EQ(FilesInFolder(), 1u);
}

}  // namespace
}  // namespace ntb
