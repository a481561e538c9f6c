/*
 * Tests the EEPROM reset: which block 0 header words it zeroes for a given slot count, how it
 * checks them, and the reconnect that follows. ResetWordLimit sets how far the clearing reaches.
 * Each parameterised case pairs a slot count with the last address it clears, and a pattern
 * written past that address shows nothing beyond it is touched. Other tests cover a reset after a
 * download, a zero the device does not keep, a timeout that skips the reconnect, and ports that
 * cannot be opened.
 */
#include "ntb/link/eeprom_reset.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ntb/link/download.h"
#include "sim_fixture.h"

namespace ntb {
namespace {

using test::Describe;
using test::Parallel;
using test::SimDevice;

TEST(ResetWordLimitTest, rounds_half_to_even) {
  EXPECT_EQ(ResetWordLimit(0), 17);
  EXPECT_EQ(ResetWordLimit(1), 19);
  // Two slots fall exactly on 20.5, the only halfway value here, and round down to the even 20
  // rather than up to 21.
  EXPECT_EQ(ResetWordLimit(2), 20);  // 20.5
  EXPECT_EQ(ResetWordLimit(4), 24);
}

// lastZeroedAddress is 4 × ResetWordLimit(slotCount) − 4. For example, 1 slot gives a limit of 19,
// so the last cleared address is 72.
struct ResetCase {
  std::uint8_t slotCount;
  int lastZeroedAddress;
};
void PrintTo(const ResetCase& c, std::ostream* out) {
  *out << +c.slotCount << " slots, cleared to address " << c.lastZeroedAddress;
}

class EepromResetTest : public testing::TestWithParam<ResetCase> {};

TEST_P(EepromResetTest, zeroes_the_words_for_the_slot_count_then_reconnects) {
  const ResetCase& c = GetParam();
  std::vector<ntbsim::SlotDescription> slots(c.slotCount, Parallel(20));
  SimDevice sim(Describe(slots));
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  // Fills the header words with a pattern, so any word the reset does not clear keeps it and can
  // be spotted.
  for (int address = 40; address <= 120; address += 4) sim.eeprom.storeWord(0, address, 0x5A5A5A5Au);
  const std::size_t before = sim.port->commands().size();

  const auto report = ResetEeprom(*sim.link, sim.model, sim.image);

  const auto sent = sim.CommandsSince(before);
  const auto firstEdit = std::ranges::find(sent, "el 40");
  ASSERT_NE(firstEdit, sent.end());
  const auto editEnd = std::find(firstEdit, sent.end(), ".");
  const auto zeros = std::count(firstEdit, editEnd, "0");
  // One "0" is typed per cleared word, from address 40 on. For 4 slots that is (92 − 40) / 4 + 1 =
  // 14.
  EXPECT_EQ(zeros, (c.lastZeroedAddress - 40) / 4 + 1);
  for (int address = 40; address <= c.lastZeroedAddress; address += 4) {
    // The device writes its slot count back into byte 59 when the editor is left.
    const std::uint32_t expected = address == 56 ? static_cast<std::uint32_t>(c.slotCount) << 24 : 0u;
    EXPECT_EQ(sim.eeprom.word(0, address), expected) << address;
  }
  // The first word past the cleared range must still hold the pattern.
  EXPECT_EQ(sim.eeprom.word(0, c.lastZeroedAddress + 4), 0x5A5A5A5Au);
  ASSERT_TRUE(report.has_value()) << report.error().message;
  EXPECT_EQ(sim.model.slotCount, c.slotCount);
  EXPECT_TRUE(sim.model.configurationLoaded);
  EXPECT_EQ(std::ranges::count(sent, "/q"), 2);  // the reconnect's console reset and its pass-through exit
}

INSTANTIATE_TEST_SUITE_P(SlotCounts, EepromResetTest,
                         testing::Values(ResetCase{1, 72}, ResetCase{2, 76}, ResetCase{4, 92}),
                         [](const testing::TestParamInfo<ResetCase>& param) {
                           return std::to_string(param.param.slotCount) + "_slots";
                         });

TEST(EepromResetTest, after_a_download_the_reconnect_gives_defaults_and_says_nothing_is_stored) {
  SimDevice sim(test::FourSlotMixed());
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  sim.model.slots[0].channelSetting[0] = 3;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, ConfigStamp{2024, 6, 30, 10, 0, 0}).has_value());

