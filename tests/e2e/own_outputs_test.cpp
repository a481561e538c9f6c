// The files a line command writes of its own, the run log and the --report
// file, are never one of the run's other files: naming the configuration, the
// plan, another station's configuration, the log, the log --only-failed
// reads or an EDS or DCF file of the run as the report (or the log) is
// refused with exit 2 before anything starts: no port is opened and every
// file stays as it was, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "case_name.h"
#include "run_process.h"
#include "running_ntbctl.h"
#include "simulator_process.h"

namespace ntb {
namespace {

using test::SimulatorProcess;
using test::TemporaryFolder;

// The mixed 4-slot configuration that the fixture copies to line.json and whose text it also
// writes to other.json.
const std::filesystem::path kMixed = std::filesystem::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json";

// One refused command line: its arguments with placeholders, and the exact error line ntbctl must
// print for it.
struct OwnOutputCase {
  std::string name;
  // {port} the simulated device, {config} and {other} two configurations,
  // {plan} a plan of both, {out} the output folder with COPn32.eds and
  // COPn32.dcf of an earlier run, {log} a run log with a line, {log-link} a
  // symbolic link to it, {folder} the test's folder.
  std::vector<std::string> arguments;
  std::string message;  // after "ntbctl: "
};

// Makes Google Test print a failing parameter by its case name rather than by the bytes of the
// struct.
void PrintTo(const OwnOutputCase& c, std::ostream* os) { *os << c.name; }

// Every file under `folder` with its bytes.
std::map<std::filesystem::path, std::string> Snapshot(const std::filesystem::path& folder) {
  // Keyed by full path, so comparing two snapshots catches a changed byte, an added file and a
  // removed file.
  std::map<std::filesystem::path, std::string> files;
  // The directory iterator follows no directory links, and the is_symlink test keeps log-link out,
  // so each file is read once, under its real path run.jsonl.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path()] = test::ReadFileText(entry.path());
  return files;
}

struct OwnOutputs : testing::TestWithParam<OwnOutputCase> {
  // sim is built from folder.path(), so folder must stay declared before sim: members are
  // constructed in declaration order, whatever the initializer list says.
  OwnOutputs() : sim(folder.path() / "device.eep") {
    std::filesystem::copy_file(kMixed, folder.path() / "line.json");
    // A separate file with the same text as line.json, so a refusal has to tell the two
    // configurations apart by path, not by content.
    std::ofstream(folder.path() / "other.json") << test::ReadFileText(kMixed);
    // The second station's port does not exist, so a plan case can only end with the expected
    // refusal if the check runs before any port is opened.
    std::ofstream(folder.path() / "plan.json")
        << R"([{"port": ")" + sim.pty() + R"(", "config": "line.json"},)"
        << R"( {"port": "/dev/ntb-no-such-port", "config": "other.json"}])";
    std::filesystem::create_directory(folder.path() / "out");
    // These stand for the files an earlier run left in out; the EDS and DCF cases name them as the
    // report and expect them unchanged.
    std::ofstream(folder.path() / "out" / "COPn32.eds") << "[FileInfo]\r\nFileName=COPn32.eds\r\n";
    std::ofstream(folder.path() / "out" / "COPn32.dcf") << "[FileInfo]\r\nFileName=COPn32.dcf\r\n";
    // One line for a failed download: the log that --only-failed reads in its case and that --log
    // appends to in the others.
    std::ofstream(folder.path() / "run.jsonl") << R"({"command": "download", "port": "/dev/ttyUSB0", "ok": false})"
                                               << "\n";
    // Lets a case name the run log by a second path; the expected message then gives both the link
    // and the real log path.
    std::filesystem::create_symlink(folder.path() / "run.jsonl", folder.path() / "log-link");
  }
  // Replaces each placeholder with this test's path, e.g. "{out}/COPn32.eds" becomes
  // "<folder>/out/COPn32.eds"; arguments and expected messages go through the same substitution.
  std::string Fill(const std::string& text) const {
    const std::filesystem::path& f = folder.path();
    return test::Substituted(text, {{"{port}", sim.pty()},
                                    {"{config}", (f / "line.json").string()},
                                    {"{other}", (f / "other.json").string()},
                                    {"{plan}", (f / "plan.json").string()},
                                    {"{out}", (f / "out").string()},
                                    {"{log-link}", (f / "log-link").string()},
                                    {"{log}", (f / "run.jsonl").string()},
                                    {"{folder}", f.string()}});
  }

