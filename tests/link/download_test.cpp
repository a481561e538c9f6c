/*
 * Checks the configuration download against simulated devices: the order and number of console
 * commands, the EEPROM words each block ends up holding, and what a later connect reads back. Most
 * tests use the Connected fixture, which connects first and then counts only the commands sent
 * after that. Faults set on the simulated device make the download fail partway: a block edit that
 * stops, a dropped write, or a stop callback. Those tests check that the download leaves an
 * unfinished mark, closes the port and releases the link. The next connect must then report the
 * stored settings as Incomplete.
 */
#include "ntb/link/download.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ntb/link/connect.h"
#include "ntb/model/channel_settings.h"
#include "ntb/util/text.h"
#include "sim_fixture.h"

namespace ntb {
namespace {

using test::Describe;
using test::Parallel;
using test::Serial;
using test::SimDevice;

// The fields go into block 0 as the test checks them. Word 52 holds year + 65536 × month +
// 16777216 × day, and word 56 holds the hour, minute and second in its three low bytes.
constexpr ConfigStamp kStamp{2024, 6, 30, 23, 59, 58};

// 4012H, 43105RC, 4030 and a 4047 pulse module: every region has something to store.
ntbsim::DeviceDescription WithPulseModule() {
  // The pulse module sits in slot 3, which is the slot later tests change.
  return Describe({Parallel(3), Serial("43105RC"), Parallel(20), Parallel(100)}, 5, 4);
}

// Connects in its constructor because a download needs the model and image a connect fills in.
// EXPECT is used rather than ASSERT because it runs inside a constructor. commandsBefore is taken
// after the connect, so DownloadCommands holds only what the download sent.
struct Connected : SimDevice {
  explicit Connected(ntbsim::DeviceDescription description = WithPulseModule()) : SimDevice(std::move(description)) {
    const auto report = ConnectDevice(*link, model, image);
    EXPECT_TRUE(report.has_value());
    commandsBefore = port->commands().size();
  }
  std::vector<std::string> DownloadCommands() const { return CommandsSince(commandsBefore); }
  std::size_t commandsBefore = 0;
};

TEST(DownloadTest, writes_blocks_0_1_3_4_5_and_then_the_lock_word) {
  Connected sim;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp).has_value());
  const auto sent = sim.DownloadCommands();
  std::vector<std::string> steps;
  // Keeps only the console resets, the block selections, the editor entries and "use eeprom", so
  // the expected list shows the order of the regions without their data words.
  std::ranges::copy_if(sent, std::back_inserter(steps), [](const std::string& c) {
    return c.starts_with("block") || c.starts_with("el ") || c == "exit" || c == "use eeprom";
  });
  // Write 0, 1, 3, 4, 5; read them back; block 0 again for the real stamp and the
  // lock word, both read back.
  EXPECT_EQ(steps, (std::vector<std::string>{"exit", "exit", "use eeprom", "block 0", "el 40", "block 1", "el 0",
                                             "block 3", "el 0", "block 4", "el 0", "block 5", "el 0",
                                             "block 0", "el 40", "block 1", "el 0", "block 3", "el 0", "block 4",
                                             "el 0", "block 5", "el 0", "block 0", "el 52", "el 252", "el 52",
                                             "el 252", "exit"}));
  // Console reset 3, "use eeprom", 5 block selections, the regions (header 1 + 7 + 1, block 1
  // 1 + 32 + 1, block 3 1 + 4 + 1, block 4 1 + 16 + 1, block 5 1 + 32 + 1), the same again to
  // read them back but without the word after each region (one exchange less each), block 0
  // with the stamp (3) and the lock word (2: its store leaves the editor), both read back (2
  // each), "exit".
  EXPECT_EQ(sent.size(), 3u + 1u + 5u + 9u + 34u + 6u + 18u + 34u + 5u + 8u + 33u + 5u + 17u + 33u + 1u + 3u + 2u +
                             4u + 1u);
  // 2024 + 393216 + 503316480 = 0x1E0607E8. This is the real month 6, which replaces the 255 that
  // marks a download still in progress.
  EXPECT_EQ(sim.eeprom.word(0, 52), 2024u + 65536u * 6u + 16777216u * 30u);
  // The top byte is 4 on this four-slot device. That matches the slot count which the reset test
  // shows the device writing into byte 59 when the editor is left.
  EXPECT_EQ(sim.eeprom.word(0, 56), 23u + 256u * 59u + 65536u * 58u + 16777216u * 4u);
  EXPECT_EQ(sim.eeprom.word(0, 60), 2u * 256u + 32u * 65536u + 16777216u * 1u);
  // The download closes the port itself once it succeeds.
  EXPECT_FALSE(sim.port->isOpen());
  EXPECT_TRUE(sim.image.arrangementMatches);
}

