/*
 * Tests the offline setup path. OfflineModuleList gives the list of module names offered, and
 * SetUpRecordFromModelName fills a slot record from a name. CheckOfflineSave turns node ID text
 * and a baud choice into a node ID or an error message. SaveOfflineSetting stamps node ID, baud
 * and firmware onto a model and identifies its slots. Slots are set up by name first and
 * SaveOfflineSetting is called after, the order the catalogue and save tests follow.
 */
#include <gtest/gtest.h>

#include "case_name.h"
#include "ntb/config/offline_setup.h"
#include "ntb/model/catalogue.h"

namespace ntb {
namespace {

TEST(OfflineModuleList, StartsWithNoneAndOffersSeventyEntries) {
  const auto list = OfflineModuleList();
  // Index 0 is None, with 4047 at index 30 just before 43101 at index 31.
  ASSERT_EQ(list.size(), 70u);
  EXPECT_EQ(list[0], "None");
  EXPECT_EQ(list[1], "4012H8");
  EXPECT_EQ(list[30], "4047");
  EXPECT_EQ(list[31], "43101");
  EXPECT_EQ(list.back(), "43130");
  EXPECT_TRUE(IsOfflineModel("4011H16"));
  EXPECT_TRUE(IsOfflineModel("43131"));
  EXPECT_FALSE(IsOfflineModel("None"));
  // The bare 4011H, without its channel count, is refused while 4011H16 is accepted.
  EXPECT_FALSE(IsOfflineModel("4011H"));
}

TEST(OfflineModuleList, EveryCatalogueModelCanBeSetUpAndIdentified) {
  // A configuration pulled from a device names whatever the catalogues know.
  std::vector<std::string> names;
  for (const ParallelModule& row : ParallelCatalogue()) names.emplace_back(row.modelName);
  for (const SerialModule& row : SerialCatalogue()) names.emplace_back(row.name);
  for (const std::string& name : names) {
    EXPECT_TRUE(IsOfflineModel(name)) << name;
    DeviceModel model;
    model.ResetSlots(1);
    SetUpRecordFromModelName(model.slots[0], name);
    // Saving, with node ID 1 and baud code 3, comes before the slot is checked as recognised and
    // labelled.
    SaveOfflineSetting(model, 1, 3);
    EXPECT_TRUE(model.slots[0].recognised()) << name;
    EXPECT_EQ(model.slots[0].label.empty(), false) << name;
  }
}

TEST(SetUpRecordFromModelName, ParallelModelsGetCodeModeAndSettings) {
  SlotRecord rec;
  SetUpRecordFromModelName(rec, "4011H16");
  EXPECT_EQ(rec.family, ModuleFamily::Parallel);
  EXPECT_EQ(rec.typeCode, 8);
  EXPECT_EQ(rec.channelMode, 1);
  SlotRecord cnt;
  SetUpRecordFromModelName(cnt, "4045");
  EXPECT_EQ(cnt.typeCode, 113);
  EXPECT_EQ(cnt.channelSetting[7], 3);
  EXPECT_EQ(cnt.channelSetting[8], 0);
  SlotRecord unknown;
  // An unknown name such as 4099 still gets the parallel family and keeps its name, with type code
  // 0.
  SetUpRecordFromModelName(unknown, "4099");
  EXPECT_EQ(unknown.family, ModuleFamily::Parallel);
  EXPECT_EQ(unknown.modelName, "4099");
  EXPECT_EQ(unknown.typeCode, 0);
}

TEST(SetUpRecordFromModelName, SerialModelsGetDefaultCodes) {
  SlotRecord rec;
  SetUpRecordFromModelName(rec, "43105RC");
  EXPECT_EQ(rec.family, ModuleFamily::Serial);
  EXPECT_EQ(rec.channelSetting[7], 0x0D);
  SlotRecord dig;
  SetUpRecordFromModelName(dig, "43125");
  EXPECT_EQ(dig.channelSetting[15], 0x40);
  // Both None and an unknown name clear modelName, even on a record already set up as 43105RC.
  SlotRecord none = rec;
  SetUpRecordFromModelName(none, "None");
  EXPECT_TRUE(none.modelName.empty());
  SetUpRecordFromModelName(rec, "xyz");
  EXPECT_TRUE(rec.modelName.empty());
}

TEST(SetUpRecordFromModelName, AModelAppliedOverAnotherKeepsNothingOfIt) {
  SlotRecord rec;
  SetUpRecordFromModelName(rec, "4012H16");  // channel mode 1, 16 settings
  rec.channelSetting[12] = 0x33;
  rec.pulseLong[0] = 77;
  // 4030 applied after 4012H16 resets the channel mode, the changed channel setting and the pulse
  // value, so nothing of the earlier model remains. 43105RC then sets the type code back to 0.
  SetUpRecordFromModelName(rec, "4030");
  EXPECT_EQ(rec.channelMode, 0);
  EXPECT_EQ(rec.channelSetting[12], 0);
  EXPECT_EQ(rec.pulseLong[0], 0);
  EXPECT_EQ(rec.typeCode, 20);
  SetUpRecordFromModelName(rec, "43105RC");
  EXPECT_EQ(rec.typeCode, 0);
  EXPECT_EQ(rec.family, ModuleFamily::Serial);
}

struct SaveCase {
  const char* name;
  const char* nodeId;
  int baud;
  const char* message;  // nullptr: passes
  // The node ID expected when message is null.
  int value;
};
void PrintTo(const SaveCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class SaveChecks : public ::testing::TestWithParam<SaveCase> {};
TEST_P(SaveChecks, InTheirOrder) {
  const SaveCase& c = GetParam();
  const auto result = CheckOfflineSave(c.nodeId, c.baud);
  if (c.message == nullptr) {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, c.value);
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
}
// Cases in the order the checks run. A node ID above 127 or below 0 is refused. An empty or
// number-less text is reported before a missing baud (-1). Leading blanks and trailing letters are
// dropped, and 126.5 gives 126 while 12.6 gives 13.
INSTANTIATE_TEST_SUITE_P(
    NodeIdAndBaud, SaveChecks,
    ::testing::Values(SaveCase{"node_id_128", "128", 3, "CANopen Node ID can't more then 127 !", 0},
                      SaveCase{"node_id_127", "127", 3, nullptr, 127}, SaveCase{"node_id_0", "0", 0, nullptr, 0},
                      SaveCase{"no_node_id_nor_baud", "", -1, "CAN Node ID does not set!", 0},
                      SaveCase{"no_baud", "5", -1, "CAN Baudrate does not set!", 0},
                      SaveCase{"digits_then_letters", " 12abc", 7, nullptr, 12},
                      SaveCase{"fraction_below_half", "126.5", 1, nullptr, 126},
                      SaveCase{"negative", "-3", 1, "CANopen Node ID can't be negative !", 0},
                      SaveCase{"fraction_above_half", "12.6", 1, nullptr, 13},
                      // A text without a number is refused like an empty one.
                      SaveCase{"letters_only", "abc", 3, "CAN Node ID does not set!", 0},
                      SaveCase{"blanks_only", "  ", -1, "CAN Node ID does not set!", 0}),
    test::ByName());

TEST(SaveOfflineSetting, IdentifiesSlotsAndLeavesEmptyOnesAlone) {
  DeviceModel model;
  model.ResetSlots(4);
  SetUpRecordFromModelName(model.slots[0], "4022");
  SetUpRecordFromModelName(model.slots[2], "43105RC");
  // The empty slot 1 stays unrecognised, while the 4022 and 43105RC slots are identified and their
  // bytes counted into the totals.
  SaveOfflineSetting(model, 5, 3);
  EXPECT_TRUE(model.configurationLoaded);
  EXPECT_EQ(model.nodeId, 5);
  EXPECT_EQ(model.baudCode, 3);
  EXPECT_EQ(model.firmware.year, 2009);
  EXPECT_EQ(model.firmware.day, 31);
  EXPECT_TRUE(model.slots[0].recognised());
  EXPECT_FALSE(model.slots[1].recognised());
  EXPECT_TRUE(model.slots[2].recognised());
  // Each of the eight 43105RC channels holds 0x0D, the serial default checked above for index 7.
  for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(model.slots[2].channelSetting[ch], 0x0D);
  EXPECT_FLOAT_EQ(model.slots[2].rangeLow[0], -20);
  EXPECT_EQ(model.slots[0].doErrorMode[1], 255);
  EXPECT_EQ(model.totals.analogInputBytes, 16);
  EXPECT_EQ(model.totals.digitalOutputBytes, 2);
}

}  // namespace
}  // namespace ntb
