/*
 * Tests the simulated EEPROM editor and how the EEPROM is prepared at boot. "el <address>" opens a
 * value prompt for one 32-bit word; a typed number stores it and moves on 4 bytes, "." leaves
 * without storing, and any other command ends the edit and runs. Tests set up and inspect words
 * through console.store directly and compare them with what the console shows. A parameterised
 * test replays the configurator's way of reading a region, writing every shown word back and
 * reading one past the end. Boot tests cover formatting an erased EEPROM from the description,
 * presets, refreshing firmware words in a used image, and repairing a cleared slot count when the
 * EEPROM mode is left.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim_console.h"

namespace ntbsim::test {
namespace {

// The label that precedes each shown value; ValueAfter uses it to pick out the number shown for a
// given address.
std::string Key(int address) { return "Long(" + std::to_string(address) + ")="; }

class EepromEdit : public ::testing::Test {
 protected:
  // Every fixture test starts in EEPROM mode with block 3 selected; a failing ASSERT here stops
  // the test before its body runs.
  void SetUp() override {
    ASSERT_EQ(console.send("use eeprom"), "[EEPROM:]");
    ASSERT_EQ(console.send("block 3"), "[EEPROM:]");
  }
  std::uint32_t word(int address) const { return console.store.word(3, address); }

  SimConsole console;
};

// Values are right-aligned in 11 characters: "       2009" is 7 spaces and 4 digits. 0xFFFFFFF4,
// stored from -12, is shown signed.
TEST_F(EepromEdit, ElShowsTheAddressLabelTheSignedValueAndTheValuePrompt) {
  console.store.storeWord(3, 40, 2009);
  console.store.storeWord(3, 44, static_cast<std::uint32_t>(-12));
  EXPECT_EQ(console.send("el 40"), "Long(40)=       2009 -->");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEepromEdit);
  // Typing the value stores it at 40 and shows the next word, 44.
  EXPECT_EQ(console.send("2009"), "Long(44)=        -12 -->");
}

TEST_F(EepromEdit, AValueIsStoredAndTheNextWordIsShown) {
  console.store.storeWord(3, 12, 77);
  const auto first = console.send("el 0");
  EXPECT_EQ(ValueAfter(first, Key(0)), 0);
  // Stores 1000, 1004 and 1008 at addresses 0, 4 and 8; each reply must show the following
  // address.
  for (int address = 0; address < 12; address += 4) {
    const auto reply = console.send(std::to_string(1000 + address));
    EXPECT_EQ(word(address), static_cast<std::uint32_t>(1000 + address));
    EXPECT_TRUE(ValueAfter(reply, Key(address + 4))) << reply;
  }
  // The word shown last was not touched.
  EXPECT_EQ(word(12), 77u);
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEepromEdit);
}

TEST_F(EepromEdit, DotLeavesTheEditWithoutStoring) {
  console.store.storeWord(3, 100, 5);
  console.send("el 100");
  EXPECT_EQ(console.send("."), "[EEPROM:]");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
  EXPECT_EQ(word(100), 5u);
}

// After 252 there is no next word in the block, so the edit ends instead of moving on to block 4,
// whose word 0 stays 0.
TEST_F(EepromEdit, AfterTheWordAt252TheEditEndsAtTheEepromPrompt) {
  console.send("el 248");
  EXPECT_EQ(ValueAfter(console.send("5"), Key(252)), 0);
  EXPECT_EQ(console.send("7"), "[EEPROM:]");
  EXPECT_EQ(word(248), 5u);
  EXPECT_EQ(word(252), 7u);
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
  // A further number is no longer a value.
  EXPECT_EQ(console.send("9"), "Bad command\r\n[EEPROM:]");
  EXPECT_EQ(console.store.word(4, 0), 0u);
}

// Input is accepted from -2147483648 to 4294967295 and kept as the same 32 bits, so 4294967295 and
// -1 both store 0xFFFFFFFF and show as -1.
TEST_F(EepromEdit, ValuesAreSignedThirtyTwoBitAndAcceptTheWholeUnsignedRange) {
  struct Case {
    const char* typed;
    std::uint32_t stored;
    std::int64_t shown;
  };
  const Case cases[] = {
      {"-1", 0xFFFFFFFFu, -1},
      {"4294967295", 0xFFFFFFFFu, -1},
      {"-2147483648", 0x80000000u, -2147483648LL},
      {"2147483647", 0x7FFFFFFFu, 2147483647},
      {"+17", 17u, 17},
      {"0", 0u, 0},
  };
  // Each case leaves with "." and reopens the word so the shown value comes from the store, not
  // from the typed text.
  for (const auto& c : cases) {
    console.send("el 20");
    console.send(c.typed);
    EXPECT_EQ(word(20), c.stored) << c.typed;
    console.send(".");
    EXPECT_EQ(ValueAfter(console.send("el 20"), Key(20)), c.shown) << c.typed;
    console.send(".");
  }
}

// 305419896 is 0x12345678, so the bytes at 8..11 are 0x78, 0x56, 0x34, 0x12.
TEST_F(EepromEdit, WordsAreStoredLeastSignificantByteFirst) {
  console.send("el 8");
  console.send("305419896");  // 0x12345678
  EXPECT_EQ(console.store.byte(3, 8), 0x78);
  EXPECT_EQ(console.store.byte(3, 9), 0x56);
  EXPECT_EQ(console.store.byte(3, 10), 0x34);
  EXPECT_EQ(console.store.byte(3, 11), 0x12);
}

// 4294967296 is 2^32 and -2147483649 is one below the signed minimum; the 20-digit number exceeds
// even the 64-bit unsigned range.
TEST_F(EepromEdit, AValueOutOfRangeIsRefusedAndTheSameWordShownAgain) {
  console.store.storeWord(3, 60, 3);
  console.send("el 60");
  for (const char* typed : {"4294967296", "-2147483649", "99999999999999999999"}) {
    EXPECT_EQ(console.send(typed), "Value out of range\r\nLong(60)=          3 -->") << typed;
  }
  EXPECT_EQ(word(60), 3u);
}

TEST_F(EepromEdit, AnEmptyLineShowsTheSameWordAgain) {
  console.send("el 60");
  EXPECT_EQ(console.send(""), "Long(60)=          0 -->");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEepromEdit);
}

// A non-number at the value prompt ends the edit and runs as an EEPROM command, leaving the shown
// word unchanged.
TEST_F(EepromEdit, ACommandAtTheValuePromptEndsTheEditAndRuns) {
  console.send("el 0");
  EXPECT_EQ(console.send("block 5"), "[EEPROM:]");
  EXPECT_EQ(console.device.selectedBlock(), 5);
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
  EXPECT_EQ(word(0), 0u);
}

// Addresses need exactly one argument that is a multiple of 4 from 0 to 252; a refused address or
// block leaves block 3 selected.
TEST_F(EepromEdit, BadAddressesAndBlocksAreRefused) {
  for (const char* command : {"el 2", "el 256", "el -4", "el", "el x", "el 4 8"}) {
    EXPECT_EQ(console.send(command), "Bad address\r\n[EEPROM:]") << command;
  }
  for (const char* command : {"block 8", "block", "block -1", "block one"}) {
    EXPECT_EQ(console.send(command), "Bad block number\r\n[EEPROM:]") << command;
  }
  EXPECT_EQ(console.device.selectedBlock(), 3);
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
}

// Each block gets its own value at 36, such as 2001 for block 2, whose low byte 0xD1 sits at byte
// 36.
TEST_F(EepromEdit, EachBlockIsItsOwn256Bytes) {
  for (int block = 0; block < kBlockCount; ++block) {
    console.send("block " + std::to_string(block));
    console.send("el 36");
    console.send(std::to_string(block * 1000 + 1));
    console.send(".");
  }
  for (int block = 0; block < kBlockCount; ++block) {
    EXPECT_EQ(console.store.word(block, 36), static_cast<std::uint32_t>(block * 1000 + 1));
    EXPECT_EQ(console.store.byte(block, 36), static_cast<std::uint8_t>((block * 1000 + 1) & 0xFF));
  }
}

// A region read as the configurator reads it: every word sent back unchanged.
struct RegionRead {
  int block;
  int start;
  int length;
};
void PrintTo(const RegionRead& c, std::ostream* os) { *os << "block " << c.block << " from " << c.start << ", " << c.length << " bytes"; }

class ToolRegionRead : public ::testing::TestWithParam<RegionRead> {};

// Fills the block with distinct words, then sends back each shown value. For {0, 0, 8}: "el 0",
// the values of words 0 and 4, then "." after word 8 is shown, 4 exchanges or 8 / 4 + 2. The image
// must be unchanged afterwards.
TEST_P(ToolRegionRead, WritesEveryWordBackUnchangedAndReadsOnePast) {
  const auto [block, start, length] = GetParam();
  SimConsole console;
  for (int address = 0; address < kBlockSize; address += 4) {
    // The product wraps for larger addresses; the cast keeps the low 32 bits, so words differ from
    // one another.
    console.store.storeWord(block, address, static_cast<std::uint32_t>(address * 1234567 - 500000));
  }
  const std::vector<std::uint8_t> before(console.store.image().begin(), console.store.image().end());
  console.send("use eeprom");
  console.send("block " + std::to_string(block));

  int exchanges = 0;
  auto value = ValueAfter(console.send("el " + std::to_string(start)), Key(start));
  ++exchanges;
  for (int k = 1; k <= length / 4; ++k) {
    ASSERT_TRUE(value);
    EXPECT_EQ(static_cast<std::uint32_t>(*value), console.store.word(block, start + 4 * (k - 1)));
    // Sending back the signed value stores the same 32 bits, since negatives wrap as -1 does to
    // 0xFFFFFFFF.
    value = ValueAfter(console.send(std::to_string(*value)), Key(start + 4 * k));
    ++exchanges;
  }
  ASSERT_TRUE(value);
  EXPECT_EQ(console.send("."), "[EEPROM:]");
  ++exchanges;
  EXPECT_EQ(exchanges, length / 4 + 2);
  EXPECT_EQ(std::vector<std::uint8_t>(console.store.image().begin(), console.store.image().end()), before);
}

INSTANTIATE_TEST_SUITE_P(Regions, ToolRegionRead,
                         ::testing::Values(RegionRead{0, 0, 8}, RegionRead{0, 40, 28}, RegionRead{3, 0, 16},
                                           RegionRead{4, 0, 64}, RegionRead{1, 0, 128}, RegionRead{5, 0, 128}),
                         [](const ::testing::TestParamInfo<RegionRead>& p) {
                           return "block_" + std::to_string(p.param.block) + "_from_" + std::to_string(p.param.start) +
                                  "_" + std::to_string(p.param.length) + "_bytes";
                         });

TEST(EepromBoot, AnErasedEepromIsFormattedFromTheDescription) {
  SimConsole console;  // default: 4 slots, firmware 1.05 of 2009-04-15
  // The version word keeps the major number in its high byte and the minor in its low byte, 1.05
  // giving 0x0105.
  EXPECT_EQ(console.store.word(0, 0), 0x0105u);
  EXPECT_EQ(console.store.word(0, 4), (2009u << 16) | (4u << 8) | 15u);
  EXPECT_EQ(console.store.byte(0, 59), 4);
  EXPECT_EQ(console.store.byte(0, 49), 0);
  const auto image = console.store.image();
  for (std::size_t i = 0; i < image.size(); ++i) {
    // Bytes 0..7 hold the version and date words and 59 the slot count; with no presets,
    // everything else must be zero.
    if (i < 8 || i == 59) continue;
    ASSERT_EQ(image[i], 0) << "byte " << i;
  }
}

TEST(EepromBoot, TheSlotCountByteFollowsTheDescribedSlots) {
  for (std::size_t slots : {1u, 2u, 4u, 8u}) {
    auto description = DefaultDescription();
    description.slots.resize(slots);
    SimConsole console(description);
    EXPECT_EQ(console.store.byte(0, 59), slots);
  }
}

// Preset {0, 48, 0x0100} stores the word LSB first, so byte 49 is 1. A store given an image
// through replace is not formatted, so presets are skipped for it.
TEST(EepromBoot, PresetsAreWrittenWhenFormattingOnly) {
  auto description = DefaultDescription();
  description.eepromPresets = {{0, 48, 0x0100}, {4, 12, 0xFFFFFFFFu}};
  {
    SimConsole console(description);
    EXPECT_EQ(console.store.byte(0, 49), 1);
    EXPECT_EQ(console.store.word(4, 12), 0xFFFFFFFFu);
  }
  EepromStore used;
  std::array<std::uint8_t, kEepromSize> image{};
  used.replace(image);
  SimConsole console(std::move(used), description);
  EXPECT_EQ(console.store.byte(0, 49), 0);
  EXPECT_EQ(console.store.word(4, 12), 0u);
}

TEST(EepromBoot, FirmwareWordsAreRefreshedAndTheRestKept) {
  EepromStore used;
  std::array<std::uint8_t, kEepromSize> image{};
  image[0] = 0x99;  // an older firmware's version word
  image[40] = 42;
  image[59] = 2;
  // The image lays the blocks out one after another, so this is byte 100 of block 2.
  image[2 * kBlockSize + 100] = 7;
  used.replace(image);
  auto description = DefaultDescription();
  description.firmware = {.major = 2, .minor = 3, .year = 2011, .month = 12, .day = 31};
  SimConsole console(std::move(used), description);
  // Version 2.3 becomes 0x0203 and the date 2011-12-31 is repacked, while the other bytes of the
  // image are kept.
  EXPECT_EQ(console.store.word(0, 0), 0x0203u);
  EXPECT_EQ(console.store.word(0, 4), (2011u << 16) | (12u << 8) | 31u);
  EXPECT_EQ(console.store.byte(0, 40), 42);
  EXPECT_EQ(console.store.byte(0, 59), 2);  // as stored, not as described
  EXPECT_EQ(console.store.byte(2, 100), 7);
}

// The configuration reset zeroes the header words 40..92; leaving the EEPROM
// mode puts the slot count back unless that is switched off.
void ClearHeader(SimConsole& console) {
  console.send("use eeprom");
  console.send("block 0");
  console.send("el 40");
  // Fourteen zeros for the words 40, 44, ... 92; the prompt then shows 96 and "." leaves without
  // storing it.
  for (int address = 40; address <= 92; address += 4) console.send("0");
  console.send(".");
}

TEST(EepromBoot, LeavingTheEepromModeRepairsAClearedSlotCount) {
  SimConsole console;
  ClearHeader(console);
  EXPECT_EQ(console.store.byte(0, 59), 0);
  EXPECT_EQ(console.send("exit"), "t4KCAN>");
  // Byte 59 is the most significant byte of the word at 56, so a count of 4 reads back as 4 << 24.
  EXPECT_EQ(console.store.word(0, 56), 4u << 24);
}

TEST(EepromBoot, SlotCountRepairCanBeSwitchedOff) {
  auto options = Quiet();
  options.repairSlotCount = false;
  SimConsole console(DefaultDescription(), options);
  ClearHeader(console);
  console.send("exit");
  EXPECT_EQ(console.store.byte(0, 59), 0);
}

TEST(EepromBoot, ANonZeroSlotCountIsLeftAsStored) {
  SimConsole console;
  console.send("use eeprom");
  console.send("el 56");
  // Writing 8 << 24 to word 56 puts 8 into byte 59; it is kept on exit rather than replaced with
  // the described 4.
  console.send(std::to_string(8u << 24));
  console.send("exit");
  EXPECT_EQ(console.store.byte(0, 59), 8);
}

}  // namespace
}  // namespace ntbsim::test
