#include <gtest/gtest.h>

#include "case_name.h"
#include "ntb/model/catalogue.h"
#include "ntb/model/channel_settings.h"

namespace ntb {
namespace {

struct Fixture {
  DeviceModel model;
  ImageRegion output = ImageRegion::Create(1, 0, 128);
  ImageRegion pulse = ImageRegion::Create(5, 0, 128);
  OutputImage image() { return {&output, &pulse}; }

  explicit Fixture(std::uint8_t slots = 4) {
    model.ResetSlots(slots);
    model.InitialiseRecordsForConnect();
  }
  SlotRecord& parallel(std::uint8_t slot, std::uint8_t code) {
    IdentifyParallelModule(model, slot, code);
    return model.slots[slot];
  }
  SlotRecord& serial(std::uint8_t slot, const char* name) {
    IdentifySerialModule(model, slot, name);
    return model.slots[slot];
  }
};

TEST(DeriveChannelRanges, CounterFlagsAreUnpackedOnceThenCleared) {
  Fixture f;
  SlotRecord& rec = f.parallel(0, 97);
  rec.channelSetting.fill(0x83);
  DeriveChannelRanges(rec);
  EXPECT_EQ(rec.channelSetting[0], 3);
  EXPECT_EQ(rec.counterXor[0], 1);
  EXPECT_EQ(rec.counterFilterOn[0], 0);
  EXPECT_EQ(rec.counterFrequencyMode[0], 0);
  DeriveChannelRanges(rec);
  EXPECT_EQ(rec.counterXor[0], 0);

  rec.channelSetting[1] = 0xFF;
  DeriveChannelRanges(rec);
  EXPECT_EQ(rec.channelSetting[1], 0x0F);
  EXPECT_EQ(rec.counterXor[1], 1);
  EXPECT_EQ(rec.counterFilterOn[1], 1);
  EXPECT_EQ(rec.counterFrequencyMode[1], 3);
}

TEST(DeriveChannelRanges, PulseModeDropsBitsFiveAndFour) {
  Fixture f;
  SlotRecord& rec = f.parallel(0, 100);
  rec.channelSetting[0] = 0x20;
  rec.channelSetting[1] = 0xC1;
  DeriveChannelRanges(rec);
  EXPECT_EQ(rec.channelSetting[0], 0);
  EXPECT_EQ(rec.pulseFlagA[0], 0);
  EXPECT_EQ(rec.pulseFlagB[0], 0);
  EXPECT_EQ(rec.channelSetting[1], 1);
  EXPECT_EQ(rec.pulseFlagA[1], 1);
  EXPECT_EQ(rec.pulseFlagB[1], 1);
}

TEST(DeriveChannelRanges, SerialDefaultsGiveTheirRanges) {
  Fixture f;
  SlotRecord& rc = f.serial(0, "43105RC");
  SetDefaultChannelSettings(rc);
  DeriveChannelRanges(rc);
  for (int ch = 0; ch < 8; ++ch) {
    EXPECT_EQ(rc.channelSetting[ch], 0x0D);
    EXPECT_FLOAT_EQ(rc.rangeLow[ch], -20);
    EXPECT_FLOAT_EQ(rc.rangeSpan[ch], 40);
    EXPECT_EQ(rc.rangeIsCurrent[ch], 1);
  }
  SlotRecord& z = f.serial(1, "43106Z");
  SetDefaultChannelSettings(z);
  DeriveChannelRanges(z);
  for (int ch = 0; ch < 10; ++ch) {
    EXPECT_EQ(z.channelSetting[ch], 0x05);
    EXPECT_FLOAT_EQ(z.rangeLow[ch], -2.5f);
    EXPECT_FLOAT_EQ(z.rangeSpan[ch], 5);
  }
  EXPECT_EQ(z.channelSetting[10], 0);
}

TEST(DeriveChannelRanges, SwitchableInputCurrentRangeOnOneChannel) {
  Fixture f(1);
  f.model.slots[0].channelMode = 1;
  SlotRecord& rec = f.parallel(0, 3);
  SetDefaultChannelSettings(rec);
  rec.channelSetting[15] = 4;
  DeriveChannelRanges(rec);
  EXPECT_FLOAT_EQ(rec.rangeLow[14], -10);
  EXPECT_EQ(rec.rangeIsCurrent[14], 0);
  EXPECT_FLOAT_EQ(rec.rangeLow[15], -20);
  EXPECT_FLOAT_EQ(rec.rangeSpan[15], 40);
  EXPECT_EQ(rec.rangeIsCurrent[15], 1);
}

struct RangeCase {
  std::uint8_t code;
  float low, span;
  bool current;
};

class RangeCodes : public ::testing::TestWithParam<RangeCase> {};
TEST_P(RangeCodes, Table) {
  const RangeCase& c = GetParam();
  const ChannelRange r = RangeOfCode(c.code);
  EXPECT_FLOAT_EQ(r.low, c.low);
  EXPECT_FLOAT_EQ(r.span, c.span);
  EXPECT_EQ(r.current, c.current);
}
INSTANTIATE_TEST_SUITE_P(Codes, RangeCodes,
                         ::testing::Values(RangeCase{0x00, -15, 30, false}, RangeCase{0x07, 4, 16, true},
                                           RangeCase{0x0F, -270, 1642, false}, RangeCase{0x1A, 0, 20, true},
                                           RangeCase{0x30, 0, 20, true}, RangeCase{0x74, -50, 200, false},
                                           RangeCase{0x83, -60, 240, false}, RangeCase{0x1D, 0, 0, false},
                                           RangeCase{0xFF, 0, 0, false}),
                         [](const ::testing::TestParamInfo<RangeCase>& p) {
                           static constexpr char kHex[] = "0123456789ABCDEF";
                           return std::string("code_") + kHex[p.param.code >> 4] + kHex[p.param.code & 0xF];
                         });

TEST(DeriveChannelRanges, AnalogOutputTables) {
  Fixture f;
  SlotRecord& ao = f.parallel(0, 5);
  ao.channelSetting[0] = 0;
  ao.channelSetting[1] = 7;
  DeriveChannelRanges(ao);
  EXPECT_FLOAT_EQ(ao.rangeLow[0], -10);
  EXPECT_EQ(ao.rangeIsCurrent[0], 0);
  EXPECT_FLOAT_EQ(ao.rangeLow[1], 0);
  EXPECT_FLOAT_EQ(ao.rangeSpan[1], 20);
  EXPECT_EQ(ao.rangeIsCurrent[1], 1);

  SlotRecord& s = f.serial(1, "43108");
  s.channelSetting[0] = 1;
  s.channelSetting[1] = 2;
  DeriveChannelRanges(s);
  EXPECT_FLOAT_EQ(s.rangeLow[0], 4);
  EXPECT_FLOAT_EQ(s.rangeSpan[0], 16);
  EXPECT_EQ(s.rangeIsCurrent[0], 1);
  EXPECT_FLOAT_EQ(s.rangeSpan[1], 10);
  EXPECT_EQ(s.rangeIsCurrent[1], 0);
}

TEST(DeriveChannelRanges, DigitalModulesKeepTheirRangeFields) {
  Fixture f;
  SlotRecord& rec = f.parallel(0, 20);
  rec.rangeLow[0] = 7;
  DeriveChannelRanges(rec);
  EXPECT_FLOAT_EQ(rec.rangeLow[0], 7);
}

struct DefaultCase {
  const char* model;
  int first, last;
  std::uint8_t value;
};
class SerialDefaults : public ::testing::TestWithParam<DefaultCase> {};
TEST_P(SerialDefaults, WriteTheirEntriesOnly) {
  const DefaultCase& c = GetParam();
  SlotRecord rec;
  rec.family = ModuleFamily::Serial;
  rec.modelName = c.model;
  rec.channelSetting.fill(0xEE);
  SetDefaultChannelSettings(rec);
  for (int i = 0; i < 17; ++i) {
    const std::uint8_t expected = (i >= c.first && i <= c.last) ? c.value : 0xEE;
    EXPECT_EQ(rec.channelSetting[i], expected) << c.model << " entry " << i;
  }
}
INSTANTIATE_TEST_SUITE_P(Models, SerialDefaults,
                         ::testing::Values(DefaultCase{"43101", 0, 7, 0x60}, DefaultCase{"43103P", 0, 6, 0x20},
                                           DefaultCase{"43105A5", 0, 7, 0x1B}, DefaultCase{"43108", 0, 1, 0x02},
                                           DefaultCase{"43109", 0, 3, 0x33}, DefaultCase{"43131", 0, 3, 0x50},
                                           DefaultCase{"43111", 0, 15, 0x40}, DefaultCase{"43125", 0, 15, 0x40}),
                         [](const ::testing::TestParamInfo<DefaultCase>& p) { return test::CaseName(p.param.model); });

TEST(SetDefaultChannelSettings, MixedModuleHasTwoGroups) {
  SlotRecord rec;
  rec.modelName = "43104";
  SetDefaultChannelSettings(rec);
  EXPECT_EQ(rec.channelSetting[0], 5);
  EXPECT_EQ(rec.channelSetting[1], 5);
  EXPECT_EQ(rec.channelSetting[2], 0);
  EXPECT_EQ(rec.channelSetting[3], 0);
}

TEST(SetDefaultChannelSettings, ParallelModules) {
  Fixture f;
  SlotRecord& dig = f.parallel(0, 44);  // 32 channels: 4 bytes
  dig.channelSetting.fill(0);
  SetDefaultChannelSettings(dig);
  EXPECT_EQ(dig.channelSetting[3], 0x40);
  EXPECT_EQ(dig.channelSetting[4], 0);
  SlotRecord& cnt = f.parallel(1, 113);
  SetDefaultChannelSettings(cnt);
  EXPECT_EQ(cnt.channelSetting[7], 3);
  SlotRecord& pwm = f.parallel(2, 100);
  SetDefaultChannelSettings(pwm);
  EXPECT_EQ(pwm.channelSetting[7], 1);
  EXPECT_EQ(pwm.pulseLong[7], 100);
}

TEST(InitOutputParameters, DigitalDefaultsWithoutTouchingImageOffline) {
  Fixture f;
  SlotRecord& rec = f.parallel(0, 20);
  rec.doErrorMode.fill(0);
  rec.doErrorValue.fill(9);
  InitOutputParameters(rec, 0, OutputParameters::Defaults, f.image());
  EXPECT_EQ(rec.doErrorMode[0], 255);
  EXPECT_EQ(rec.doErrorMode[1], 255);
  EXPECT_EQ(rec.doErrorMode[2], 0);
  EXPECT_EQ(rec.doErrorValue[1], 0);
  for (auto b : f.output.bytes) EXPECT_EQ(b, 0);
}

TEST(InitOutputParameters, OnlineDefaultsAreWrittenMostSignificantByteFirst) {
  Fixture f;
  SlotRecord& cnt = f.parallel(1, 97);
  InitOutputParameters(cnt, 1, OutputParameters::DefaultsIntoImage, f.image());
  EXPECT_EQ(f.output.bytes[32], 0x01);
  EXPECT_EQ(f.output.bytes[33], 0x4A);
  EXPECT_EQ(f.output.bytes[34], 0x00);
  EXPECT_EQ(f.output.bytes[35], 0x01);
  SlotRecord& pwm = f.parallel(2, 100);
  InitOutputParameters(pwm, 2, OutputParameters::DefaultsIntoImage, f.image());
  EXPECT_EQ(f.pulse.bytes[64], 0);
  EXPECT_EQ(f.pulse.bytes[67], 0x64);
  EXPECT_EQ(f.output.ReadBigEndian16(64), 500);
  EXPECT_EQ(f.output.ReadBigEndian16(66), 1);
}

TEST(InitOutputParameters, RestoresAnalogOutputErrorBehaviour) {
  Fixture f;
  SlotRecord& rec = f.parallel(1, 5);
  const std::uint8_t stored[] = {1, 0x12, 0x34, 0, 0, 5};
  std::copy(std::begin(stored), std::end(stored), f.output.bytes.begin() + 32);
  InitOutputParameters(rec, 1, OutputParameters::RestoreFromImage, f.image());
  EXPECT_EQ(rec.aoErrorMode[0], 1);
  EXPECT_EQ(rec.aoErrorValue[0], 0x1234);
  EXPECT_EQ(rec.aoErrorMode[1], 0);
  EXPECT_EQ(rec.aoErrorValue[1], 5);
}

TEST(InitOutputParameters, SerialCounterModuleSetsOnlyItsDigitalOutputByte) {
  Fixture f;
  SlotRecord& rec = f.serial(0, "43131");
  rec.counterUpdateTime.fill(7);
  InitOutputParameters(rec, 0, OutputParameters::DefaultsIntoImage, f.image());
  EXPECT_EQ(rec.doErrorMode[0], 255);
  EXPECT_EQ(rec.counterUpdateTime[0], 7);
  EXPECT_EQ(f.output.bytes[24], 255);
  EXPECT_EQ(f.output.bytes[0], 0);
}

TEST(StoredOutputParametersFit, RejectsValuesThatDoNotFitTheirFields) {
  Fixture f;
  SlotRecord& cnt = f.parallel(0, 97);
  SlotRecord& pwm = f.parallel(1, 100);
  EXPECT_TRUE(StoredOutputParametersFit(cnt, 0, f.output, f.pulse));
  f.output.bytes[4 * 7 + 2] = 0x80;  // filter width of counter 7
  EXPECT_FALSE(StoredOutputParametersFit(cnt, 0, f.output, f.pulse));

  EXPECT_TRUE(StoredOutputParametersFit(pwm, 1, f.output, f.pulse));
  f.pulse.bytes[32 + 4] = 0x80;  // pulse long of channel 1
  EXPECT_FALSE(StoredOutputParametersFit(pwm, 1, f.output, f.pulse));
  f.pulse.bytes[32 + 4] = 0x7F;
  f.output.bytes[32] = 0x90;  // pulse word A of channel 0
  EXPECT_FALSE(StoredOutputParametersFit(pwm, 1, f.output, f.pulse));

  // Analog output error values use the full 16 bits.
  SlotRecord& ao = f.parallel(2, 5);
  f.output.bytes[64 + 1] = 0xFF;
  EXPECT_TRUE(StoredOutputParametersFit(ao, 2, f.output, f.pulse));
}

}  // namespace
}  // namespace ntb
