// Every JSON object ntbctl prints, whatever bytes the user's paths hold: a
// byte that is not UTF-8 is printed as U+FFFD, never the end of the command
// without its object ("internal error" and exit code 1).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "run_process.h"
#include "test_files.h"

namespace ntb {
namespace {

namespace fs = std::filesystem;

const fs::path kConfigs = fs::path(NTB_TEST_DATA_DIR) / "config";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct OddPathCase {
  const char* name;
  // The arguments after ntbctl; "<odd>" is the path of a file named x, the byte 0xFF, .json in a fresh folder.
  std::vector<std::string> arguments;
  int exitCode;
  bool ok;
  const char* key;  // the member that names the path
};

void PrintTo(const OddPathCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class OddPath : public testing::TestWithParam<OddPathCase> {
 protected:
  test::TemporaryFolder folder;
};

TEST_P(OddPath, gives_a_json_object_with_the_byte_replaced) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows passes arguments as UTF-16: a byte that is not UTF-8 cannot be given";
#else
  const OddPathCase& c = GetParam();
  const std::string odd = (folder.path() / "x\xFF.json").string();
  std::vector<std::string> argv = {NTBCTL_PATH};
  for (const std::string& argument : c.arguments) argv.push_back(argument == "<odd>" ? odd : argument);
  const auto r = test::RunProcess(argv);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
  nlohmann::json j;
  ASSERT_NO_THROW(j = nlohmann::json::parse(r.out)) << r.out;
  EXPECT_EQ(j["ok"], c.ok);
  if (!c.ok) {
    EXPECT_EQ(j["exitCode"], c.exitCode);
  }
  const std::string named = j[c.key].get<std::string>();
  EXPECT_NE(named.find((folder.path() / "x").string() + std::string(kReplacement) + ".json"), std::string::npos) << named;
#endif
}

const std::string kGood = (kConfigs / "counters-pulse-2slot.json").string();

INSTANTIATE_TEST_SUITE_P(
    , OddPath,
    testing::Values(
        OddPathCase{"show_of_a_missing_file", {"show", "<odd>", "--json"}, 2, false, "message"},
        OddPathCase{"eds_of_a_missing_file", {"eds", "<odd>", "--json"}, 2, false, "message"},
        OddPathCase{"dcf_of_a_missing_file", {"dcf", "<odd>", "--json"}, 2, false, "message"},
        OddPathCase{"diff_with_a_missing_file", {"diff", kGood, "<odd>", "--json"}, 2, false, "message"},
        OddPathCase{"download_of_a_missing_file",
                    {"download", "--port", "/dev/ttyNTB-none", "--config", "<odd>", "--json"}, 2, false, "message"},
        OddPathCase{"eds_written_under_the_name", {"eds", kGood, "-o", "<odd>", "--json"}, 0, true, "edsFile"}),
    test::ByName());

}  // namespace
}  // namespace ntb
