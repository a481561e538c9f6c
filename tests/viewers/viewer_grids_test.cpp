/*
 * Checks the grids built from a DeviceModel. On each object tab (digital I/O, analog I/O, counter,
 * pulse), row 0 holds the object indices, row 1 the descriptions and row 2 the "Sub-Index 0" entry
 * counts. After those come rows numbered by sub-index in hex, naming each module's channel group
 * in slot order. AoErrorValueText turns a raw analog-output error value into a physical value with
 * a unit. Most models come from Offline. Other tests set records and totals by hand to reach cases
 * that model names cannot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/config/offline_setup.h"
#include "ntb/viewers/viewer_grids.h"

namespace ntb {
namespace {

// A model built as the off-line "Save Setting" builds it ("None" leaves a slot empty).
DeviceModel Offline(const std::vector<std::string>& names) {
  DeviceModel model;
  // The name count is cast to uint8_t, so it must stay at 255 or fewer.
  model.ResetSlots(static_cast<std::uint8_t>(names.size()));
  // names[i] goes to slot i, so a list's order is the slot order the grids show as S_0, S_1 and so
  // on.
  for (std::size_t i = 0; i < names.size(); ++i) SetUpRecordFromModelName(model.slots[i], names[i]);
  // Calls SaveOfflineSetting on the model after every record is filled.
  SaveOfflineSetting(model, 5, 3);
  return model;
}

// Gathers one column's text down all rows. row.at throws if a row is narrower than the column, so
// a short row fails the test instead of reading past it.
std::vector<std::string> Column(const ObjectGrid& grid, std::size_t column) {
  std::vector<std::string> texts;
  for (const auto& row : grid.rows) texts.push_back(row.at(column));
  return texts;
}

using Texts = std::vector<std::string>;

// Inputs: 4022 gives two bytes (DI 0~7, 8~F), and 4047, 43125 and 43104 give one each, for 5.
// Outputs: 4022 gives two, 43125 and 43104 one each, for 4. That makes 3 frame rows plus 5, which
// is 8 rows.
TEST(ObjectGrid, DigitalTabNamesEveryGroupOfEveryModule) {
  DeviceModel model = Offline({"4022", "4047", "43125", "43104"});
  // The 43125's first output byte is sub-index 3 of the output columns, so mode 1 and value 0x0A
  // should show there as "1" and "A".
  model.slots[2].doErrorMode[0] = 1;
  model.slots[2].doErrorValue[0] = 0x0A;
  const ObjectGrid grid = BuildObjectGrid(ObjectTab::DigitalIo, model);
  // One width factor per column, the label column first.
  EXPECT_EQ(grid.widthFactors, (std::vector<double>{1.1, 2, 2, 1.2, 1.2}));
  ASSERT_EQ(grid.rows.size(), 8u);  // sub-indices 0 to 5 (5 input bytes, 4 output bytes)
  EXPECT_EQ(grid.rows[0], (Texts{"Index", "0x6000", "0x6200", "0x6206", "0x6207"}));
  EXPECT_EQ(grid.rows[1], (Texts{"Description", "Read DI", "Write DO", "DO Err Mode", "DO Err Value"}));
  EXPECT_EQ(grid.rows[2], (Texts{"Sub-Index 0", "5", "4", "4", "4"}));
  EXPECT_EQ(Column(grid, 0), (Texts{"Index", "Description", "Sub-Index 0", "Sub-Index 1", "Sub-Index 2", "Sub-Index 3",
                                    "Sub-Index 4", "Sub-Index 5"}));
  // The pulse module's digital input byte keeps its place between the others.
  EXPECT_EQ(Column(grid, 1), (Texts{"0x6000", "Read DI", "5", "S_0 4022_DI 0~ DI 7", "S_0 4022_DI 8~ DI F",
                                    "S_1 4047_DI 0~ DI 7", "S_2 43125_DI 0~ DI 3", "S_3 43104_DI 0~ DI 1"}));
  // The 4047 has no output byte and is skipped. The output column is one entry shorter than the
  // input column, so its last cell is blank.
  EXPECT_EQ(Column(grid, 2), (Texts{"0x6200", "Write DO", "4", "S_0 4022_DO 0~ DO 7", "S_0 4022_DO 8~ DO F",
                                    "S_2 43125_DO 0~ DO 3", "S_3 43104_DO 0~ DO 1", ""}));
  // Every output byte untouched by the test shows "FF" as its mode.
  EXPECT_EQ(Column(grid, 3), (Texts{"0x6206", "DO Err Mode", "4", "FF", "FF", "1", "FF", ""}));
  EXPECT_EQ(Column(grid, 4), (Texts{"0x6207", "DO Err Value", "4", "0", "0", "A", "0", ""}));
}

// A 4013 has no digital channels, so all four counts are 0 and only the three frame rows remain.
TEST(ObjectGrid, DigitalTabWithoutDigitalChannelsHasOnlyTheFrame) {
  const ObjectGrid grid = BuildObjectGrid(ObjectTab::DigitalIo, Offline({"4013"}));
  ASSERT_EQ(grid.rows.size(), 3u);
  EXPECT_EQ(grid.rows[2], (Texts{"Sub-Index 0", "0", "0", "0", "0"}));
}

// 12 inputs fill one byte and a short second group ending at channel 11, shown in hex as "B". The
// next module's group takes the very next sub-index.
TEST(ObjectGrid, ShortGroupNamesItsLastChannelAndFollowsDirectly) {
  // A 12-input module, then a 4-input module after a 16-input module.
  DeviceModel model;
  model.ResetSlots(2);
  model.slotCount = 2;
  model.slots[0].modelName = "X12";
  model.slots[0].diChannels = 12;
  model.slots[1].modelName = "43125";
  model.slots[1].diChannels = 4;
  // Set by hand to 3: two bytes for X12 and one for the 43125.
  model.totals.digitalInputBytes = 3;
  const ObjectGrid grid = BuildObjectGrid(ObjectTab::DigitalIo, model);
  EXPECT_EQ(Column(grid, 1), (Texts{"0x6000", "Read DI", "3", "S_0 X12_DI 0~ DI 7", "S_0 X12_DI 8~ DI B",
                                    "S_1 43125_DI 0~ DI 3"}));
}

// The totals say 1 byte, but the 16-channel record has two groups. Sub-index 2 still gets a row, 3
// frame rows plus 2 makes 5, and the columns with no entry are blank.
TEST(ObjectGrid, EntriesBeyondTheCountedSubIndicesGetRowsOfTheirOwn) {
  // Totals that disagree with the records: no label is lost.
  DeviceModel model;
  model.ResetSlots(1);
  model.slots[0].modelName = "4023";
  model.slots[0].diChannels = 16;
  model.totals.digitalInputBytes = 1;
  const ObjectGrid grid = BuildObjectGrid(ObjectTab::DigitalIo, model);
  ASSERT_EQ(grid.rows.size(), 5u);
  EXPECT_EQ(grid.rows[2], (Texts{"Sub-Index 0", "1", "0", "0", "0"}));
  EXPECT_EQ(grid.rows[4], (Texts{"Sub-Index 2", "S_0 4023_DI 8~ DI F", "", "", ""}));
}

// Inputs: 43104 has 2 and 4012H8 has 8, for 10. Outputs: 4013 has 4, 43104 has 1 and 43109C has 4,
// for 9. That makes 13 rows, and sub-index 10 is labelled "A".
TEST(ObjectGrid, AnalogTabShowsChannelsModesAndPhysicalErrorValues) {
  DeviceModel model = Offline({"4013", "43104", "43109C", "4012H8"});
  SlotRecord& ao = model.slots[0];  // range -10 V to +10 V
  // On the 4013's ±10 V range, 0x8000, 0x7FFF and 0x4000 are expected as -10 V, 10 V and 5 V. AO 0
  // stays at 0 V.
  ao.aoErrorValue[1] = 0x8000;
  ao.aoErrorValue[2] = 0x7FFF;
  ao.aoErrorValue[3] = 0x4000;
  // Shows as the only "0" in the mode column; every other output keeps 1.
  ao.aoErrorMode[3] = 0;
  model.slots[1].aoErrorValue[0] = 1234;  // no known scaling: raw value
  SlotRecord& twelveBit = model.slots[2];
  // 0x1FFF on this current output is expected to show the top of the range, 20 mA.
  twelveBit.rangeSpan[0] = 20;
  twelveBit.rangeLow[0] = 0;
  twelveBit.rangeIsCurrent[0] = 1;
  twelveBit.aoErrorValue[0] = 0x1FFF;
  const ObjectGrid grid = BuildObjectGrid(ObjectTab::AnalogIo, model);
  ASSERT_EQ(grid.rows.size(), 13u);  // 10 input and 9 output channels
  EXPECT_EQ(grid.rows[0], (Texts{"Index", "0x6401", "0x6411", "0x6443", "0x6444"}));
  EXPECT_EQ(grid.rows[1], (Texts{"Description", "Read AI", "Write AO", "AO Err Mode", "AO Err Value"}));
  EXPECT_EQ(grid.rows[2], (Texts{"Sub-Index 0", "10", "9", "9", "9"}));
  EXPECT_EQ(grid.rows[12][0], "Sub-Index A");
  EXPECT_EQ(Column(grid, 1), (Texts{"0x6401", "Read AI", "10", "S_1 43104_AI 0", "S_1 43104_AI 1", "S_3 4012H8_AI 0",
                                    "S_3 4012H8_AI 1", "S_3 4012H8_AI 2", "S_3 4012H8_AI 3", "S_3 4012H8_AI 4",
                                    "S_3 4012H8_AI 5", "S_3 4012H8_AI 6", "S_3 4012H8_AI 7"}));
  EXPECT_EQ(Column(grid, 2), (Texts{"0x6411", "Write AO", "9", "S_0 4013_AO 0", "S_0 4013_AO 1", "S_0 4013_AO 2",
                                    "S_0 4013_AO 3", "S_1 43104_AO 0", "S_2 43109C_AO 0", "S_2 43109C_AO 1",
                                    "S_2 43109C_AO 2", "S_2 43109C_AO 3", ""}));
  EXPECT_EQ(Column(grid, 3), (Texts{"0x6443", "AO Err Mode", "9", "1", "1", "1", "0", "1", "1", "1", "1", "1", ""}));
  const Texts values = Column(grid, 4);
  // Sub-indices 1 to 6: the four 4013 outputs, the 43104's output, then the 43109C's first output.
  EXPECT_EQ((Texts{values.begin() + 3, values.begin() + 9}),
            (Texts{"0 V", "-10 V", "10 V", "5 V", "1234", "20 mA"}));
}

// Counts are bytes halved: 7 bytes give "3.5" and 5 give "2.5". Rows follow the larger count
// rounded half to even: 3.5 rounds to 4, so 3 plus 4 is 7; 2.5 rounds to 2, so 5.
TEST(ObjectGrid, AnalogEntryCountsShowHalvesAndRoundTiesToEven) {
  DeviceModel model;
  model.ResetSlots(1);
  model.totals.analogInputBytes = 7;
  model.totals.analogOutputBytes = 5;
  ObjectGrid grid = BuildObjectGrid(ObjectTab::AnalogIo, model);
  EXPECT_EQ(grid.rows[2], (Texts{"Sub-Index 0", "3.5", "2.5", "2.5", "2.5"}));
  EXPECT_EQ(grid.rows.size(), 7u);  // 3.5 rounds to sub-index 4
  model.totals.analogInputBytes = 5;
  grid = BuildObjectGrid(ObjectTab::AnalogIo, model);
  EXPECT_EQ(grid.rows.size(), 5u);  // 2.5 rounds to sub-index 2
}

// 18 counters in all: 8 from 4044, 2 from the 43131 and 8 from 4045. Only 16 get labels, so
// sub-indices 0x11 and 0x12 are left blank.
TEST(ObjectGrid, CounterTabListsParallelCountersOnly) {
  DeviceModel model = Offline({"4044", "43131", "4045"});
  SlotRecord& cnt = model.slots[2];
  // 4045's counter 3 is sub-index 8 plus 4, which is 12, shown as "C" in row 14.
  cnt.counterXor[3] = 1;
  cnt.counterFrequencyMode[3] = 2;
  cnt.counterUpdateTime[3] = 500;
  cnt.counterFilterOn[3] = 1;
  cnt.counterFilterWidth[3] = 250;
  const ObjectGrid grid = BuildObjectGrid(ObjectTab::Counter, model);
  EXPECT_EQ(grid.widthFactors, (std::vector<double>{1.1, 1.7, 1.2, 1.2, 1.2, 1.5, 1.6, 1.7, 1.7}));
  EXPECT_EQ(grid.rows[0], (Texts{"Index", "0x3000", "0x3001", "0x3002", "0x3003", "0x3004", "0x3005", "0x3006",
                                 "0x3007"}));
  EXPECT_EQ(grid.rows[1], (Texts{"Description", "Read Counter", "Read Overflow", "Reset", "Xor Register",
                                 "Frequency Mode", "Freq Update Time", "Low Pass filter status",
                                 "Low Pass filter (us)"}));
  // The serial module's two counters are counted but get no row of their own.
  EXPECT_EQ(grid.rows[2], (Texts{"Sub-Index 0", "18", "18", "18", "18", "18", "18", "18", "18"}));
  ASSERT_EQ(grid.rows.size(), 21u);
  EXPECT_EQ(grid.rows[3][1], "S_0 4044_CNT 0");
  EXPECT_EQ(grid.rows[10][1], "S_0 4044_CNT 7");
  EXPECT_EQ(grid.rows[11][1], "S_2 4045_CNT 0");
  // Read Overflow and Reset show 0, and the other columns show the values set above.
  EXPECT_EQ(grid.rows[14], (Texts{"Sub-Index C", "S_2 4045_CNT 3", "0", "0", "1", "2", "500", "1", "250"}));
  EXPECT_EQ(grid.rows[19], (Texts{"Sub-Index 11", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(grid.rows[20][0], "Sub-Index 12");
}

// Two 4047 modules with 8 PWM channels each give 16 entries and 19 rows. Start Sync lists one
// entry per pulse module (S_0, S_2) at the top, with the label padded.
TEST(ObjectGrid, PulseTabListsChannelsAndOneStartSyncPerModule) {
  DeviceModel model = Offline({"4047", "4022", "4047"});
  SlotRecord& pwm = model.slots[2];
  // By row 12: pulseWordB fills Burst Count, pulseLong fills Frequency, pulseWordA fills Pulse
  // Duty, pulseFlagB fills Hardware Trig, and pulseFlagA fills Sync Channel.
  pwm.pulseWordB[1] = 10;
  pwm.pulseLong[1] = 100000;
  pwm.pulseWordA[1] = 50;
  pwm.pulseFlagB[1] = 1;
  pwm.pulseFlagA[1] = 0;
  const ObjectGrid grid = BuildObjectGrid(ObjectTab::Pulse, model);
  EXPECT_EQ(grid.widthFactors, (std::vector<double>{1.1, 1.7, 1.2, 1.2, 1.2, 1.2, 1.2, 1.1}));
  EXPECT_EQ(grid.rows[0], (Texts{"Index", "0x3100", "0x3101", "0x3102", "0x3103", "0x3104", "0x3105", "0x3106"}));
  EXPECT_EQ(grid.rows[1], (Texts{"Description", "Start Pulse", "Burst Count", "Frequency", "Pulse Duty",
                                 "Hardware Trig", "Sync Channel", "Start Sync"}));
  EXPECT_EQ(grid.rows[2], (Texts{"Sub-Index 0", "16", "16", "16", "16", "16", "16", "16"}));
  ASSERT_EQ(grid.rows.size(), 19u);
  EXPECT_EQ(grid.rows[3][1], "S_0 4047_PWM 0");
  EXPECT_EQ(grid.rows[3][7], "S_0          0");
  EXPECT_EQ(grid.rows[4][7], "S_2          0");
  EXPECT_EQ(grid.rows[12], (Texts{"Sub-Index A", "S_2 4047_PWM 1", "10", "100000", "50", "1", "0", ""}));
  EXPECT_EQ(grid.rows[18][1], "S_2 4047_PWM 7");
}

// A raw error value, the record's range span and low end, a current flag, and the text expected
// for them.
struct AoCase {
  const char* model;
  std::int32_t raw;
  float span;
  float low;
  std::uint8_t current;
  const char* text;
};
void PrintTo(const AoCase& c, std::ostream* os) { *os << c.model << " " << c.text; }

class AoErrorValue : public ::testing::TestWithParam<AoCase> {};

// Channel 2 is used, so indexing past the first channel is exercised.
TEST_P(AoErrorValue, ShowsThePhysicalValueWithItsUnit) {
  const AoCase& c = GetParam();
  SlotRecord rec;
  rec.modelName = c.model;
  rec.aoErrorValue[2] = c.raw;
  rec.rangeSpan[2] = c.span;
  rec.rangeLow[2] = c.low;
  rec.rangeIsCurrent[2] = c.current;
  EXPECT_EQ(AoErrorValueText(rec, 2), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Models, AoErrorValue,
    ::testing::Values(AoCase{"4013", 0x8000, 20, -10, 0, "-10 V"}, AoCase{"4013", 0x7FFF, 20, -10, 0, "10 V"},
                      AoCase{"4013", 0x7FFF, 16, 4, 1, "20 mA"}, AoCase{"4013", 0, 20, 0, 1, "0 mA"},
                      AoCase{"43109", 0xC000, 20, -10, 0, "-5 V"}, AoCase{"43109", 10000, 20, -10, 0, "3.052 V"},
                      AoCase{"43109C", 0x1FFF, 10, 0, 0, "20 mA"}, AoCase{"43111C", 2048, 20, 0, 1, "10.002 mA"},
                      AoCase{"43108", 4095, 16, 4, 1, "20 mA"}, AoCase{"43110", 16383, 10, 0, 0, "5 V"},
                      AoCase{"43111", 4095, 20, 0, 1, "4095"}, AoCase{"43104", 300, 10, 0, 0, "300"}),
    [](const ::testing::TestParamInfo<AoCase>& param) {
      // The names hold characters such as "." and spaces that gtest does not accept in a test
      // name, so CaseName turns them into a valid one.
      return test::CaseName(std::string(param.param.model) + " " + param.param.text);
    });

// The current-output modules show mA over the fixed range of the channel's
// list position, whatever span the record holds from elsewhere.
struct CurrentOutputCase {
  const char* name;
  const char* model;
  // Stored as the channel's channelSetting, which selects the range from the list.
  int position;
  std::int32_t raw;
  const char* text;
};

void PrintTo(const CurrentOutputCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class CurrentOutputErrorValue : public ::testing::TestWithParam<CurrentOutputCase> {};

// 2048 on a 43111C shows 12.002 mA at position 1 and 10.002 mA over 0 to 20 mA in the suite above.
// 0x1FFF still shows 20 mA, and unknown position 5 shows the raw 300.
TEST_P(CurrentOutputErrorValue, ShowsMilliampsFromTheListRange) {
  const CurrentOutputCase& c = GetParam();
  SlotRecord rec;
  rec.modelName = c.model;
  rec.channelSetting[1] = static_cast<std::uint8_t>(c.position);
  rec.aoErrorValue[1] = c.raw;
  rec.rangeSpan[1] = 20;  // an unrelated bipolar voltage range
  rec.rangeLow[1] = -10;
  rec.rangeIsCurrent[1] = 0;
  EXPECT_EQ(AoErrorValueText(rec, 1), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Models, CurrentOutputErrorValue,
    ::testing::Values(CurrentOutputCase{"m43109C_0_to_20_at_zero", "43109C", 0, 0, "0 mA"},
                      CurrentOutputCase{"m43109C_0_to_20_at_full_scale", "43109C", 0, 4095, "20 mA"},
                      CurrentOutputCase{"m43109C_4_to_20_at_zero", "43109C", 1, 0, "4 mA"},
                      CurrentOutputCase{"m43111C_4_to_20_at_half", "43111C", 1, 2048, "12.002 mA"},
                      CurrentOutputCase{"m43111C_beyond_12_bits", "43111C", 0, 0x1FFF, "20 mA"},
                      CurrentOutputCase{"m43111C_unknown_position_shows_the_raw_value", "43111C", 5, 300, "300"}),
    [](const ::testing::TestParamInfo<CurrentOutputCase>& param) { return std::string(param.param.name); });

// Values are rounded to three decimals, and trailing zeros are dropped. -0.0001 rounds to zero and
// shows as "0", with no sign.
TEST(FormatPhysicalValue, KeepsAtMostThreeDecimals) {
  EXPECT_EQ(FormatPhysicalValue(10), "10");
  EXPECT_EQ(FormatPhysicalValue(3.5), "3.5");
  EXPECT_EQ(FormatPhysicalValue(1.0 / 3), "0.333");
  EXPECT_EQ(FormatPhysicalValue(-2.0 / 3), "-0.667");
  EXPECT_EQ(FormatPhysicalValue(-0.0001), "0");
}

// Each used slot gets its number, its model name and its counts, and a "None" slot shows zeros.
// Rows after the last used slot are left default, with every cell empty.
TEST(ModuleGrid, OneRowPerSlotAndNoneForAnEmptySlot) {
  const DeviceModel model = Offline({"4022", "None", "43104", "4047"});
  const ModuleGridRows rows = BuildModuleGrid(model);
  using Row = std::array<std::string, kModuleGridColumns>;
  EXPECT_EQ(rows[0], (Row{"0", "4022", "16", "0", "16", "0", "0", "0"}));
  EXPECT_EQ(rows[1], (Row{"1", "None", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(rows[2], (Row{"2", "43104", "2", "1", "2", "2", "0", "0"}));
  EXPECT_EQ(rows[3], (Row{"3", "4047", "0", "0", "0", "0", "0", "8"}));
  // The loop checks every row up to the grid's fixed size, not only the slots given.
  for (std::size_t r = 4; r < rows.size(); ++r) EXPECT_EQ(rows[r], Row{}) << r;
  EXPECT_EQ(kModuleGridHeadings[0], "Slot No.");
  EXPECT_EQ(kModuleGridHeadings[7], "PWM Ch No.");
}

}  // namespace
}  // namespace ntb
