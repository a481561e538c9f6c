// The audits never write the EEPROM: probe, check, pull and the check of a
// plan read the image without storing a single word (the simulator's store
// log counts every word its editor is given, which the EEPROM bytes alone
// could not show: a word stored back unchanged leaves them as they were).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::EepromFile;
using test::SimulatorProcess;
using test::TemporaryFolder;

const std::string kMixed = (std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json").string();

// The lines of the simulator's store log: one per word stored.
std::size_t StoreCount(const std::filesystem::path& log) {
  std::istringstream in(test::ReadFileText(log));
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) count += line.rfind("store ", 0) == 0 ? 1 : 0;
  return count;
}

struct AuditCase {
  std::string name;
  std::vector<std::string> arguments;  // {port}, {config}, {plan}, {folder}
  int exitCode;
};

void PrintTo(const AuditCase& c, std::ostream* os) { *os << c.name; }

struct AuditStores : testing::TestWithParam<AuditCase> {
  AuditStores() : sim(folder.path() / "device.eep", {"--store-log", StoreLog().string()}) {}
  std::filesystem::path StoreLog() const { return folder.path() / "stores.log"; }
  std::string Fill(const std::string& text) const {
    return test::Substituted(text, {{"{port}", sim.pty()},
                                    {"{config}", kMixed},
                                    {"{plan}", (folder.path() / "plan.json").string()},
                                    {"{folder}", folder.path().string()}});
  }

  TemporaryFolder folder;
  SimulatorProcess sim;
};

TEST_P(AuditStores, stores_no_word_of_the_eeprom) {
  const AuditCase& c = GetParam();
  // A device that holds the configuration: the download's connect stores
  // every word it reads back (the maker's sequence), then its blocks.
  const auto download = test::RunNtbctl({"download", "--port", sim.pty(), "--config", kMixed, "--out-dir",
                                         folder.path().string(), "--timeout", "5000"});
  ASSERT_EQ(download.exitCode, 0) << download.err;
  const std::size_t downloadStores = StoreCount(StoreLog());
  // The store log counts: the connect's 94 and the 91 words of the five regions written.
  ASSERT_GE(downloadStores, 94u + 91u);
  std::ofstream(folder.path() / "plan.json") << R"([{"port": ")" + sim.pty() + R"(", "config": ")" + kMixed + R"("}])";
  const std::vector<std::uint8_t> before = EepromFile(folder.path() / "device.eep").bytes();

  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(Fill(argument));
  arguments.insert(arguments.end(), {"--timeout", "5000"});
  const auto r = test::RunNtbctl(arguments);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(StoreCount(StoreLog()), downloadStores);  // not one word more
  EXPECT_EQ(EepromFile(folder.path() / "device.eep").bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Audits, AuditStores,
    testing::Values(AuditCase{"probe", {"probe", "--port", "{port}"}, 0},
                    AuditCase{"probe_json", {"probe", "--port", "{port}", "--json"}, 0},
                    AuditCase{"check", {"check", "--port", "{port}", "--config", "{config}"}, 0},
                    AuditCase{"check_of_a_plan", {"check", "--plan", "{plan}"}, 0},
                    AuditCase{"pull", {"pull", "--port", "{port}", "-o", "{folder}/pulled.json"}, 0}),
    test::ByName());

}  // namespace
}  // namespace ntb
