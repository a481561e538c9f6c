// One exit code per kind of fault, whatever the command: an empty path is a
// usage error as a missing one is, every DCF file a configuration cannot
// have is the same configuration error, diff reads standard input at most
// once; and diff tells the keys only the EDS file holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "run_process.h"

namespace ntb {
namespace {

namespace fs = std::filesystem;

// A one-slot configuration that the folder writes as c.json. Cases that point at c.json are
// expected to fail only because of their arguments, since the file itself stays the same for all
// of them.
constexpr const char* kConfig = R"({"slotCount": 1, "nodeId": 5, "baudRate": 125, "modules": ["4012H8"]})";

// A folder of its own per test, with the configuration c.json in it.
class ExitCodeFolder {
 public:
  // The folder path joins the case name and the steady_clock tick count under the temporary
  // directory. Two runs of the same case therefore get different folders unless they read the
  // clock in the same tick.
  explicit ExitCodeFolder(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("ntbctl-exit-" + name + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    // Clears any folder left under the same name. The listing check later counts every entry in
    // the folder, so a stale file there would fail the test.
    fs::remove_all(path_);
    fs::create_directories(path_);
    Write("c.json", kConfig);
  }
  // Removes the folder and everything in it, including any file the command under test managed to
  // write.
  ~ExitCodeFolder() { fs::remove_all(path_); }
  // Writes in binary mode so no newline translation happens, and replaces any earlier file of that
  // name. The temporary stream is destroyed at the end of the statement, which closes and flushes
  // it before the path is returned and handed to ntbctl.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return (path_ / name).string();
  }
  const fs::path& path() const { return path_; }
  // Replaces every "{folder}" with the folder path, searching again from the start after each
  // replacement. For example, "{folder}/c.json" becomes
  // "<temp>/ntbctl-exit-<name>-<ticks>/c.json". An argument without the key, including the empty
  // string the cases test, comes back unchanged.
  std::string Fill(std::string text) const {
    const std::string key = "{folder}";
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
      text.replace(at, key.size(), path_.string());
    return text;
  }

 private:
  fs::path path_;
};

// Takes the arguments by value, so putting NTBCTL_PATH in front as the program to run leaves the
// caller's vector as it was.
test::ProcessResult Ntbctl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), NTBCTL_PATH);
  return test::RunProcess(arguments);
}

// One fault case. Every case must end with exit code 2, a known piece of stderr, an empty stdout
// and no new file in the folder.
struct FaultCase {
  std::string name;
  std::vector<std::string> arguments;  // {folder}: the test's folder, which holds c.json
  std::string configText;              // written as {folder}/f.json when not empty
  std::string message;                 // a part of stderr
};

// gtest prints only the case name when a test fails, not the whole struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class OneCodePerFault : public testing::TestWithParam<FaultCase> {};

TEST_P(OneCodePerFault, exits_with_2_says_why_and_writes_nothing) {
  const FaultCase& c = GetParam();
  const ExitCodeFolder folder(test::CaseName(c.name));
  // f.json is written only when the case has text for it. The expected listing below adds f.json
  // under the same condition.
  if (!c.configText.empty()) folder.Write("f.json", c.configText);
  std::vector<std::string> arguments;
  // Each argument goes through Fill, so "" stays an empty path and "{folder}/no-port" points at a
  // file that is never created.
  for (const std::string& argument : c.arguments) arguments.push_back(folder.Fill(argument));
  const auto r = Ntbctl(arguments);
  // r.err is streamed as the failure message, so a wrong exit code shows what ntbctl said.
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // Nothing was added beside the configurations.
  std::vector<std::string> names;
  // Any output file, log or report the command created inside the folder would appear in this
  // listing. Sorting makes the comparison independent of directory order.
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  // Sorted order puts "c.json" before "f.json", matching the order the two are added here.
  std::vector<std::string> expected = {"c.json"};
  if (!c.configText.empty()) expected.emplace_back("f.json");
  EXPECT_EQ(names, expected);
}

constexpr const char* kEmptyPath = "a path cannot be empty";
constexpr const char* kEmptyPort = "a port name cannot be empty";

