// ntbctl as a new user meets it, without a device: models, init, show and eds,
// the suggestions for typos, --json failures, --strict and reproducible files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "eds_checker.h"
#include "run_process.h"

namespace ntb {
namespace {

using test::RunProcess;
namespace fs = std::filesystem;

// The example configurations shipped with the sources, shared by the tests below.
const fs::path kExamples = fs::path(NTB_EXAMPLES_DIR);

// Each test gets its own folder named by process ID and test name, so tests running in parallel
// processes do not share files.
class NewUser : public ::testing::Test {
 protected:
  // Removes any folder left with the same name before creating it empty.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ntbctl-new-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Also unsets SOURCE_DATE_EPOCH, which one test sets, so that value does not stay set for later
  // tests in the same process.
  void TearDown() override {
    fs::remove_all(dir_);
    test::UnsetEnvironment("SOURCE_DATE_EPOCH");
  }
  // Static, so it needs no fixture state. It puts the ntbctl binary before the arguments.
  static test::ProcessResult Ntbctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), NTBCTL_PATH);
    return RunProcess(arguments);
  }
  static std::string Read(const fs::path& path) { return test::ReadFileText(path); }
  fs::path dir_;
};

// rfind(..., 0) == 0 is a prefix test: the table must begin with the header. Rows are matched with
// their exact column spacing, each between newlines.
TEST_F(NewUser, models_lists_every_model_a_file_may_name) {
  const auto r = Ntbctl({"models"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("MODEL     FAMILY  KIND     CHANNELS                      SETTINGS\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n4012H8    4K      AI(0x03) 8 AI                          yes\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n4022      4K      DO&DI    16 DI, 16 DO                  yes\n"), std::string::npos) << r.out;
  for (const char* model : {"\n4011H16 ", "\n4012C ", "\n43111 ", "\n43131 ", "\n43105RC "})
    EXPECT_NE(r.out.find(model), std::string::npos) << model;

  // The JSON list must start with 4012H8, reporting 8 analog inputs and channel settings.
  const auto j = nlohmann::json::parse(Ntbctl({"models", "--json"}).out);
  EXPECT_EQ(j["ok"], true);
  const auto& first = j["models"][0];
  EXPECT_EQ(first["model"], "4012H8");
  EXPECT_EQ(first["family"], "4K");
  EXPECT_EQ(first["channels"]["analogInputs"], 8);
  EXPECT_EQ(first["channelSettings"], true);
}

// Each model's text must explain how its channelSettings entries are read. Examples are per
// channel for 4012H8, one value for all channels for 43105RC, and one bit map per 8 channels for
// 4022. 4030 has none.
TEST_F(NewUser, models_of_one_model_give_each_value_with_its_meaning) {
  struct Case {
    std::string model;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"4012H8",
       {"4012H8: 4K module, AI(0x03), 8 AI\n",
        "channelSettings entries: one entry per channel, channels 0 to 7 (entry n is channel n).\n",
        "  0: -10.00 V ~ +10.00 V\n", "  4: -20.00mA ~ +20.00mA\n", "Default entries: 0 0 0 0 0 0 0 0\n"}},
      {"43105RC",
       {"channelSettings entries: one setting for all 8 channels: give one entry (or equal entries).\n",
        "Values (range codes: write the number, or its two hexadecimal digits as text, e.g. \"1A\"):\n",
        "  1A: 0mA ~ +20mA  (= 26)\n"}},
      {"4022", {"channelSettings entries: one direction bit map per 8 channels: entry 0 for channels 0 to 7, entry 1 "
                "for channels 8 to 15; bit n set = channel n of the group is an input (DI), clear = an output (DO).\n"}},
      {"4030", {"No channel settings: leave it out of \"channelSettings\".\n"}},
  };
  // ASSERT stops at the first model whose command fails, since its missing lines would add
  // nothing.
  for (const Case& c : cases) {
    const auto r = Ntbctl({"models", c.model});
    ASSERT_EQ(r.exitCode, 0) << c.model << ": " << r.err;
    for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << c.model << ":\n" << r.out;
  }
}

