/*
 * Checks how the simulated device answers "inp <address>" reads. SimConsole builds a Device from a
 * DeviceDescription, types the command with a carriage return and returns everything the device
 * wrote. The tests compare that whole reply: "data=", two hex digits and the "\r\nt4KCAN>" prompt.
 * The helpers at the top build slot lists, and WithSlots puts them into the default description.
 * The parameterised suite covers the per-slot type and mode registers and the ways an address may
 * be spelled. Later suites read the node-ID and baud switch registers back the way the
 * configurator does, then cover unknown and refused addresses, per-address overrides and the
 * lower-case fault option.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "sim_console.h"

namespace ntbsim::test {
namespace {

// A parallel module: its type register reads `code` and the register three bytes above it reads
// `mode`, each as two hex digits, so Parallel(20) reads "14".
SlotDescription Parallel(std::uint8_t code, std::uint8_t mode = 0) {
  return {.kind = SlotKind::kParallel, .typeCode = code, .modeRegister = mode, .name = {}, .nameReply = {}};
}
// A serial module, known only by its name; the tests expect both its type and its mode register to
// read FF.
SlotDescription Serial(std::string name) {
  return {.kind = SlotKind::kSerial, .typeCode = 0, .modeRegister = 0, .name = std::move(name), .nameReply = {}};
}
// A default-constructed slot; the four_slot3_empty case expects its register to read FF.
SlotDescription Empty() { return {}; }

// Only the slot list is replaced, so node ID, baud code and every other field stay those of the
// default description.
DeviceDescription WithSlots(std::vector<SlotDescription> slots) {
  auto description = DefaultDescription();
  description.slots = std::move(slots);
  return description;
}

// One read: the slots to simulate, the command typed and the two digits expected after "data=".
// `name` also becomes the generated test name, so it may hold only letters, digits and
// underscores.
struct RegisterCase {
  const char* name;
  std::vector<SlotDescription> slots;
  const char* command;
  const char* digits;
};
// gtest finds this overload by argument-dependent lookup, so a failing case is printed as the
// words of its name instead of as raw bytes.
void PrintTo(const RegisterCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class ModuleRegisters : public ::testing::TestWithParam<RegisterCase> {};

// The whole reply is compared, so upper-case digits, the "data=" prefix and the trailing prompt
// are all checked by one assertion.
TEST_P(ModuleRegisters, AnswerDataWithTwoUpperCaseDigits) {
  SimConsole console(WithSlots(GetParam().slots));
  EXPECT_EQ(console.send(GetParam().command), std::string("data=") + GetParam().digits + "\r\nt4KCAN>");
}

// Slot 1 is serial and slot 3 is empty, so on this board both their type and mode registers read
// FF.
const std::vector<SlotDescription> kFourSlots = {Parallel(3, 0), Serial("43105RC"), Parallel(20), Empty()};
// Every slot is parallel, with codes above 9 so that letter digits show up: 100 reads "64", 44
// reads "2C" and 113 reads "71".
const std::vector<SlotDescription> kFourSlotsSwitchable = {Parallel(100), Parallel(44), Parallel(8, 1), Parallel(113)};
// Slot 0 has mode 1, so on a two-slot board its mode register at 0x03 reads "01".
const std::vector<SlotDescription> kTwoSlots = {Parallel(8, 1), Serial("43118P")};
// The serial module comes first, so the two-slot rule is checked with the parallel module at
// 0x100.
const std::vector<SlotDescription> kTwoSlotsReversed = {Serial("43131"), Parallel(9, 0)};
const std::vector<SlotDescription> kOneSlot = {Parallel(16)};

// The name generator returns the case name unchanged, so each name must already be a valid gtest
// name.
INSTANTIATE_TEST_SUITE_P(
    PerSlotCount, ModuleRegisters,
    ::testing::Values(
        // 4 slots: 0x100 + 0x80 * slot, mode register at + 3
        RegisterCase{"four_slot0", kFourSlots, "inp 0x0100", "03"},
        RegisterCase{"four_slot1_serial", kFourSlots, "inp 0x0180", "FF"},
        RegisterCase{"four_slot2", kFourSlots, "inp 0x0200", "14"},
        RegisterCase{"four_slot3_empty", kFourSlots, "inp 0x0280", "FF"},
        RegisterCase{"four_slot0_mode", kFourSlots, "inp 0x0103", "00"},
        RegisterCase{"four_slot1_mode_serial", kFourSlots, "inp 0x0183", "FF"},
        RegisterCase{"four_slot0_code100", kFourSlotsSwitchable, "inp 0x0100", "64"},
        RegisterCase{"four_slot1_code44", kFourSlotsSwitchable, "inp 0x0180", "2C"},
        RegisterCase{"four_slot2_code8", kFourSlotsSwitchable, "inp 0x0200", "08"},
        RegisterCase{"four_slot2_mode_single_ended", kFourSlotsSwitchable, "inp 0x0203", "01"},
        RegisterCase{"four_slot3_code113", kFourSlotsSwitchable, "inp 0x0280", "71"},
        RegisterCase{"four_nothing_at_0", kFourSlots, "inp 0x00", "FF"},
        // 1 and 2 slots: 0x100 * slot
        RegisterCase{"two_slot0", kTwoSlots, "inp 0x00", "08"},
        RegisterCase{"two_slot0_mode", kTwoSlots, "inp 0x03", "01"},
        RegisterCase{"two_slot1_serial", kTwoSlots, "inp 0x0100", "FF"},
        RegisterCase{"two_slot1_mode_serial", kTwoSlots, "inp 0x0103", "FF"},
        RegisterCase{"two_reversed_slot0_serial", kTwoSlotsReversed, "inp 0x00", "FF"},
        RegisterCase{"two_reversed_slot1", kTwoSlotsReversed, "inp 0x0100", "09"},
        RegisterCase{"two_reversed_slot1_mode", kTwoSlotsReversed, "inp 0x0103", "00"},
        RegisterCase{"two_nothing_at_180", kTwoSlots, "inp 0x0180", "FF"},
        RegisterCase{"one_slot0", kOneSlot, "inp 0x00", "10"},
        RegisterCase{"one_nothing_at_100", kOneSlot, "inp 0x0100", "FF"},
        // address spellings
        RegisterCase{"short_hex", kFourSlots, "inp 0x100", "03"},
        RegisterCase{"upper_case_prefix", kFourSlots, "inp 0X0200", "14"},
        RegisterCase{"without_prefix", kFourSlots, "inp 200", "14"},
        RegisterCase{"lower_case_digits", kTwoSlots, "inp 0x0a", "FF"},
        RegisterCase{"single_zero", kOneSlot, "inp 0x0", "10"},
        RegisterCase{"several_blanks", kOneSlot, "inp   0x00", "10"}),
    [](const auto& test) { return std::string(test.param.name); });

// Worked values: with 4 slots, slot 3 is at 0x100 + 3 × 0x80 = 0x280; with fewer slots, slot 1 is
// at 1 × 0x100 = 0x100 and slot 0 is at address 0.
TEST(ModuleRegisterAddress, FourSlotBoardsUse128BytesAndOthers256) {
  EXPECT_EQ(Device::ModuleRegisterAddress(4, 0), 0x100);
  EXPECT_EQ(Device::ModuleRegisterAddress(4, 3), 0x280);
  EXPECT_EQ(Device::ModuleRegisterAddress(2, 0), 0x000);
  EXPECT_EQ(Device::ModuleRegisterAddress(2, 1), 0x100);
  EXPECT_EQ(Device::ModuleRegisterAddress(1, 0), 0x000);
}

// The node-ID switch register reads with its two digits swapped: the tool
// reverses them and subtracts from 255.
class NodeIdRegister : public ::testing::TestWithParam<int> {};

TEST_P(NodeIdRegister, ReversedDigitsGiveTheNodeId) {
  auto description = DefaultDescription();
  description.nodeId = static_cast<std::uint8_t>(GetParam());
  SimConsole console(description);
  const auto reply = console.send("inp 0x3a0");
  // Checked first, so a malformed reply fails with the reply printed rather than with a wrong
  // number further down.
  ASSERT_TRUE(reply.ends_with("\r\nt4KCAN>")) << reply;
  const auto digits = DataDigits(reply);
  ASSERT_TRUE(digits) << reply;
  // Example with node 32: the reply "FD" is reversed to "DF" = 223, and 255 − 223 = 32.
  const std::string reversed{(*digits)[1], (*digits)[0]};
  EXPECT_EQ(255u - HexValue(reversed), static_cast<unsigned>(GetParam()));
}

// Besides the ends of the byte range, the values include some such as 1, 16 and 100 whose two hex
// digits differ, so a missing swap would change the result.
INSTANTIATE_TEST_SUITE_P(Switches, NodeIdRegister, ::testing::Values(0, 1, 8, 15, 16, 32, 100, 127, 200, 255),
                         [](const ::testing::TestParamInfo<int>& p) { return "node_" + std::to_string(p.param); });

// Default console; the lower-case short address and the upper-case zero-padded one must reach the
// same register.
TEST(NodeIdRegister, Node32ReadsFD) {
  SimConsole console;  // node 32
  EXPECT_EQ(console.send("inp 0x3a0"), "data=FD\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x03A0"), "data=FD\r\nt4KCAN>");
}

class BaudRegister : public ::testing::TestWithParam<int> {};

// Unlike the node-ID register, the digits are read in order: code 3 gives 255 − 3 = 252, read as
// "FC".
TEST_P(BaudRegister, DigitsInOrderGiveTheBaudCode) {
  auto description = DefaultDescription();
  description.baudCode = static_cast<std::uint8_t>(GetParam());
  SimConsole console(description);
  const auto digits = DataDigits(console.send("inp 0x3c0"));
  ASSERT_TRUE(digits);
  EXPECT_EQ(255u - HexValue(*digits), static_cast<unsigned>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Switches, BaudRegister, ::testing::Values(0, 3, 7, 8, 9, 15, 16, 255),
                         [](const ::testing::TestParamInfo<int>& p) { return "baud_code_" + std::to_string(p.param); });

TEST(BaudRegister, Code3ReadsFCAndInitialModeF6) {
  SimConsole console;
  EXPECT_EQ(console.send("inp 0x3c0"), "data=FC\r\nt4KCAN>");
  auto description = DefaultDescription();
  description.baudCode = 9;
  SimConsole initial(description);
  // Code 9 gives 255 − 9 = 246, read as "F6"; the address is spelled in upper case here.
  EXPECT_EQ(initial.send("inp 0x3C0"), "data=F6\r\nt4KCAN>");
}

// Only the presence of two characters after "data=" is checked: boards with one or two slots must
// still answer both switch addresses.
TEST(SmallDevices, StillAnswerTheSwitchRegisters) {
  for (const auto& slots : {kOneSlot, kTwoSlots}) {
    SimConsole console(WithSlots(slots));
    EXPECT_TRUE(DataDigits(console.send("inp 0x3a0")));
    EXPECT_TRUE(DataDigits(console.send("inp 0x3c0")));
  }
}

TEST(Registers, UnknownRegistersAnswerFF) {
  SimConsole console;
  // Each address sits next to a known one or at the edge: 0x3a1 is one past the node-ID register,
  // 0x0104 is one past slot 0's mode register, and 0xFFFF is the highest address that still
  // parses.
  for (const char* command : {"inp 0x0777", "inp 0xFFFF", "inp 0x3a1", "inp 0x0104"}) {
    EXPECT_EQ(console.send(command), "data=FF\r\nt4KCAN>") << command;
  }
}

TEST(Registers, BadAddressesAreRefused) {
  SimConsole console;
  // Refused in turn: no address, a prefix without digits, a non-hex digit, a value above 0xFFFF,
  // and a second argument.
  for (const char* command : {"inp", "inp 0x", "inp 0x1ZZ", "inp 0x10000", "inp 0x100 0x180"}) {
    EXPECT_EQ(console.send(command), "Bad address\r\nt4KCAN>") << command;
  }
}

// An override keyed by address either replaces the byte, which is still printed as "data=XX", or,
// when it holds a string, replaces the whole line before the prompt.
TEST(Registers, OverridesReplaceByteOrWholeLine) {
  auto description = DefaultDescription();
  // The override takes the place of the value computed from the node-ID switch.
  description.registers[0x3A0] = std::uint8_t{0x7F};
  description.registers[0x280] = std::string("no data here");
  description.registers[0x100] = std::uint8_t{0x09};
  SimConsole console(description);
  EXPECT_EQ(console.send("inp 0x3a0"), "data=7F\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0280"), "no data here\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0100"), "data=09\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0103"), "data=00\r\nt4KCAN>");  // not overridden
}

// The fault turns every hex digit lower case, whether the byte comes from a switch, a module's
// type or mode, a serial slot or an unknown address.
TEST(Registers, LowerCaseFaultAffectsEveryRegister) {
  auto options = Quiet();
  options.faults.lowercaseHex = true;
  // Parallel(0xAB, 0xCD) gives letter digits in both the type and the mode register, so both cases
  // are seen in lower case.
  SimConsole console(WithSlots({Parallel(44), Serial("43101"), Parallel(0xAB, 0xCD), Empty()}), options);
  EXPECT_EQ(console.send("inp 0x3a0"), "data=fd\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0100"), "data=2c\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0180"), "data=ff\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0200"), "data=ab\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0203"), "data=cd\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0777"), "data=ff\r\nt4KCAN>");
}

}  // namespace
}  // namespace ntbsim::test