// The pull, download, check and reset cases name a port that does not exist. They pass only if
// ntbctl reports the empty path or empty port with code 2, not a failure to open the port. The
// last three cases are DCF refusals: node ID 0, a semicolon in --node-name, and a semicolon in the
// configuration's description.
INSTANTIATE_TEST_SUITE_P(
    , OneCodePerFault,
    testing::Values(
        FaultCase{"eds_with_an_empty_output_file", {"eds", "{folder}/c.json", "-o", ""}, "", kEmptyPath},
        FaultCase{"eds_with_an_empty_output_folder", {"eds", "{folder}/c.json", "--out-dir", ""}, "", kEmptyPath},
        FaultCase{"dcf_with_an_empty_output_file", {"dcf", "{folder}/c.json", "-o", ""}, "", kEmptyPath},
        FaultCase{"dcf_with_an_empty_output_folder", {"dcf", "{folder}/c.json", "--out-dir", ""}, "", kEmptyPath},
        FaultCase{"init_with_an_empty_output_file",
                  {"init", "--slots", "1", "--modules", "4012H8", "-o", ""}, "", kEmptyPath},
        FaultCase{"pull_with_an_empty_output_file", {"pull", "--port", "{folder}/no-port", "-o", ""}, "", kEmptyPath},
        FaultCase{"download_with_an_empty_output_folder",
                  {"download", "--port", "{folder}/no-port", "--config", "{folder}/c.json", "--out-dir", ""}, "",
                  kEmptyPath},
        FaultCase{"download_with_an_empty_log",
                  {"download", "--port", "{folder}/no-port", "--config", "{folder}/c.json", "--log", ""}, "",
                  kEmptyPath},
        FaultCase{"check_with_an_empty_report",
                  {"check", "--port", "{folder}/no-port", "--config", "{folder}/c.json", "--report", ""}, "",
                  kEmptyPath},
        FaultCase{"reset_with_an_empty_log", {"reset", "--port", "{folder}/no-port", "--yes", "--log", ""}, "",
                  kEmptyPath},
        FaultCase{"probe_with_an_empty_port", {"probe", "--port", ""}, "", kEmptyPort},
        FaultCase{"download_with_an_empty_port",
                  {"download", "--port", "", "--config", "{folder}/c.json", "--out-dir", "{folder}"}, "", kEmptyPort},
        FaultCase{"diff_of_standard_input_with_itself",
                  {"diff", "-", "-"},
                  "",
                  "ntbctl: diff reads standard input once: give at most one of the two files as \"-\"\n"},
        FaultCase{"dcf_of_node_id_0",
                  {"dcf", "{folder}/f.json", "--out-dir", "{folder}"},
                  R"({"slotCount": 1, "nodeId": 0, "baudRate": 125, "modules": ["4012H8"]})",
                  "Cannot write the DCF file: "},
        FaultCase{"dcf_with_a_semicolon_in_the_node_name",
                  {"dcf", "{folder}/c.json", "--out-dir", "{folder}", "--node-name", "Line 2; station 7"},
                  "",
                  "--node-name: "},
        FaultCase{"dcf_with_a_semicolon_in_the_description",
                  {"dcf", "{folder}/f.json", "--out-dir", "{folder}"},
                  R"({"slotCount": 1, "nodeId": 5, "baudRate": 125, "modules": ["4012H8"],
                      "description": "Line 2; station 7"})",
                  "(it is the configuration's description; give --node-name)"}),
    test::ByName());

