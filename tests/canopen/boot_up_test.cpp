// Boot-up parameters: the option texts they come from, every value checked
// before a file is written, and the ParameterValue lines the DCF gets.

#include "ntb/canopen/boot_up.h"

#include <gtest/gtest.h>

#include <functional>

#include "case_name.h"
#include "eds_checker.h"
#include "model_builders.h"
#include "ntb/canopen/dcf_writer.h"
#include "ntb/util/text.h"

namespace ntb {
namespace {

namespace Code = test::Code;

// Node 5: 16 digital inputs, then 16 analog inputs (TPDOs 2 to 5), 4 analog outputs.
DeviceModel Node5() {
  return test::BuildModel(5, 3, {test::Parallel(Code::DI4023), test::Parallel(Code::AI4012H, 1),
                                 test::Parallel(Code::AO4013)});
}

// name labels the generated test. direction picks the option word in an error: --tpdo-cob-id for
// transmit, --rpdo-cob-id for receive.
struct ParseCase {
  std::string name;
  PdoDirection direction;
  std::string text;
  std::string expected;  // "N=0xID" when it parses, else the error
};
void PrintTo(const ParseCase& c, std::ostream* os) { test::PrintCase(c, os); }

class PdoCobIdOptionTest : public testing::TestWithParam<ParseCase> {};

TEST_P(PdoCobIdOptionTest, reads_the_pdo_number_and_identifier_or_says_what_is_wrong) {
  const ParseCase& c = GetParam();
  const auto choice = ParsePdoCobIdChoice(c.direction, c.text);
  // A parsed choice prints as the number, "=0x", then Hex of the identifier, so decimal 453 reads
  // back as 0x1C5 and both outcomes compare as one string.
  const std::string got = choice ? std::to_string(choice->pdoNumber) + "=0x" + Hex(choice->cobId) : choice.error();
  EXPECT_EQ(got, c.expected);
}

// The cases cover the PDO number limits 1 and 16 on each side, decimal and hex identifiers, and
// the 11-bit limit, where 0x800 is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, PdoCobIdOptionTest,
    testing::Values(
        ParseCase{"hexadecimal identifier", PdoDirection::Transmit, "5=0x1C5", "5=0x1C5"},
        ParseCase{"decimal identifier", PdoDirection::Receive, "16=453", "16=0x1C5"},
        ParseCase{"no equals sign", PdoDirection::Transmit, "5",
                  "--tpdo-cob-id 5: give N=ID, the PDO number 1 to 16 and its COB-ID (5=0x1C5)"},
        ParseCase{"pdo 0", PdoDirection::Transmit, "0=0x1C5", "--tpdo-cob-id 0=0x1C5: the PDO number is 1 to 16"},
        ParseCase{"pdo 17", PdoDirection::Receive, "17=0x1C5", "--rpdo-cob-id 17=0x1C5: the PDO number is 1 to 16"},
        ParseCase{"identifier not a number", PdoDirection::Transmit, "5=abc",
                  "--tpdo-cob-id 5=abc: the COB-ID is a number, decimal or hexadecimal with 0x"},
        ParseCase{"identifier of 29 bits", PdoDirection::Transmit, "5=0x800",
                  "--tpdo-cob-id 5=0x800: the COB-ID is an 11-bit CAN identifier, 0x1 to 0x7FF"}),
    test::ByName{});

// parameters is a factory, so each case builds fresh parameters. heartbeat false means the
// configuration uses node guarding.
struct ProblemCase {
  std::string name;
  std::function<BootUpParameters()> parameters;
  bool heartbeat;
  std::string expected;  // empty: no problem
};
void PrintTo(const ProblemCase& c, std::ostream* os) { test::PrintCase(c, os); }

// Sets only the COB-ID choices and leaves every other value at its default.
BootUpParameters CobIds(std::vector<PdoCobIdChoice> choices) {
  BootUpParameters p;
  p.cobIds = std::move(choices);
  return p;
}

class BootUpProblemTest : public testing::TestWithParam<ProblemCase> {};

// The refusal as ntbctl words it: the value it is about, then the reason.
std::string Worded(const std::optional<BootUpRefusal>& refusal) { return refusal ? OptionWording(*refusal) : ""; }

TEST_P(BootUpProblemTest, checks_every_value_before_a_file_is_written) {
  const ProblemCase& c = GetParam();
  const DeviceModel model = Node5();
  // Every case is checked against Node5 and the PDO tables rebuilt from it, so 0x305 and 0x505 are
  // already taken by that layout's receive PDOs 2 and 4.
  EXPECT_EQ(Worded(BootUpProblem(model, RebuildPdoTables(model), c.heartbeat, c.parameters())), c.expected);
}

// T and R keep the case tables short.
constexpr auto T = PdoDirection::Transmit;
constexpr auto R = PdoDirection::Receive;

INSTANTIATE_TEST_SUITE_P(
    Values, BootUpProblemTest,
    testing::Values(
        ProblemCase{"none", [] { return BootUpParameters{}; }, false, ""},
        ProblemCase{"heartbeat event timer inhibit time and pdo 5",
                    [] {
                      // Transmit PDO 5 carries Node5's analog inputs, so the event timer and
                      // inhibit time have a PDO to apply to.
                      BootUpParameters p = CobIds({{T, 5, 0x1C5}});
                      p.heartbeatMs = 1000;
                      p.eventTimerMs = 100;
                      p.inhibitTime100us = 50;
                      return p;
                    },
                    true, ""},
        ProblemCase{"a pdo keeps its own pre-defined identifier", [] { return CobIds({{T, 2, 0x285}}); }, false, ""},
        ProblemCase{"heartbeat time beyond 16 bits",
                    [] {
                      BootUpParameters p;
                      // One past the 0 to 65535 ms range the error names.
                      p.heartbeatMs = 65536;
                      return p;
                    },
                    true, "--heartbeat-ms: 65536 is beyond 0 to 65535 ms"},
        ProblemCase{"negative event timer",
                    [] {
                      BootUpParameters p;
                      p.eventTimerMs = -1;
                      return p;
                    },
                    false, "--event-timer-ms: -1 is beyond 0 to 65535 ms"},
        ProblemCase{"heartbeat for a node guarding node",
                    [] {
                      BootUpParameters p;
                      // The case passes heartbeat false, which means node guarding, so even a
                      // valid heartbeat time is refused.
                      p.heartbeatMs = 1000;
                      return p;
                    },
                    false,
                    "--heartbeat-ms: the configuration uses node guarding, so the node has no heartbeat producer "
                    "time (1017); choose the heartbeat protocol (\"errorControl\": \"heartbeat\" in a configuration "
                    "file)"},
        ProblemCase{"reserved sdo identifier", [] { return CobIds({{T, 5, 0x585}}); }, false,
                    "--tpdo-cob-id 5=0x585: 0x581 to 0x5FF is SDO (server to client) in CANopen; choose another "
                    "(PDOs commonly use 0x181 to 0x57F)"},
        ProblemCase{"reserved nmt identifier", [] { return CobIds({{R, 2, 0x0}}); }, false,
                    "--rpdo-cob-id 2=0x0: 0x0 is NMT in CANopen; choose another (PDOs commonly use 0x181 to 0x57F)"},
        ProblemCase{"identifier of another pdo of the file", [] { return CobIds({{T, 5, 0x305}}); }, false,
                    "--tpdo-cob-id 5=0x305: receive PDO 2 uses 0x305 too; every PDO needs an identifier of its own"},
        ProblemCase{"two pdos given one identifier", [] { return CobIds({{T, 5, 0x1C5}, {R, 2, 0x1C5}}); }, false,
                    "--tpdo-cob-id 5=0x1C5: receive PDO 2 uses 0x1C5 too; every PDO needs an identifier of its own"},
        ProblemCase{"emergency identifier of the node", [] { return CobIds({{T, 5, 0x85}}); }, false,
                    "--tpdo-cob-id 5=0x85: 0x85 is the node's emergency message (1014)"},
        ProblemCase{"identifier of an empty pdo of the file", [] { return CobIds({{T, 5, 0x505}}); }, false,
                    "--tpdo-cob-id 5=0x505: receive PDO 4 uses 0x505 too; every PDO needs an identifier of its own"},
        ProblemCase{"pre-defined identifier of a pdo given another",
                    [] { return CobIds({{T, 2, 0x1C5}, {T, 5, 0x285}}); }, false,
                    "--tpdo-cob-id 5=0x285: 0x285 is transmit PDO 2 in the node's pre-defined connection set"},
        ProblemCase{"one pdo given two identifiers", [] { return CobIds({{T, 5, 0x1C5}, {T, 5, 0x1C6}}); }, false,
                    "--tpdo-cob-id 5=0x1C6: transmit PDO 5 is given a COB-ID twice"},
        ProblemCase{"a pdo that maps no data", [] { return CobIds({{T, 9, 0x1C5}}); }, false,
                    "--tpdo-cob-id 9=0x1C5: transmit PDO 9 maps no data in this configuration"}),
    test::ByName{});

TEST(BootUpProblemTest, timers_need_a_transmit_pdo_of_analog_inputs) {
  // With digital inputs only, no transmit PDO carries analog inputs, so a valid event timer is
  // still refused.
  const DeviceModel model = test::BuildModel(5, 3, {test::Parallel(Code::DI4023)});
  BootUpParameters p;
  p.eventTimerMs = 100;
  EXPECT_EQ(Worded(BootUpProblem(model, RebuildPdoTables(model), false, p)),
            "--event-timer-ms: no transmit PDO of this configuration carries analog inputs");
}

// What the wizard shows with its own captions: the value and PDO the refusal
// is about, and a reason that names no option.
TEST(BootUpProblemTest, says_the_value_and_pdo_apart_from_a_reason_that_names_no_option) {
  const DeviceModel model = Node5();
  // T2 keeps its own pre-defined identifier, while R2 and T5 clash; the refusal is about R2, the
  // earlier of the two in the list, and its reason names T5.
  BootUpParameters p = CobIds({{T, 2, 0x285}, {R, 2, 0x1C5}, {T, 5, 0x1C5}});
  auto refusal = BootUpProblem(model, RebuildPdoTables(model), true, p);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->value, BootUpValue::PdoCobId);
  EXPECT_EQ(refusal->pdo, (PdoCobIdChoice{R, 2, 0x1C5}));
  EXPECT_EQ(refusal->Reason(), "transmit PDO 5 uses 0x1C5 too; every PDO needs an identifier of its own");