// Changes settings in several slots and sets the lock, downloads, and then connects with a fresh
// model and image. Every value compared afterwards must have come from the EEPROM.
TEST(DownloadTest, then_connect_restores_the_same_settings) {
  Connected sim;
  SlotRecord& pulse = sim.model.slots[3];
  pulse.channelSetting[2] = 0;  // burst count
  pulse.pulseFlagA[2] = 1;
  pulse.pulseWordA[2] = 1234;
  pulse.pulseWordB[2] = 77;
  // Large enough to need all four bytes of the word it is stored in.
  pulse.pulseLong[2] = 2000000000;
  sim.model.slots[0].channelSetting[7] = 4;
  sim.model.slots[1].channelSetting[3] = 0x1B;
  for (std::size_t s = 0; s < 2; ++s) DeriveChannelRanges(sim.model.slots[s]);  // as "Set" does
  sim.model.slots[2].doErrorValue[0] = 0xA5;
  SetLockOption(sim.image, true);
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp).has_value());

  // Fresh objects, so no value can carry over from sim.model.
  DeviceModel model;
  DeviceImage image;
  const auto report = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->storedSettings, StoredSettings::Restored);
  EXPECT_TRUE(report->lockSelected);
  for (std::size_t s = 0; s < 4; ++s) {
    const SlotRecord& was = sim.model.slots[s];
    const SlotRecord& is = model.slots[s];
    // Setting bytes of modules without a channel panel are not stored.
    if (was.hasChannelPanel()) {
      EXPECT_EQ(is.channelSetting, was.channelSetting) << "slot " << s;
    }
    EXPECT_EQ(is.rangeLow, was.rangeLow) << "slot " << s;
    EXPECT_EQ(is.doErrorMode, was.doErrorMode) << "slot " << s;
    EXPECT_EQ(is.doErrorValue, was.doErrorValue) << "slot " << s;
    EXPECT_EQ(is.pulseFlagA, was.pulseFlagA) << "slot " << s;
    EXPECT_EQ(is.pulseWordA, was.pulseWordA) << "slot " << s;
    EXPECT_EQ(is.pulseWordB, was.pulseWordB) << "slot " << s;
    EXPECT_EQ(is.pulseLong, was.pulseLong) << "slot " << s;
  }
  EXPECT_EQ(model.slots[3].pulseLong[2], 2000000000);
  // The lock that SetLockOption chose before the download reads back as lock word 1.
  EXPECT_EQ(image.lockWord, 1);
}

