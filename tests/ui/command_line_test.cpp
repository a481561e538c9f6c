// ntbconfig's own command line: a configuration file to open, and what it
// says about its arguments.

#include <gtest/gtest.h>

#include <string>

#include "run_process.h"

// The Windows program is a window program: tests/wine reads its help.
#if defined(NTBCONFIG_PATH) && !defined(_WIN32)
namespace ntb::ui::test {
namespace {

TEST(NtbconfigCommandLine, help_names_the_file_to_open_and_an_example) {
  const auto r = ntb::test::RunProcess({NTBCONFIG_PATH, "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Usage: ntbconfig [--port PATH] [FILE.json]\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  ntbconfig line2.json\n"), std::string::npos) << r.out;
}

TEST(NtbconfigCommandLine, two_files_are_a_usage_error) {
  const auto r = ntb::test::RunProcess({NTBCONFIG_PATH, "a.json", "b.json"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("ntbconfig: one configuration file at most, not a.json b.json\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ntb::ui::test
#endif