// Lower-case names are accepted, and init writes them back in the catalogue's upper case.
TEST_F(NewUser, model_names_in_any_letter_case_are_the_models) {
  const auto one = Ntbctl({"models", "4012h8"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_TRUE(one.out.starts_with("4012H8: 4K module")) << one.out;
  const auto init = Ntbctl({"init", "--slots", "2", "--modules", "4012h8,43105rc"});
  ASSERT_EQ(init.exitCode, 0) << init.err;
  EXPECT_EQ(nlohmann::json::parse(init.out)["modules"], nlohmann::json::parse(R"(["4012H8", "43105RC"])"));
}

// /bin/sh redirects the example file into standard input, and "-" makes show read it from there.
// The test is skipped on Windows.
TEST_F(NewUser, show_reads_standard_input_for_a_dash) {
#ifdef _WIN32
  GTEST_SKIP() << "the redirection of standard input is a POSIX shell's (/bin/sh)";
#endif
  const auto r = RunProcess({"/bin/sh", "-c", std::string(NTBCTL_PATH) + " show - --json < " +
                                                  (kExamples / "ntb3460-sim.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["slotCount"], 4);
}

// Every typo is a usage error (exit 2) with an exact stderr line and nothing on stdout. The model
// hint is unquoted while the command hint is quoted.
TEST_F(NewUser, typos_get_a_suggestion) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"models", "4012H9"},
       "ntbctl: \"4012H9\" is not a model a configuration file may name; did you mean 4012H8? (\"ntbctl models\" "
       "lists them)\n"},
      {{"init", "--slots", "2", "--modules", "4012H9,none"},
       "ntbctl: --modules slot 0: \"4012H9\" is not a model a configuration file may name; did you mean 4012H8? "
       "(\"ntbctl models\" lists them)\n"},
      {{"prob", "--port", "/dev/null"},
       "ntbctl: unknown command \"prob\"; did you mean \"probe\"? (\"ntbctl help\" lists the commands)\n"},
  };
  for (const Case& c : cases) {
    const auto r = Ntbctl(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// "none" becomes null in modules. channelSettings is keyed by the slot index as text: 4022 in slot
// 0 gets 2 entries, 43105RC in slot 1 gets 8, and 4012H16 in slot 3 gets 16. The EDS name
// COPn5.eds comes from node ID 5, and the checker must find no problem in it.
TEST_F(NewUser, init_then_show_then_eds_without_a_device) {
  const fs::path config = dir_ / "line2.json";
  const auto init = Ntbctl({"init", "--slots", "4", "--modules", "4022,43105RC,none,4012H16", "--node-id", "5",
                            "--baud-rate", "250", "-o", config.string()});
  ASSERT_EQ(init.exitCode, 0) << init.err;
  EXPECT_EQ(init.err, "ntbctl: wrote " + config.string() + "\n");
  const auto j = nlohmann::json::parse(Read(config));
  EXPECT_EQ(j["slotCount"], 4);
  EXPECT_EQ(j["nodeId"], 5);
  EXPECT_EQ(j["baudRate"], 250);
  EXPECT_EQ(j["modules"], nlohmann::json::parse(R"(["4022", "43105RC", null, "4012H16"])"));
  EXPECT_EQ(j["channelSettings"]["0"], nlohmann::json::parse("[0, 0]"));
  EXPECT_EQ(j["channelSettings"]["1"].size(), 8u);
  EXPECT_EQ(j["channelSettings"]["3"].size(), 16u);
  for (const char* key : {"description", "createdBy", "errorControl", "timeStamp"}) EXPECT_TRUE(j.contains(key)) << key;

  const auto show = Ntbctl({"show", config.string()});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out.rfind("Device: NTB-3460 (4 slots), node ID 5, baud rate 250 kbit/s\n", 0), 0u) << show.out;

  const auto eds = Ntbctl({"eds", config.string(), "--out-dir", dir_.string()});
  ASSERT_EQ(eds.exitCode, 0) << eds.err;
  EXPECT_EQ(eds.out, (dir_ / "COPn5.eds").string() + "\n");
  EXPECT_EQ(test::CheckEds(Read(dir_ / "COPn5.eds")), std::vector<std::string>{});
}

// Node ID 0 still produces COPn0.eds. The warning must be the first thing on stderr.
TEST_F(NewUser, node_id_0_is_accepted_with_a_warning) {
  const fs::path config = dir_ / "zero.json";
  std::ofstream(config) << R"({"slotCount": 1, "nodeId": 0, "baudRate": 125, "modules": ["4030"]})";
  const auto r = Ntbctl({"eds", config.string(), "--out-dir", dir_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.rfind("ntbctl: warning: nodeId 0: the device accepts it, but CANopen slaves use node IDs 1 to 127\n",
                        0),
            0u)
      << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "COPn0.eds"));
}

// A --json failure prints one object on stdout and the same message on stderr, prefixed by
// "ntbctl: ". A bad model is a configurationError (2). An -o path inside a missing folder is a
// fileError (3).
TEST_F(NewUser, json_failures_are_one_object_on_stdout) {
  const fs::path bad = dir_ / "bad.json";
  std::ofstream(bad) << R"({"slotCount": 1, "nodeId": 1, "baudRate": 125, "modules": ["4012H9"]})";
  const auto r = Ntbctl({"eds", bad.string(), "--json"});
  EXPECT_EQ(r.exitCode, 2);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["outcome"], "configurationError");
  EXPECT_EQ(j["exitCode"], 2);
  EXPECT_EQ(j["statusText"], nullptr);
  EXPECT_NE(j["message"].get<std::string>().find("did you mean \"4012H8\"?"), std::string::npos) << j.dump();
  EXPECT_EQ(r.err, "ntbctl: " + j["message"].get<std::string>() + "\n");

  const auto file = Ntbctl({"eds", (kExamples / "mixed-4slot.json").string(), "--json", "-o",
                            (dir_ / "no-such-folder" / "x.eds").string()});
  EXPECT_EQ(file.exitCode, 3);
  const auto k = nlohmann::json::parse(file.out);
  EXPECT_EQ(k["outcome"], "fileError");
  EXPECT_EQ(k["exitCode"], 3);
}

// With SOURCE_DATE_EPOCH fixed, the file written by -o and the copy sent to stdout by "-o -" must
// be byte for byte the same, with fixed CreationTime and CreationDate. Only --strict output passes
// the strict CiA 306 check. A value that is not a whole number is a usage error.
TEST_F(NewUser, strict_files_pass_the_strict_check_and_source_date_epoch_makes_them_reproducible) {
  test::SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
  const std::string config = (kExamples / "mixed-4slot.json").string();
  const auto first = Ntbctl({"eds", config, "--strict", "-o", (dir_ / "a.eds").string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, (dir_ / "a.eds").string() + "\n");
  const auto second = Ntbctl({"eds", config, "--strict", "-o", "-"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const std::string text = Read(dir_ / "a.eds");
  EXPECT_EQ(second.out, text);  // identical, and -o - writes it to standard output
  EXPECT_EQ(test::CheckEds(text, test::EdsFlavour::StrictCiA306), std::vector<std::string>{});
  EXPECT_NE(text.find("\r\nCreationTime=10:13PM\r\nCreationDate=11-14-2023\r\n"), std::string::npos);
  EXPECT_EQ(text.find("ProductNumber="), std::string::npos);

  const auto device = Ntbctl({"eds", config, "-o", "-"});
  EXPECT_NE(test::CheckEds(device.out, test::EdsFlavour::StrictCiA306), std::vector<std::string>{});

  test::SetEnvironment("SOURCE_DATE_EPOCH", "soon");
  const auto bad = Ntbctl({"eds", config, "-o", "-"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "ntbctl: SOURCE_DATE_EPOCH: \"soon\" is not a whole number of seconds since 1970-01-01 "
                     "00:00:00 UTC\n");
}

// substr(6) drops "ntbctl" from the version line, so "ntbctl V\n" requires ntbsim to print "ntbsim
// V\n". The download example port depends on the platform. Each command must appear on a line
// indented by two spaces, no build path may leak into the help, and an unknown topic exits with 2.
TEST_F(NewUser, version_and_help) {
  const auto version = Ntbctl({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("ntbctl ", 0), 0u) << version.out;
#ifdef NTBSIM_PATH
  const auto sim = RunProcess({NTBSIM_PATH, "--version"});
  EXPECT_EQ(sim.exitCode, 0);
  EXPECT_EQ(sim.out, "ntbsim" + version.out.substr(6));  // the same version
#endif

  const auto help = Ntbctl({"help", "download"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: ntbctl download [OPTIONS]"), std::string::npos) << help.out;
#ifdef _WIN32
  const std::string examplePort = "COM3";
#else
  const std::string examplePort = "/dev/ttyUSB0";
#endif
  EXPECT_NE(help.out.find("\nExample: ntbctl download --port " + examplePort), std::string::npos) << help.out;
  const auto all = Ntbctl({"help"});
  for (const char* command : {"show", "eds", "models", "init", "ports", "probe", "download", "reset", "pull", "help"})
    EXPECT_NE(all.out.find("\n  " + std::string(command) + " "), std::string::npos) << command;
  EXPECT_EQ(all.out.find(fs::path(NTBCTL_PATH).parent_path().string()), std::string::npos);  // no build path
  EXPECT_EQ(Ntbctl({"help", "frob"}).exitCode, 2);
}

}  // namespace
}  // namespace ntb