  // Resetting p leaves the out-of-range inhibit time as the only problem; its reason gives the
  // unit but names no option.
  p = {};
  p.inhibitTime100us = 65536;
  refusal = BootUpProblem(model, RebuildPdoTables(model), true, p);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->value, BootUpValue::InhibitTime);
  EXPECT_EQ(refusal->Reason(), "65536 is beyond 0 to 65535 (100 us units)");
}

// A fixed time keeps the written files equal between runs, so whole files can be compared.
constexpr LocalDateTime kNow{2024, 6, 30, 14, 5};

std::string Dcf(const DeviceModel& model, bool heartbeat, const BootUpParameters& boot) {
  EdsWriterInputs inputs;
  inputs.now = kNow;
  inputs.heartbeat = heartbeat;
  const auto dcf = DcfWriter(model, RebuildPdoTables(model), inputs, {}, boot);
  // A refusal fails the test with its text and yields an empty file.
  EXPECT_TRUE(dcf.has_value()) << dcf.error();
  return dcf.value_or("");
}

TEST(DcfBootUpTest, puts_a_parameter_value_beside_the_default_of_each_object_set) {
  BootUpParameters boot = CobIds({{T, 5, 0x1C5}, {R, 2, 0x245}});
  boot.heartbeatMs = 1000;
  boot.eventTimerMs = 100;
  boot.inhibitTime100us = 50;
  const test::ParsedEds dcf = test::ParseEds(Dcf(Node5(), true, boot));
  // A heartbeat of 1000 ms appears as ParameterValue 0x3E8 in 1017, and the default stays 0x0.
  EXPECT_EQ(dcf.Find("1017")->Get("DefaultValue"), "0x0");
  EXPECT_EQ(dcf.Find("1017")->Get("ParameterValue"), "0x3E8");
  // The analog TPDOs 2 to 5 get their timing, TPDO 1 (digital) none.
  for (const char* pdo : {"1801", "1802", "1803", "1804"}) {
    // Sub 2 becomes 0xFF, sub 3 becomes 0x32 (50 in 100 us units), and sub 5 becomes 0x64 (100
    // ms).
    EXPECT_EQ(dcf.Find(std::string(pdo) + "sub2")->Get("ParameterValue"), "0xFF") << pdo;
    EXPECT_EQ(dcf.Find(std::string(pdo) + "sub3")->Get("ParameterValue"), "0x32") << pdo;
    EXPECT_EQ(dcf.Find(std::string(pdo) + "sub5")->Get("ParameterValue"), "0x64") << pdo;
  }
  EXPECT_FALSE(dcf.Find("1800sub5")->Has("ParameterValue"));
  // The default 0x80000000 has the CANopen invalid bit set; the chosen identifier goes only into
  // ParameterValue.
  EXPECT_EQ(dcf.Find("1804sub1")->Get("DefaultValue"), "0x80000000");
  EXPECT_EQ(dcf.Find("1804sub1")->Get("ParameterValue"), "0x1C5");
  EXPECT_EQ(dcf.Find("1401sub1")->Get("ParameterValue"), "0x245");
  // CheckEds returns a list of complaints, and an empty list means the DCF passes.
  EXPECT_EQ(test::CheckEds(Dcf(Node5(), true, boot), test::EdsFlavour::Dcf), std::vector<std::string>{});
}

TEST(DcfBootUpTest, without_parameters_the_file_is_as_before) {
  EdsWriterInputs inputs;
  inputs.now = kNow;
  const DeviceModel model = Node5();
  // Without boot-up parameters the output must match DcfWriter called with no parameters at all,
  // and no invalid PDO gets a ParameterValue.
  EXPECT_EQ(Dcf(model, false, {}), DcfWriter(model, RebuildPdoTables(model), inputs, {}).value());
  EXPECT_EQ(Dcf(model, false, {}).find("ParameterValue=0x80000000"), std::string::npos);
}

TEST(DcfBootUpTest, refuses_parameters_with_a_problem) {
  EdsWriterInputs inputs;
  const DeviceModel model = Node5();
  // DcfWriter runs the same check as BootUpProblem and returns the refusal, in option wording,
  // instead of a file.
  const auto dcf = DcfWriter(model, RebuildPdoTables(model), inputs, {}, CobIds({{T, 5, 0x585}}));
  ASSERT_FALSE(dcf.has_value());
  EXPECT_TRUE(dcf.error().starts_with("--tpdo-cob-id 5=0x585: 0x581 to 0x5FF is SDO")) << dcf.error();
}

}  // namespace
}  // namespace ntb