// The DCF refusals share their code in --json too: a configuration error.
TEST(DcfRefusals, dcf_refusals_of_the_configuration_are_configuration_errors_in_json) {
  // Both texts are written in turn to the same f.json, each replacing the one before.
  const ExitCodeFolder folder("dcf-json");
  for (const std::string& text :
       {std::string(R"({"slotCount": 1, "nodeId": 0, "baudRate": 125, "modules": ["4012H8"]})"),
        std::string(R"({"slotCount": 1, "nodeId": 5, "baudRate": 125, "modules": ["4012H8"], "description": "a;b"})")}) {
    const std::string config = folder.Write("f.json", text);
    // With --json, stdout must hold exactly one object. parse below throws, and fails the test, if
    // it holds anything else.
    const auto r = Ntbctl({"dcf", config, "--out-dir", folder.path().string(), "--json"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // Node ID 0 and a semicolon in the description must both be reported as "configurationError",
    // with the same exit code 2 as the plain-text cases.
    EXPECT_EQ(j["outcome"], "configurationError") << text;
    EXPECT_EQ(j["exitCode"], 2);
  }
}

struct EdsOnlyCase {
  std::string name;
  std::string keys;  // added to the second file
  std::string line;  // the difference line, {a} and {b} the two files
};

void PrintTo(const EdsOnlyCase& c, std::ostream* os) { *os << c.name; }

class DiffOfEdsOnlyKeys : public testing::TestWithParam<EdsOnlyCase> {};

TEST_P(DiffOfEdsOnlyKeys, names_the_key_and_exits_4) {
  const EdsOnlyCase& c = GetParam();
  const ExitCodeFolder folder(test::CaseName(c.name));
  const std::string a =
      folder.Write("a.json", R"({"slotCount": 1, "nodeId": 5, "baudRate": 125, "modules": ["4012H8"],
                                 "description": "Line 2", "errorControl": "guarding"})");
  // c.keys is spliced in before the closing brace. It must be JSON member text with no trailing
  // comma.
  const std::string b = folder.Write(
      "b.json", R"({"slotCount": 1, "nodeId": 5, "baudRate": 125, "modules": ["4012H8"], )" + c.keys + "}");
  std::string line = c.line;
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{a}", a}, {"{b}", b}})
    for (auto at = line.find(key); at != std::string::npos; at = line.find(key)) line.replace(at, key.size(), value);
  const auto r = Ntbctl({"diff", a, b});
  // Differing files exit with 4. The difference lines go to stdout and the count goes to stderr.
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_EQ(r.out, line + "\n");
  EXPECT_EQ(r.err, "ntbctl: 1 difference between " + a + " and " + b + "\n");
  // A second run with --json must list the same single line as the only element of "differences".
  const auto json = Ntbctl({"diff", a, b, "--json"});
  EXPECT_EQ(nlohmann::json::parse(json.out)["differences"], nlohmann::json::array({line}));
}

// In the timeStamp case, file a has no timeStamp key yet is shown as false. In the
// description_left_out and createdBy cases, a missing key is shown as "none (the built-in text)".
INSTANTIATE_TEST_SUITE_P(
    , DiffOfEdsOnlyKeys,
    testing::Values(
        EdsOnlyCase{"description", R"("description": "Line 3")",
                    "description (EDS file only): {a} \"Line 2\", {b} \"Line 3\""},
        EdsOnlyCase{"description_left_out", R"("errorControl": "guarding")",
                    "description (EDS file only): {a} \"Line 2\", {b} none (the built-in text)"},
        EdsOnlyCase{"createdBy", R"("description": "Line 2", "createdBy": "Shift B")",
                    "createdBy (EDS file only): {a} none (the built-in text), {b} \"Shift B\""},
        EdsOnlyCase{"errorControl", R"("description": "Line 2", "errorControl": "heartbeat")",
                    "errorControl (EDS file only): {a} guarding, {b} heartbeat"},
        EdsOnlyCase{"timeStamp", R"("description": "Line 2", "timeStamp": true)",
                    "timeStamp (EDS file only): {a} false, {b} true"}),
    test::ByName());

// File b spells out errorControl "guarding" and timeStamp false, which file a leaves out. It also
// orders the keys differently and writes the model in lower case. Exit 0 with empty stdout means
// diff treats all of this as equal.
TEST(DiffOfFiles, files_that_differ_only_in_spelling_are_equal) {
  const ExitCodeFolder folder("diff-equal");
  const std::string a = folder.Write("a.json", R"({"slotCount": 1, "nodeId": 5, "baudRate": 125,
      "modules": ["4012H8"], "description": "Line 2"})");
  const std::string b = folder.Write("b.json", R"({"description": "Line 2", "errorControl": "guarding",
      "timeStamp": false, "slotCount": 1, "nodeId": 5, "baudRate": 125, "modules": ["4012h8"]})");
  const auto r = Ntbctl({"diff", a, b});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

// The help text must hold the new wording and must no longer hold the phrase "when the file sets
// it".
TEST(HelpTexts, check_says_that_a_file_without_lock_means_unlocked) {
  const auto r = Ntbctl({"help", "check"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("the lock (a file without \"lock\" means unlocked)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("when the file sets it"), std::string::npos) << r.out;
}

// The help text must state that reset never asks and needs --yes, and must hold no "Answer the
// question" prompt text.
TEST(HelpTexts, reset_says_that_it_never_asks_and_needs_yes) {
  const auto r = Ntbctl({"help", "reset"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("reset never asks, on a terminal or in a script: without --yes it sends nothing"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Answer the question"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace ntb
