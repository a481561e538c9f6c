/*
 * Tests loading device descriptions from JSON, from a file with LoadDescription or from text with
 * ParseDescription. The result is true on success and carries error() on failure. Tests check
 * parsed fields and defaults, that the built-in default matches the mixed example file, and how a
 * description seeds a SimConsole: the slot-count byte, register replies, EEPROM presets and name
 * replies. Bad files must be refused with a message giving the path and the JSON location of the
 * fault.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim_console.h"

namespace ntbsim::test {
namespace {

// Directories are supplied as macros when the tests are built.
const std::string kDevices = NTBSIM_DEVICES_DIR;
const std::string kData = NTBSIM_TEST_DATA_DIR;

TEST(Description, TheMixedFourSlotExample) {
  const auto device = LoadDescription(kDevices + "/ntb3460_mixed.json");
  ASSERT_TRUE(device) << device.error();
  EXPECT_EQ(device->nodeId, 32);
  EXPECT_EQ(device->baudCode, 3);
  ASSERT_EQ(device->slots.size(), 4u);
  EXPECT_EQ(device->slots[0].kind, SlotKind::kParallel);
  EXPECT_EQ(device->slots[0].typeCode, 3);
  EXPECT_EQ(device->slots[0].modeRegister, 0);
  EXPECT_EQ(device->slots[1].kind, SlotKind::kSerial);
  EXPECT_EQ(device->slots[1].name, "43105RC");
  EXPECT_EQ(device->slots[2].typeCode, 20);
  EXPECT_EQ(device->slots[3].kind, SlotKind::kEmpty);
  EXPECT_EQ(device->firmware.major, 1);
  EXPECT_EQ(device->firmware.minor, 5);
  EXPECT_EQ(device->firmware.year, 2009);
  EXPECT_EQ(device->firmware.month, 4);
  EXPECT_EQ(device->firmware.day, 15);
}

TEST(Description, TheSmallerExamplesLoadAndRun) {
  struct Example {
    const char* file;
    std::size_t slots;
    const char* slot0Register;
  };
  // Each example's slot count ends up in byte 59 of block 0, and "inp 0x00" answers with slot 0's
  // register as "data=" and two hex digits.
  for (const auto& example : {Example{"ntb3260.json", 2, "data=08"}, Example{"ntb3160.json", 1, "data=10"}}) {
    const auto device = LoadDescription(kDevices + "/" + example.file);
    ASSERT_TRUE(device) << device.error();
    EXPECT_EQ(device->slots.size(), example.slots) << example.file;
    SimConsole console(*device);
    EXPECT_EQ(console.store.byte(0, 59), example.slots);
    EXPECT_EQ(console.send("inp 0x00"), std::string(example.slot0Register) + "\r\nt4KCAN>") << example.file;
  }
}

// Only slot kind, type code and name plus node id and baud code are compared; firmware and other
// fields may differ.
TEST(Description, TheDefaultIsTheMixedExample) {
  const auto file = LoadDescription(kDevices + "/ntb3460_mixed.json");
  ASSERT_TRUE(file) << file.error();
  const auto builtIn = DefaultDescription();
  ASSERT_EQ(builtIn.slots.size(), file->slots.size());
  for (std::size_t i = 0; i < builtIn.slots.size(); ++i) {
    EXPECT_EQ(builtIn.slots[i].kind, file->slots[i].kind);
    EXPECT_EQ(builtIn.slots[i].typeCode, file->slots[i].typeCode);
    EXPECT_EQ(builtIn.slots[i].name, file->slots[i].name);
  }
  EXPECT_EQ(builtIn.nodeId, file->nodeId);
  EXPECT_EQ(builtIn.baudCode, file->baudCode);
}

// Byte 59 reports all eight described slots, beyond the four of the default.
TEST(Description, EightSlotsCanBeDescribedAndAreReportedInTheHeader) {
  const auto device = LoadDescription(kData + "/eight_slots.json");
  ASSERT_TRUE(device) << device.error();
  SimConsole console(*device);
  EXPECT_EQ(console.store.byte(0, 59), 8);
  EXPECT_EQ(console.send("inp 0x0700"), "data=FF\r\nt4KCAN>");  // serial-bus module in slot 7
  EXPECT_EQ(console.send("inp 0x0600"), "data=71\r\nt4KCAN>");
}

// A register override holds either a byte, printed as two hex digits after "data=", or raw text,
// replied verbatim; 127 is printed as "7F". An empty nameReply makes "$00M" answer with the prompt
// alone.
TEST(Description, OverridesPresetsAndRawReplies) {
  const auto device = LoadDescription(kData + "/overrides.json");
  ASSERT_TRUE(device) << device.error();
  EXPECT_EQ(device->registers.at(0x3A0), RegisterValue(std::uint8_t{127}));
  EXPECT_EQ(device->registers.at(0x280), RegisterValue(std::string("no data here")));
  EXPECT_EQ(device->registers.at(0x005), RegisterValue(std::uint8_t{66}));
  ASSERT_EQ(device->eepromPresets.size(), 3u);
  EXPECT_EQ(device->eepromPresets[1].value, 0xFFFFFFFFu);
  EXPECT_EQ(device->slots[0].nameReply, "!00FF");
  EXPECT_EQ(device->slots[2].nameReply, "");

  SimConsole console(*device);
  EXPECT_EQ(console.store.byte(0, 49), 1);
  EXPECT_EQ(console.store.byte(0, 59), 0xFF);  // the preset wins over the slot count
  EXPECT_EQ(console.store.word(3, 0), 0xFFFFFFFFu);
  EXPECT_EQ(console.store.word(0, 0), 0x0200u);
  // The date word packs year << 16 | month << 8 | day, here 2009, 3 and 31.
  EXPECT_EQ(console.store.word(0, 4), (2009u << 16) | (3u << 8) | 31u);
  EXPECT_EQ(console.send("inp 0x3a0"), "data=7F\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x3c0"), "data=F6\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0280"), "no data here\r\nt4KCAN>");
  EXPECT_EQ(console.send("inp 0x0283"), "data=02\r\nt4KCAN>");
  console.send("use com0");
  // In pass-through, "$00M" is answered with the current slot's nameReply; "/slot 2" switches to
  // slot 2, whose reply is empty.
  EXPECT_EQ(console.send("$00M"), "!00FF\r\n[COM0:]");
  console.send("/slot 2");
  EXPECT_EQ(console.send("$00M"), "[COM0:]");
}

struct BadFile {
  const char* file;
  const char* error;
};
// Only the file name is printed, which is enough to tell cases apart.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.file; }

class BadDescription : public ::testing::TestWithParam<BadFile> {};

// The message has the form "<path>: <location>: <problem>", the location being a JSON path such as
// slots[0].typeCode.
TEST_P(BadDescription, IsRefusedWithTheFileAndThePlaceOfTheFault) {
  const auto path = kData + "/" + GetParam().file;
  const auto device = LoadDescription(path);
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), path + ": " + GetParam().error);
}

// Among the rules shown: a slot list of 1 to 16 entries, type codes 0..255, and EEPROM addresses
// that are multiples of 4.
INSTANTIATE_TEST_SUITE_P(
    Files, BadDescription,
    ::testing::Values(BadFile{"bad_unknown_key.json", "nodeID: unknown key"},
                      BadFile{"bad_type_code.json", "slots[0].typeCode: expected an integer 0..255"},
                      BadFile{"bad_slot_kind.json", R"(slots[0].kind: expected "parallel", "serial" or "empty")"},
                      BadFile{"bad_no_slots.json", "slots: expected a list of 1 to 16 slots"},
                      BadFile{"bad_serial_without_name.json", "slots[0].name: expected a text"},
                      BadFile{"bad_register_address.json", "registers.0xG0: expected a hexadecimal register address"},
                      BadFile{"bad_eeprom_address.json", "eeprom[0].address: expected a multiple of 4"},
                      BadFile{"bad_json.json", "not valid JSON"}),
    [](const auto& test) {
      // The test name is the file name up to its first dot, such as "bad_type_code".
      std::string name = test.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(Description, AMissingFileIsAnError) {
  const auto device = LoadDescription(kData + "/no_such_device.json");
  ASSERT_FALSE(device);
  // An unreadable file gets its own message form, without the "path: location" layout of parse
  // errors.
  EXPECT_EQ(device.error(), "cannot read device description " + kData + "/no_such_device.json");
}

// Omitted fields default to node id 1, baud code 3, firmware year 2009, mode register 0 and no
// register overrides.
TEST(Description, DefaultsForOmittedFields) {
  const auto device = ParseDescription(R"({ "slots": [ { "kind": "parallel", "typeCode": 5 } ] })");
  ASSERT_TRUE(device) << device.error();
  EXPECT_EQ(device->nodeId, 1);
  EXPECT_EQ(device->baudCode, 3);
  EXPECT_EQ(device->firmware.year, 2009);
  EXPECT_EQ(device->slots[0].modeRegister, 0);
  EXPECT_TRUE(device->registers.empty());
}

TEST(Description, ParallelModulesNeedATypeCode) {
  const auto device = ParseDescription(R"({ "slots": [ { "kind": "parallel" } ] })");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "slots[0].typeCode: missing");
}

}  // namespace
}  // namespace ntbsim::test