TEST(DownloadTest, device_that_stops_in_block_4_keeps_what_was_stored_before) {
  Connected sim;
  // These are taken before the download so the test can show which words the halted download left
  // alone.
  const std::uint32_t block4Word1 = sim.eeprom.word(4, 4);
  const std::uint32_t block5Slot3 = sim.eeprom.word(5, 96);
  // Written before the device stops in block 4.
  sim.model.slots[0].channelSetting[0] = 2;  // block 4 word 0
  // Would have been written after the stop, so word 1 must keep its earlier value.
  sim.model.slots[0].channelSetting[4] = 1;  // block 4 word 1
  sim.model.slots[3].pulseLong[0] = 4242;    // block 5
  SetLockOption(sim.image, true);
  // The connect edited block 4 once; the download's edit is the second.
  sim.device->options().faults.stopOnBlock = 4;
  sim.device->options().faults.stopOnBlockEdit = 2;

  const auto result = DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (LinkFailure{LinkOutcome::Timeout, "Timeout", "Timeout", false}));
  // Block 0 stored, with the month that marks an unfinished download.
  EXPECT_EQ(sim.eeprom.word(0, 52), 2024u + 65536u * 255u + 16777216u * 30u);
  EXPECT_EQ(sim.eeprom.byte(1, 32 * 2 + 24), 255);                            // block 1 stored
  // Byte 14 is 4 × 3 + 2, the third byte of slot 3's word at address 12. It holds 100 in the form
  // 1 + 256 × 47 + 65536 × 100 that the one-slot test expects.
  EXPECT_EQ(sim.eeprom.byte(3, 4 * 3 + 2), 100);                              // block 3 stored
  EXPECT_EQ(sim.eeprom.word(4, 0), 2u);                                       // block 4 partly
  EXPECT_EQ(sim.eeprom.word(4, 4), block4Word1);
  // Shows that the value 1 from channelSetting[4] never reached the word.
  EXPECT_NE(sim.eeprom.word(4, 4), 0x00000001u);
  EXPECT_EQ(sim.eeprom.word(5, 96), block5Slot3);  // block 5 not
  EXPECT_EQ(sim.eeprom.word(0, 252), 0u);          // lock word not
  EXPECT_FALSE(sim.port->isOpen());
  // The link must be free after a timeout, or the reconnect below could not run.
  EXPECT_FALSE(sim.link->LinkBusy());

  // The next connect (the device restarted) does not take the mix of old and new words as valid.
  sim.Replace(WithPulseModule());
  DeviceModel model;
  DeviceImage image;
  const auto report = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->storedSettings, StoredSettings::Incomplete);
  EXPECT_EQ(model.slots[0].channelSetting[0], 0);  // defaults, not the half-written 2
}

// The count is 117 commands against 222 with verify. It drops the five read-back selections, the
// five shortened region reads (8 + 33 + 5 + 17 + 33) and the four read-backs of the stamp and lock
// word.
TEST(DownloadTest, without_verify_only_the_writes_are_sent) {
  Connected sim;
  DownloadOptions options;
  options.verify = false;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp, {}, options).has_value());
  EXPECT_EQ(sim.DownloadCommands().size(), 3u + 1u + 5u + 9u + 34u + 6u + 18u + 34u + 1u + 3u + 2u + 1u);
  EXPECT_EQ(sim.eeprom.word(0, 52), 2024u + 65536u * 6u + 16777216u * 30u);
}

TEST(DownloadTest, verify_reads_each_region_up_to_its_last_word_and_stores_nothing_past_it) {
  Connected sim;
  // A word after block 3's region that the download never writes.
  sim.eeprom.storeWord(3, 16, 0x12345678u);
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp).has_value());
  const auto sent = sim.DownloadCommands();
  // The second "block 3" is the read-back: "el 0", three words stored back, "." at word 12.
  const auto first = std::ranges::find(sent, "block 3");
  const auto readBack = std::find(std::next(first), sent.end(), "block 3");
  ASSERT_NE(readBack, sent.end());
  const std::vector<std::string> words(std::next(readBack), std::next(readBack, 6));
  const auto& stored = sim.image.arrangement.words;
  // A read-back types each stored word back as signed decimal text with the blanks trimmed.
  const auto typed = [](std::uint32_t word) { return std::string(TrimBlanks(SignedLongText(word))); };
  EXPECT_EQ(words, (std::vector<std::string>{"el 0", typed(stored.at(0)), typed(stored.at(1)), typed(stored.at(2)),
                                             "."}));
  // The read-back ends with "." at word 12, so word 16 is neither read nor stored.
  EXPECT_EQ(sim.eeprom.word(3, 16), 0x12345678u);
}

