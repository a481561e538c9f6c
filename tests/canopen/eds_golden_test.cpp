// Whole EDS files of telling configurations against reviewed golden files in
// tests/data/eds. Run with NTB_UPDATE_GOLDEN=1 to rewrite them after a
// deliberate change, then review the difference line by line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "case_name.h"
#include "eds_checker.h"
#include "model_builders.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"

namespace ntb {
namespace {

using test::BuildModel;
using test::Empty;
using test::Parallel;
using test::Serial;
namespace Code = test::Code;

const std::filesystem::path kGoldenDir = std::filesystem::path(NTB_TEST_DATA_DIR) / "eds";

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
constexpr Communication kGuarding{};
constexpr Communication kHeartbeat{true, false};
constexpr Communication kHeartbeatAndTimeStamp{true, true};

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
  DeviceModel m = BuildModel(127, 0, {Serial("43104"), Serial("43101"), Serial("43131"), Serial("43118P")});
  m.slots[0].aoErrorValue[0] = -1;
  m.slots[1].doErrorMode[0] = 0x3C;
  return m;
}

constexpr LocalDateTime kMorning{2009, 6, 15, 0, 15};
constexpr LocalDateTime kNoon{2024, 12, 31, 12, 59};
constexpr LocalDateTime kAfternoon{2010, 1, 2, 13, 5};

const std::vector<GoldenCase>& Cases() {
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

std::string Generate(const GoldenCase& c) {
  const DeviceModel model = c.model();
  const PdoTables pdos = RebuildPdoTables(model);
  return EdsWriter(model, pdos, c.inputs);
}

void PrintTo(const GoldenCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class GoldenEds : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenEds, MatchesReviewedFileLineByLine) {
  const GoldenCase& c = GetParam();
  const std::filesystem::path path = kGoldenDir / (std::string(c.name) + ".eds");
  const std::string text = Generate(c);
  const char* update = std::getenv("NTB_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    GTEST_SKIP() << "rewrote " << path;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with NTB_UPDATE_GOLDEN=1 and review it";
  const std::vector<std::string> expected = Lines(ReadFile(path));
  const std::vector<std::string> actual = Lines(text);
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
    ASSERT_EQ(actual[i], expected[i]) << "first difference at line " << i + 1 << " of " << path;
  EXPECT_EQ(actual.size(), expected.size()) << path;
}

TEST_P(GoldenEds, GeneratedFilePassesTheChecker) {
  EXPECT_EQ(test::CheckEds(Generate(GetParam())), std::vector<std::string>{});
}

// The strict CiA 306 flavour passes the strict check and differs from the
// device's flavour in two lines only: no ProductNumber, and the manufacturer
// object count in decimal.
TEST_P(GoldenEds, StrictFlavourPassesTheStrictCheckAndDiffersInTwoLinesOnly) {
  GoldenCase strict = GetParam();
  strict.inputs.strictCiA306 = true;
  const std::string strictText = Generate(strict);
  EXPECT_EQ(test::CheckEds(strictText, test::EdsFlavour::StrictCiA306), std::vector<std::string>{});
  EXPECT_EQ(test::CheckEds(strictText), std::vector<std::string>{});

  std::vector<std::string> expected;
  bool inManufacturerObjects = false;
  for (const std::string& line : Lines(Generate(GetParam()))) {
    if (line.starts_with("[")) inManufacturerObjects = line == "[ManufacturerObjects]\r\n";
    if (line.starts_with("ProductNumber=")) continue;
    if (inManufacturerObjects && line.starts_with("SupportedObjects=0x")) {
      expected.push_back("SupportedObjects=" + std::to_string(std::stoul(line.substr(19), nullptr, 16)) + "\r\n");
      continue;
    }
    expected.push_back(line);
  }
  EXPECT_EQ(Lines(strictText), expected);
}

TEST(GoldenEdsFiles, DeviceFlavourFailsTheStrictCheck) {
  const auto problems = test::CheckEds(ReadFile(kGoldenDir / (std::string(Cases().front().name) + ".eds")),
                                       test::EdsFlavour::StrictCiA306);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_TRUE(problems[0].starts_with("[DeviceInfo] ProductNumber=NTB-3")) << problems[0];
  EXPECT_TRUE(problems[1].starts_with("[ManufacturerObjects] SupportedObjects=0x")) << problems[1];
}

INSTANTIATE_TEST_SUITE_P(Configurations, GoldenEds, ::testing::ValuesIn(Cases()), test::ByName());

// Every golden file on disk, including any added by hand, passes the checker.
TEST(GoldenEdsFiles, EveryFilePassesTheChecker) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kGoldenDir)) {
    if (entry.path().extension() != ".eds") continue;
    ++files;
    EXPECT_EQ(test::CheckEds(ReadFile(entry.path())), std::vector<std::string>{}) << entry.path();
  }
  EXPECT_EQ(files, static_cast<int>(Cases().size()));
}

}  // namespace
}  // namespace ntb
