/*
 * Runs the ntbctl binary as a child process through RunProcess and checks its "show" command from
 * outside, by exit code, stdout and stderr. One test walks every JSON example. Others pin the text
 * summary of one example and the fields of the --json output. The rest check that bad files, a
 * missing file, bad usage and fuzzer-found inputs all exit with 2, print their message on stderr
 * and print nothing on stdout. All paths come from build-time macros, so the tests need the test
 * data, example and fuzz corpus folders to be present.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "run_process.h"

namespace ntb {
namespace {

using test::RunProcess;

// Configuration test files sit in a "config" subfolder of the test data directory.
const std::filesystem::path kData = std::filesystem::path(NTB_TEST_DATA_DIR) / "config";
const std::filesystem::path kExamples = std::filesystem::path(NTB_EXAMPLES_DIR);
// Files found by the fuzzer. Each must be refused as a configuration error, never a crash.
const std::filesystem::path kCrashes = std::filesystem::path(NTB_FUZZ_CORPUS_DIR) / "config";

TEST(NtbctlShow, EveryExampleShowsASummary) {
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    // Only .json files count as examples; any other file in the folder is skipped and not counted.
    if (entry.path().extension() != ".json") continue;
    ++examples;
    const auto r = RunProcess({NTBCTL_PATH, "show", entry.path().string()});
    EXPECT_EQ(r.exitCode, 0) << entry.path() << "\n" << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // rfind with start position 0 can only match at index 0, so this is a starts-with test: the
    // summary must begin with the device line.
    EXPECT_EQ(r.out.rfind("Device: NTB-3", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Totals (bytes): AI "), std::string::npos);
  }
  // Keeps the test from passing with nothing checked when the examples folder holds no JSON file.
  EXPECT_GE(examples, 1);
}

TEST(NtbctlShow, SummaryShowsModelsKindsAndRangeTexts) {
  const auto r = RunProcess({NTBCTL_PATH, "show", (kExamples / "mixed-4slot.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The expected substrings include the trailing newline, so the spacing and the end of each line
  // are fixed as well as the words.
  EXPECT_NE(r.out.find("Device: NTB-3460 (4 slots), node ID 5, baud rate 125 kbit/s\n"), std::string::npos);
  EXPECT_NE(r.out.find("Slot 1: 43105RC  AI(0x03)  8 channels  43K type code 5\n"), std::string::npos);
  // Channel rows are indented by four spaces and end with a space after the range text.
  EXPECT_NE(r.out.find("    CH 0  0D: -20mA ~ +20mA \n"), std::string::npos);
  EXPECT_NE(r.out.find("Slot 2: (empty or not supported)\n"), std::string::npos);
  EXPECT_NE(r.out.find("Slot 3: 4012H (4012H16)"), std::string::npos);
  EXPECT_NE(r.out.find("    CH15   1: DI \n"), std::string::npos);
}

TEST(NtbctlShow, JsonHasTheModelWithNamesAsEveryCommandGivesThem) {
  const auto r = RunProcess({NTBCTL_PATH, "show", "--json", (kData / "counters-pulse-2slot.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // parse throws if stdout is not exactly one JSON document, and that fails the test.
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["slotCount"], 2);
  EXPECT_EQ(j["nodeId"], 12);
  EXPECT_EQ(j["baudRate"], 250);
  EXPECT_EQ(j["totals"]["counterInputBytes"], 32);
  EXPECT_EQ(j["totals"]["pulseOutputBytes"], 8);
  EXPECT_EQ(j["inputSlotList"].size(), 2u);
  EXPECT_EQ(j["inputSlotList"][0]["kind"], "counter");
  // channelSetting gives the stored value of each channel; for channel 0 of the first slot here
  // that value is 4.
  EXPECT_EQ(j["slots"][0]["channelSetting"][0], 4);
  EXPECT_EQ(j["slots"][1]["modelName"], "4047");
  EXPECT_EQ(j["slots"][1]["family"], "4K");
  EXPECT_EQ(j["slots"][1]["channels"]["pulseOutputs"], 8);
  // A key that does not apply to a slot is left out, not written as null or false.
  EXPECT_FALSE(j["slots"][1].contains("pulseLong"));
}

// One failing invocation: the arguments after the binary, and a text that stderr must contain.
struct BadFile {
  std::vector<std::string> args;
  std::string stderrStart;
};

TEST(NtbctlShow, BadFilesAndUsageExitWithTwo) {
  const std::string bad = (kData / "bad_pair.json").string();
  // The cases cover a file that fails validation (the message names the file, the slot and both
  // channels), an unreadable file, a missing argument, an unknown command with and without a close
  // match, and an option given with no subcommand.
  const std::vector<BadFile> cases = {
      {{"show", bad}, "ntbctl: " + bad + ": channelSettings slot 1 channels 0 and 1:"},
      {{"show", (kData / "missing.json").string()}, "ntbctl: cannot read "},
      {{"show"}, "config is required"},
      {{"frobnicate"}, "ntbctl: unknown command \"frobnicate\" (\"ntbctl help\" lists the commands)\n"},
      {{"dowload"}, "ntbctl: unknown command \"dowload\"; did you mean \"download\"? (\"ntbctl help\" lists the commands)\n"},
      {{"--verbose"}, "A subcommand is required"},
  };
  for (const BadFile& c : cases) {
    std::vector<std::string> argv{NTBCTL_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = RunProcess(argv);
    // Every case, whether a bad file or bad usage, must exit with 2. The last argument identifies
    // the case in a failure message.
    EXPECT_EQ(r.exitCode, 2) << c.args.back();
    EXPECT_NE(r.err.find(c.stderrStart), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// Inputs that once crashed ntbctl or leaked raw bytes: a configuration error
// (exit 2) with file and position, on stderr as printable ASCII.
TEST(NtbctlShow, HostileFilesAreConfigurationErrors) {
  struct Hostile {
    std::string file;
    std::string message;
  };
  const std::vector<Hostile> cases = {
      {"crash-deep-nesting.json",
       "line 1, column 45: lists and objects nested deeper than 3 levels; a configuration needs no more"},
      {"crash-number-overflow.json", "not a valid JSON file: line 1, column 16: number overflow parsing '1e400'"},
      {"crash-utf16.json",
       "not a valid JSON file: line 1, column 1: syntax error while parsing value - invalid literal; last read: "
       "'\\xFF'"},
  };
  for (const Hostile& c : cases) {
    const std::string path = (kCrashes / c.file).string();
    // Each hostile file goes through both show and eds, and both must report it the same way. eds
    // gets the test temp directory as its output folder, so nothing is written into the source
    // tree.
    const std::vector<std::vector<std::string>> commands = {{NTBCTL_PATH, "show", path},
                                                            {NTBCTL_PATH, "eds", path, "--out-dir", testing::TempDir()}};
    for (const auto& argv : commands) {
      const auto r = RunProcess(argv);
      EXPECT_EQ(r.exitCode, 2) << argv[1] << " " << c.file;
      // Whole-stderr equality: exactly one line made of the prefix, the path and the message. In
      // the UTF-16 case the offending byte appears as the four characters \xFF.
      EXPECT_EQ(r.err, "ntbctl: " + path + ": " + c.message + "\n");
      EXPECT_TRUE(r.out.empty()) << r.out;
    }
  }
}

}  // namespace
}  // namespace ntb