TEST(DownloadTest, lock_word_store_leaves_the_editor_without_a_dot_after_it) {
  Connected sim;
  DownloadOptions options;
  options.verify = false;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp, {}, options).has_value());
  const auto sent = sim.DownloadCommands();
  const auto lock = std::ranges::find(sent, "el 252");
  ASSERT_NE(lock, sent.end());
  // The store of the lock word leaves the editor. The expected list therefore goes straight from
  // the value to "exit", with no "." between them.
  EXPECT_EQ((std::vector<std::string>(lock, sent.end())),
            (std::vector<std::string>{"el 252", Dec(sim.image.lockWord), "exit"}));
  EXPECT_EQ(sim.device->mode(), ntbsim::ConsoleMode::kMain);
}

TEST(DownloadTest, verify_names_the_word_that_did_not_keep_its_value) {
  Connected sim;
  // Slot 3's arrangement word (4047) is answered but not kept.
  sim.device->options().faults.dropWrite = std::pair{3, 12};
  const auto result = DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp);
  ASSERT_FALSE(result.has_value());
  // 0x00642F01 is 1 + 256 × 47 + 65536 × 100, the arrangement word of the 4047 in slot 3.
  EXPECT_EQ(result.error(), (LinkFailure{LinkOutcome::VerifyFailed,
                                         "Verify failed: block 3, word 12 holds 0x00000000, written 0x00642F01",
                                         "Verify failed", false}));
  // Byte 54 is the month byte of word 52 (year in bytes 52–53, month in 54, day in 55). It still
  // holds the 255 mark.
  EXPECT_EQ(sim.eeprom.byte(0, 54), 255);  // still marked: the final step was not taken
  EXPECT_FALSE(sim.port->isOpen());

  sim.device->options().faults.dropWrite.reset();
  DeviceModel model;
  DeviceImage image;
  const auto report = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->storedSettings, StoredSettings::Incomplete);
}

TEST(DownloadTest, stop_request_ends_at_once_and_leaves_the_mark) {
  Connected sim;
  int asked = 0;
  DownloadOptions options;
  // Returns true from the 21st call onward, so the download stops on its 21st check.
  options.stopNow = [&asked] { return ++asked > 20; };  // somewhere in block 1
  const auto result = DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp, {}, options);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            (LinkFailure{LinkOutcome::Interrupted,
                         "Download interrupted: the device holds a partial configuration. Run the download again.",
                         "Download interrupted", false}));
  EXPECT_EQ(sim.eeprom.byte(0, 54), 255);
  EXPECT_FALSE(sim.port->isOpen());
  EXPECT_FALSE(sim.link->LinkBusy());
  DeviceModel model;
  DeviceImage image;
  const auto report = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->storedSettings, StoredSettings::Incomplete);
}

TEST(DownloadTest, lock_keeps_the_stored_bits_and_unlock_stores_0) {
  SimDevice sim(WithPulseModule());
  // The connect below reads these stored lock bits.
  sim.eeprom.storeWord(0, 252, 0x80000007u);
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  SetLockOption(sim.image, true);
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp).has_value());
  EXPECT_EQ(sim.eeprom.word(0, 252), 0x80000007u);
  // 0x80000007 is 2147483655. As a signed 32-bit value it is 2147483655 − 4294967296 =
  // −2147483641, which is how the lock word is typed.
  EXPECT_NE(std::ranges::find(sim.port->commands(), "-2147483641"), sim.port->commands().end());
  SetLockOption(sim.image, false);
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp).has_value());
  EXPECT_EQ(sim.eeprom.word(0, 252), 0u);
}