  // The reset runs after a download, so the defaults below can only come from the reconnect
  // reading the cleared words.
  const auto report = ResetEeprom(*sim.link, sim.model, sim.image);

  ASSERT_TRUE(report.has_value()) << report.error().message;
  EXPECT_EQ(report->storedSettings, StoredSettings::NothingStored);
  EXPECT_EQ(sim.model.slots[0].channelSetting[0], 0);  // the default, not the downloaded 3
  EXPECT_FALSE(sim.image.arrangementMatches);
  // A connect after that still finds nothing stored.
  DeviceModel model;
  DeviceImage image;
  const auto again = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->storedSettings, StoredSettings::NothingStored);
}

TEST(EepromResetTest, a_header_word_the_device_did_not_clear_fails_the_reset) {
  SimDevice sim(test::FourSlotMixed());
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, ConfigStamp{2024, 6, 30, 10, 0, 0}).has_value());
  // The stamp's date word keeps its value although its zero is answered.
  sim.device->options().faults.dropWrite = std::pair{0, 52};

  const auto report = ResetEeprom(*sim.link, sim.model, sim.image);

  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error(),
            (LinkFailure{LinkOutcome::VerifyFailed, "Verify failed: block 0, word 52 holds 0x1E0607E8, written 0x00000000",
                         "Verify failed", false}));
}

// With no connect before it, the reset clears the same range as a slot count of 0: 40 to 64, which
// is 7 words.
TEST(EepromResetTest, before_any_connect_clears_the_header_words_up_to_64) {
  SimDevice sim(Describe({Parallel(20)}));
  const auto report = ResetEeprom(*sim.link, sim.model, sim.image);
  ASSERT_TRUE(report.has_value());
  const auto& sent = sim.port->commands();
  const auto firstEdit = std::ranges::find(sent, "el 40");
  EXPECT_EQ(std::count(firstEdit, std::find(firstEdit, sent.end(), "."), "0"), 7);
}

TEST(EepromResetTest, time_out_ends_the_reset_without_reconnecting) {
  SimDevice sim(Describe({Parallel(20)}));
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  const std::size_t before = sim.port->commands().size();
  // The device stops answering six commands into the reset, so the reset fails before the
  // reconnect's "/q" is sent.
  sim.device->options().faults.stopAfterCommands = sim.device->commandCount() + 6;
  const auto report = ResetEeprom(*sim.link, sim.model, sim.image);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error(), (LinkFailure{LinkOutcome::Timeout, "Timeout", "Timeout", false}));
  EXPECT_EQ(std::ranges::count(sim.CommandsSince(before), "/q"), 0);
  EXPECT_FALSE(sim.port->isOpen());
  EXPECT_FALSE(sim.link->LinkBusy());
}

TEST(EepromResetTest, port_failures_are_reported_and_nothing_is_sent) {
  // The expected outcome for each port is picked by its name, and the port must refuse to open
  // before any command is sent.
  for (const std::string& port : {std::string("/dev/ttyNOPE"), std::string(test::PieceLine::kOccupiedName)}) {
    SimDevice sim(Describe({Parallel(20)}));
    sim.link->SelectPort(port);
    const auto report = ResetEeprom(*sim.link, sim.model, sim.image);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error().kind, port == "/dev/ttyNOPE" ? LinkOutcome::CannotOpen : LinkOutcome::Occupied);
    EXPECT_TRUE(sim.port->commands().empty());
  }
}

}  // namespace
}  // namespace ntb
