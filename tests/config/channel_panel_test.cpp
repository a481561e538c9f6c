/*
 * Tests the channel settings panel: the lists ShowChannelSettings builds for an identified module
 * slot, the rules Choose applies when a choice changes, and StoreChannelSettings writing the shown
 * choices back into the slot record. Each test identifies one slot of a fresh DeviceModel by model
 * name, then shows the panel, chooses and stores. A later Show reads the stored values back as
 * preselections, so a store followed by a show must give the same positions.
 */
#include <gtest/gtest.h>

#include "case_name.h"
#include "ntb/config/channel_panel.h"
#include "ntb/model/channel_settings.h"
#include "ntb/config/range_codes.h"
#include "ntb/model/catalogue.h"

namespace ntb {
namespace {

// Looks the name up in the parallel module catalogue and identifies the slot by that row's code.
// Any name not found there is identified as a serial module. channelMode is set before
// identification.
SlotRecord Identified(const char* name, std::uint8_t channelMode = 0) {
  DeviceModel model;
  model.ResetSlots(1);
  model.slots[0].channelMode = channelMode;
  if (const ParallelModule* row = FindParallelModelName(name)) {
    IdentifyParallelModule(model, 0, row->code);
  } else {
    IdentifySerialModule(model, 0, name);
  }
  // Returns the slot by value; the one-slot model is discarded.
  return model.slots[0];
}

// Shows the panel for the slot's own family and model name.
ChannelPanel Show(const SlotRecord& rec) { return ShowChannelSettings(rec.family, rec.modelName, rec); }

std::vector<int> Positions(const ChannelPanel& panel) {
  std::vector<int> out;
  // The selected position of every list; lists past the module's channels hold -1 in the tests
  // below.
  for (const ChannelList& list : panel.lists) out.push_back(list.selected);
  return out;
}

int VisibleLists(const ChannelPanel& panel) {
  int n = 0;
  // Counts only the lists that report themselves visible.
  for (const ChannelList& list : panel.lists) n += list.visible() ? 1 : 0;
  return n;
}

TEST(ShowChannelSettings, ModelsWithoutRowsGiveAnEmptyPanelAndLeaveSet) {
  // Models with no rows in the option tables give no options, no visible list and no Set button.
  for (const char* name : {"4011H8", "43101", "4030", "43104"}) {
    const ChannelPanel panel = Show(Identified(name));
    EXPECT_EQ(panel.options, nullptr) << name;
    EXPECT_EQ(VisibleLists(panel), 0) << name;
    EXPECT_FALSE(panel.setButtonShown) << name;
  }
}

TEST(ShowChannelSettings, FamilyMustMatchTheTable) {
  SlotRecord rec = Identified("43105RC");
  // A family that does not match the model name gives no options, in both directions.
  EXPECT_EQ(ShowChannelSettings(ModuleFamily::Parallel, "43105RC", rec).options, nullptr);
  EXPECT_EQ(ShowChannelSettings(ModuleFamily::Serial, "4013", rec).options, nullptr);
}

// The expected panel shape per model: the number of visible lists and the number of items in the
// first list.
struct CountCase {
  const char* model;
  std::uint8_t mode;
  int lists;
  std::size_t items;
};
// Failure output names the case by its model.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.model; }

class PanelShape : public ::testing::TestWithParam<CountCase> {};
TEST_P(PanelShape, ChannelsAndItems) {
  const CountCase& c = GetParam();
  const ChannelPanel panel = Show(Identified(c.model, c.mode));
  EXPECT_EQ(VisibleLists(panel), c.lists);
  EXPECT_EQ(panel.lists[0].items.size(), c.items);
  EXPECT_TRUE(panel.setButtonShown);
}
// 4012H16 is identified with channel mode 1 and shows 16 lists, where 4012H8 shows 8. Case names
// are built from the model names.
INSTANTIATE_TEST_SUITE_P(Models, PanelShape,
                         ::testing::Values(CountCase{"4012H8", 0, 8, 5}, CountCase{"4012H16", 1, 16, 5},
                                           CountCase{"4013", 0, 4, 2}, CountCase{"4022", 0, 16, 2},
                                           CountCase{"4044", 0, 8, 4}, CountCase{"4045", 0, 8, 5},
                                           CountCase{"4047", 0, 8, 2}, CountCase{"43102", 0, 4, 17},
                                           CountCase{"43103", 0, 7, 20}, CountCase{"43105RC", 0, 8, 3},
                                           CountCase{"43106", 0, 8, 19}, CountCase{"43106Z", 0, 10, 20},
                                           CountCase{"43107R", 0, 8, 27}, CountCase{"43109", 0, 4, 6},
                                           CountCase{"43131", 0, 2, 2}, CountCase{"43108", 0, 2, 3},
                                           CountCase{"43111C", 0, 8, 2}),
                         [](const ::testing::TestParamInfo<CountCase>& p) { return test::CaseName(p.param.model); });

TEST(ShowChannelSettings, ItemTextsAreExact) {
  const ChannelPanel ai = Show(Identified("4012H8"));
  // Item texts are compared character for character, padding and spelling included, exactly as the
  // panel shows them.
  EXPECT_EQ(ai.lists[0].items[1], " 1: -  5.00   V   ~  +  5.00    V");
  const ChannelPanel ao = Show(Identified("4013"));
  EXPECT_EQ(ao.lists[0].items[0], " 0: -10.00   V  ~  +10.00   V");
  const ChannelPanel pwm = Show(Identified("4047"));
  EXPECT_EQ(pwm.lists[0].items[1], " 1: Continuos");
  const ChannelPanel out = Show(Identified("43108"));
  EXPECT_EQ(out.lists[1].items[2], "   0.00  V  ~  +10.00 V");
  const ChannelPanel rtd = Show(Identified("43103"));
  EXPECT_EQ(rtd.lists[0].items[14], "2E: Pt100 (385) -200 ~ +200\u2103 ");
}

TEST(ShowChannelSettings, PreselectionFallsBackWhenTheStoredValueIsNotOffered) {
  SlotRecord pwm = Identified("4047");
  // A stored value that the list lacks falls back to another position: 1 for the pulse channel and
  // 0 for the counters. For 43108 the stored 2 is offered on list 0, while 3 is not offered on
  // list 1.
  pwm.channelSetting[0] = 7;
  EXPECT_EQ(Show(pwm).lists[0].selected, 1);  // " 1: Continuos"
  SlotRecord cnt = Identified("4044");
  cnt.channelSetting.fill(7);
  EXPECT_EQ(Show(cnt).lists[0].selected, 0);
  SlotRecord out = Identified("43108");
  out.channelSetting[0] = 2;
  out.channelSetting[1] = 3;
  const ChannelPanel panel = Show(out);
  EXPECT_EQ(panel.lists[0].selected, 2);
  EXPECT_EQ(panel.lists[1].selected, 0);
}

TEST(ShowChannelSettings, CodeListsMatchEachChannelAfresh) {
  SlotRecord rec = Identified("43103");  // scope 2: channels stay independent
  rec.channelSetting[0] = 0x1B;          // not offered
  rec.channelSetting[1] = 0x2E;
  const ChannelPanel panel = Show(rec);
  EXPECT_EQ(panel.lists[0].selected, 0);
  // List 0 starts at range code 0x20 of the range table, so a code list's position is not its
  // code: the stored 0x2E sits at position 0x2E − 0x20 = 14.
  EXPECT_EQ(panel.lists[0].items[0], RangeCodeTable()[0x20]);
  EXPECT_EQ(panel.lists[1].selected, 14);
}

TEST(ShowChannelSettings, DirectionBitMaps) {
  SlotRecord rec = Identified("4022");
  // Direction bitmap: byte 0 covers channels 0 to 7 and byte 1 covers channels 8 to 15. 0x05 sets
  // bits 0 and 2, and 0x80 sets bit 7 of byte 1, which is channel 15. Those three channels show
  // item 1, DI; all the others show item 0.
  rec.channelSetting[0] = 0x05;
  rec.channelSetting[1] = 0x80;
  const ChannelPanel panel = Show(rec);
  for (std::size_t ch = 0; ch < 16; ++ch) {
    const bool input = ch == 0 || ch == 2 || ch == 15;
    EXPECT_EQ(panel.lists[ch].selected, input ? 1 : 0) << ch;
  }
  EXPECT_EQ(panel.lists[15].items[1], " 1: DI ");
}

TEST(ShowChannelSettings, CommonSettingMakesEveryChannelShowTheLastPreselection) {
  SlotRecord rec = Identified("43102");  // scope 1
  rec.channelSetting = {0x20, 0x21, 0x22, 0x2E};
  const ChannelPanel panel = Show(rec);
  // With a common setting every channel ends up with the preselection made last, for 0x2E, which
  // is at position 11. Lists past the module's four channels stay at -1.
  EXPECT_EQ(Positions(panel), (std::vector<int>{11, 11, 11, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(ListRules, CommonSettingCopiesTheChoiceToListsWithItems) {
  SlotRecord rec = Identified("43109");  // scope 1, 4 channels
  ChannelPanel panel = Show(rec);
  // Choosing position 3 on channel 2 copies that choice to all four channels. Lists without items
  // stay at -1.
  panel.Choose(2, 3);
  EXPECT_EQ(Positions(panel), (std::vector<int>{3, 3, 3, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_TRUE(panel.lists[4].items.empty());
}

TEST(ListRules, APositionTheListDoesNotHaveIsNoChoiceAndSetStoresWhatIsShown) {
  SlotRecord rec = Identified("43105RC");
  ChannelPanel panel = Show(rec);
  const int shown = panel.lists[0].selected;
  const std::uint8_t stored = panel.StoredValue(0);
  const int past = static_cast<int>(panel.lists[0].items.size());
  // Positions past the end, or negative, are ignored, and StoreChannelSettings writes what the
  // list shows: the value stored before.
  panel.Choose(0, past);
  panel.Choose(0, -2);
  EXPECT_EQ(panel.lists[0].selected, shown);
  StoreChannelSettings(rec, panel);
  EXPECT_EQ(rec.channelSetting[0], stored);
}

TEST(ListRules, CounterPairsFollowTwoInputModes) {
  SlotRecord rec = Identified("4045");
  // Channels 0 and 1 form a counter pair, so a Choose on one of them may move the other.
  rec.channelSetting[0] = rec.channelSetting[1] = 2;
  ChannelPanel panel = Show(rec);
  ASSERT_EQ(panel.lists[0].selected, 2);
  panel.Choose(1, 4);  // AB phase
  EXPECT_EQ(panel.lists[0].selected, 4);
  panel.Choose(0, 3);  // up counting: partner shows a two-input mode
  EXPECT_EQ(panel.lists[1].selected, 3);
  panel.Choose(1, 2);  // frequency: partner already one-input, stays
  EXPECT_EQ(panel.lists[0].selected, 3);
  EXPECT_EQ(panel.lists[2].selected, 0);  // other pairs untouched (stored 0)
}

TEST(ListRules, CounterPairRuleRunsDuringTheRebuildFromTheOddChannel) {
  SlotRecord rec = Identified("4044");
  rec.channelSetting[0] = 0;  // two-input
  rec.channelSetting[1] = 3;  // one-input: channel 1's preselection pulls channel 0 along
  const ChannelPanel panel = Show(rec);
  // The rebuild selects channel 1 last, so its one-input mode 3 pulls channel 0 to 3 as well.
  EXPECT_EQ(panel.lists[0].selected, 3);
  EXPECT_EQ(panel.lists[1].selected, 3);
}

TEST(StoreChannelSettings, DirectionsAreStoredAsBitMaps) {
  SlotRecord rec = Identified("4022");
  ChannelPanel panel = Show(rec);
  // The chosen positions are packed back into the bitmap: channels 0 and 2 give 0x05 in byte 0,
  // and channel 15 gives 0x80 in byte 1.
  for (std::size_t ch = 0; ch < 16; ++ch) panel.Choose(ch, (ch == 0 || ch == 2 || ch == 15) ? 1 : 0);
  StoreChannelSettings(rec, panel);
  EXPECT_EQ(rec.channelSetting[0], 0x05);
  EXPECT_EQ(rec.channelSetting[1], 0x80);
}

TEST(StoreChannelSettings, CodesAndPositions) {
  SlotRecord rc = Identified("43105RC");
  ChannelPanel panel = Show(rc);
  panel.Choose(3, 2);  // scope 1: all channels follow
  ASSERT_EQ(panel.lists[3].items[2], "1A: 0mA ~ +20mA  ");
  StoreChannelSettings(rc, panel);
  // Item 2 carries code 0x1A, which is stored for every channel. The span of 20 and the current
  // flag come from the chosen range.
  EXPECT_EQ(rc.channelSetting[3], 0x1A);
  EXPECT_EQ(rc.channelSetting[0], 0x1A);
  EXPECT_FLOAT_EQ(rc.rangeSpan[3], 20);
  EXPECT_EQ(rc.rangeIsCurrent[3], 1);

  // For 43109C the stored value is the chosen position itself, here 1.
  SlotRecord c = Identified("43109C");
  ChannelPanel fixed = Show(c);
  fixed.Choose(1, 1);
  StoreChannelSettings(c, fixed);
  EXPECT_EQ(c.channelSetting[1], 1);
}

TEST(StoreChannelSettings, StoredChoicesComeBackOnTheNextShow) {
  SlotRecord rec = Identified("43107R");
  ChannelPanel panel = Show(rec);
  panel.Choose(5, 20);
  StoreChannelSettings(rec, panel);
  EXPECT_EQ(rec.channelSetting[5], 20);  // codes 0x00.. 0x1A: position equals code
  EXPECT_EQ(Show(rec).lists[5].selected, 20);
}

// The lists show a counter's or pulse channel's mode only; "Set" must give
// back the flag bits the device stored with it.
TEST(StoreChannelSettings, CounterAndPulseFlagsSurviveSet) {
  SlotRecord counters = Identified("4045");
  counters.channelSetting[0] = 0x80 | 0x40 | 0x20 | 2;  // XOR, filter, frequency mode 2, mode 2
  counters.channelSetting[1] = 0x10 | 3;
  // DeriveChannelRanges runs on the raw bytes before Show. After Set, the mode sits in
  // channelSetting and the flag bits sit in their own fields.
  DeriveChannelRanges(counters);
  ChannelPanel panel = Show(counters);
  ASSERT_EQ(panel.lists[0].selected, 2);
  StoreChannelSettings(counters, panel);  // no change in the lists
  EXPECT_EQ(counters.counterXor[0], 1);
  EXPECT_EQ(counters.counterFilterOn[0], 1);
  EXPECT_EQ(counters.counterFrequencyMode[0], 2);
  EXPECT_EQ(counters.channelSetting[0], 2);
  // Channel 1's 0x10 bit appears as frequency mode 1, and channel 0's 0x20 bit as frequency mode
  // 2.
  EXPECT_EQ(counters.counterFrequencyMode[1], 1);
  panel.Choose(0, 4);  // a new mode keeps the flags too
  StoreChannelSettings(counters, panel);
  EXPECT_EQ(counters.channelSetting[0], 4);
  EXPECT_EQ(counters.counterXor[0], 1);

  SlotRecord pulse = Identified("4047");
  pulse.channelSetting[1] = 0x80 | 0x40 | 1;
  DeriveChannelRanges(pulse);
  ChannelPanel pulsePanel = Show(pulse);
  pulsePanel.Choose(1, 0);
  StoreChannelSettings(pulse, pulsePanel);
  // For pulse channel 1, channelSetting keeps only mode 0, while bits 0x80 and 0x40 stay as flag A
  // and flag B.
  EXPECT_EQ(pulse.channelSetting[1], 0);
  EXPECT_EQ(pulse.pulseFlagA[1], 1);
  EXPECT_EQ(pulse.pulseFlagB[1], 1);
}

TEST(ItemCode, ReadsTheFirstTwoCharactersAsHexadecimal) {
  // The two leading characters are read as hexadecimal, so " 3" gives 3, "0A" gives 10 and "2F"
  // gives 47. An empty text gives 0.
  EXPECT_EQ(ItemCode(" 3: Up Counting"), 3);
  EXPECT_EQ(ItemCode("0A: -1 V ~ +1 V "), 10);
  EXPECT_EQ(ItemCode("2F: Pt100"), 47);
  EXPECT_EQ(ItemCode(""), 0);
}

}  // namespace
}  // namespace ntb
