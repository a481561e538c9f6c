// Whole EDS files of telling configurations against reviewed golden files in
// tests/data/eds (the device's flavour), tests/data/eds/strict (the strict
// CiA 306 flavour) and tests/data/dcf (the device configuration file). Run
// with NTB_UPDATE_GOLDEN=1 to rewrite them after a deliberate change, then
// review the difference line by line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "case_name.h"
#include "eds_checker.h"
#include "model_builders.h"
#include "ntb/canopen/dcf_writer.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"

namespace ntb {
namespace {

using test::BuildModel;
using test::Empty;
using test::Parallel;
using test::Serial;
namespace Code = test::Code;

// NTB_TEST_DATA_DIR comes from the build. Each of the three folders holds one file per case, named
// after the case.
const std::filesystem::path kGoldenDir = std::filesystem::path(NTB_TEST_DATA_DIR) / "eds";
const std::filesystem::path kStrictGoldenDir = kGoldenDir / "strict";
const std::filesystem::path kDcfGoldenDir = std::filesystem::path(NTB_TEST_DATA_DIR) / "dcf";

// `model` is a factory, so each generation builds a fresh model. `inputs` are shared by the
// device, strict and DCF runs, and Strict copies a case before setting its flag.
struct GoldenCase {
  const char* name;
  std::function<DeviceModel()> model;
  EdsWriterInputs inputs;
};

// The wizard's communication choices of a case.
struct Communication {
  bool heartbeat = false;
  bool timeStamp = false;
};
// Both choices off: the file describes node guarding, with 100C and 100D and no 1017.
constexpr Communication kGuarding{};
constexpr Communication kHeartbeat{true, false};
constexpr Communication kHeartbeatAndTimeStamp{true, true};

// `texts` carry the header's Description and CreatedBy, in that order.
EdsWriterInputs Inputs(Communication communication, bool online, LocalDateTime now, EdsTextFields texts = {}) {
  EdsWriterInputs in;
  in.heartbeat = communication.heartbeat;
  in.timeStamp = communication.timeStamp;
  in.online = online;
  in.now = now;
  in.texts = std::move(texts);
  return in;
}

// Analog output 4013 in slot 0 and 16 digital outputs (4030) in slot 1, with
// error modes and values that differ from the defaults.
DeviceModel OutputsWithOwnErrorBehaviour() {
  // Each changed setting sits in a different channel, so the golden file shows that every value
  // lands in its own sub-index.
  DeviceModel m = BuildModel(5, 5, {Parallel(Code::AO4013), Parallel(Code::DO4030)});
  m.slots[0].aoErrorMode[3] = 0;
  m.slots[0].aoErrorValue[2] = -1;
  m.slots[0].aoErrorValue[1] = 0x7FFF;
  m.slots[1].doErrorMode[1] = 0x0F;
  m.slots[1].doErrorValue[0] = 0xA5;
  return m;
}

DeviceModel CountersAndPulses() {
  DeviceModel m = BuildModel(1, 7, {Parallel(Code::CNT4044), Parallel(Code::CNT4045), Parallel(Code::PWM4047),
                                    Parallel(Code::AO4013)});
  // Settings as the channel panel would store them for the second counter module.
  m.slots[1].counterXor[0] = 1;
  m.slots[1].counterFrequencyMode[1] = 2;
  m.slots[1].counterFilterOn[2] = 1;
  m.slots[1].counterFilterWidth[2] = 1000;
  m.slots[1].counterUpdateTime[3] = 50;
  return m;
}

DeviceModel SerialMixed() {
  // Node 127 is the highest CANopen node ID, so this case covers the upper end of node numbering
  // in COB-IDs and the file name.
  DeviceModel m = BuildModel(127, 0, {Serial("43104"), Serial("43101"), Serial("43131"), Serial("43118P")});
  m.slots[0].aoErrorValue[0] = -1;
  m.slots[1].doErrorMode[0] = 0x3C;
  return m;
}

// The times cover the three shapes of the twelve-hour clock: 0:15 gives the 12AM hour, 12:59 the
// 12PM hour, and 13:05 a zero-padded PM hour.
constexpr LocalDateTime kMorning{2009, 6, 15, 0, 15};
constexpr LocalDateTime kNoon{2024, 12, 31, 12, 59};
constexpr LocalDateTime kAfternoon{2010, 1, 2, 13, 5};

const std::vector<GoldenCase>& Cases() {
  // Case names become the golden file names. The online and offline two-slot cases share one model
  // and header texts, so their files differ only where the online switch and the time stamp choice
  // reach.
  static const std::vector<GoldenCase> cases = {
      {"one_slot_di16_nodeguard_offline", [] { return BuildModel(12, 3, {Parallel(Code::DI4023)}); },
       Inputs(kGuarding, false, kAfternoon)},
      {"two_slot_ao_do_heartbeat_online", OutputsWithOwnErrorBehaviour,
       Inputs(kHeartbeatAndTimeStamp, true, kMorning,
              {"Line 7 press, cabinet B", "Plant engineering"})},
      {"two_slot_ao_do_heartbeat_offline", OutputsWithOwnErrorBehaviour,
       Inputs(kHeartbeat, false, kMorning, {"Line 7 press, cabinet B", "Plant engineering"})},
      {"four_slot_counters_pulse_offline", CountersAndPulses, Inputs(kGuarding, false, kAfternoon)},
      {"four_slot_serial_mixed_online", SerialMixed, Inputs(kGuarding, true, kNoon)},
      {"four_slot_digital_extra_pdos_heartbeat",
       [] {
         return BuildModel(33, 6, {Parallel(Code::DI4016), Parallel(Code::DIO4019), Parallel(Code::DI4016),
                                   Parallel(Code::AI4011H, 1)});
       },
       Inputs(kHeartbeat, false, kNoon)},
      {"four_slot_analog_overflow",
       [] {
         return BuildModel(2, 4, {Parallel(Code::AI4012H, 1), Parallel(Code::AI4012H, 1), Parallel(Code::AI4011H, 1),
                                  Parallel(Code::AI4011H, 1)});
       },
       Inputs(kGuarding, false, kMorning)},
  };
  return cases;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits after every LF and keeps the line end in each line. A CR LF line therefore never equals
// an LF-only line, and a final fragment without LF is kept as its own line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The PDO tables are rebuilt from the model for every file.
std::string Generate(const GoldenCase& c) {
  const DeviceModel model = c.model();
  const PdoTables pdos = RebuildPdoTables(model);
  return EdsWriter(model, pdos, c.inputs);
}

// Takes the case by value, so the shared case list keeps the device flavour.
GoldenCase Strict(GoldenCase c) {
  c.inputs.strictCiA306 = true;
  return c;
}

std::string GenerateDcf(const GoldenCase& c) {
  const DeviceModel model = c.model();
  // On failure the error is recorded and an empty text is returned, which then also fails against
  // the golden file.
  const auto dcf = DcfWriter(model, RebuildPdoTables(model), c.inputs, {});
  EXPECT_TRUE(dcf.has_value()) << dcf.error();
  return dcf.value_or("");
}

void PrintTo(const GoldenCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

// Compares `text` with the reviewed file at `path`, or rewrites the file when
// NTB_UPDATE_GOLDEN=1.
void ExpectGolden(const std::filesystem::path& path, const std::string& text) {
  const char* update = std::getenv("NTB_UPDATE_GOLDEN");
  // Only exactly "1" rewrites the files; any other value compares as usual.
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    // Skipping marks a rewriting run, so a rewritten file never counts as a passed comparison.
    GTEST_SKIP() << "rewrote " << path;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with NTB_UPDATE_GOLDEN=1 and review it";
  const std::vector<std::string> expected = Lines(ReadFile(path));
  const std::vector<std::string> actual = Lines(text);
  // ASSERT stops at the first differing line, so a report names one line rather than every shifted
  // line after it.
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
    ASSERT_EQ(actual[i], expected[i]) << "first difference at line " << i + 1 << " of " << path;
  // Catches a text that matches the golden file up to where one of them ends.
  EXPECT_EQ(actual.size(), expected.size()) << path;
}

class GoldenEds : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenEds, MatchesReviewedFileLineByLine) {
  ExpectGolden(kGoldenDir / (std::string(GetParam().name) + ".eds"), Generate(GetParam()));
}

TEST_P(GoldenEds, StrictFlavourMatchesReviewedFileLineByLine) {
  ExpectGolden(kStrictGoldenDir / (std::string(GetParam().name) + ".eds"), Generate(Strict(GetParam())));
}

TEST_P(GoldenEds, DcfMatchesReviewedFileLineByLine) {
  ExpectGolden(kDcfGoldenDir / (std::string(GetParam().name) + ".dcf"), GenerateDcf(GetParam()));
}

TEST_P(GoldenEds, GeneratedFilePassesTheChecker) {
  // The generated device flavour must also pass the checker, not just match the reviewed file.
  EXPECT_EQ(test::CheckEds(Generate(GetParam())), std::vector<std::string>{});
}

// The node ID a file was written for, from its FileName line ("COPN12.eds").
unsigned NodeIdOf(const std::string& text) {
  // "FileName=COPN" is 13 characters, so stoul reads the digits after it and stops at the dot. For
  // example, "FileName=COPN12.eds" gives 12.
  const std::size_t at = text.find("FileName=COPN");
  return static_cast<unsigned>(std::stoul(text.substr(at + 13)));
}

// The device's flavour turned into the strict one, change by change, each
// where CiA 306 readers and master tools need it: this says in one place what
// the strict flavour changes, and that it changes nothing else.
std::vector<std::string> StrictFromDeviceFlavour(const std::string& deviceText) {
  // The node ID is needed to rebuild the absolute COB-IDs the device flavour writes.
  const unsigned nodeId = NodeIdOf(deviceText);
  std::vector<std::string> strict;
  std::string section;
  for (std::string line : Lines(deviceText)) {
    // The section header line itself already carries the new section's name, and substr takes the
    // text between the brackets.
    if (line.starts_with("[")) section = line.substr(1, line.find(']') - 1);
    // Matches the whole line including its CR LF, so "DefaultValue=" changes only an empty value
    // and never a line that merely starts that way.
    const auto replace = [&line](std::string_view from, std::string_view to) {
      if (line == std::string(from) + "\r\n") line = std::string(to) + "\r\n";
    };
    // The strict flavour has no ProductNumber line at all.
    if (line.starts_with("ProductNumber=")) continue;
    // "SupportedObjects=0x" is 19 characters, so the rest is read as hexadecimal and written in
    // decimal. For example, "SupportedObjects=0xB" becomes "SupportedObjects=11".
    if (section == "ManufacturerObjects" && line.starts_with("SupportedObjects=0x"))
      line = "SupportedObjects=" + std::to_string(std::stoul(line.substr(19), nullptr, 16)) + "\r\n";
    if (section == "DeviceInfo") {
      replace("Granularity=8", "Granularity=0");
      replace("NrOfRxPdo=16", "NrOfRXPDO=16");
      replace("NrOfTxPdo=16", "NrOfTXPDO=16");
    }
    // Objects whose value the device flavour leaves empty get explicit values in the strict one.
    if (section == "1001") replace("DefaultValue=", "DefaultValue=0x0");
    if (section == "1018sub1") replace("DefaultValue=", "DefaultValue=0x00000A6B");
    if (section == "1018sub2" || section == "1018sub3" || section == "1018sub4") replace("DefaultValue=", "DefaultValue=0x0");
    if (section == "6443") replace("ParameterName=Analog Output Error Mode", "ParameterName=Analogue Output Error Mode");
    if (section == "6444")
      replace("ParameterName=Write Analogue Output 16-Bit", "ParameterName=Analogue Output Error Value Integer");
    // PDOs 1 to 4: the pre-defined connection set's COB-IDs, relative to the node.
    for (const unsigned base : {0x200u, 0x180u}) {
      const unsigned object = base == 0x200u ? 0x1400u : 0x1800u;
      for (unsigned p = 0; p < 4; ++p) {
        char name[16], absolute[32], relative[32];
        std::snprintf(name, sizeof name, "%04Xsub1", object + p);
        std::snprintf(absolute, sizeof absolute, "DefaultValue=0x%X", base + 0x100 * p + nodeId);
        std::snprintf(relative, sizeof relative, "DefaultValue=$NODEID+0x%X", base + 0x100 * p);
        if (section == name) replace(absolute, relative);
      }
    }
    // Mapping objects: read-only, the mapping is fixed.
    const bool mapping = section.size() > 4 && (section.starts_with("16") || section.starts_with("1A"));
    if (mapping) replace("AccessType=rw", "AccessType=ro");
    strict.push_back(line);
  }
  return strict;
}

// The strict CiA 306 flavour passes the strict check and differs from the
// device's flavour in the lines CiA 306 readers need only.
TEST_P(GoldenEds, StrictFlavourPassesTheStrictCheckAndDiffersOnlyWhereReadersNeedIt) {
  const std::string strictText = Generate(Strict(GetParam()));
  // The strict text must pass both the strict and the device check.
  EXPECT_EQ(test::CheckEds(strictText, test::EdsFlavour::StrictCiA306), std::vector<std::string>{});
  EXPECT_EQ(test::CheckEds(strictText), std::vector<std::string>{});
  // Line-for-line equality with the mended device text means any change not listed in
  // StrictFromDeviceFlavour fails here.
  EXPECT_EQ(Lines(strictText), StrictFromDeviceFlavour(Generate(GetParam())));
}

TEST(GoldenEdsFiles, DeviceFlavourFailsTheStrictCheckOnEveryPointTheStrictFlavourMends) {
  // Reads the reviewed device file rather than generating one, so these expectations hold for the
  // file as shipped.
  const auto problems = test::CheckEds(ReadFile(kGoldenDir / "two_slot_ao_do_heartbeat_online.eds"),
                                       test::EdsFlavour::StrictCiA306);
  const auto has = [&problems](std::string_view text) {
    // Prefix match, so a pinned text need not spell out the rest of a problem. An empty value
    // shows as nothing after the '=', as in the [1018sub1] line below.
    return std::ranges::any_of(problems, [text](const std::string& p) { return p.starts_with(text); });
  };
  EXPECT_TRUE(has("[DeviceInfo] ProductNumber=NTB-3260 is not a number"));
  EXPECT_TRUE(has("[ManufacturerObjects] SupportedObjects=0x2 is not decimal"));
  EXPECT_TRUE(has("[DeviceInfo] has no NrOfRXPDO"));
  EXPECT_TRUE(has("[DeviceInfo] has no NrOfTXPDO"));
  EXPECT_TRUE(has("[1001] has an empty DefaultValue"));
  EXPECT_TRUE(has("[1018sub1] has an empty DefaultValue"));
  EXPECT_TRUE(has("[1018sub1] DefaultValue= but [DeviceInfo] VendorNumber=0x00000A6B"));
  EXPECT_TRUE(has("[6444] ParameterName=Write Analogue Output 16-Bit is also [6411]'s"));
  EXPECT_TRUE(has("[1400sub1] DefaultValue=0x205 is not relative to $NODEID"));
  EXPECT_TRUE(has("[1803sub1] DefaultValue=0x485 is not relative to $NODEID"));
  // Granularity=8 with mapping objects that hold no entry to remap.
  EXPECT_TRUE(has("[1A00] has no sub-index 1 but [DeviceInfo] Granularity=8"));
}

INSTANTIATE_TEST_SUITE_P(Configurations, GoldenEds, ::testing::ValuesIn(Cases()), test::ByName());

// Every golden file on disk, including any added by hand, passes the checker
// of its flavour.
struct GoldenFolder {
  const char* name;
  std::filesystem::path folder;
  const char* extension;
  test::EdsFlavour flavour;
};
void PrintTo(const GoldenFolder& f, std::ostream* os) { *os << f.name; }

class GoldenFiles : public ::testing::TestWithParam<GoldenFolder> {};

TEST_P(GoldenFiles, EveryFilePassesTheCheckerOfItsFlavour) {
  const GoldenFolder& g = GetParam();
  int files = 0;
  // The folder is listed directly, so every file with the extension is checked, whether or not a
  // case wrote it.
  for (const auto& entry : std::filesystem::directory_iterator(g.folder)) {
    // extension() includes the leading dot, as the folder entries below do.
    if (entry.path().extension() != g.extension) continue;
    ++files;
    EXPECT_EQ(test::CheckEds(ReadFile(entry.path()), g.flavour), std::vector<std::string>{}) << entry.path();
  }
  // The count must equal the number of cases, so a golden file missing for a case, or left over
  // from a removed one, fails.
  EXPECT_EQ(files, static_cast<int>(Cases().size()));
}

INSTANTIATE_TEST_SUITE_P(Folders, GoldenFiles,
                         ::testing::Values(GoldenFolder{"device_eds", kGoldenDir, ".eds", test::EdsFlavour::Device},
                                           GoldenFolder{"strict_eds", kStrictGoldenDir, ".eds",
                                                        test::EdsFlavour::StrictCiA306},
                                           GoldenFolder{"dcf", kDcfGoldenDir, ".dcf", test::EdsFlavour::Dcf}),
                         test::ByName());

}  // namespace
}  // namespace ntb