TEST(DownloadTest, one_slot_device_rebuilds_only_slot_0) {
  SimDevice sim(Describe({Parallel(100)}));
  // Fills words 4, 8 and 12 with 0x44444444, 0x88888888 and 0xCCCCCCCC. A one-slot download must
  // leave all three as they are.
  for (int address = 4; address < 16; address += 4) sim.eeprom.storeWord(3, address, 0x11111111u * static_cast<unsigned>(address));
  sim.eeprom.storeWord(1, 32, 0xDEADBEEFu);
  sim.eeprom.storeWord(4, 16, 0x01020304u);
  sim.eeprom.storeWord(5, 32, 0x0BADF00Du);
  sim.eeprom.storeWord(0, 40, 0x12345678u);  // header words 0 to 2 go back as read
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp).has_value());
  EXPECT_EQ(sim.eeprom.word(3, 0), 1u + 256u * 47u + 65536u * 100u);  // 4047
  for (int address = 4; address < 16; address += 4)
    EXPECT_EQ(sim.eeprom.word(3, address), 0x11111111u * static_cast<unsigned>(address));
  EXPECT_EQ(sim.eeprom.word(1, 32), 0xDEADBEEFu);
  EXPECT_EQ(sim.eeprom.word(4, 16), 0x01020304u);
  EXPECT_EQ(sim.eeprom.word(5, 32), 0x0BADF00Du);
  EXPECT_EQ(sim.eeprom.word(5, 0), 0x64000000u);  // PulseLong 100, most significant byte first
  EXPECT_EQ(sim.eeprom.word(0, 40), 0x12345678u);
  EXPECT_EQ(sim.eeprom.word(0, 0), 0x0105u);  // firmware words never written
}

TEST(DownloadTest, without_a_connect_nothing_is_sent) {
  SimDevice sim(WithPulseModule());
  // The slots are reset but no connect has run, so the download must refuse before the port is
  // opened.
  sim.model.ResetSlots(4);
  const auto result = DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, LinkOutcome::NotConnected);
  EXPECT_EQ(result.error().message, "Connect to the device before downloading");
  EXPECT_EQ(sim.port->opens(), 0u);
}

TEST(DownloadTest, value_that_does_not_fit_stops_before_anything_is_sent) {
  Connected sim;
  // A negative PulseWordB is rejected while the words are being built, before the port is opened.
  sim.model.slots[3].pulseWordB[1] = -5;
  const auto result = DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "The configuration cannot be stored: slot 3, PulseWordB(1) = -5");
  EXPECT_EQ(sim.DownloadCommands().size(), 0u);
}

TEST(DownloadTest, port_failures_are_reported_as_by_the_connect) {
  struct Case {
    std::string port;
    LinkFailure failure;
  };
  // The three cases are: a port that does not exist, one held by another user, and an empty name
  // meaning no port is chosen.
  const Case cases[] = {
      {"/dev/ttyNOPE", {LinkOutcome::CannotOpen, "Can't open /dev/ttyNOPE! (No such file or directory)", std::nullopt, true}},
      {test::PieceLine::kOccupiedName,
       {LinkOutcome::Occupied, "/dev/ttyHELD has been occupied", "/dev/ttyHELD has been occupied", false}},
      {"", {LinkOutcome::NoPortChosen, "No serial port is selected!", "No serial port", true}}};
  for (const Case& c : cases) {
    // A fresh fixture for each case, so its connect succeeds on the default port before SelectPort
    // changes the port.
    Connected sim;
    sim.link->SelectPort(c.port);
    const auto result = DownloadConfiguration(*sim.link, sim.model, sim.image, kStamp);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.failure);
    EXPECT_EQ(sim.DownloadCommands().size(), 0u);
    EXPECT_FALSE(sim.link->LinkBusy());
  }
}

}  // namespace
}  // namespace ntb