  // Removed after sim, since members are destroyed in reverse order, so the simulator is gone
  // before its EEPROM file and folder.
  TemporaryFolder folder;
  SimulatorProcess sim;
};

// Each case runs ntbctl once and checks the exit code, the exact stderr line, an empty stdout and
// an unchanged folder.
TEST_P(OwnOutputs, is_refused_with_exit_2_before_anything_starts) {
  const OwnOutputCase& c = GetParam();
  // Taken after all the fixture's setup files exist, so they are the baseline and any write by
  // ntbctl shows as a difference.
  const auto before = Snapshot(folder.path());
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(Fill(argument));
  // RunNtbctl adds the default device time-out and waits for the process to end, so a refusal that
  // came too late would surface here as a different error or exit code.
  const auto r = test::RunNtbctl(arguments);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  // The whole stderr must be this one line, so a device error or progress text printed before the
  // refusal also fails the case.
  EXPECT_EQ(r.err, "ntbctl: " + Fill(c.message) + "\n");
  EXPECT_EQ(r.out, "");
  // The configurations, the plan, the log, the earlier EDS and DCF files and
  // the device's EEPROM are as they were, and nothing was added.
  EXPECT_EQ(Snapshot(folder.path()), before);
}

// Ends every report refusal; kLogOwn is the same for --log.
constexpr const char* kReportOwn = "; give the report a file of its own";
constexpr const char* kLogOwn = "; give the log a file of its own";

// For example, Reads("the report", "{plan}", "{plan}", kReportOwn) gives "the report {plan} is
// {plan}, which the run reads; give the report a file of its own", and the placeholders are filled
// later by Fill.
std::string Reads(const std::string& output, const std::string& path, const std::string& input, const char* own) {
  return output + " " + path + " is " + input + ", which the run reads" + own;
}

// The cases where the report is the run log (or a link to it) say "which the run appends to", so
// they build their message by hand instead of with Reads; ByName turns each case name into its
// test name.
INSTANTIATE_TEST_SUITE_P(
    Stations, OwnOutputs,
    testing::Values(
        OwnOutputCase{"download_report_is_the_configuration",
                      {"download", "--port", "{port}", "--config", "{config}", "--out-dir", "{out}", "--report",
                       "{config}"},
                      Reads("the report", "{config}", "{config}", kReportOwn)},
        OwnOutputCase{"download_report_is_the_run_log",
                      {"download", "--port", "{port}", "--config", "{config}", "--out-dir", "{out}", "--log", "{log}",
                       "--report", "{log}"},
                      "the report {log} is the run log {log}, which the run appends to" + std::string(kReportOwn)},
        OwnOutputCase{"download_report_is_a_link_to_the_run_log",
                      {"download", "--port", "{port}", "--config", "{config}", "--out-dir", "{out}", "--log", "{log}",
                       "--report", "{log-link}"},
                      "the report {log-link} is the run log {log}, which the run appends to" +
                          std::string(kReportOwn)},
        OwnOutputCase{"download_report_is_the_eds_file_of_the_run",
                      {"download", "--port", "{port}", "--config", "{config}", "--out-dir", "{out}", "--report",
                       "{out}/COPn32.eds"},
                      "the report {out}/COPn32.eds would replace an EDS or DCF file of the run" +
                          std::string(kReportOwn)},
        OwnOutputCase{"download_report_is_the_dcf_file_of_the_run",
                      {"download", "--port", "{port}", "--config", "{config}", "--out-dir", "{out}", "--dcf",
                       "--report", "{out}/COPn32.dcf"},
                      "the report {out}/COPn32.dcf would replace an EDS or DCF file of the run" +
                          std::string(kReportOwn)},
        OwnOutputCase{"download_on_two_ports_report_is_the_configuration",
                      {"download", "--port", "{port}", "--port", "/dev/ntb-no-such-port", "--config", "{config}",
                       "--out-dir", "{out}", "--report", "{config}"},
                      Reads("the report", "{config}", "{config}", kReportOwn)},
        OwnOutputCase{"download_plan_report_is_the_plan",
                      {"download", "--plan", "{plan}", "--out-dir", "{out}", "--report", "{plan}"},
                      Reads("the report", "{plan}", "{plan}", kReportOwn)},
        OwnOutputCase{"download_plan_report_is_another_stations_configuration",
                      {"download", "--plan", "{plan}", "--out-dir", "{out}", "--report", "{other}"},
                      Reads("the report", "{other}", "{other}", kReportOwn)},
        OwnOutputCase{"download_only_failed_report_is_the_log_it_reads",
                      {"download", "--plan", "{plan}", "--only-failed", "{log}", "--out-dir", "{out}", "--report",
                       "{log}"},
                      Reads("the report", "{log}", "{log}", kReportOwn)},
        OwnOutputCase{"download_log_is_the_configuration",
                      {"download", "--port", "{port}", "--config", "{config}", "--out-dir", "{out}", "--log",
                       "{config}"},
                      Reads("the run log", "{config}", "{config}", kLogOwn)},
        OwnOutputCase{"check_report_is_the_configuration",
                      {"check", "--port", "{port}", "--config", "{config}", "--report", "{config}"},
                      Reads("the report", "{config}", "{config}", kReportOwn)},
        OwnOutputCase{"check_report_is_the_run_log",
                      {"check", "--port", "{port}", "--config", "{config}", "--log", "{log}", "--report", "{log}"},
                      "the report {log} is the run log {log}, which the run appends to" + std::string(kReportOwn)},
        OwnOutputCase{"check_plan_report_is_the_plan",
                      {"check", "--plan", "{plan}", "--report", "{plan}"},
                      Reads("the report", "{plan}", "{plan}", kReportOwn)},
        OwnOutputCase{"check_plan_report_is_another_stations_configuration",
                      {"check", "--plan", "{plan}", "--report", "{other}"},
                      Reads("the report", "{other}", "{other}", kReportOwn)},
        OwnOutputCase{"check_plan_log_is_another_stations_configuration",
                      {"check", "--plan", "{plan}", "--log", "{other}"},
                      Reads("the run log", "{other}", "{other}", kLogOwn)},
        OwnOutputCase{"reset_report_is_the_run_log",
                      {"reset", "--port", "{port}", "--yes", "--log", "{log}", "--report", "{log}"},
                      "the report {log} is the run log {log}, which the run appends to" + std::string(kReportOwn)},
        OwnOutputCase{"reset_on_two_ports_report_is_the_run_log",
                      {"reset", "--port", "{port}", "--port", "/dev/ntb-no-such-port", "--yes", "--log", "{log}",
                       "--report", "{log}"},
                      "the report {log} is the run log {log}, which the run appends to" + std::string(kReportOwn)}),
    test::ByName());

}  // namespace
}  // namespace ntb
