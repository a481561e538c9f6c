/*
 * Exercises the reading and writing of EEPROM image regions over a console link to a simulated
 * four-slot device, and the functions that pack a device model into image words. A region read
 * edits each word with "el" and, unless read-only, answers each shown value with its own printed
 * text before a closing "."; read-only reads pair every "el" with "."; writes answer with signed
 * decimal text. The remaining tests call the packing and checking functions directly: 32-bit text
 * conversions, the configuration stamp, per-slot arrangement bytes and their comparison, the lock
 * word and building the image from a model.
 */
#include "ntb/link/device_image.h"

#include <gtest/gtest.h>

#include <variant>

#include "ntb/model/catalogue.h"
#include "ntb/model/channel_settings.h"
#include "sim_fixture.h"

namespace ntb {
namespace {

using test::SimDevice;

// Selects the block in EEPROM mode, as the connect does before reading a region.
void SelectBlock(ConsoleLink& link, int block) {
  // Both exchanges must end at the EEPROM prompt before a region is read or written.
  ASSERT_TRUE(link.SendAndExpect("use eeprom", kEepromPrompt));
  ASSERT_TRUE(link.SendAndExpect("block " + std::to_string(block), kEepromPrompt));
}

struct OpenSim : SimDevice {
  OpenSim() : SimDevice(test::FourSlotMixed()) { 
    // Opens the simulated device's port under the name the scripted lines use, ready for
    // SelectBlock.
    port->setPortName(test::PieceLine::kPortName);
    port->open();
  }
};

// Region 0..128 of block 1 spans 32 words plus the word at 128. Each word holds 1000 + address,
// with word 0 set to all ones so its -1 text round trip shows. "el 0", 32 answers and "." make the
// 34 commands.
TEST(ImageRegionExchangeTest, reading_block_1_takes_34_exchanges_and_stores_every_word_back) {
  OpenSim sim;
  for (int address = 0; address <= 128; address += 4)
    sim.eeprom.storeWord(1, address, static_cast<std::uint32_t>(1000 + address));
  sim.eeprom.storeWord(1, 0, 0xFFFFFFFFu);
  SelectBlock(*sim.link, 1);
  const std::size_t before = sim.port->commands().size();
  ImageRegion region = ImageRegion::Create(1, 0, 128);

  ASSERT_TRUE(ReadImageRegion(*sim.link, region).has_value());

  const auto sent = sim.CommandsSince(before);
  ASSERT_EQ(sent.size(), 34u);
  EXPECT_EQ(sent.front(), "el 0");
  EXPECT_EQ(sent[1], "-1");  // -1 goes back as it was printed
  EXPECT_EQ(sent[2], "1004");
  EXPECT_EQ(sent.back(), ".");
  EXPECT_EQ(region.words[0], 4294967295u);
  EXPECT_EQ((std::vector<std::uint8_t>(region.bytes.begin(), region.bytes.begin() + 4)),
            (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(region.words[31], 1124u);
  EXPECT_EQ(region.words[32], 1128u);  // the word after the region, read to store 124 back
  // Words split little-endian into bytes: 1004 = 3 × 256 + 236, so bytes 4 and 5 are 236 and 3.
  EXPECT_EQ(region.bytes[4], 1004 % 256);
  EXPECT_EQ(region.bytes[5], 1004 / 256);
  EXPECT_EQ(region.bytes[128], 0);  // the extra word is not split
  EXPECT_EQ(sim.eeprom.word(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(sim.eeprom.word(1, 124), 1124u);
  EXPECT_EQ(sim.device->mode(), ntbsim::ConsoleMode::kEeprom);
}

TEST(ImageRegionExchangeTest, reading_without_storing_edits_each_word_alone_and_leaves_with_a_dot) {
  OpenSim sim;
  for (int address = 0; address <= 128; address += 4)
    sim.eeprom.storeWord(1, address, static_cast<std::uint32_t>(1000 + address));
  sim.eeprom.storeWord(1, 0, 0xFFFFFFFFu);
  std::size_t stores = 0;
  // The device's edit-store hook counts every store, which must stay at zero for
  // ImageReading::ReadOnly.
  sim.device->options().onEditStore = [&stores](int, int, std::uint32_t) { ++stores; };
  SelectBlock(*sim.link, 1);
  const std::size_t before = sim.port->commands().size();
  ImageRegion region = ImageRegion::Create(1, 0, 128);

  ASSERT_TRUE(ReadImageRegion(*sim.link, region, ImageReading::ReadOnly).has_value());

  const auto sent = sim.CommandsSince(before);
  ASSERT_EQ(sent.size(), 64u);  // "el" and "." for each of the 32 words
  EXPECT_EQ(sent[0], "el 0");
  EXPECT_EQ(sent[1], ".");
  EXPECT_EQ(sent[2], "el 4");
  EXPECT_EQ(sent[62], "el 124");
  EXPECT_EQ(sent.back(), ".");
  EXPECT_EQ(stores, 0u);
  EXPECT_EQ(region.words[0], 4294967295u);
  EXPECT_EQ(region.words[31], 1124u);
  EXPECT_EQ(region.words[32], 0u);  // the word after the region is not read
  EXPECT_EQ(region.bytes[4], 1004 % 256);
  EXPECT_EQ(region.bytes[5], 1004 / 256);
  EXPECT_EQ(sim.device->mode(), ntbsim::ConsoleMode::kEeprom);
}

TEST(ImageRegionExchangeTest, writing_sends_signed_decimal_text_for_every_word) {
  OpenSim sim;
  SelectBlock(*sim.link, 3);
  const std::size_t before = sim.port->commands().size();
  ImageRegion region = ImageRegion::Create(3, 0, 16);
  // Only the first four words belong to region 0..16; the fifth, 77, is the extra word.
  // SignedLongText gives " 2147483647" and " 0" with a leading blank, which the link trims before
  // sending.
  region.words = {4294967295u, 2147483648u, 2147483647u, 0u, 77u};

  ASSERT_TRUE(WriteImageRegion(*sim.link, region).has_value());

  EXPECT_EQ(sim.CommandsSince(before),
            (std::vector<std::string>{"el 0", "-1", "-2147483648", "2147483647", "0", "."}));
  EXPECT_EQ(sim.eeprom.word(3, 0), 0xFFFFFFFFu);
  EXPECT_EQ(sim.eeprom.word(3, 4), 0x80000000u);
  EXPECT_EQ(sim.eeprom.word(3, 8), 0x7FFFFFFFu);
  EXPECT_EQ(sim.eeprom.word(3, 16), 0u);  // the extra word is never written
}

TEST(ImageRegionExchangeTest, a_silent_device_fails_the_read) {
  ntbsim::Options options;
  // The simulated device stops answering after a set number of commands, so the link times out
  // part way through the region and the read reports Timeout.
  options.faults.stopAfterCommands = 5;
  SimDevice sim(test::FourSlotMixed(), options);
  sim.port->setPortName(test::PieceLine::kPortName);
  sim.port->open();
  SelectBlock(*sim.link, 4);
  ImageRegion region = ImageRegion::Create(4, 0, 64);
  EXPECT_EQ(ReadImageRegion(*sim.link, region), std::unexpected(LinkOutcome::Timeout));
}

TEST(ImageRegionExchangeTest, a_value_beyond_32_bits_is_illegal_and_not_stored_back) {
  test::ScriptedPort port({"Long(0)=  99999999999 -->"});
  port.setPortName(test::PieceLine::kPortName);
  port.open();
  ConsoleLink link(port, port.clock());
  link.SetResponseTimeout(30);
  ImageRegion region = ImageRegion::Create(3, 0, 16);
  // 99999999999 exceeds 2^32 − 1, so the read stops with IllegalData after "el 0" and sends no
  // text back to store it.
  EXPECT_EQ(ReadImageRegion(link, region), std::unexpected(LinkOutcome::IllegalData));
  EXPECT_EQ(port.commands(), std::vector<std::string>{"el 0"});
}

TEST(SignedLongTextTest, writes_words_as_signed_decimal) {
  // Words at or above 2^31 print as their negative two's-complement value; the others get a
  // leading blank in place of a sign.
  EXPECT_EQ(SignedLongText(4294967295u), "-1");
  EXPECT_EQ(SignedLongText(2147483648u), "-2147483648");
  EXPECT_EQ(SignedLongText(2147483647u), " 2147483647");
  EXPECT_EQ(SignedLongText(0u), " 0");
  EXPECT_EQ(EditKey(40), "Long(40)=");
}

TEST(WordFromConsoleValueTest, accepts_whole_32_bit_numbers_only) {
  // Accepts whole numbers from -2^31 to 2^32 − 1, folding negatives into the upper half, as -1
  // gives 4294967295; anything fractional or beyond either end gives nullopt.
  EXPECT_EQ(WordFromConsoleValue(-1), 4294967295u);
  EXPECT_EQ(WordFromConsoleValue(4294967295.0), 4294967295u);
  EXPECT_EQ(WordFromConsoleValue(-2147483648.0), 2147483648u);
  EXPECT_EQ(WordFromConsoleValue(-2147483649.0), std::nullopt);
  EXPECT_EQ(WordFromConsoleValue(4294967296.0), std::nullopt);
  EXPECT_EQ(WordFromConsoleValue(1.5), std::nullopt);
}

TEST(ConfigStampTest, stamp_of_a_download_reads_back_with_the_same_fields) {
  DeviceModel model;
  model.ResetSlots(4);
  DeviceImage image;
  const ConfigStamp stamp{2009, 4, 15, 10, 30, 5};
  BuildImageFromModel(model, stamp, image);
  // Word 3 packs 15, 4 and 2009 into byte 3, byte 2 and the low 16 bits: 15 × 2^24 + 4 × 2^16 +
  // 2009 = 251922393. Word 4 puts 5, 30 and 10 in bytes 2, 1 and 0 below a top byte of 4. Loading
  // the header gives the same stamp back.
  EXPECT_EQ(image.header.words[3], 15u * 16777216u + 4u * 65536u + 2009u);
  EXPECT_EQ(image.header.words[4], 4u * 16777216u + 5u * 65536u + 30u * 256u + 10u);
  EXPECT_EQ(LoadConfigStamp(image.header), stamp);
  EXPECT_EQ(image.header.bytes[HeaderByte::SlotCount], 4);
}

TEST(ConfigStampTest, out_of_range_fields_make_the_stored_setup_invalid) {
  EXPECT_FALSE(StampOutOfRange({}));
  // A zero stamp and the limits 32767, 12, 31, 24, 60, 60 pass; one past any limit is out of
  // range. Unary plus below makes a byte-sized month print as a number.
  EXPECT_FALSE(StampOutOfRange({32767, 12, 31, 24, 60, 60}));
  const ConfigStamp invalid[] = {{32768, 1, 1, 0, 0, 0}, {2009, 13, 1, 0, 0, 0}, {2009, 1, 32, 0, 0, 0},
                                 {2009, 1, 1, 25, 0, 0}, {2009, 1, 1, 0, 61, 0}, {2009, 1, 1, 0, 0, 61}};
  for (const ConfigStamp& stamp : invalid) EXPECT_TRUE(StampOutOfRange(stamp)) << stamp.year << "/" << +stamp.month;
}

// Each pair is one slot, in order. true takes the int alternative as a parallel module's type
// code, and false takes the string as a serial module's name. A mismatched alternative makes
// std::get throw bad_variant_access.
DeviceModel ModelWith(std::initializer_list<std::pair<bool, std::variant<int, std::string>>> slots) {
  DeviceModel model;
  model.ResetSlots(static_cast<std::uint8_t>(slots.size()));
  std::uint8_t s = 0;
  for (const auto& [parallel, identity] : slots) {
    if (parallel) {
      IdentifyParallelModule(model, s, static_cast<std::uint8_t>(std::get<int>(identity)));
    } else {
      IdentifySerialModule(model, s, std::get<std::string>(identity));
    }
    ++s;
  }
  return model;
}

TEST(ArrangementTest, bytes_of_each_module_family) {
  DeviceModel model = ModelWith({{true, 3}, {false, std::string("43102")}, {false, std::string("43105RC")},
                                 {false, std::string("43118P")}});
  model.slots[0].channelMode = 1;
  ApplyChannelMode(model, 0);
  using Bytes = std::array<std::uint8_t, 4>;
  // Byte 0 holds the channel mode in its high nibble and bit 0 marks the parallel family, so mode
  // 1 gives 16 + 1 = 17. Serial modules leave byte 0 zero, and a letter suffix is dropped, as with
  // 43118P.
  EXPECT_EQ(ArrangementBytes(model.slots[0]), (Bytes{17, 12, 3, 0}));   // 4012H16
  EXPECT_EQ(ArrangementBytes(model.slots[1]), (Bytes{0, 2, 0, 0}));     // five characters
  EXPECT_EQ(ArrangementBytes(model.slots[2]), (Bytes{0, 5, 5, 0}));     // 43105RC: "05", "5", "R"
  EXPECT_EQ(ArrangementBytes(model.slots[3]), (Bytes{0, 18, 0, 0}));    // stored as 43118
}

TEST(ArrangementTest, five_character_serial_name_is_compared_on_one_byte) {
  DeviceModel model = ModelWith({{false, std::string("43102")}});
  ImageRegion arrangement = ImageRegion::Create(3, 0, 16);
  arrangement.bytes[0] = 0x30;  // stored channel mode 3: not compared
  arrangement.bytes[1] = 2;
  arrangement.bytes[2] = 9;
  arrangement.bytes[3] = 9;
  // With a five-character name only byte 1 is compared. Bytes 2 and 3 and the stored mode in byte
  // 0's high nibble are ignored, so the 9s still match while byte 1 = 3 does not.
  EXPECT_TRUE(CompareArrangement(model, arrangement));
  arrangement.bytes[1] = 3;
  EXPECT_FALSE(CompareArrangement(model, arrangement));
}

TEST(ArrangementTest, family_bit_and_type_code_must_match) {
  DeviceModel model = ModelWith({{true, 20}, {false, std::string("43105RC")}});
  ImageRegion arrangement = ImageRegion::Create(3, 0, 16);
  // Each slot uses four arrangement bytes at 4 × slot. For the parallel module, a changed type
  // code in byte 2 or a cleared family bit fails the compare. For a seven-character serial name,
  // byte 3 is compared too.
  const auto store = [&](std::size_t slot, std::array<std::uint8_t, 4> bytes) {
    for (std::size_t i = 0; i < 4; ++i) arrangement.bytes[4 * slot + i] = bytes[i];
  };
  store(0, ArrangementBytes(model.slots[0]));
  store(1, ArrangementBytes(model.slots[1]));
  EXPECT_TRUE(CompareArrangement(model, arrangement));
  store(0, {1, 30, 21, 0});  // another 4K type code
  EXPECT_FALSE(CompareArrangement(model, arrangement));
  store(0, {0, 30, 20, 0});  // family bit of a 43K module
  EXPECT_FALSE(CompareArrangement(model, arrangement));
  store(0, ArrangementBytes(model.slots[0]));
  store(1, {0, 5, 5, 1});  // 7-character name: the last digit counts
  EXPECT_FALSE(CompareArrangement(model, arrangement));
}

TEST(LockOptionTest, lock_sets_bit_0_and_unlock_clears_the_word) {
  DeviceImage image;
  // Locking ORs in bit 0 and keeps the other bits (6 becomes 7, -2 becomes -1); unlocking zeroes
  // the whole word rather than only bit 0.
  image.lockWord = 6;
  SetLockOption(image, true);
  EXPECT_EQ(image.lockWord, 7);  // the other bits as read
  SetLockOption(image, false);
  EXPECT_EQ(image.lockWord, 0);  // any non-zero word would still read as locked
  EXPECT_FALSE(LockOptionSelected(image));
  SetLockOption(image, true);
  EXPECT_EQ(image.lockWord, 1);
  EXPECT_TRUE(LockOptionSelected(image));
  image.lockWord = -2;
  SetLockOption(image, true);
  EXPECT_EQ(image.lockWord, -1);
}

TEST(BuildImageTest, two_slot_device_keeps_the_words_of_missing_slots) {
  DeviceModel model = ModelWith({{true, 20}, {false, std::string("43105RC")}});
  DeviceImage image;
  // Arrangement words 2 and 3 and the slot-2 output area are preset and must survive a build for
  // two slots. Slot 0's word 0 is 1 + 30 × 256 + 20 × 65536. Slot 1's eight channel settings fill
  // setting bytes 16..23, hence words 4 and 5.
  image.arrangement.words = {1, 2, 3, 4, 5};
  image.arrangement.SplitWords();
  image.output.words.assign(33, 9);
  image.output.SplitWords();
  for (std::uint8_t s = 0; s < 2; ++s) {
    SetDefaultChannelSettings(model.slots[s]);
    DeriveChannelRanges(model.slots[s]);
    InitOutputParameters(model.slots[s], s, OutputParameters::Defaults, {});
  }
  BuildImageFromModel(model, {}, image);
  EXPECT_EQ(image.arrangement.words[0], 1u + 256u * 30u + 65536u * 20u);  // 4030
  EXPECT_EQ(image.arrangement.words[1], 5u * 256u + 5u * 65536u);         // 43105RC
  EXPECT_EQ(image.arrangement.words[2], 3u);
  EXPECT_EQ(image.arrangement.words[3], 4u);
  // 4030: two digital-output bytes at 24.., error mode 255, value 0.
  EXPECT_EQ(image.output.words[6], 0x000000FFu | 0x00FF0000u);
  EXPECT_EQ(image.output.words[16], 9u);  // slot 2 area untouched
  // 43105RC settings 0x0D on 8 channels of slot 1.
  EXPECT_EQ(image.setting.words[4], 0x0D0D0D0Du);
  EXPECT_EQ(image.setting.words[5], 0x0D0D0D0Du);
  EXPECT_EQ(image.header.words[5], 16u * 65536u + 2u * 256u);
}

TEST(BuildImageTest, counter_and_pulse_settings_carry_their_flag_bits) {
  DeviceModel model = ModelWith({{true, 97}, {true, 100}});
  DeviceImage image;
  SlotRecord& counter = model.slots[0];
  counter.channelSetting[0] = 0xF3;
  DeriveChannelRanges(counter);  // code 3, XOR, filter, frequency mode 3
  counter.counterUpdateTime[0] = 330;
  counter.counterFilterWidth[0] = 0x1234;
  SlotRecord& pulse = model.slots[1];
  pulse.channelSetting[1] = 0x81;
  DeriveChannelRanges(pulse);
  pulse.pulseWordA[1] = 500;
  pulse.pulseWordB[1] = 1;
  pulse.pulseLong[1] = 0x01020304;
  // Slots lie 32 bytes apart in the output and pulse areas and 16 apart in settings. The pulse
  // long goes big-endian into bytes 36..39 as 01 02 03 04, and packing those bytes little-endian
  // as word 9 gives 0x04030201.
  BuildImageFromModel(model, {}, image);
  EXPECT_EQ(image.setting.bytes[0], 0xF3);
  EXPECT_EQ(image.setting.bytes[16 + 1], 0x81);
  EXPECT_EQ(image.output.ReadBigEndian16(0), 330);
  EXPECT_EQ(image.output.ReadBigEndian16(2), 0x1234);
  EXPECT_EQ(image.output.ReadBigEndian16(32 + 4), 500);
  EXPECT_EQ(image.output.ReadBigEndian16(32 + 6), 1);
  EXPECT_EQ(image.pulse.ReadBigEndian32(32 + 4), 0x01020304u);
  EXPECT_EQ(image.pulse.words[9], 0x04030201u);  // bytes packed little-endian into the word
  EXPECT_EQ(image.header.words[6], 32u);
}

TEST(BuildImageTest, values_that_do_not_fit_are_found_before_anything_is_built) {
  DeviceModel model = ModelWith({{true, 5}, {true, 97}});
  // The check names the slot and field with its value: 70000 exceeds 65535 while 65535 fits, and
  // -1 does not fit a counter filter width.
  EXPECT_EQ(FindValueThatDoesNotFit(model), std::nullopt);
  model.slots[0].aoErrorValue[2] = 70000;
  EXPECT_EQ(FindValueThatDoesNotFit(model), "slot 0, AoErrorValue(2) = 70000");
  model.slots[0].aoErrorValue[2] = 65535;
  model.slots[1].counterFilterWidth[7] = -1;
  EXPECT_EQ(FindValueThatDoesNotFit(model), "slot 1, CounterFilterWidth(7) = -1");
}

}  // namespace
}  // namespace ntb
